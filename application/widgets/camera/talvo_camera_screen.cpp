#include "application/widgets/camera/talvo_camera_screen.h"

#include <glib/gstdio.h>
#include <gtkmm/application.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/l10n/app_localizations.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/capture_normalize.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

TalvoCameraScreen* g_current = nullptr;

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

void circleIcon(Gtk::Button& b, const char* icon) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b.set_relief(Gtk::RELIEF_NONE);
  b.get_style_context()->add_class("talvo-camera-circle");
  b.set_size_request(44, 44);
  b.set_can_focus(false);
}

void barIcon(Gtk::Button& b, const char* icon) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_DND);
  b.set_relief(Gtk::RELIEF_NONE);
  b.get_style_context()->add_class("talvo-camera-bar-icon");
  b.set_size_request(56, 56);
  b.set_can_focus(false);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cr->arc(x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cr->arc(x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cr->close_path();
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

std::string TalvoCameraScreen::captureFileName(const std::string& extension) {
  return cameraCaptureFileName("capture_", extension);
}

TalvoCameraScreen* TalvoCameraScreen::current() { return g_current; }

void TalvoCameraScreen::notifyLifecycle(const std::string& state) {
  if (g_current) g_current->onAppLifecycle(state);
}

TalvoCameraScreen::TalvoCameraScreen(platform::state::ProviderContainer& container, Gtk::Window* parent,
                                     TalvoCameraActions actions)
    : container_(container), actions_(std::move(actions)) {
  installStyleSheetOnce(
      ".talvo-camera { background-color: #000000; }"
      ".talvo-camera-circle { background-color: alpha(black, 0.35); background-image: none; border: none;"
      " border-radius: 22px; box-shadow: none; color: #ffffff; -gtk-icon-shadow: none; }"
      ".talvo-camera-bar { background-color: #000000; }"
      ".talvo-camera-bar-icon { background: none; border: none; box-shadow: none; color: #ffffff; }"
      ".talvo-camera-shutter { background: none; border: none; box-shadow: none; padding: 0; }"
      ".talvo-camera-error { color: alpha(white, 0.7); }"
      ".talvo-camera-badge { background-color: alpha(black, 0.45); border-radius: 20px; padding: 6px 14px; }"
      ".talvo-camera-badge label { color: #ffffff; font-size: 14px; font-weight: 600; font-feature-settings: \"tnum\"; }"
      ".talvo-camera-chip { background-color: alpha(black, 0.45); background-image: none; border: none; box-shadow: none;"
      " border-radius: 15px; min-width: 30px; min-height: 30px; padding: 0; color: #ffffff; font-size: 12px;"
      " font-weight: 500; -gtk-icon-shadow: none; text-shadow: none; }"
      ".talvo-camera-chip.selected { background-color: alpha(white, 0.85); border-radius: 17px; min-width: 34px;"
      " min-height: 34px; color: #000000; font-size: 14px; font-weight: 700; }");
  get_style_context()->add_class("talvo-camera");
  set_title(pick("Camera", "Kamera"));
  set_modal(true);
  set_decorated(false);
  if (parent) {
    set_transient_for(*parent);
    int w = 0, h = 0;
    parent->get_size(w, h);
    set_default_size(w, h);
  } else {
    set_default_size(420, 760);
  }

  preview_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawPreview(cr); });
  preview_.signal_size_allocate().connect([this](Gtk::Allocation& a) { slideTravel_ = 0.3 * a.get_height(); });
  overlay_.add(preview_);

  // Top bar: close and, for a back camera, the flash.
  circleIcon(close_, "window-close-symbolic");
  close_.signal_clicked().connect([this] {
    if (!gesture_.recording()) finish(false);
  });
  // No icon set here has a camera flash: a bolt, struck through when off, with an "A" on auto.
  circleIcon(flash_, "window-close-symbolic");
  auto* bolt = Gtk::make_managed<Gtk::DrawingArea>();
  bolt->set_size_request(26, 26);
  bolt->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 1, 1);
    cr->move_to(15, 2);
    cr->line_to(6, 15);
    cr->line_to(12, 15);
    cr->line_to(10, 24);
    cr->line_to(20, 10);
    cr->line_to(14, 10);
    cr->close_path();
    cr->fill();
    if (flashMode_ == CameraFlashMode::off) {
      cr->set_line_width(2);
      cr->move_to(4, 4);
      cr->line_to(22, 22);
      cr->stroke();
    } else if (flashMode_ == CameraFlashMode::autoFlash) {
      cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
      cr->set_font_size(10);
      cr->move_to(18, 25);
      cr->show_text("A");
    }
    return true;
  });
  flash_.set_image(*bolt);
  flash_.signal_clicked().connect([this] { toggleFlash(); });
  topBar_.set_margin_start(12);
  topBar_.set_margin_end(12);
  topBar_.set_margin_top(4);
  topBar_.pack_start(close_, Gtk::PACK_SHRINK);
  topBar_.pack_end(flash_, Gtk::PACK_SHRINK);
  chrome_.pack_start(topBar_, Gtk::PACK_SHRINK);

  auto* spacer = Gtk::make_managed<Gtk::Box>();
  chrome_.pack_start(*spacer, Gtk::PACK_EXPAND_WIDGET);

  // The zoom chips, centred above the shutter.
  zoomRow_.set_halign(Gtk::ALIGN_CENTER);
  zoomRow_.set_margin_bottom(14);
  chrome_.pack_start(zoomRow_, Gtk::PACK_SHRINK);

  // The shutter: a ring around a disc that becomes a red square while recording; a tap takes a
  // photo (or stops a locked recording), a hold records.
  // Room for the pulse (up to 1.08 of the 78 px button).
  shutterFace_.set_size_request(86, 86);
  shutterFace_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawShutter(cr); });
  shutter_.add(shutterFace_);
  shutter_.set_relief(Gtk::RELIEF_NONE);
  shutter_.get_style_context()->add_class("talvo-camera-shutter");
  shutter_.set_can_focus(false);
  shutter_.set_tooltip_text(pick("Take photo", "Fotó készítése"));
  shutter_.signal_clicked().connect([this] { onShutterTap(); });
  hold_ = Gtk::GestureLongPress::create(shutter_);
  holdDrag_ = Gtk::GestureDrag::create(shutter_);
  hold_->group(holdDrag_);
  hold_->signal_pressed().connect([this](double, double) {
    // The hold owns the press: the button's own click is cancelled.
    hold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    holdActive_ = true;
    holdStart();
  });
  holdDrag_->signal_drag_update().connect([this](double dx, double dy) {
    if (holdActive_) holdMove(dx, dy);
  });
  holdDrag_->signal_drag_end().connect([this](double, double) {
    if (std::exchange(holdActive_, false)) holdEnd();
  });
  holdDrag_->signal_cancel().connect([this](GdkEventSequence*) {
    if (std::exchange(holdActive_, false)) holdEnd();
  });
  // The lock indicator, 28 px right of the shutter; a spacer of its width on the left keeps the
  // shutter centred.
  lock_.set_size_request(44, 44);
  lock_.set_valign(Gtk::ALIGN_CENTER);
  lock_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawLock(cr); });
  auto* balance = Gtk::make_managed<Gtk::Box>();
  balance->set_size_request(44 + 28, -1);
  shutterCluster_.pack_start(*balance, Gtk::PACK_SHRINK);
  shutterCluster_.pack_start(shutter_, Gtk::PACK_SHRINK);
  lock_.set_margin_start(28);
  shutterCluster_.pack_start(lock_, Gtk::PACK_SHRINK);
  shutterRow_.set_size_request(-1, 86);
  shutterRow_.set_center_widget(shutterCluster_);
  shutterCluster_.set_halign(Gtk::ALIGN_CENTER);
  chrome_.pack_start(shutterRow_, Gtk::PACK_SHRINK);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 18);
  chrome_.pack_start(*gap, Gtk::PACK_SHRINK);

  // The black bar: gallery on the left, flip on the right.
  barIcon(gallery_, "folder-pictures-symbolic");
  gallery_.signal_clicked().connect([this] {
    if (gesture_.recording()) return;
    finish(false);
    if (actions_.onGallery) actions_.onGallery();
  });
  barIcon(flip_, "camera-switch-symbolic");
  flip_.signal_clicked().connect([this] { flipCamera(); });
  bottomBar_.get_style_context()->add_class("talvo-camera-bar");
  bottomBar_.set_margin_bottom(0);
  bottomBar_.set_size_request(-1, 72);
  gallery_.set_margin_start(24);
  flip_.set_margin_end(24);
  gallery_.set_valign(Gtk::ALIGN_CENTER);
  flip_.set_valign(Gtk::ALIGN_CENTER);
  bottomBar_.pack_start(gallery_, Gtk::PACK_SHRINK);
  bottomBar_.pack_end(flip_, Gtk::PACK_SHRINK);
  chrome_.pack_start(bottomBar_, Gtk::PACK_SHRINK);
  overlay_.add_overlay(chrome_);

  // The recording badge: a red dot and the time, 52 px below the top.
  badgeDot_.set_size_request(8, 8);
  badgeDot_.set_valign(Gtk::ALIGN_CENTER);
  badgeDot_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.9, 0.15, 0.15);
    cr->arc(4, 4, 4, 0, 2 * std::numbers::pi);
    cr->fill();
    return true;
  });
  badge_.get_style_context()->add_class("talvo-camera-badge");
  badge_.pack_start(badgeDot_, Gtk::PACK_SHRINK);
  badge_.pack_start(badgeLabel_, Gtk::PACK_SHRINK);
  badge_.set_halign(Gtk::ALIGN_CENTER);
  badge_.set_valign(Gtk::ALIGN_START);
  badge_.set_margin_top(52);
  badge_.set_no_show_all(true);
  overlay_.add_overlay(badge_);
  overlay_.set_overlay_pass_through(badge_, true);

  spinner_.set_size_request(36, 36);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.get_style_context()->add_class("talvo-camera-error");
  overlay_.add_overlay(spinner_);
  overlay_.set_overlay_pass_through(spinner_, true);

  errorLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLabel_.set_line_wrap(true);
  errorLabel_.get_style_context()->add_class("talvo-camera-error");
  errorClose_.set_label(pick("Close", "Bezárás"));
  errorClose_.get_style_context()->add_class("suggested-action");
  errorClose_.set_halign(Gtk::ALIGN_CENTER);
  errorClose_.signal_clicked().connect([this] { finish(false); });
  errorBox_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorClose_, Gtk::PACK_SHRINK);
  errorBox_.set_halign(Gtk::ALIGN_CENTER);
  errorBox_.set_valign(Gtk::ALIGN_CENTER);
  errorBox_.set_margin_start(24);
  errorBox_.set_margin_end(24);
  overlay_.add_overlay(errorBox_);
  add(overlay_);

  // Taps and pinches on the preview reach the window wherever no control takes them.
  previewPress_ = Gtk::GestureMultiPress::create(*this);
  previewPress_->signal_released().connect([this](int, double x, double y) {
    // Only between the top bar and the controls.
    int px = 0, py = 0;
    if (!translate_coordinates(preview_, static_cast<int>(x), static_cast<int>(y), px, py)) return;
    const auto top = topBar_.get_allocation(), bottom = (zoomRow_.get_visible() ? zoomRow_ : shutterRow_).get_allocation();
    if (py <= top.get_y() + top.get_height() || py >= bottom.get_y()) return;
    previewTap(px, py);
  });
  pinch_ = Gtk::GestureZoom::create(*this);
  pinch_->signal_begin().connect([this](GdkEventSequence*) {
    if (switchingCamera_ || initializing_) return;
    lastPinchScale_ = 1.0;
    pinchZoom_ = zoom_;
  });
  pinch_->signal_scale_changed().connect([this](double scale) {
    if (switchingCamera_ || initializing_) return;
    const double ratio = lastPinchScale_ > 0 ? scale / lastPinchScale_ : 1.0;
    lastPinchScale_ = scale;
    pinchZoom_ = cameraPinchZoom(pinchZoom_, ratio, minZoom_, maxZoom_);
    selectLogicalZoom(pinchZoom_, false);
  });

  // Frames are taken once per drawn frame of the preview.
  tick_ = preview_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    if (controller_ && controller_->pullFrame()) {
      ++framesShown_;
      preview_.queue_draw();
      if (controller_->framesSeen() == 1) refresh();  // the shutter waits for a picture to take
    }
    const gint64 now = g_get_monotonic_time();
    if (gesture_.recording() || now - recordingChangedAt_ < 180000) shutterFace_.queue_draw();
    const double lock = lockOpacityShown();
    if (std::abs(lock_.get_opacity() - lock) > 1e-3) lock_.set_opacity(lock);
    return true;
  });
  // Minimised is this platform's pause; shown again, its resume.
  signal_window_state_event().connect([this](GdkEventWindowState* e) {
    if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
      onAppLifecycle((e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) ? "paused" : "resumed");
    return false;
  });
  show_all();
  g_current = this;
  refresh();
  tasks_.spawn([this] { return initCamera(std::nullopt, std::nullopt); });
}

