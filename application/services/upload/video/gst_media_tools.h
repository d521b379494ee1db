#pragma once
// GStreamer's side of the upload pipeline's media tools: the media probe (the discoverer), the
// video frame grabber and the transcoder (H.264 and AAC into MP4). The upload feature installs
// them as the hooks of core/upload; the single steps are public for tests. No GStreamer header
// leaks from here.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/upload/upload_video_prepare.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

// Sets the media probe, the frame grabber and the transcoder hooks; the probe and the grabber run
// on the worker pool, the transcoder's pipeline runs on GStreamer's own threads.
void installGstMediaTools();

// Starts GStreamer once; false when it cannot run here.
bool gstMediaReady();
// Whether GStreamer started and has an element factory of that name ("x264enc").
bool gstHasElement(const char* factory);

// Blocking (worker threads). The file's streams and duration in the probe's JSON form, none when
// it is not media; throws PlatformError when GStreamer is unusable.
std::optional<nlohmann::json> gstProbeMedia(const std::string& path);
// Blocking (worker threads). The upright frame at `timeMs` as JPEG, at most `maxWidth` wide (the
// aspect ratio kept); none past the end or when the file does not decode.
std::optional<std::string> gstGrabFrameJpeg(const std::string& path, int timeMs, int maxWidth, int quality);
// Blocking (worker threads). The same frame written to a new "vnx_vthumb_….jpg" in `folder`
// (created exclusively); its path, or none.
std::optional<std::string> gstGrabFrameJpegToFile(const std::string& path, int timeMs, int maxWidth, int quality,
                                                  const std::string& folder);
// Main loop. Fails with PlatformError ("ENCODER_MISSING", "TRANSCODE_FAILED") or the upload
// cancellation; the request's destination is then left for the caller to remove.
platform::Task<void> gstTranscodeVideo(UploadVideoTranscodeRequest request, platform::CancellationToken cancel,
                                       std::function<void(double)> onProgress);

}  // namespace vantrel
