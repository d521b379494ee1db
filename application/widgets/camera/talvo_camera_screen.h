#pragma once
// The in-app camera of the phone layout: a full-screen window over the chat with the live
// preview, a shutter that takes a photo on a tap and records a video while held (slide right to
// lock, slide up to zoom), zoom chips, tap to focus, and the flash, gallery and flip controls. A
// capture goes to the opener's preview (the same preview and send as a picked file); sent, the
// camera closes, and backed out of, it opens again on the same lens.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/shell/keep_screen_on.h"
#include "application/services/camera/camera_devices.h"
#include "application/services/camera/camera_zoom_presets.h"
#include "application/services/camera/capture_orientation.h"
#include "application/widgets/camera/camera_record_gesture.h"
#include "application/widgets/camera/talvo_camera_paint.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class CameraController;

// One capture handed to the preview.
struct TalvoCameraCapture {
  std::string path;
  std::string fileName;
  bool video = false;
  std::optional<long long> durationMs;  // videos
};

struct TalvoCameraActions {
  // The preview and send of a capture; true when the user sent it.
  std::function<platform::Task<bool>(TalvoCameraCapture capture)> preview;
  // The gallery button: the camera has closed without a result when this runs.
  std::function<void()> onGallery;
};

enum class CameraInitError { notFound, couldNotOpen };

// The window is one unit; its member functions are grouped by what they serve:
// talvo_camera_screen.cpp (the window, opening the camera, the look), talvo_camera_capture.cpp
// (photos, recordings, the preview) and talvo_camera_zoom.cpp (zoom, focus, orientation).
class TalvoCameraScreen : public Gtk::Window {
 public:
  TalvoCameraScreen(platform::state::ProviderContainer& container, Gtk::Window* parent, TalvoCameraActions actions);
  ~TalvoCameraScreen() override;

  // Resolves once the camera closes: true when a capture was sent, false when closed or when
  // the gallery was chosen. One awaiter.
  platform::Task<bool> result() { return done_.task(); }
  // The camera showing now (tests drive it).
  static TalvoCameraScreen* current();
  // The application's lifecycle by name ("paused" or "hidden", "resumed"; others are ignored): a
  // pause discards a running recording and lets the camera go, the resume opens it again.
  static void notifyLifecycle(const std::string& state);

