#pragma once
// Which file an upload sends. Images go through image preparation and may become a smaller JPEG;
// videos are measured against the quality preset and, when they exceed it, re-encoded by the
// video transcoder hook into an MP4 in the upload folder; without a transcoder (or when it fails)
// the video goes up as it is. Videos are never read into memory here: only their size and what
// the media probe reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/upload/upload_video_settings.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::int64_t kUploadVideoPrepMinBytes = 26214400;
inline constexpr double kUploadVideoBitrateTolerance = 1.2;

struct PreparedUploadFile {
  std::string path;
  bool temporary = false;
  std::optional<std::string> mimeOverride;
  bool operator==(const PreparedUploadFile&) const = default;
};

struct UploadVideoMeta {
  std::optional<int> width, height, longEdge, shortEdge;
  std::optional<std::int64_t> durationMs;
  std::optional<std::string> videoCodec, audioCodec;
  bool operator==(const UploadVideoMeta&) const = default;
};

// The media probe: for a file, its streams (`codec_type`, `codec_name`, `width`, `height`, the
// `tags.rotate` tag, `side_data_list`) and `format.duration` in seconds, as JSON; none when the file
// is not media. It throws when no probe is available.
using UploadMediaProbe = std::function<platform::Task<std::optional<nlohmann::json>>(std::string path)>;
// An empty probe restores the one that fails.
void setUploadMediaProbe(UploadMediaProbe probe);
// The installed probe (the upload feature installs GStreamer's; without it, one that fails).
const UploadMediaProbe& uploadMediaProbe();

// One re-encode (or, with `copyVideo`, a lossless remux) into `destination`, an MP4 file the
// caller created and removes on failure. `width` / `height` are the upright size the probe
// reported; the transcoder bakes the rotation in and scales the short edge down to `edgeLimit`.
struct UploadVideoTranscodeRequest {
  std::string source;
  std::string destination;
  bool copyVideo = false;
  int edgeLimit = 0;
  long long bitrate = 0;
  std::optional<int> width, height;
};
// Fails with a `PlatformError` (the media tool's error: "ENCODER_MISSING", "TRANSCODE_FAILED")
// or with the upload cancellation; `onProgress` gets fractions below 1.
using UploadVideoTranscoder = std::function<platform::Task<void>(
    UploadVideoTranscodeRequest request, platform::CancellationToken cancel, std::function<void(double)> onProgress)>;
// Empty: none (every preparation then keeps the original).
void setUploadVideoTranscoder(UploadVideoTranscoder transcoder);

bool isUploadVideoPath(const std::string& path);
bool isCopySafeVideoCodec(const std::optional<std::string>& codec);
bool needsUploadVideoPrep(std::optional<std::int64_t> durationMs, std::int64_t fileSize, std::optional<int> longEdge,
                          int edgeLimit, std::optional<int> shortEdge, long long bitrateTarget,
                          const std::optional<std::string>& videoCodec);
bool needsLosslessRemuxForCompatibility(const UploadVideoMeta& meta, const std::string& path);
// What the probe's JSON says of a video (the empty meta for none).
UploadVideoMeta uploadVideoMetaFromProbe(const std::optional<nlohmann::json>& info);
int rotationDegreesFromVideoStream(const nlohmann::json& stream);

platform::Task<PreparedUploadFile> prepareFileForUpload(std::string path, platform::CancellationToken cancel,
                                                        std::function<void(double)> onProgress,
                                                        std::optional<UploadVideoEncoder> encoder = std::nullopt,
                                                        std::optional<UploadVideoQuality> quality = std::nullopt);
platform::Task<PreparedUploadFile> prepareFileForVaultOriginal(std::string path, platform::CancellationToken cancel,
                                                               std::function<void(double)> onProgress);

struct VideoFileDimensions {
  std::optional<std::int64_t> durationMs;
  std::optional<int> height, width;
};
// Duration, height and width from the probe (all absent when it cannot say).
platform::Task<VideoFileDimensions> probeVideoFileDimensions(std::string path);
// The media map of a video message: `durationMs` when the duration is positive, and `width` and
// `height` of the upright video at `path` when the probe reports both (receivers size the bubble
// before the video loads), unless `media` already carries both (the size of the file the uploader
// sent). Never fails.
platform::Task<nlohmann::json> stampVideoSendMetadata(nlohmann::json media, std::optional<std::int64_t> durationMs,
                                                      std::string path);

}  // namespace vantrel
