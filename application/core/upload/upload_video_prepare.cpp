/*
 * Decides whether a file is uploaded as it is or as a prepared copy, and has that copy made. For a
 * video, prepareFileForUpload probes the file, compares the result with the limits of the chosen
 * quality and, if needed, runs the transcoder; images go to prepareImagePathForUpload.
 * prepareFileForVaultOriginal ignores those limits and asks the transcoder only to copy the video
 * stream into an MP4. Probe and transcoder are functions held in two static slots. A cancellation
 * reported by the transcoder or the image step is passed on, while their other failures lead back
 * to the original path.
 */
#include "application/core/upload/upload_video_prepare.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <glib.h>

#include "application/core/common/text_trim.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_image_prepare.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/async.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;

namespace {

// Keeps the dot: "/v/Clip.MOV" gives ".mov". A dot before the last slash belongs to a folder, so
// "/a.b/clip" gives an empty string.
std::string lowerExtension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = asciiLowered(path.substr(dot));
  return ext;
}

bool endsWithAny(const std::string& path, std::initializer_list<const char*> endings) {
  const std::string ext = lowerExtension(path);
  return std::any_of(endings.begin(), endings.end(), [&](const char* e) { return ext == e; });
}

bool isImagePathForUpload(const std::string& path) {
  return endsWithAny(path, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif"});
}

// Accepts a number, rounded (89.6 gives 90), or a string that is an integer to its last character:
// "90" gives 90, while "90.0" stops after two characters and gives none.
std::optional<int> intOf(const json& v) {
  if (v.is_number()) return static_cast<int>(std::lround(v.get<double>()));
  if (v.is_string()) {
    try {
      size_t used = 0;
      const std::string s = v.get<std::string>();
      const int n = std::stoi(s, &used);
      if (used == s.size()) return n;
    } catch (...) {
    }
  }
  return std::nullopt;
}

std::optional<std::string> lowerText(const json& obj, const char* key) {
  if (!obj.is_object() || !obj.contains(key) || !obj[key].is_string()) return std::nullopt;
  std::string s = asciiLowered(obj[key].get<std::string>());
  return s;
}

UploadMediaProbe missingProbe() {
  return [](std::string) -> Task<std::optional<json>> {
    throw StateError("No media probe is available");
    // Never reached; it makes the lambda a coroutine, so the throw happens inside the task rather
    // than in a plain call.
    co_return std::nullopt;
  };
}

UploadMediaProbe& probeSlot() {
  static UploadMediaProbe probe = missingProbe();
  return probe;
}

// An empty probe answer becomes a blank UploadVideoMeta, whereas a probe that throws makes this
// task fail; prepareFileForUpload treats the two differently.
Task<UploadVideoMeta> readVideoMeta(std::string path) {
  co_await platform::yieldToMain();
  auto t = uploadMediaProbe()(path);
  auto info = co_await std::move(t);
  co_return uploadVideoMetaFromProbe(info);
}

UploadVideoTranscoder& transcoderSlot() {
  static UploadVideoTranscoder transcoder;
  return transcoder;
}

// The media tool's failures are worth a record (a missing encoder is a packaging fault), but they
// never fail the upload: the original goes up instead.
void reportMediaToolError(const std::exception_ptr& failure) {
  g_warning("Video preparation failed, sending the original: %s", platform::describeException(failure).c_str());
  DeviceIssueLog::recordZoneError(failure);
}

// The re-encode / remux step: the transcoder writes a new MP4 into the upload folder.
Task<std::optional<PreparedUploadFile>> prepareWithFfmpeg(std::string path, platform::CancellationToken cancel,
                                                          UploadVideoTranscodeRequest request,
                                                          std::function<void(double)> onProgress) {
  checkUploadCancelled(cancel);
  if (!transcoderSlot()) throw PlatformError("ENCODER_MISSING", "No video transcoder is available");
  const fs::path out = UploadPrivateFiles::newPath("vnx_upload_", ".mp4");
  // Claims the name exclusively; the transcoder then rewrites the file in place.
  UploadPrivateFiles::writeExclusive(out, "");
  request.source = path;
  request.destination = out.string();
  std::exception_ptr failure;
  try {
    auto t = transcoderSlot()(request, cancel, onProgress);
    co_await std::move(t);
    // Catches a transcoder that returned normally despite the cancellation; its finished file is
    // then removed too.
    checkUploadCancelled(cancel);
    std::error_code ec;
    // The claimed file starts with zero bytes, so a size of 0 means nothing was written. On an
    // error file_size returns a non-zero value and sets ec, hence the second test.
    if (fs::file_size(out, ec) == 0 || ec) throw PlatformError("TRANSCODE_FAILED", "The transcoder wrote no file");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    UploadPrivateFiles::removeQuietly(out);
    std::rethrow_exception(failure);
  }
  if (onProgress) onProgress(1.0);
  co_return PreparedUploadFile{out.string(), true, std::string("video/mp4")};
}

Task<PreparedUploadFile> runUploadPrepEncoders(std::string path, platform::CancellationToken cancel,
                                               UploadVideoEncoder encoder, UploadVideoTranscodeRequest request,
                                               std::function<void(double)> onProgress) {
  if (encoder == UploadVideoEncoder::auto_ || encoder == UploadVideoEncoder::ffmpeg) {
    std::optional<PreparedUploadFile> prepared;
    std::exception_ptr failure;
    try {
      auto t = prepareWithFfmpeg(path, cancel, request, onProgress);
      prepared = co_await std::move(t);
    } catch (...) {
      failure = std::current_exception();
    }
    // Cancellation has to be sorted out first: taken for a tool failure, it would be logged and
    // the original returned in spite of it.
    if (failure && isUploadCancellation(failure)) std::rethrow_exception(failure);
    if (failure) reportMediaToolError(failure);
    if (prepared) co_return *prepared;
  }
  co_return PreparedUploadFile{path, false, std::nullopt};
}

}  // namespace

