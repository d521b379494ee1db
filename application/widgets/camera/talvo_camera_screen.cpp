/*
 * Builds the camera window, opens and releases the camera, and keeps the controls in step with its
 * state. The constructor wires the widgets and gestures, then starts initCamera; from there a tick
 * callback pulls frames and queues redraws. Opening, flipping and resuming all pass through
 * initCamera, whose generation counter lets a newer open or a close make an older one stale. State
 * changes go into flags and the record gesture, and refresh() derives the widgets from them, so it
 * must run after such a change. finish() closes once, releasing the camera before it delivers the
 * result.
 */
#include "application/widgets/camera/talvo_camera_screen.h"

#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>

#include "application/l10n/app_localizations.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

// Not owning: set by the constructor, replaced by a newer screen, and cleared by the destructor
// only if it still points at the screen being destroyed.
TalvoCameraScreen* g_current = nullptr;

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The fixed 44 px size and the 22 px radius in the style sheet together make the circle; changing
// one means changing the other.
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

}  // namespace

TalvoCameraScreen* TalvoCameraScreen::current() { return g_current; }

// Does nothing while no camera screen exists, so callers need not check first.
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
  // Follows every resize of the preview: a height of 800 px gives a travel of 240.
  preview_.signal_size_allocate().connect([this](Gtk::Allocation& a) { slideTravel_ = 0.3 * a.get_height(); });
  // The preview is the overlay's base child. Everything passed to add_overlay later is stacked
  // above it in the order added: controls, badge, spinner, then the error box.
  overlay_.add(preview_);

  // Top bar: close and, for a back camera, the flash.
  circleIcon(close_, "window-close-symbolic");
  close_.signal_clicked().connect([this] {
    if (!gesture_.recording()) finish(false);
  });
  // No icon set here has a camera flash: the bolt is drawn.
  circleIcon(flash_, "window-close-symbolic");
  auto* bolt = Gtk::make_managed<Gtk::DrawingArea>();
  bolt->set_size_request(26, 26);
  bolt->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    paintCameraFlashBolt(cr, flashMode_);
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
  // Takes all the spare height, which pushes the zoom chips, shutter and bar to the bottom.
  chrome_.pack_start(*spacer, Gtk::PACK_EXPAND_WIDGET);

  // The zoom chips, centred above the shutter.
  zoomRow_.set_halign(Gtk::ALIGN_CENTER);
  zoomRow_.set_margin_bottom(14);
  chrome_.pack_start(zoomRow_, Gtk::PACK_SHRINK);

  // The shutter: a ring around a disc that becomes a red square while recording; a tap takes a
  // photo (or stops a locked recording), a hold records.
  // Room for the pulse (up to 1.08 of the 78 px button).
  shutterFace_.set_size_request(86, 86);
  // The look is rebuilt from live state on each draw, so a state change needs just a queued
  // redraw. A photo being taken and one being processed both dim the shutter.
  shutterFace_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    paintCameraShutter(cr, {gesture_.recording(), gesture_.locked(), takingPhoto_ || processingPhoto_,
                            g_get_monotonic_time() - recordingChangedAt_});
    return true;
  });
  shutter_.add(shutterFace_);
  shutter_.set_relief(Gtk::RELIEF_NONE);
  shutter_.get_style_context()->add_class("talvo-camera-shutter");
  shutter_.set_can_focus(false);
  shutter_.set_tooltip_text(pick("Take photo", "Fotó készítése"));
  shutter_.signal_clicked().connect([this] { onShutterTap(); });
  hold_ = Gtk::GestureLongPress::create(shutter_);
  holdDrag_ = Gtk::GestureDrag::create(shutter_);
  // Grouped gestures share the state of a touch or press, so when the long press claims it, the
  // drag keeps receiving the movement instead of being denied.
  hold_->group(holdDrag_);
  hold_->signal_pressed().connect([this](double, double) {
    // The hold owns the press: the button's own click is cancelled.
    hold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    holdActive_ = true;
    holdStart();
  });
  // The drag begins with the press itself, before the long press is recognised. Movement in that
  // interval is dropped here, because no hold has started yet.
  holdDrag_->signal_drag_update().connect([this](double dx, double dy) {
    if (holdActive_) holdMove(dx, dy);
  });
  holdDrag_->signal_drag_end().connect([this](double, double) {
    // Clearing the flag while reading it makes a hold end once, even if both the end and the
    // cancel signal arrive. A short tap never set it and so does not reach holdEnd().
    if (std::exchange(holdActive_, false)) holdEnd();
  });
  // A cancelled sequence counts as a release; otherwise a hold interrupted by the system would
  // stay active.
  holdDrag_->signal_cancel().connect([this](GdkEventSequence*) {
    if (std::exchange(holdActive_, false)) holdEnd();
  });
  // The lock indicator, 28 px right of the shutter; a spacer of its width on the left keeps the
  // shutter centred.
  lock_.set_size_request(44, 44);
  lock_.set_valign(Gtk::ALIGN_CENTER);
  lock_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    paintCameraLock(cr, gesture_.locked());
    return true;
  });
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
    paintCameraRecordingDot(cr);
    return true;
  });
  badge_.get_style_context()->add_class("talvo-camera-badge");
  badge_.pack_start(badgeDot_, Gtk::PACK_SHRINK);
  badge_.pack_start(badgeLabel_, Gtk::PACK_SHRINK);
  badge_.set_halign(Gtk::ALIGN_CENTER);
  badge_.set_valign(Gtk::ALIGN_START);
  badge_.set_margin_top(52);
  // Keeps show_all() at the end of the constructor from revealing the badge before anything is
  // recorded. Its children are skipped too, which is why refreshRecordingChrome() shows them
  // itself.
  badge_.set_no_show_all(true);
  overlay_.add_overlay(badge_);
  // Lets presses on the badge reach the widgets under it.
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
    // The gesture sits on the window, so its point is converted to preview coordinates, the ones
    // the focus ring is drawn in.
    if (!translate_coordinates(preview_, static_cast<int>(x), static_cast<int>(y), px, py)) return;
    // The lower limit is the chip row when it shows and the shutter row otherwise, so a tap just
    // above the shutter focuses only while the chips are hidden.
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
    // GTK reports the scale since the pinch began, so dividing by the last value gives the step.
    // Going from 1.2 to 1.5 yields 1.25; the zero check avoids a division by zero.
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
    // The extra 180 ms after a change lets the morph back to the disc finish. The figure has to
    // match the morph length in paintCameraShutter(), or the shape would freeze part way.
    if (gesture_.recording() || now - recordingChangedAt_ < 180000) shutterFace_.queue_draw();
    const double lock = lockOpacityShown();
    // The opacity is written only when it moved noticeably, so a settled lock causes no further
    // work on each tick.
    if (std::abs(lock_.get_opacity() - lock) > 1e-3) lock_.set_opacity(lock);
    return true;
  });
  // Minimised is this platform's pause; shown again, its resume.
  signal_window_state_event().connect([this](GdkEventWindowState* e) {
    // The changed mask limits this to minimising and restoring; maximising or a focus change
    // passes by even though it raises the same event.
    if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
      onAppLifecycle((e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) ? "paused" : "resumed");
    return false;
  });
  // Must come before refresh(): show_all() also reveals the spinner, error box and flash, and
  // refresh() then hides whatever does not apply.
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
  // Marks an open still in flight as stale, as in finish().
  ++initGeneration_;
  lockedCaptureOrientation_.reset();
  keepScreenOn(false);
  removeTickCallback(preview_, tick_);
  if (controller_) controller_->dispose();
  controller_.reset();
}