TalvoCameraScreen::~TalvoCameraScreen() {
  if (g_current == this) g_current = nullptr;
  recordTicker_.cancel();
  recordCapTimer_.cancel();
  presetTimer_.cancel();
  focusTimer_.cancel();
  ++initGeneration_;
  lockedCaptureOrientation_.reset();
  keepScreenOn(false);
  removeTickCallback(preview_, tick_);
  if (controller_) controller_->dispose();
  controller_.reset();
}

const CameraDescription* TalvoCameraScreen::openCamera() const {
  return controller_ ? &controller_->description() : nullptr;
}

std::vector<Gtk::Button*> TalvoCameraScreen::zoomChips() {
  std::vector<Gtk::Button*> out;
  for (auto* w : zoomRow_.get_children())
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) out.push_back(b);
  return out;
}

std::vector<CameraZoomPreset> TalvoCameraScreen::zoomPresets() const {
  // No lens is classed ultra-wide here: the kernel reports no lens types.
  return buildCameraZoomPresets(false, maxZoom_, minZoom_);
}

platform::Task<void> TalvoCameraScreen::initCamera(std::optional<CameraDescription> description,
                                                   std::optional<CameraLensDirection> preferredLens) {
  const int generation = ++initGeneration_;
  switchingCamera_ = true;
  initializing_ = true;
  initError_.reset();
  refresh();
  releaseController();
  try {
    if (cameras_.empty()) cameras_ = container_.read(cameraListerProvider)();
    if (cameras_.empty()) {
      initError_ = CameraInitError::notFound;
      initializing_ = false;
    } else {
      // The asked lens (back unless told), else the first camera.
      const CameraLensDirection want = preferredLens.value_or(CameraLensDirection::back);
      CameraDescription camera = cameras_.front();
      if (description) {
        camera = *description;
      } else {
        for (const auto& c : cameras_)
          if (c.lens == want) {
            camera = c;
            break;
          }
      }
      auto opened = std::make_unique<CameraController>(camera);
      auto init = opened->initialize();
      co_await platform::guarded(life_, std::move(init));
      if (generation != initGeneration_) {
        opened->dispose();
      } else {
        controller_ = std::move(opened);
        lastLensDirection_ = camera.lens;
        initializing_ = false;
        flashMode_ = CameraFlashMode::off;
        minZoom_ = controller_->minZoomLevel();
        maxZoom_ = std::max(minZoom_, controller_->maxZoomLevel());
        zoom_ = targetZoom_ = appliedZoom_ = std::clamp(1.0, minZoom_, maxZoom_);
        pinchZoom_ = 1.0;
        failedZoom_.reset();
        const int closest = closestCameraZoomPresetIndex(zoomPresets(), 1.0);
        activePresetIndex_ = closest < 0 ? std::nullopt : std::optional<int>(closest);
        rebuildZoomChips();
        // Auto focus and exposure; a camera without the controls keeps its own.
        try {
          auto autoModes = controller_->setAutoFocusAndExposure();
          co_await platform::guarded(life_, std::move(autoModes));
        } catch (const std::exception&) {
        }
        if (generation == initGeneration_ && controller_) {
          selectLogicalZoom(1.0, true);
          refreshPhysicalOrientation();
        }
      }
    }
  } catch (const std::exception& e) {
    g_message("Camera: could not open: %s", e.what());
    if (generation == initGeneration_) {
      initError_ = CameraInitError::couldNotOpen;
      initializing_ = false;
    }
  }
  if (generation == initGeneration_) {
    switchingCamera_ = false;
    refresh();
  }
}

