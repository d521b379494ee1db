#include "application/widgets/camera/talvo_camera_screen.h"

#include <glib/gstdio.h>
#include <gtkmm/image.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "application/l10n/app_localizations.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

TalvoCameraScreen* g_current = nullptr;

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Captures go to a folder of this process that only its user can read (the names are
// predictable, so never straight into the shared temporary folder).
std::filesystem::path captureDir() {
  static const std::filesystem::path dir = [] {
    GError* error = nullptr;
    gchar* made = g_dir_make_tmp("vantrel-camera-XXXXXX", &error);
    if (!made) {
      if (error) g_error_free(error);
      throw std::runtime_error("no folder for camera captures");
    }
    std::filesystem::path p(made);
    g_free(made);
    return p;
  }();
  return dir;
}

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

std::string TalvoCameraScreen::captureFileName(const std::string& extension) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return "capture_" + std::to_string(ms) + "." + extension;
}

TalvoCameraScreen* TalvoCameraScreen::current() { return g_current; }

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
      ".talvo-camera-error { color: alpha(white, 0.7); }");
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
  overlay_.add(preview_);

  // Top bar: close and, for a back camera, the flash.
  circleIcon(close_, "window-close-symbolic");
  close_.signal_clicked().connect([this] { finish(false); });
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

  // The shutter: a white ring around a white disc.
  shutterFace_.set_size_request(78, 78);
  shutterFace_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double c = 39, busy = takingPhoto_ || processingPhoto_ ? 0.6 : 1.0;
    cr->set_source_rgba(0, 0, 0, 0.25);
    cr->arc(c, c + 1.5, 38, 0, 2 * std::numbers::pi);
    cr->fill();
    cr->set_source_rgba(1, 1, 1, busy);
    cr->set_line_width(4);
    cr->arc(c, c, 37, 0, 2 * std::numbers::pi);
    cr->stroke();
    cr->arc(c, c, 32, 0, 2 * std::numbers::pi);
    cr->fill();
    return true;
  });
  shutter_.add(shutterFace_);
  shutter_.set_relief(Gtk::RELIEF_NONE);
  shutter_.get_style_context()->add_class("talvo-camera-shutter");
  shutter_.set_can_focus(false);
  shutter_.set_tooltip_text(pick("Take photo", "Fotó készítése"));
  shutter_.signal_clicked().connect([this] { tasks_.spawn([this] { return takePhoto(); }); });
  shutterRow_.set_size_request(-1, 78);
  shutterRow_.set_center_widget(shutter_);
  shutter_.set_halign(Gtk::ALIGN_CENTER);
  chrome_.pack_start(shutterRow_, Gtk::PACK_SHRINK);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 18);
  chrome_.pack_start(*gap, Gtk::PACK_SHRINK);

  // The black bar: gallery on the left, flip on the right.
  barIcon(gallery_, "folder-pictures-symbolic");
  gallery_.signal_clicked().connect([this] {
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

  // Frames are taken once per drawn frame of the preview.
  tick_ = preview_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    if (controller_ && controller_->pullFrame()) {
      ++framesShown_;
      preview_.queue_draw();
      if (controller_->framesSeen() == 1) refresh();  // the shutter waits for a picture to take
    }
    return true;
  });
  show_all();
  g_current = this;
  refresh();
  tasks_.spawn([this] { return initCamera(std::nullopt, std::nullopt); });
}

TalvoCameraScreen::~TalvoCameraScreen() {
  if (g_current == this) g_current = nullptr;
  ++initGeneration_;
  if (tick_) preview_.remove_tick_callback(tick_);
  if (controller_) controller_->dispose();
  controller_.reset();
}

const CameraDescription* TalvoCameraScreen::openCamera() const {
  return controller_ ? &controller_->description() : nullptr;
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
  if (!controller_) return;
  controller_->dispose();
  controller_.reset();
  refresh();
}

platform::Task<void> TalvoCameraScreen::takePhoto() {
  // Before the open camera's first frame there is nothing to take (the shutter is insensitive).
  if (!controller_ || !controller_->initialized() || controller_->framesSeen() == 0 || takingPhoto_ ||
      processingPhoto_)
    co_return;
  takingPhoto_ = true;
  refresh();
  const std::string fileName = captureFileName("jpg");
  const CameraLensDirection lens = controller_->description().lens;
  std::string path;
  try {
    auto take = controller_->takePicture((captureDir() / fileName).string());
    path = co_await platform::guarded(life_, std::move(take));
  } catch (const std::exception& e) {
    g_message("Camera: photo failed: %s", e.what());
  }
  takingPhoto_ = false;
  if (finished_) co_return;  // closed meanwhile
  if (path.empty()) {
    refresh();
    AppToast::error(this, pick("Could not take photo", "Nem sikerült fotót készíteni"), true);
    tasks_.spawn([this, lens] { return initCamera(std::nullopt, lens); });
    co_return;
  }
  // The camera is never held open under the preview.
  processingPhoto_ = true;
  releaseController();
  processingPhoto_ = false;
  auto open = openPreview(path, fileName);
  co_await std::move(open);
}

platform::Task<void> TalvoCameraScreen::openPreview(std::string path, std::string fileName) {
  const std::optional<CameraLensDirection> lens = lastLensDirection_;
  releaseController();
  bool sent = false;
  if (actions_.preview) {
    // The preview stands alone while it is open.
    hide();
    try {
      auto t = actions_.preview(path, fileName);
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
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (finished_) co_return;
  show();
  present();
  auto again = initCamera(std::nullopt, lens);
  co_await std::move(again);
}

void TalvoCameraScreen::flipCamera() {
  if (switchingCamera_ || takingPhoto_ || processingPhoto_ || cameras_.size() < 2 || !controller_) return;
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
  if (!controller_ || controller_->description().lens != CameraLensDirection::back) return;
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
  releaseController();
  hide();
  done_.complete(sent);
}

void TalvoCameraScreen::refresh() {
  const bool flashAvailable = controller_ && controller_->description().lens == CameraLensDirection::back;
  flash_.set_visible(flashAvailable);
  flash_.set_sensitive(!switchingCamera_);
  if (auto* bolt = flash_.get_image()) bolt->queue_draw();
  flash_.set_tooltip_text(flashMode_ == CameraFlashMode::off      ? pick("Flash off", "Vaku ki")
                          : flashMode_ == CameraFlashMode::always ? pick("Flash on", "Vaku be")
                                                                  : pick("Flash auto", "Automatikus vaku"));
  flip_.set_sensitive(cameras_.size() >= 2 && !takingPhoto_ && !processingPhoto_ && !switchingCamera_);
  shutter_.set_sensitive(controller_ && controller_->framesSeen() > 0 && !takingPhoto_ && !processingPhoto_);
  shutterFace_.queue_draw();
  const bool busy = initializing_ || processingPhoto_;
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
  preview_.queue_draw();
}

bool TalvoCameraScreen::drawPreview(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = preview_.get_allocated_width(), h = preview_.get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  auto frame = controller_ && !initializing_ ? controller_->frame() : Cairo::RefPtr<Cairo::ImageSurface>();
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

}  // namespace vantrel