// The pointer leads into the controller, so it must not be kept across a release; it is null while
// no camera is open.
const CameraDescription* TalvoCameraScreen::openCamera() const {
  return controller_ ? &controller_->description() : nullptr;
}


platform::Task<void> TalvoCameraScreen::initCamera(std::optional<CameraDescription> description,
                                                   std::optional<CameraLensDirection> preferredLens) {
  // Each call takes its own number and compares it after every wait. If open 1 is waiting when
  // open 2 starts, open 1 finds 2 in the counter, disposes its camera and leaves the shared state
  // alone.
  const int generation = ++initGeneration_;
  switchingCamera_ = true;
  initializing_ = true;
  initError_.reset();
  refresh();
  // The previous camera is let go before the next is opened, so the screen never holds two.
  releaseController();
  try {
    // The list is read once and reused by later opens; an empty result is asked for again next
    // time.
    if (cameras_.empty()) cameras_ = container_.read(cameraListerProvider)();
    if (cameras_.empty()) {
      initError_ = CameraInitError::notFound;
      initializing_ = false;
    } else {
      // The asked lens (back unless told), else the first camera.
      const CameraLensDirection want = preferredLens.value_or(CameraLensDirection::back);
      CameraDescription camera = cameras_.front();
      // An explicit description wins and the lens is then not consulted. Otherwise the first
      // camera with the wanted lens is taken, and the front of the list stands if none matches.
      if (description) {
        camera = *description;
      } else {
        for (const auto& c : cameras_)
          if (c.lens == want) {
            camera = c;
            break;
          }
      }
      // Held locally until it is ready, so controller_ stays null during the wait and the rest of
      // the screen sees no half-open camera.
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
        // Keeps the maximum from falling below the minimum, which std::clamp requires. With a
        // range starting at 2, the initial zoom becomes 2 instead of 1.
        maxZoom_ = std::max(minZoom_, controller_->maxZoomLevel());
        zoom_ = targetZoom_ = appliedZoom_ = std::clamp(1.0, minZoom_, maxZoom_);
        pinchZoom_ = 1.0;
        failedZoom_.reset();
        // A negative index means no preset matches, and then no chip is marked active.
        const int closest = closestCameraZoomPresetIndex(zoomPresets(), 1.0);
        activePresetIndex_ = closest < 0 ? std::nullopt : std::optional<int>(closest);
        rebuildZoomChips();
        // Auto focus and exposure; a camera without the controls keeps its own.
        try {
          auto autoModes = controller_->setAutoFocusAndExposure();
          co_await platform::guarded(life_, std::move(autoModes));
        } catch (const std::exception&) {
        }
        // This second wait can also outlive the open, so both the generation and the controller
        // are checked again before the camera is touched.
        if (generation == initGeneration_ && controller_) {
          selectLogicalZoom(1.0, true);
          refreshPhysicalOrientation();
        }
      }
    }
  } catch (const std::exception& e) {
    g_message("Camera: could not open: %s", e.what());
    // A failure of a superseded open is logged but not shown, since the newer open owns the error
    // state.
    if (generation == initGeneration_) {
      initError_ = CameraInitError::couldNotOpen;
      initializing_ = false;
    }
  }
  // Only the latest open clears the switching flag; an older one ending first would otherwise
  // unlock the controls while the newer is still working.
  if (generation == initGeneration_) {
    switchingCamera_ = false;
    refresh();
  }
}