void TalvoCameraScreen::releaseController() {
  lockedCaptureOrientation_.reset();
  if (!controller_) return;
  auto old = std::move(controller_);
  refresh();
  old->dispose();
}

void TalvoCameraScreen::onShutterTap() {
  switch (gesture_.tap()) {
    case CameraRecordGesture::TapAction::stopAndKeep:
      tasks_.spawn([this] { return stopVideoRecording(false); });
      break;
    case CameraRecordGesture::TapAction::endHold: break;
    case CameraRecordGesture::TapAction::takePhoto: tasks_.spawn([this] { return takePhoto(); }); break;
  }
}

platform::Task<void> TalvoCameraScreen::takePhoto() {
  // Before the open camera's first frame there is nothing to take (the shutter is insensitive).
  if (!controller_ || !controller_->initialized() || controller_->framesSeen() == 0 || takingPhoto_ ||
      processingPhoto_ || gesture_.recording())
    co_return;
  takingPhoto_ = true;
  refresh();
  const std::string fileName = captureFileName("jpg");
  const CameraLensDirection lens = controller_->description().lens;
  lockCaptureForSession();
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
    if (path != raw) removeQuietly(raw);
  } catch (const std::exception& e) {
    g_message("Camera: photo failed: %s", e.what());
    failed = true;
  }
  unlockCaptureForSession();
  takingPhoto_ = false;
  processingPhoto_ = false;
  if (finished_) co_return;  // closed meanwhile
  if (failed) {
    refresh();
    AppToast::error(this, pick("Could not take photo", "Nem sikerült fotót készíteni"), true);
    tasks_.spawn([this, lens] { return initCamera(std::nullopt, lens); });
    co_return;
  }
  auto open = openPreview(TalvoCameraCapture{path, fileName, false, std::nullopt}, true);
  co_await std::move(open);
}

