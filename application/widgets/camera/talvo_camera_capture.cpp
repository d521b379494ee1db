/*
 * Runs the capture side of the camera screen, from the shutter to the preview. A tap takes a
 * photo; a hold starts a recording, which ends by release, by a tap once locked, or at the time
 * cap. Both paths release the camera before the preview opens, and openPreview either finishes the
 * screen or deletes the file and starts the camera again. The work runs in coroutines, so state
 * that guards against a second start or stop is set before the first suspension where it matters,
 * and finished_ is checked again after waits.
 */
#include "application/widgets/camera/talvo_camera_screen.h"

#include <gtkmm/application.h>

#include <chrono>
#include <filesystem>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/l10n/app_localizations.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/capture_normalize.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The error_code overload reports failure without throwing, so a file that is missing or locked
// doesn't interrupt the caller.
void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

std::string TalvoCameraScreen::captureFileName(const std::string& extension) {
  return cameraCaptureFileName("capture_", extension);
}

void TalvoCameraScreen::onShutterTap() {
  switch (gesture_.tap()) {
    case CameraRecordGesture::TapAction::stopAndKeep:
      tasks_.spawn([this] { return stopVideoRecording(false); });
      break;
    // The tap is just the tail of a hold; stopping the recording is left to holdEnd.
    case CameraRecordGesture::TapAction::endHold: break;
    case CameraRecordGesture::TapAction::takePhoto: tasks_.spawn([this] { return takePhoto(); }); break;
  }
}

platform::Task<void> TalvoCameraScreen::takePhoto() {
  // Before the open camera's first frame there is nothing to take (the shutter is insensitive).
  if (!controller_ || !controller_->initialized() || controller_->framesSeen() == 0 || takingPhoto_ ||
      processingPhoto_ || gesture_.recording())
    co_return;
  // Set before the first wait, so a second tap during the capture leaves at the check above.
  takingPhoto_ = true;
  refresh();
  const std::string fileName = captureFileName("jpg");
  // Copied now because releaseController comes before the point where the lens is needed again.
  const CameraLensDirection lens = controller_->description().lens;
  lockCaptureForSession();
  // Taken before the first wait: the photo is turned by the orientation held at the shutter press,
  // even if the device is rotated meanwhile.
  const auto held = lockedCaptureOrientation_;
  std::string path;
  bool failed = false;
  try {
    auto take = controller_->takePicture((cameraCaptureDir() / fileName).string());
    const std::string raw = co_await platform::guarded(life_, std::move(take));
    // The camera is never held open under the preview: it goes while the photo is turned upright.
    processingPhoto_ = true;
    releaseController();
    auto normalize = normalizeCapturedPhoto(raw, held);
    path = co_await platform::guarded(life_, std::move(normalize));
    // Normalising may hand back the same path; deleting it then would lose the photo.
    if (path != raw) removeQuietly(raw);
  } catch (const std::exception& e) {
    g_message("Camera: photo failed: %s", e.what());
    failed = true;
  }
  // Success and failure both arrive here, so the orientation lock and the two flags are undone on
  // either path.
  unlockCaptureForSession();
  takingPhoto_ = false;
  processingPhoto_ = false;
  if (finished_) co_return;  // closed meanwhile
  if (failed) {
    refresh();
    AppToast::error(this, pick("Could not take photo", "Nem sikerült fotót készíteni"), true);
    // The failure may have come after the camera was released, so it is opened again on the lens
    // used before.
    tasks_.spawn([this, lens] { return initCamera(std::nullopt, lens); });
    co_return;
  }
  auto open = openPreview(TalvoCameraCapture{path, fileName, false, std::nullopt}, true);
  co_await std::move(open);
}

bool TalvoCameraScreen::videoStabilizationPref() const { return container_.read(cameraVideoStabilizationProvider); }

void TalvoCameraScreen::applyVideoStabilization(bool on) {
  // With the preference off, the calls around a recording leave the controller's setting
  // untouched.
  if (!videoStabilizationPref() || !controller_) return;
  controller_->setVideoStabilization(on);
}

void TalvoCameraScreen::keepScreenOn(bool on) {
  // A hold of its own: the gallery's or the floating video's never lifts it.
  keepAwake_.set(on, pick("Recording a video", "Videófelvétel"));
}

void TalvoCameraScreen::holdStart() {
  // Marked before the task is spawned, because startVideoRecording asks holding() once the camera
  // has started.
  gesture_.holdStarted();
  tasks_.spawn([this] { return startVideoRecording(); });
}

void TalvoCameraScreen::holdMove(double dx, double dy) {
  if (!gesture_.recording() || gesture_.locked()) return;
  if (gesture_.move(dx)) refreshRecordingChrome();
  // Checked a second time since move may just have locked the recording; from then on sliding no
  // longer zooms. Upward movement is a negative dy, hence the sign change below.
  if (gesture_.locked()) return;
  applyZoom(cameraZoomFromSlideOffset(-dy, slideTravel_, recordStartZoom_, minZoom_, maxZoom_), false);
}

void TalvoCameraScreen::holdEnd() {
  // A release while the recording is still starting returns false here and merely clears the hold;
  // startVideoRecording notices that and stops.
  if (gesture_.holdEnded()) tasks_.spawn([this] { return stopVideoRecording(false); });
}