void TalvoCameraScreen::releaseController() {
  lockedCaptureOrientation_.reset();
  if (!controller_) return;
  // Moved out first, so refresh() and any draw already see no camera when the old one is disposed.
  // Calling this with no camera open just clears the orientation lock.
  auto old = std::move(controller_);
  refresh();
  old->dispose();
}


void TalvoCameraScreen::onAppLifecycle(const std::string& state) {
  // A desktop shell reports a minimised window as hidden and may never pause: both count.
  if (state == "paused" || state == "hidden") {
    // A pause during an open is ignored. So is a second one, such as "hidden" followed by
    // "paused": the controller is gone by then and the remembered lens stays as it was.
    if (switchingCamera_ || !controller_ || !controller_->initialized()) return;
    if (gesture_.recording()) tasks_.spawn([this] { return stopVideoRecording(true); });
    lensAtPause_ = controller_->description().lens;
    releaseController();
  } else if (state == "resumed") {
    if (switchingCamera_ || !lensAtPause_ || finished_) return;
    // Taking the lens out makes a repeated "resumed" harmless, because the next one finds nothing
    // to reopen.
    const auto lens = *std::exchange(lensAtPause_, std::nullopt);
    tasks_.spawn([this, lens] { return initCamera(std::nullopt, lens); });
  }
}