bool TalvoCameraScreen::videoStabilizationPref() const { return container_.read(cameraVideoStabilizationProvider); }

void TalvoCameraScreen::applyVideoStabilization(bool on) {
  if (!videoStabilizationPref() || !controller_) return;
  controller_->setVideoStabilization(on);
}

void TalvoCameraScreen::keepScreenOn(bool on) {
  // The camera's window belongs to no application of its own: its parent's inhibits.
  auto app = get_application();
  if (!app && get_transient_for()) app = get_transient_for()->get_application();
  if (on && !idleInhibit_ && app) {
    idleInhibit_ = app->inhibit(*this, Gtk::APPLICATION_INHIBIT_IDLE, pick("Recording a video", "Videófelvétel"));
  } else if (!on && idleInhibit_) {
    if (app) app->uninhibit(idleInhibit_);
    idleInhibit_ = 0;
  }
}

void TalvoCameraScreen::holdStart() {
  gesture_.holdStarted();
  tasks_.spawn([this] { return startVideoRecording(); });
}

void TalvoCameraScreen::holdMove(double dx, double dy) {
  if (!gesture_.recording() || gesture_.locked()) return;
  if (gesture_.move(dx)) refreshRecordingChrome();
  if (gesture_.locked()) return;
  applyZoom(cameraZoomFromSlideOffset(-dy, slideTravel_, recordStartZoom_, minZoom_, maxZoom_), false);
}

