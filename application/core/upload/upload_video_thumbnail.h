#pragma once
// A still frame of a local video for upload rows and video messages, skipping the mostly black
// frames many clips open with. Frames come from the video frame grabber; without one (or when it
// refuses) the operations give nothing and callers go on without a thumbnail.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async/task.h"

namespace vantrel {

// The grabber: JPEG bytes of the frame at `timeMs`, at most `maxWidth` wide; throws or gives
// nothing when it cannot.
using VideoFrameGrabber =
    std::function<platform::Task<std::optional<std::string>>(std::string path, int timeMs, int maxWidth, int quality)>;
// An empty grabber restores the one that refuses every request.
void setVideoFrameGrabber(VideoFrameGrabber grabber);
// The grabber's other request: the frame at `timeMs` written as a JPEG file into `folder`; the
// file's path, or none. Empty restores the one that refuses.
using VideoFrameFileGrabber = std::function<platform::Task<std::optional<std::string>>(
    std::string path, int timeMs, int maxWidth, int quality, std::string folder)>;
void setVideoFrameFileGrabber(VideoFrameFileGrabber grabber);

// One frame through the installed grabber: its JPEG bytes, or none when it refuses or fails.
platform::Task<std::optional<std::string>> grabVideoFrameJpeg(std::string path, int timeMs, int maxWidth, int quality);

inline constexpr int kVideoThumbTimesMs[] = {1000, 1500, 2000, 3000, 500, 250, 100, 0};
// When no time gave a usable frame, this one is asked for once more as a file.
inline constexpr int kVideoThumbFileFallbackMs = 1000;

// At least 92 % of about 16 × 16 samples darker than a mean of 18; false for undecodable bytes.
bool jpegLooksMostlyBlack(std::string_view bytes);

// At most nine grabber requests: the times above, then the file fallback (its file, written into
// the upload folder, is removed once read).
platform::Task<std::optional<std::string>> extractVideoThumbJpegBytes(std::string path, int maxWidth, int quality = 85);
// A new "vnx_vthumb_….jpg" in the upload folder (the caller deletes it), or none.
platform::Task<std::optional<std::string>> extractVideoThumbJpegPath(std::string path);

}  // namespace vantrel
