#pragma once
// Pictures for end-to-end chats are encrypted before upload, so the server cannot shrink or
// convert them: the sender does. A JPEG already within 1280 px and 921,600 bytes goes out as it
// is; anything else gets its orientation baked in and becomes a JPEG (scaled to 1280 px at
// quality 85, or kept at full size at quality 92). The prepared file holds the plain picture, so
// it lives in the E2E private folder ("vnx_e2e_….jpg"); the caller deletes it after the upload.
// Also the readability probe before encryption and the JPEG conversion of HEIC/HEIF pictures for
// viewing after decryption. Decoding runs on workers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr int kE2eImageMaxLongEdge = 1280;
inline constexpr std::int64_t kE2eImageMaxBytes = 921600;
inline constexpr int kE2eImageShrinkQuality = 85;
inline constexpr int kE2eImageFullSizeQuality = 92;
inline constexpr int kE2eImageViewQuality = 90;

// HEIC/HEIF by extension or container, PNG/WebP/GIF/BMP by extension, or BMP by its bytes.
bool imagePathOrBytesNeedsE2eNormalize(const std::string& path, std::string_view headBytes);
// "ftyp" at 4..7 and a brand (8..11, any case) starting with "hei" or holding "mif1", "avif", "hevc".
bool looksLikeHeifContainerBytes(std::string_view bytes);
bool e2eImageNeedsSoftwareDecode(const MediaInfo& media, const std::string& path);

// The worker's step: the prepared JPEG's path, or `path` when nothing had to change or nothing
// could be done.
std::string prepareImagePathForE2eUploadNow(const std::string& path, bool preserveResolution);
platform::Task<std::string> prepareImagePathForE2eUpload(std::string path, bool preserveResolution = false);

struct E2eImageDimensions {
  std::optional<int> width, height;
};
// Both none when the file cannot be read or decoded (0 for a side the decoder leaves out).
E2eImageDimensions probeE2eImageDimensionsNow(const std::string& path);
// Whether the probe finds both sides; decodes on a worker.
platform::Task<bool> e2eImageFileIsReadable(std::string path);

// JPEG bytes (quality 90) of a picture, for formats the views cannot show; none when it does not
// decode. Runs on a worker.
std::optional<std::string> decodeE2eImageToJpegBytesNow(const std::string& path);
platform::Task<std::optional<std::string>> decodeE2eImageToJpegBytes(std::string path);

}  // namespace vantrel