// An empty probe puts the throwing one back, so uploadMediaProbe() can be called without testing
// it.
void setUploadMediaProbe(UploadMediaProbe probe) { probeSlot() = probe ? std::move(probe) : missingProbe(); }
void setUploadVideoTranscoder(UploadVideoTranscoder transcoder) { transcoderSlot() = std::move(transcoder); }
const UploadMediaProbe& uploadMediaProbe() { return probeSlot(); }

bool isUploadVideoPath(const std::string& path) {
  return endsWithAny(path, {".mp4", ".mov", ".webm", ".mkv", ".m4v", ".avi"});
}

// A missing codec becomes an empty string and counts as not copy-safe. Names are matched in lower
// case, as lowerText delivers them.
bool isCopySafeVideoCodec(const std::optional<std::string>& codec) {
  const std::string c = codec.value_or("");
  return c == "h264" || c == "hevc" || c == "h265";
}

bool needsUploadVideoPrep(std::optional<std::int64_t> durationMs, std::int64_t fileSize, std::optional<int> longEdge,
                          int edgeLimit, std::optional<int> shortEdge, long long bitrateTarget,
                          const std::optional<std::string>& videoCodec) {
  // The limit applies to the short edge, so with a limit of 1080 a 1920 × 1080 video passes; the
  // long edge stands in only when the short one is unknown.
  const auto edge = shortEdge ? shortEdge : longEdge;
  // Too many pixels call for preparation whatever the file size, so this comes before the
  // exemption for small files.
  if (edge && *edge > edgeLimit) return true;
  if (fileSize <= kUploadVideoPrepMinBytes) return false;
  if (!durationMs || *durationMs <= 0 || bitrateTarget <= 0 || !isCopySafeVideoCodec(videoCodec)) return true;
  const double seconds = static_cast<double>(*durationMs) / 1000.0;
  if (seconds <= 0) return true;
  // 30,000,000 bytes over 60,000 ms are 240,000,000 bits in 60 s, or 4,000,000 bit/s. The whole
  // file counts, audio and container included.
  const double actual = static_cast<double>(fileSize) * 8.0 / seconds;
  return actual > static_cast<double>(bitrateTarget) * kUploadVideoBitrateTolerance;
}

// All conditions must hold: "clip.mkv" with h264 qualifies, "clip.webm" with vp9 does not, since
// that codec isn't copy-safe.
bool needsLosslessRemuxForCompatibility(const UploadVideoMeta& meta, const std::string& path) {
  return isUploadVideoPath(path) && isCopySafeVideoCodec(meta.videoCodec) &&
         endsWithAny(path, {".mkv", ".avi", ".webm", ".m4v", ".3gp", ".3gpp"});
}