void TalvoCameraScreen::holdEnd() {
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
  if (failed) {
    applyVideoStabilization(false);
    unlockCaptureForSession();
    keepScreenOn(false);
    AppToast::error(this, pick("Could not start video recording", "Nem sikerült elindítani a videófelvételt"), true);
    co_return;
  }
  recordStartedAt_ = platform::clock().steadyNow();
  elapsed_ = 0ms;
  recordStartZoom_ = targetZoom_ = appliedZoom_ = zoom_;
  recordTicker_ = platform::Timer::periodic(500ms, [this] {
    if (recordStartedAt_)
      elapsed_ = std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - *recordStartedAt_);
    refreshRecordingChrome();
  });
  recordCapTimer_ = platform::Timer::once(CameraRecordGesture::kRecordingCap, [this] {
    if (gesture_.recording()) tasks_.spawn([this] { return stopVideoRecording(false); });
  });
  gesture_.recordingStarted();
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
  const auto duration = recordStartedAt_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                               platform::clock().steadyNow() - *recordStartedAt_)
                                         : 0ms;
  gesture_.recordingStopped();
  recordStartedAt_.reset();
  elapsed_ = 0ms;
  refresh();
  CameraController* controller = controller_.get();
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
    auto open = openPreview(TalvoCameraCapture{path, std::filesystem::path(path).filename().string(), true,
                                               static_cast<long long>(duration.count())},
                            false);
    co_await std::move(open);
    co_return;
  }
  AppToast::error(this, pick("Could not save video", "Nem sikerült menteni a videót"), true);
}

platform::Task<void> TalvoCameraScreen::openPreview(TalvoCameraCapture capture, bool controllerAlreadyReleased) {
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
      g_message("Camera: preview failed: %s", e.what());
    }
  }
  if (sent) {
    finish(true);
    co_return;
  }
  // Backed out: the file goes, the camera opens again on the same lens.
  removeQuietly(capture.path);
  if (finished_) co_return;
  show();
  present();
  auto again = initCamera(std::nullopt, lens);
  co_await std::move(again);
}

void TalvoCameraScreen::onAppLifecycle(const std::string& state) {
  // A desktop shell reports a minimised window as hidden and may never pause: both count.
  if (state == "paused" || state == "hidden") {
    if (switchingCamera_ || !controller_ || !controller_->initialized()) return;
    if (gesture_.recording()) tasks_.spawn([this] { return stopVideoRecording(true); });
    lensAtPause_ = controller_->description().lens;
    releaseController();
  } else if (state == "resumed") {
    if (switchingCamera_ || !lensAtPause_ || finished_) return;
    const auto lens = *std::exchange(lensAtPause_, std::nullopt);
    tasks_.spawn([this, lens] { return initCamera(std::nullopt, lens); });
  }
}

void TalvoCameraScreen::flipCamera() {
  if (switchingCamera_ || takingPhoto_ || processingPhoto_ || gesture_.recording() || cameras_.size() < 2 ||
      !controller_)
    return;
  if (controller_->description().lens == CameraLensDirection::back) {
    // The first front camera, else the first of the list.
    CameraDescription target = cameras_.front();
    for (const auto& c : cameras_)
      if (c.lens == CameraLensDirection::front) {
        target = c;
        break;
      }
    tasks_.spawn([this, target] { return initCamera(target, CameraLensDirection::front); });
  } else {
    tasks_.spawn([this] { return initCamera(std::nullopt, CameraLensDirection::back); });
  }
}

void TalvoCameraScreen::toggleFlash() {
  if (!controller_ || controller_->description().lens != CameraLensDirection::back || gesture_.recording()) return;
  // The desktop's cameras have no flash to drive: the mode is kept for the capture alone.
  flashMode_ = flashMode_ == CameraFlashMode::off       ? CameraFlashMode::autoFlash
               : flashMode_ == CameraFlashMode::autoFlash ? CameraFlashMode::always
                                                          : CameraFlashMode::off;
  refresh();
}

void TalvoCameraScreen::finish(bool sent) {
  if (finished_) return;
  finished_ = true;
  ++initGeneration_;
  recordTicker_.cancel();
  recordCapTimer_.cancel();
  keepScreenOn(false);
  releaseController();
  hide();
  done_.complete(sent);
}

// ---- zoom ---------------------------------------------------------------------------------

void TalvoCameraScreen::selectLogicalZoom(double level, bool immediate) {
  // The main lens's factor is 1: logical and device zoom are one.
  applyZoom(std::clamp(level, minZoom_, maxZoom_), immediate);
}

void TalvoCameraScreen::applyZoom(double level, bool immediate) {
  level = std::clamp(level, minZoom_, maxZoom_);
  zoom_ = targetZoom_ = level;
  if (immediate)
    tasks_.spawn([this] { return flushZoomImmediate(); });
  else
    scheduleZoomDrain();
}

void TalvoCameraScreen::scheduleZoomDrain() {
  if (!zoomInFlight_) tasks_.spawn([this] { return drainZoomOnce(); });
}