void TalvoCameraScreen::flipCamera() {
  if (switchingCamera_ || takingPhoto_ || processingPhoto_ || gesture_.recording() || cameras_.size() < 2 ||
      !controller_)
    return;
  // From the back camera the target is picked here, so that a device without a front lens still
  // switches to the first of its list. From any other lens, initCamera() looks for the back camera
  // itself.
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
  // The mode cycles off, auto, always and off again, for a back camera only, and each newly opened
  // camera starts at off.
  if (!controller_ || controller_->description().lens != CameraLensDirection::back || gesture_.recording()) return;
  // The desktop's cameras have no flash to drive: the mode is kept for the capture alone.
  flashMode_ = flashMode_ == CameraFlashMode::off       ? CameraFlashMode::autoFlash
               : flashMode_ == CameraFlashMode::autoFlash ? CameraFlashMode::always
                                                          : CameraFlashMode::off;
  refresh();
}

void TalvoCameraScreen::finish(bool sent) {
  // Several buttons can lead here, and the result may be completed just once, so later calls
  // return at once.
  if (finished_) return;
  finished_ = true;
  ++initGeneration_;
  recordTicker_.cancel();
  recordCapTimer_.cancel();
  keepScreenOn(false);
  releaseController();
  hide();
  // Comes last, so whoever waits for the result finds the camera released and the window hidden.
  done_.complete(sent);
}

// ---- look ---------------------------------------------------------------------------------

void TalvoCameraScreen::refresh() {
  // Reads the current state and sets each widget outright, so it can be called at any time and
  // repeating it changes nothing more.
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
  // Stays enabled throughout a recording, since the same button ends it. Otherwise it needs an
  // open camera that has delivered a frame and no photo in progress.
  shutter_.set_sensitive(recording ||
                         (controller_ && controller_->framesSeen() > 0 && !takingPhoto_ && !processingPhoto_));
  shutter_.set_tooltip_text(recording && gesture_.locked() ? pick("Stop recording", "Felvétel leállítása")
                                                           : pick("Take photo", "Fotó készítése"));
  shutterFace_.queue_draw();
  // A photo being taken in landscape is covered too, so the turn of the picture is never seen.
  const bool busy = initializing_ || processingPhoto_ || (takingPhoto_ && isLandscape(physicalOrientation_));
  // An error takes precedence over the spinner, so the two are never shown together.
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
  // A single preset offers no choice, so the row appears only from two upwards.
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
  // The time is stamped only when the recording state flips. Repeated calls during a recording
  // therefore do not restart the shutter's morph.
  if (recording != shownRecording_) {
    shownRecording_ = recording;
    recordingChangedAt_ = now;
  }
  const double lockTarget = recording ? gesture_.lockHintOpacity() : 0.0;
  if (lockTarget != lockFadeTo_) {
    // The opacity shown now becomes the new start, and must be read before the target and time are
    // overwritten. A fade from 0 to 1 turned back after 60 ms starts from 0.5, without a jump.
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
  // Worked out from the clock on each call, so the tick callback and a change of target agree on
  // the value without storing it.
  return lockFadeFrom_ + (lockFadeTo_ - lockFadeFrom_) * t;
}


bool TalvoCameraScreen::drawPreview(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = preview_.get_allocated_width(), h = preview_.get_allocated_height();
  // The same photo conditions start the spinner in refresh(); changing one without the other would
  // leave a black preview without a spinner, or a spinner over the live picture.
  const bool covered = processingPhoto_ || (takingPhoto_ && isLandscape(physicalOrientation_));
  paintCameraPicture(cr, controller_ && !initializing_ && !covered ? controller_->frame() : Cairo::RefPtr<Cairo::ImageSurface>(),
                     w, h);
  // The ring keeps the preview redrawn until its entry is over.
  if (focusPoint_ &&
      paintCameraFocusRing(cr, focusPoint_->first, focusPoint_->second, g_get_monotonic_time() - focusShownAt_))
    preview_.queue_draw();
  // Drawn last, so the scrim also darkens a focus ring near the bottom edge.
  paintCameraScrim(cr, w, h);
  return true;
}

}  // namespace vantrel
