#pragma once
// What the capture preview hands back to its opener, and the port through which openers outside
// the widget layers (the incoming-share dispatch) open it. The preview uploads nothing itself: the
// opener sends the result through the composer's road and the upload queue.
#include <functional>
#include <optional>
#include <string>

#include "application/core/upload/upload_video_settings.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace Gtk {
class Window;
}

namespace vantrel {

struct TalvoCameraResult {
  std::string path;                                  // the file to send (exported image, or the video)
  bool isVideo = false;
  std::optional<std::string> fileName;
  std::optional<long long> durationMs;               // videos: the length of what is sent
  std::optional<std::string> caption;                // trimmed, none when empty
  std::optional<UploadVideoQuality> uploadQuality;   // videos
  std::optional<bool> uploadImageHq;                 // photos
  std::optional<std::string> bubbleEffect;           // wire name
  bool operator==(const TalvoCameraResult&) const = default;
};

struct MediaCapturePreviewRequest {
  // The window it opens over; none: the app's own window.
  Gtk::Window* over = nullptr;
  std::string path;
  bool isVideo = false;
  std::string fileName;
  std::optional<long long> durationMs;  // 0 or less counts as unknown
  bool cameraRecording = false;         // a video the in-app camera has just recorded
  bool fromDeviceGallery = false;       // kept, not read on this platform
};

// Opens the preview over the app's window and resolves with the result, or none when the user
// left without sending. The preview's feature installs it; without one nothing opens and the
// answer is none (so nothing is sent unseen).
using MediaCapturePreviewOpener = std::function<platform::Task<std::optional<TalvoCameraResult>>(
    platform::state::ProviderContainer& container, MediaCapturePreviewRequest request)>;
void setMediaCapturePreviewOpener(MediaCapturePreviewOpener opener);
platform::Task<std::optional<TalvoCameraResult>> openMediaCapturePreview(platform::state::ProviderContainer& container,
                                                                         MediaCapturePreviewRequest request);

}  // namespace vantrel