platform::Task<void> TalvoCameraScreen::drainZoomOnce() {
  // One request at a time; the newest target wins. A value the camera refused is not asked again
  // until the target moves away from it.
  if (!controller_ || !controller_->initialized() || std::abs(targetZoom_ - appliedZoom_) < 0.001) co_return;
  if (failedZoom_ && std::abs(*failedZoom_ - targetZoom_) < 0.001) co_return;
  const double sent = targetZoom_;
  const int request = ++zoomRequests_;
  zoomInFlight_ = request;
  bool ok = true;
  try {
    auto set = controller_->setZoomLevel(sent);
    co_await platform::guarded(life_, std::move(set));
  } catch (const std::exception&) {
    ok = false;
  }
  if (zoomInFlight_ != request) co_return;
  if (ok) {
    appliedZoom_ = sent;
    failedZoom_.reset();
    scheduleZoomPresetUpdate();
  } else {
    failedZoom_ = sent;
  }
  zoomInFlight_ = 0;
  if (std::abs(targetZoom_ - appliedZoom_) >= 0.001) scheduleZoomDrain();
}

platform::Task<void> TalvoCameraScreen::flushZoomImmediate() {
  while (zoomInFlight_) {
    auto wait = platform::delay(8ms);
    co_await platform::guarded(life_, std::move(wait));
  }
  if (!controller_ || !controller_->initialized() || std::abs(targetZoom_ - appliedZoom_) < 0.001) co_return;
  const double sent = targetZoom_;
  try {
    auto set = controller_->setZoomLevel(sent);
    co_await platform::guarded(life_, std::move(set));
  } catch (const std::exception&) {
    co_return;
  }
  appliedZoom_ = sent;
  scheduleZoomPresetUpdate();
}

void TalvoCameraScreen::scheduleZoomPresetUpdate() {
  // The highlighted chip follows after 64 ms without a confirmed change.
  presetTimer_ = platform::Timer::once(64ms, [this] {
    const int i = closestCameraZoomPresetIndex(zoomPresets(), zoom_);
    activePresetIndex_ = i < 0 ? std::nullopt : std::optional<int>(i);
    rebuildZoomChips();
  });
}

void TalvoCameraScreen::rebuildZoomChips() {
  for (auto* w : zoomRow_.get_children()) {
    zoomRow_.remove(*w);
    delete w;
  }
  const auto presets = zoomPresets();
  if (presets.size() < 2) {
    zoomRow_.hide();
    return;
  }
  for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
    auto* chip = Gtk::make_managed<Gtk::Button>(presets[i].label);
    chip->get_style_context()->add_class("talvo-camera-chip");
    if (activePresetIndex_ == i) chip->get_style_context()->add_class("selected");
    chip->set_relief(Gtk::RELIEF_NONE);
    chip->set_can_focus(false);
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->set_sensitive(!switchingCamera_);
    chip->signal_clicked().connect([this, level = presets[i].level] {
      if (!switchingCamera_) selectLogicalZoom(level, true);
    });
    zoomRow_.pack_start(*chip, Gtk::PACK_SHRINK);
  }
  zoomRow_.set_size_request(-1, 34);
  zoomRow_.set_visible(!gesture_.recording());
  zoomRow_.show_all_children();
}

// ---- focus and orientation ---------------------------------------------------------------

void TalvoCameraScreen::previewTap(double x, double y) {
  if (switchingCamera_ || initializing_ || takingPhoto_) return;
  if (!controller_ || !controller_->initialized() || controller_->previewWidth() <= 0) return;
  // The picture is shown as it comes (landscape): its width is the shown width.
  const auto point =
      previewTapToFocusPoint(x, y, preview_.get_allocated_width(), preview_.get_allocated_height(),
                             controller_->previewHeight(), controller_->previewWidth(),
                             controller_->description().lens == CameraLensDirection::front);
  if (!point) return;
  auto run = [](TalvoCameraScreen* self, NormalizedPoint p) -> platform::Task<void> {
    try {
      auto exposure = self->controller_->setExposurePoint(p.x, p.y);
      co_await platform::guarded(self->life_, std::move(exposure));
      if (!self->controller_) co_return;
      auto focus = self->controller_->setFocusPoint(p.x, p.y);
      co_await platform::guarded(self->life_, std::move(focus));
    } catch (const std::exception&) {
    }
  };
  tasks_.spawn(run(this, *point));
  focusPoint_ = std::make_pair(x, y);
  focusShownAt_ = g_get_monotonic_time();
  preview_.queue_draw();
  focusTimer_ = platform::Timer::once(2s, [this] {
    focusPoint_.reset();
    preview_.queue_draw();
    if (!controller_) return;
    auto restore = [](TalvoCameraScreen* self) -> platform::Task<void> {
      try {
        auto t = self->controller_->setAutoFocusAndExposure();
        co_await platform::guarded(self->life_, std::move(t));
      } catch (const std::exception&) {
      }
    };
    tasks_.spawn(restore(this));
  });
}

void TalvoCameraScreen::refreshPhysicalOrientation() {
  const auto fallback = controller_ ? controller_->deviceOrientation() : DeviceOrientation::portraitUp;
  const auto now = resolvePhysicalCaptureOrientation(fallback);
  if (now != physicalOrientation_) {
    physicalOrientation_ = now;
    refresh();
  }
}

void TalvoCameraScreen::lockCaptureForSession() {
  if (!controller_ || !controller_->initialized()) return;
  lockedCaptureOrientation_ = physicalOrientation_;
  lockCameraCaptureOrientation(*controller_, physicalOrientation_);
  if (gesture_.recording()) preview_.queue_draw();
}