// The rotate tag wins if it parses; otherwise the first readable rotation in side_data_list
// counts. The result may be negative, and uploadVideoMetaFromProbe brings it into 0 to 359.
int rotationDegreesFromVideoStream(const json& stream) {
  if (stream.is_object() && stream.contains("tags") && stream["tags"].is_object() && stream["tags"].contains("rotate")) {
    if (auto r = intOf(stream["tags"]["rotate"])) return *r;
  }
  if (stream.is_object() && stream.contains("side_data_list") && stream["side_data_list"].is_array()) {
    for (const auto& entry : stream["side_data_list"]) {
      if (!entry.is_object() || !entry.contains("rotation")) continue;
      if (auto r = intOf(entry["rotation"])) return *r;
    }
  }
  return 0;
}

UploadVideoMeta uploadVideoMetaFromProbe(const std::optional<json>& info) {
  UploadVideoMeta meta;
  if (!info || !info->is_object()) return meta;
  bool haveDims = false;
  bool haveVideoStream = false;
  if (info->contains("streams") && (*info)["streams"].is_array()) {
    for (const auto& s : (*info)["streams"]) {
      const auto type = lowerText(s, "codec_type");
      // Video streams are tried until one has usable dimensions, so a first stream without them
      // doesn't block a later one.
      if (type == "video" && !haveDims && !haveVideoStream) {
        auto w = s.contains("width") ? intOf(s["width"]) : std::nullopt;
        auto h = s.contains("height") ? intOf(s["height"]) : std::nullopt;
        if (w && h && *w > 0 && *h > 0) {
          // A rotation of -90 becomes -90 + 360 = 270, so 1920 × 1080 is stored as 1080 × 1920,
          // the way it is shown.
          const int rot = ((rotationDegreesFromVideoStream(s) % 360) + 360) % 360;
          if (rot == 90 || rot == 270) std::swap(*w, *h);
          meta.width = w;
          meta.height = h;
          meta.longEdge = std::max(*w, *h);
          meta.shortEdge = std::min(*w, *h);
          haveDims = true;
        }
        // Set for each video stream tried, so the codec belongs to the stream that gave the
        // dimensions, or to the last video stream if none did.
        meta.videoCodec = lowerText(s, "codec_name");
        haveVideoStream = haveDims;
      } else if (type == "audio" && !meta.audioCodec) {
        meta.audioCodec = lowerText(s, "codec_name");
      }
    }
  }
  if (info->contains("format") && (*info)["format"].is_object()) {
    const auto& d = (*info)["format"].value("duration", json());
    std::optional<double> seconds;
    if (d.is_number()) seconds = d.get<double>();
    if (d.is_string()) {
      try {
        seconds = std::stod(d.get<std::string>());
      } catch (...) {
      }
    }
    // A duration of "12.345" gives 12345 ms. stod also accepts "inf" and "nan", which isfinite
    // keeps away from llround; zero and negative lengths leave durationMs unset.
    if (seconds && std::isfinite(*seconds) && *seconds > 0) meta.durationMs = std::llround(*seconds * 1000.0);
  }
  return meta;
}