  Gtk::Button& shutterButton() { return shutter_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& flashButton() { return flash_; }
  Gtk::Button& galleryButton() { return gallery_; }
  Gtk::Button& flipButton() { return flip_; }
  Gtk::Button& errorCloseButton() { return errorClose_; }
  Gtk::Widget& previewArea() { return preview_; }
  Gtk::Widget& lockIndicator() { return lock_; }
  Gtk::Label& recordingBadge() { return badgeLabel_; }
  Gtk::Widget& recordingBadgeBox() { return badge_; }
  Gtk::Widget& zoomPresetRow() { return zoomRow_; }
  // The zoom chips shown now, in order.
  std::vector<Gtk::Button*> zoomChips();
  bool initializing() const { return initializing_; }
  std::optional<CameraInitError> initError() const { return initError_; }
  std::string errorText() const { return errorLabel_.get_text(); }
  // The open camera, or none (released under the preview).
  const CameraDescription* openCamera() const;
  CameraController* controller() { return controller_.get(); }
  // Frames drawn since the screen opened, from every camera it opened.
  int framesShown() const { return framesShown_; }
  CameraFlashMode flashMode() const { return flashMode_; }
  bool recording() const { return gesture_.recording(); }
  // Recordings that got under way since the screen opened, however short.
  int recordingsStarted() const { return recordingsStarted_; }
  bool recordLocked() const { return gesture_.locked(); }
  std::chrono::milliseconds elapsed() const { return elapsed_; }
  double zoom() const { return zoom_; }
  double appliedZoom() const { return appliedZoom_; }
  std::optional<int> activePresetIndex() const { return activePresetIndex_; }
  std::vector<CameraZoomPreset> zoomPresets() const;
  // Where the focus ring is drawn, in preview coordinates, while it shows.
  std::optional<std::pair<double, double>> focusRing() const { return focusPoint_; }
  std::optional<DeviceOrientation> lockedCaptureOrientation() const { return lockedCaptureOrientation_; }

  // The shutter's hold, as its gestures report it (offsets from where the hold began).
  void holdStart();
  void holdMove(double dx, double dy);
  void holdEnd();
  // A tap on the preview at (x, y) of the preview area.
  void previewTap(double x, double y);

  // "capture_" + the time in ms + "." + extension.
  static std::string captureFileName(const std::string& extension);

 private:
  platform::Task<void> initCamera(std::optional<CameraDescription> description,
                                  std::optional<CameraLensDirection> preferredLens);
  void releaseController();
  void onShutterTap();
  platform::Task<void> takePhoto();
  platform::Task<void> startVideoRecording();
  platform::Task<void> stopVideoRecording(bool discard);
  platform::Task<void> openPreview(TalvoCameraCapture capture, bool controllerAlreadyReleased);
  void onAppLifecycle(const std::string& state);
  void flipCamera();
  void toggleFlash();
  void finish(bool sent);
  void refresh();
  void refreshRecordingChrome();
  void rebuildZoomChips();
  bool drawPreview(const Cairo::RefPtr<Cairo::Context>& cr);
  bool videoStabilizationPref() const;
  void applyVideoStabilization(bool on);
  void keepScreenOn(bool on);

  // Zoom and orientation.
  void selectLogicalZoom(double level, bool immediate);
  void applyZoom(double level, bool immediate);
  void scheduleZoomDrain();
  platform::Task<void> drainZoomOnce();
  platform::Task<void> flushZoomImmediate();
  void scheduleZoomPresetUpdate();
  void refreshPhysicalOrientation();
  void lockCaptureForSession();
  void unlockCaptureForSession();

  platform::state::ProviderContainer& container_;
  TalvoCameraActions actions_;
  platform::Completer<bool> done_;
  bool finished_ = false;

  std::vector<CameraDescription> cameras_;
  std::unique_ptr<CameraController> controller_;
  std::optional<CameraLensDirection> lastLensDirection_;
  std::optional<CameraLensDirection> lensAtPause_;
  int initGeneration_ = 0;
  bool switchingCamera_ = false;
  bool initializing_ = true;
  std::optional<CameraInitError> initError_;
  bool takingPhoto_ = false;
  bool processingPhoto_ = false;
  CameraFlashMode flashMode_ = CameraFlashMode::off;
  int framesShown_ = 0;
  int recordingsStarted_ = 0;
  guint tick_ = 0;

  CameraRecordGesture gesture_;
  std::optional<std::chrono::steady_clock::time_point> recordStartedAt_;
  platform::Timer recordTicker_, recordCapTimer_;
  std::chrono::milliseconds elapsed_{0};
  double recordStartZoom_ = 1.0;
  KeepScreenOnHold keepAwake_{"Recording a video"};

  double minZoom_ = 1.0, maxZoom_ = 1.0, zoom_ = 1.0, targetZoom_ = 1.0, appliedZoom_ = 1.0;
  double pinchZoom_ = 1.0, lastPinchScale_ = 1.0;
  std::optional<double> failedZoom_;
  int zoomInFlight_ = 0, zoomRequests_ = 0;
  platform::Timer presetTimer_;
  std::optional<int> activePresetIndex_;
  double slideTravel_ = 400;
  std::optional<std::pair<double, double>> focusPoint_;
  gint64 focusShownAt_ = 0;
  platform::Timer focusTimer_;
  std::optional<DeviceOrientation> lockedCaptureOrientation_;
  DeviceOrientation physicalOrientation_ = DeviceOrientation::portraitUp;

  Gtk::Overlay overlay_;
  Gtk::DrawingArea preview_;
  Gtk::Box chrome_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button close_, flash_;
  Gtk::Box zoomRow_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box shutterRow_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box shutterCluster_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button shutter_;
  Gtk::DrawingArea shutterFace_;
  Gtk::DrawingArea lock_;
  Gtk::Box bottomBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button gallery_, flip_;
  Gtk::Box badge_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::DrawingArea badgeDot_;
  Gtk::Label badgeLabel_;
  Gtk::Spinner spinner_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Label errorLabel_;
  Gtk::Button errorClose_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
  Glib::RefPtr<Gtk::GestureDrag> holdDrag_;
  Glib::RefPtr<Gtk::GestureMultiPress> previewPress_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  bool holdActive_ = false;
  // Animations, on the monotonic clock (µs): the shutter's morph and pulse, the lock's fade.
  double lockOpacityShown() const;
  gint64 recordingChangedAt_ = 0;
  bool shownRecording_ = false;
  double lockFadeFrom_ = 0, lockFadeTo_ = 0;
  gint64 lockFadeAt_ = 0;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