void TalvoCameraScreen::unlockCaptureForSession() {
  lockedCaptureOrientation_.reset();
  if (controller_) controller_->unlockCaptureOrientation();
}

// ---- look ---------------------------------------------------------------------------------

void TalvoCameraScreen::refresh() {
  const bool recording = gesture_.recording();
  const bool flashAvailable = controller_ && controller_->description().lens == CameraLensDirection::back;
  flash_.set_visible(flashAvailable);
  flash_.set_sensitive(!switchingCamera_ && !recording);
  if (auto* bolt = flash_.get_image()) bolt->queue_draw();
  flash_.set_tooltip_text(flashMode_ == CameraFlashMode::off      ? pick("Flash off", "Vaku ki")
                          : flashMode_ == CameraFlashMode::always ? pick("Flash on", "Vaku be")
                                                                  : pick("Flash auto", "Automatikus vaku"));
  close_.set_sensitive(!recording);
  gallery_.set_sensitive(!recording);
  flip_.set_sensitive(cameras_.size() >= 2 && !takingPhoto_ && !processingPhoto_ && !switchingCamera_ && !recording);
  shutter_.set_sensitive(recording ||
                         (controller_ && controller_->framesSeen() > 0 && !takingPhoto_ && !processingPhoto_));
  shutter_.set_tooltip_text(recording && gesture_.locked() ? pick("Stop recording", "Felvétel leállítása")
                                                           : pick("Take photo", "Fotó készítése"));
  shutterFace_.queue_draw();
  // A photo being taken in landscape is covered too, so the turn of the picture is never seen.
  const bool busy = initializing_ || processingPhoto_ || (takingPhoto_ && isLandscape(physicalOrientation_));
  spinner_.set_visible(busy && !initError_);
  if (busy && !initError_) spinner_.start();
  else spinner_.stop();
  errorBox_.set_visible(initError_.has_value());
  if (initError_) {
    errorLabel_.set_text(*initError_ == CameraInitError::notFound
                             ? pick("No camera found on this device.", "Nem található kamera ezen az eszközön.")
                             : pick("Could not open camera.", "Nem sikerült megnyitni a kamerát."));
  }
  shutterRow_.set_visible(!initError_);
  zoomRow_.set_visible(!recording && !initError_ && zoomPresets().size() >= 2 && controller_ != nullptr);
  for (auto* chip : zoomChips()) chip->set_sensitive(!switchingCamera_);
  refreshRecordingChrome();
  preview_.queue_draw();
}

void TalvoCameraScreen::refreshRecordingChrome() {
  const bool recording = gesture_.recording();
  badge_.set_visible(recording);
  if (recording) {
    badge_.show_all_children();
    const std::string text =
        (gesture_.locked() ? pick("Locked ", "Zárolva ") : std::string()) + formatCameraRecordDuration(elapsed_);
    if (badgeLabel_.get_text() != text) badgeLabel_.set_text(text);
  }
  const gint64 now = g_get_monotonic_time();
  if (recording != shownRecording_) {
    shownRecording_ = recording;
    recordingChangedAt_ = now;
  }
  const double lockTarget = recording ? gesture_.lockHintOpacity() : 0.0;
  if (lockTarget != lockFadeTo_) {
    lockFadeFrom_ = lockOpacityShown();
    lockFadeTo_ = lockTarget;
    lockFadeAt_ = now;
  }
  lock_.set_sensitive(recording);
  lock_.queue_draw();
  shutterFace_.queue_draw();
}

double TalvoCameraScreen::lockOpacityShown() const {
  // Every change of the lock's opacity fades over 120 ms.
  const double t = std::clamp(static_cast<double>(g_get_monotonic_time() - lockFadeAt_) / 120000.0, 0.0, 1.0);
  return lockFadeFrom_ + (lockFadeTo_ - lockFadeFrom_) * t;
}

bool TalvoCameraScreen::drawShutter(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool recording = gesture_.recording();
  const gint64 now = g_get_monotonic_time();
  // The disc becomes the recording square (and back) over 180 ms.
  const double morph = std::clamp(static_cast<double>(now - recordingChangedAt_) / 180000.0, 0.0, 1.0);
  const double square = recording ? morph : 1.0 - morph;
  // While recording the button breathes between 0.92 and 1.08 every 900 ms.
  double pulse = 1.0;
  if (recording) {
    const double phase = std::fmod(static_cast<double>(now - recordingChangedAt_) / 900000.0, 2.0);
    const double u = phase < 1 ? phase : 2 - phase;
    pulse = 0.92 + 0.16 * (0.5 - 0.5 * std::cos(u * std::numbers::pi));
  }
  const double c = 43, busy = takingPhoto_ || processingPhoto_ ? 0.6 : 1.0;
  cr->translate(c, c);
  cr->scale(pulse, pulse);
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->arc(0, 1.5, 38, 0, 2 * std::numbers::pi);
  cr->fill();
  if (recording) cr->set_source_rgb(0.9, 0.15, 0.15);
  else cr->set_source_rgba(1, 1, 1, busy);
  cr->set_line_width(4);
  cr->arc(0, 0, 37, 0, 2 * std::numbers::pi);
  cr->stroke();
  // 64 px white disc ↔ 30 px red square with 8 px corners.
  const double side = 64 + (30 - 64) * square, radius = 32 + (8 - 32) * square;
  cr->set_source_rgba(1 + (0.9 - 1) * square, 1 + (0.15 - 1) * square, 1 + (0.15 - 1) * square, recording ? 1.0 : busy);
  roundedRect(cr, -side / 2, -side / 2, side, side, radius);
  cr->fill();
  if (recording && gesture_.locked()) {
    // The stop glyph.
    cr->set_source_rgb(1, 1, 1);
    roundedRect(cr, -7, -7, 14, 14, 2);
    cr->fill();
  }
  return true;
}