Task<PreparedUploadFile> prepareFileForUpload(std::string path, platform::CancellationToken cancel,
                                              std::function<void(double)> onProgress,
                                              std::optional<UploadVideoEncoder> encoder,
                                              std::optional<UploadVideoQuality> quality) {
  checkUploadCancelled(cancel);
  const UploadVideoQuality q = quality.value_or(currentUploadVideoQuality());
  const UploadVideoEncoder e = encoder.value_or(currentUploadVideoEncoder());
  auto report = [&onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  std::error_code ec;
  if (!fs::exists(path, ec)) co_return PreparedUploadFile{path, false, std::nullopt};
  if (isUploadVideoPath(path)) {
    checkUploadCancelled(cancel);
    const auto size = static_cast<std::int64_t>(fs::file_size(path, ec));
    std::optional<UploadVideoMeta> meta;
    try {
      auto t = readVideoMeta(path);
      meta = co_await std::move(t);
    } catch (...) {
    }
    checkUploadCancelled(cancel);
    // The probe failed, so there is nothing to judge by and the original goes up. A blank answer
    // goes on below instead, where a file above the size threshold is prepared because its
    // duration is unknown.
    if (!meta) {
      report(1.0);
      co_return PreparedUploadFile{path, false, std::nullopt};
    }
    // An unreadable size is passed as 0 and so counts as small; then only the edge limit can ask
    // for preparation.
    if (needsUploadVideoPrep(meta->durationMs, ec ? 0 : size, meta->longEdge, uploadVideoEdgeLimit(q), meta->shortEdge,
                             uploadVideoBitrateTarget(q), meta->videoCodec)) {
      std::exception_ptr failure;
      // Starts as the original, which is what remains if the encoders fail with anything but a
      // cancellation.
      PreparedUploadFile prepared{path, false, std::nullopt};
      UploadVideoTranscodeRequest request;
      request.edgeLimit = uploadVideoEdgeLimit(q);
      request.bitrate = uploadVideoBitrateTarget(q);
      request.width = meta->width;
      request.height = meta->height;
      try {
        auto t = runUploadPrepEncoders(path, cancel, e, request, onProgress);
        prepared = co_await std::move(t);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure && isUploadCancellation(failure)) std::rethrow_exception(failure);
      co_return prepared;
    }
    report(1.0);
    co_return PreparedUploadFile{path, false, std::nullopt};
  }
  if (isImagePathForUpload(path)) {
    std::exception_ptr failure;
    std::string out = path;
    try {
      auto t = prepareImagePathForUpload(path, cancel, onProgress);
      out = co_await std::move(t);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && isUploadCancellation(failure)) std::rethrow_exception(failure);
    // A different path means a new file, and both kinds the image step makes, stripped copy and
    // re-encoding, are JPEGs whatever the source format was.
    if (!failure && out != path) co_return PreparedUploadFile{out, true, std::string("image/jpeg")};
  }
  report(1.0);
  co_return PreparedUploadFile{path, false, std::nullopt};
}

Task<PreparedUploadFile> prepareFileForVaultOriginal(std::string path, platform::CancellationToken cancel,
                                                     std::function<void(double)> onProgress) {
  checkUploadCancelled(cancel);
  auto report = [&onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  std::error_code ec;
  if (!fs::exists(path, ec)) co_return PreparedUploadFile{path, false, std::nullopt};
  // Of the video endings only .webm, .mkv, .m4v and .avi get past this line; images and other
  // files go up unchanged.
  if (!isUploadVideoPath(path) || endsWithAny(path, {".mp4", ".mov"})) {
    report(1.0);
    co_return PreparedUploadFile{path, false, std::nullopt};
  }
  checkUploadCancelled(cancel);
  std::optional<UploadVideoMeta> meta;
  try {
    auto t = readVideoMeta(path);
    meta = co_await std::move(t);
  } catch (...) {
  }
  if (!meta) {
    report(1.0);
    co_return PreparedUploadFile{path, false, std::nullopt};
  }
  checkUploadCancelled(cancel);
  if (needsLosslessRemuxForCompatibility(*meta, path)) {
    std::optional<PreparedUploadFile> prepared;
    std::exception_ptr failure;
    UploadVideoTranscodeRequest request;
    request.copyVideo = true;
    request.width = meta->width;
    request.height = meta->height;
    try {
      auto t = prepareWithFfmpeg(path, cancel, request, onProgress);
      prepared = co_await std::move(t);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && isUploadCancellation(failure)) std::rethrow_exception(failure);
    if (failure) reportMediaToolError(failure);
    if (prepared) co_return *prepared;
  }
  report(1.0);
  co_return PreparedUploadFile{path, false, std::nullopt};
}

// A failed probe leaves the fields empty instead of failing the task. Width and height already
// have the rotation applied.
Task<VideoFileDimensions> probeVideoFileDimensions(std::string path) {
  VideoFileDimensions out;
  try {
    auto t = readVideoMeta(path);
    const UploadVideoMeta meta = co_await std::move(t);
    out.durationMs = meta.durationMs;
    out.width = meta.width;
    out.height = meta.height;
  } catch (...) {
  }
  co_return out;
}

Task<json> stampVideoSendMetadata(json media, std::optional<std::int64_t> durationMs, std::string path) {
  // A given positive duration replaces the one in media; the duration found by the probe below is
  // not used.
  if (durationMs && *durationMs > 0) media["durationMs"] = *durationMs;
  // The uploader's size is of the file it sent (a re-encoded copy may differ from `path`).
  auto positive = [&](const char* k) { return media.contains(k) && media[k].is_number() && media[k].get<double>() > 0; };
  // Both must be positive to be kept, and the file is probed only when one of them isn't.
  if (positive("width") && positive("height")) co_return media;
  auto probe = probeVideoFileDimensions(std::move(path));
  const VideoFileDimensions dims = co_await std::move(probe);
  // Written as a pair, so that width and height come from the same source.
  if (dims.width && dims.height && *dims.width > 0 && *dims.height > 0) {
    media["width"] = *dims.width;
    media["height"] = *dims.height;
  }
  co_return media;
}

}  // namespace vantrel