platform::Task<void> TalvoCameraScreen::startVideoRecording() {
  if (!controller_ || !controller_->initialized() || controller_->isRecordingVideo() || gesture_.recording() ||
      takingPhoto_)
    co_return;
  const std::string path = (cameraCaptureDir() / captureFileName("mp4")).string();
  lockCaptureForSession();
  bool failed = false;
  try {
    applyVideoStabilization(true);
    auto start = controller_->startVideoRecording(path);
    co_await platform::guarded(life_, std::move(start));
    keepScreenOn(true);
  } catch (const std::exception& e) {
    g_message("Camera: recording did not start: %s", e.what());
    failed = true;
  }
  // The gesture has not been told of a recording yet, so undoing the stabilisation, the
  // orientation lock and the wake hold is enough.
  if (failed) {
    applyVideoStabilization(false);
    unlockCaptureForSession();
    keepScreenOn(false);
    AppToast::error(this, pick("Could not start video recording", "Nem sikerült elindítani a videófelvételt"), true);
    co_return;
  }
  // Counted from the moment the controller has started, so the start-up delay is not part of the
  // duration.
  recordStartedAt_ = platform::clock().steadyNow();
  elapsed_ = 0ms;
  // Slides are measured against the zoom at the start of the recording, not against the last step.
  recordStartZoom_ = targetZoom_ = appliedZoom_ = zoom_;
  // Elapsed time is recomputed from the start on each tick, so late ticks don't add up to an
  // error.
  recordTicker_ = platform::Timer::periodic(500ms, [this] {
    if (recordStartedAt_)
      elapsed_ = std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - *recordStartedAt_);
    refreshRecordingChrome();
  });
  // After 300 s the recording is stopped and kept, as if it had been released.
  recordCapTimer_ = platform::Timer::once(CameraRecordGesture::kRecordingCap, [this] {
    if (gesture_.recording()) tasks_.spawn([this] { return stopVideoRecording(false); });
  });
  gesture_.recordingStarted();
  ++recordingsStarted_;
  // A hold released while the recording was starting ends it at once.
  if (!gesture_.holding()) {
    tasks_.spawn([this] { return stopVideoRecording(false); });
  }
  refresh();
}

platform::Task<void> TalvoCameraScreen::stopVideoRecording(bool discard) {
  if (!controller_ || !gesture_.recording()) co_return;
  recordTicker_.cancel();
  recordCapTimer_.cancel();
  keepScreenOn(false);
  // Has to be read before recordStartedAt_ is reset below.
  const auto duration = recordStartedAt_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                               platform::clock().steadyNow() - *recordStartedAt_)
                                         : 0ms;
  // Cleared before the first wait: when a tap and the cap timer both ask for a stop, the second
  // one leaves at the check on top.
  gesture_.recordingStopped();
  recordStartedAt_.reset();
  elapsed_ = 0ms;
  refresh();
  CameraController* controller = controller_.get();
  // 399 ms is dropped, 400 ms is kept.
  if (discard || duration < CameraRecordGesture::kMinKept) {
    // Too short to keep, or cut off by a pause: the file goes without a word.
    if (controller->isRecordingVideo()) {
      try {
        auto stop = controller->stopVideoRecording();
        removeQuietly(co_await platform::guarded(life_, std::move(stop)));
      } catch (const std::exception&) {
      }
    }
    applyVideoStabilization(false);
    unlockCaptureForSession();
    co_return;
  }
  std::string path;
  bool failed = false;
  try {
    // If the controller is no longer recording, path stays empty and the error message at the end
    // is shown.
    if (controller->isRecordingVideo()) {
      auto stop = controller->stopVideoRecording();
      path = co_await platform::guarded(life_, std::move(stop));
    }
  } catch (const std::exception& e) {
    g_message("Camera: recording did not finish: %s", e.what());
    failed = true;
  }
  applyVideoStabilization(false);
  unlockCaptureForSession();
  if (finished_) co_return;
  if (!failed && !path.empty()) {
    auto normalize = normalizeCapturedVideo(path);
    path = co_await platform::guarded(life_, std::move(normalize));
    // The name comes from the normalised file, and the duration is the time measured here, not one
    // read from the video.
    auto open = openPreview(TalvoCameraCapture{path, std::filesystem::path(path).filename().string(), true,
                                               static_cast<long long>(duration.count())},
                            false);
    co_await std::move(open);
    co_return;
  }
  AppToast::error(this, pick("Could not save video", "Nem sikerült menteni a videót"), true);
}

platform::Task<void> TalvoCameraScreen::openPreview(TalvoCameraCapture capture, bool controllerAlreadyReleased) {
  // Read before the release; a photo arrives with the camera already gone and uses the last lens
  // instead.
  const std::optional<CameraLensDirection> lens = controller_ ? controller_->description().lens : lastLensDirection_;
  if (!controllerAlreadyReleased) releaseController();
  bool sent = false;
  if (actions_.preview) {
    // The preview stands alone while it is open.
    hide();
    try {
      auto t = actions_.preview(capture);
      sent = co_await platform::guarded(life_, std::move(t));
    } catch (const std::exception& e) {
      // A preview that throws leaves sent false and is handled like one the user backed out of, as
      // is having no preview action at all.
      g_message("Camera: preview failed: %s", e.what());
    }
  }
  if (sent) {
    finish(true);
    co_return;
  }
  // Backed out: the file goes, the camera opens again on the same lens.
  removeQuietly(capture.path);
  // If the screen was closed during the preview, the file is still removed but neither window nor
  // camera comes back.
  if (finished_) co_return;
  show();
  present();
  auto again = initCamera(std::nullopt, lens);
  co_await std::move(again);
}


}  // namespace vantrel