bool TalvoCameraScreen::drawLock(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool locked = gesture_.locked();
  const double c = 22;
  if (locked) cr->set_source_rgba(1, 1, 1, 0.9);
  else cr->set_source_rgba(0, 0, 0, 0.4);
  cr->arc(c, c, 21, 0, 2 * std::numbers::pi);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.8);
  cr->set_line_width(2);
  cr->stroke();
  // A padlock: the body and a shackle, open (lifted to one side) until locked.
  if (locked) cr->set_source_rgb(0, 0, 0);
  else cr->set_source_rgb(1, 1, 1);
  roundedRect(cr, c - 8, c - 2, 16, 12, 2);
  cr->fill();
  cr->set_line_width(2.5);
  if (locked) {
    cr->arc(c, c - 3, 5, std::numbers::pi, 2 * std::numbers::pi);
    cr->line_to(c + 5, c - 2);
    cr->move_to(c - 5, c - 3);
    cr->line_to(c - 5, c - 2);
  } else {
    cr->arc(c + 5, c - 5, 5, std::numbers::pi, 2 * std::numbers::pi);
    cr->move_to(c, c - 5);
    cr->line_to(c, c - 2);
  }
  cr->stroke();
  return true;
}

bool TalvoCameraScreen::drawPreview(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = preview_.get_allocated_width(), h = preview_.get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  const bool covered = processingPhoto_ || (takingPhoto_ && isLandscape(physicalOrientation_));
  auto frame = controller_ && !initializing_ && !covered ? controller_->frame() : Cairo::RefPtr<Cairo::ImageSurface>();
  if (frame) {
    // The live image covers the screen, centred.
    const double fw = frame->get_width(), fh = frame->get_height();
    const double scale = std::max(w / fw, h / fh);
    cr->save();
    cr->translate((w - fw * scale) / 2, (h - fh * scale) / 2);
    cr->scale(scale, scale);
    cr->set_source(frame, 0, 0);
    cr->paint();
    cr->restore();
  }
  if (focusPoint_) drawFocusRing(cr);
  // The scrim behind the controls darkens towards the bottom edge.
  const double scrim = std::min(h, 240.0);
  auto gradient = Cairo::LinearGradient::create(0, h - scrim, 0, h);
  gradient->add_color_stop_rgba(0, 0, 0, 0, 0);
  gradient->add_color_stop_rgba(1, 0, 0, 0, 0.55);
  cr->set_source(gradient);
  cr->rectangle(0, h - scrim, w, scrim);
  cr->fill();
  return true;
}

void TalvoCameraScreen::drawFocusRing(const Cairo::RefPtr<Cairo::Context>& cr) {
  // 280 ms in: the ring shrinks from 1.45 to 1 (ease-out cubic) while it brightens to full and
  // settles at 0.82.
  const double t = std::clamp(static_cast<double>(g_get_monotonic_time() - focusShownAt_) / 280000.0, 0.0, 1.0);
  const double eased = 1 - std::pow(1 - t, 3);
  const double scale = 1.45 + (1.0 - 1.45) * eased;
  double opacity = 0;
  if (t < 0.35) {
    const double u = t / 0.35;
    opacity = 0.55 + 0.45 * (1 - (1 - u) * (1 - u));
  } else {
    const double u = (t - 0.35) / 0.65;
    opacity = 1.0 - 0.18 * (1 - (1 - u) * (1 - u));
  }
  const double r = 36 - 3;
  const double gold[3] = {0xD4 / 255.0, 0xA8 / 255.0, 0x2A / 255.0};
  cr->save();
  cr->translate(focusPoint_->first, focusPoint_->second);
  cr->scale(scale, scale);
  cr->push_group();
  cr->set_source_rgba(gold[0], gold[1], gold[2], 0.22);
  cr->set_line_width(5);
  cr->arc(0, 0, r + 1.5, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgba(1, 1, 1, 0.35);
  cr->set_line_width(2.25);
  cr->arc(0, 0, r, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgb(gold[0], gold[1], gold[2]);
  cr->set_line_width(1.5);
  cr->arc(0, 0, r, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgba(gold[0], gold[1], gold[2], 0.9);
  cr->arc(0, 0, 1.6, 0, 2 * std::numbers::pi);
  cr->fill();
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity);
  cr->restore();
  if (t < 1) preview_.queue_draw();
}

}  // namespace vantrel
