/*
 * Shows a picture under a draggable crop frame and turns the user's choices into image files.
 * Drags pass from the gesture through the crop rules and change only the frame, held in image
 * fractions, so no file is written until a turn, mirror or confirm. Those jobs run on a worker
 * against the current working file, and the busy flag lets one run at a time. A finished turn
 * replaces the working file and resets the frame, while a finished cut pops the page with the new
 * path. Before popping, the screen checks that it is still the top page.
 */
#include "application/screens/capture/editors/image_crop_editor.h"

#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/core/shell/app_navigation.h"
#include "application/core/upload/upload_private_files.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/capture_editors/editor_picture_stage.h"
#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

constexpr double kAreaMargin = 32;


// Deletes on a worker so that the caller does not wait for the disk. An empty path means there is
// nothing to delete, which lets callers pass an unset path without checking it first. The path is
// taken by value because the detached job can outlive the caller.
void removeLater(std::string path) {
  if (path.empty()) return;
  platform::runInWorker([path] { UploadPrivateFiles::removeQuietly(path); }).detach();
}

void setSourceRgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned argb, double alpha = 1) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, alpha);
}

}  // namespace

ImageCropArea::ImageCropArea() {
  set_hexpand(true);
  set_vexpand(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  gesture_ = Gtk::GestureDrag::create(*this);
  gesture_->signal_drag_begin().connect([this](double x, double y) {
    lastX_ = lastY_ = 0;
    panStart({x, y});
  });
  // GTK reports the offset from where the drag began, but panUpdate wants the step since the last
  // event. Offsets of 10 and then 15 must therefore arrive as steps of 10 and 5; passing them on
  // unchanged would move the frame by 25. The begin handler zeroes the remembered offset for each
  // new drag.
  gesture_->signal_drag_update().connect([this](double x, double y) {
    panUpdate(x - lastX_, y - lastY_);
    lastX_ = x;
    lastY_ = y;
  });
  gesture_->signal_drag_end().connect([this](double, double) { panEnd(); });
}

// A new picture starts with the full frame and no drag, since the old fractions and the picked
// handle belonged to the previous picture. The width and height set the proportions used for
// layout, and both must be positive for hasImage to hold.
void ImageCropArea::setImage(PixbufPtr shown, int width, int height) {
  shown_ = std::move(shown);
  width_ = width;
  height_ = height;
  crop_ = {};
  drag_.reset();
  queue_draw();
}

void ImageCropArea::setCrop(CropRect c) {
  crop_ = c;
  queue_draw();
}

// Fits the picture into the allocation less the margin on both sides, then shifts it by one margin
// into widget coordinates. An area 464 px wide leaves 400 px for the picture. It is worked out
// afresh on each call, so hit tests and drawing both follow a resize.
std::optional<MediaImageLayout> ImageCropArea::layout() const {
  if (!hasImage()) return std::nullopt;
  auto l = MediaImageLayout::fit(width_, height_, get_allocated_width() - 2 * kAreaMargin,
                                 get_allocated_height() - 2 * kAreaMargin);
  l.imageRect.left += kAreaMargin;
  l.imageRect.top += kAreaMargin;
  return l;
}

// The handle is chosen once, here, and stays the same for the whole drag even if the pointer comes
// nearer to another one. With no picture, while not interactive, or on a touch away from the
// frame, no drag is set and the updates that follow do nothing.
void ImageCropArea::panStart(MediaPoint p) {
  const auto l = layout();
  drag_ = (l && interactive_) ? pickCropDrag(crop_, l->imageRect, p) : std::nullopt;
}

// Each step is applied to the frame as the previous step left it, already clamped, so the deltas
// must be increments and not totals.
void ImageCropArea::panUpdate(double dx, double dy) {
  const auto l = layout();
  if (!drag_ || !l) return;
  setCrop(applyCropDrag(crop_, *drag_, dx, dy, l->imageRect));
}

bool ImageCropArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto l = layout();
  if (!l) return true;
  const MediaRect& r = l->imageRect;
  paintEditorPicture(cr, shown_.get(), r);
  const MediaRect c = cropOnScreen(crop_, r);
  // The veil over what the crop cuts away.
  cr->set_source_rgba(1, 1, 1, 0.42);
  // Four strips that do not overlap: left and right at the picture's full height, then top and
  // bottom only as wide as the frame. Overlapping strips would spoil this split, and filling them
  // as one path lays the veil down in a single pass.
  cr->rectangle(r.left, r.top, c.left - r.left, r.height);
  cr->rectangle(c.right(), r.top, r.right() - c.right(), r.height);
  cr->rectangle(c.left, r.top, c.width, c.top - r.top);
  cr->rectangle(c.left, c.bottom(), c.width, r.bottom() - c.bottom());
  cr->fill();
  setSourceRgb(cr, 0xFF1A73E8u);
  cr->set_line_width(1.5);
  cr->rectangle(c.left, c.top, c.width, c.height);
  cr->stroke();
  cr->set_line_width(4.5);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  const double arm = 22, half = 14;
  // Draws one L-shaped handle. The signs sx and sy point from the corner into the frame, so 1, 1
  // suits the top left and -1, -1 the bottom right.
  auto corner = [&](double x, double y, double sx, double sy) {
    cr->move_to(x + sx * arm, y);
    cr->line_to(x, y);
    cr->line_to(x, y + sy * arm);
  };
  corner(c.left, c.top, 1, 1);
  corner(c.right(), c.top, -1, 1);
  corner(c.left, c.bottom(), 1, -1);
  corner(c.right(), c.bottom(), -1, -1);
  const double cx = c.left + c.width / 2, cy = c.top + c.height / 2;
  cr->move_to(cx - half, c.top), cr->line_to(cx + half, c.top);
  cr->move_to(cx - half, c.bottom()), cr->line_to(cx + half, c.bottom());
  cr->move_to(c.left, cy - half), cr->line_to(c.left, cy + half);
  cr->move_to(c.right(), cy - half), cr->line_to(c.right(), cy + half);
  cr->stroke();
  return true;
}

ImageCropEditorScreen::ImageCropEditorScreen(const AppPage& page) : working_(page.arg) {
  installMediaEditorStyles();
  set_name(std::string(kPageType));
  // An overlay paints no background of its own: the column carries the page's look.
  column_.get_style_context()->add_class("media-editor-page");
  const bool hu = AppLocalizations::of().isHungarian();

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  bar->set_margin_start(12);
  bar->set_margin_end(12);
  bar->set_margin_top(12);
  close_ = Gtk::make_managed<TalvoRoundMediaButton>("window-close-symbolic", [this] { close(); });
  confirm_ = Gtk::make_managed<TalvoRoundMediaButton>("object-select-symbolic", [this] { applyCrop().detach(); }, true);
  bar->pack_start(*close_, Gtk::PACK_SHRINK);
  bar->pack_end(*confirm_, Gtk::PACK_SHRINK);
  column_.pack_start(*bar, Gtk::PACK_SHRINK);

  stage_ = Gtk::make_managed<EditorPictureStage>(area_);
  column_.pack_start(*stage_, Gtk::PACK_EXPAND_WIDGET);

  auto* tools = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  tools->set_halign(Gtk::ALIGN_CENTER);
  rotate_ = Gtk::make_managed<TalvoRoundMediaButton>("object-rotate-left-symbolic", [this] { transform(Turn::rotate90).detach(); });
  rotate_->set_tooltip_text(tr(hu, "Rotate 90°", "Forgatás 90°"));
  flipH_ = Gtk::make_managed<TalvoRoundMediaButton>("object-flip-horizontal-symbolic",
                                                    [this] { transform(Turn::flipHorizontal).detach(); });
  flipH_->set_tooltip_text(tr(hu, "Flip horizontal", "Tükrözés vízszintesen"));
  flipV_ = Gtk::make_managed<TalvoRoundMediaButton>("object-flip-vertical-symbolic",
                                                    [this] { transform(Turn::flipVertical).detach(); });
  flipV_->set_tooltip_text(tr(hu, "Flip vertical", "Tükrözés függőlegesen"));
  tools->pack_start(*rotate_, Gtk::PACK_SHRINK);
  tools->pack_start(*flipH_, Gtk::PACK_SHRINK);
  tools->pack_start(*flipV_, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>(tr(hu, "Drag corners or edges to crop. Drag inside to move.",
                                                "Húzd a sarkokat vagy éleket a vágáshoz. Bent húzva mozgatod."));
  hint->get_style_context()->add_class("media-editor-hint");
  hint->set_line_wrap(true);
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  auto* panelContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  panelContent->set_margin_top(14);
  panelContent->set_margin_bottom(14);
  panelContent->set_margin_start(16);
  panelContent->set_margin_end(16);
  panelContent->pack_start(*tools, Gtk::PACK_SHRINK);
  panelContent->pack_start(*hint, Gtk::PACK_SHRINK);
  column_.pack_start(*Gtk::make_managed<TalvoMediaEditorPanel>(*panelContent), Gtk::PACK_SHRINK);
  add(column_);

  // While busy a translucent layer takes every input.
  veil_.override_background_color(Gdk::RGBA("rgba(0,0,0,0.533)"));
  veilSpinner_.set_size_request(32, 32);
  veilSpinner_.set_halign(Gtk::ALIGN_CENTER);
  veilSpinner_.set_valign(Gtk::ALIGN_CENTER);
  veil_.add(veilSpinner_);
  // Keeps the show_all below from revealing the busy layer. The spinner inside is skipped along
  // with it, which is why setBusy shows both by hand.
  veil_.set_no_show_all(true);
  add_overlay(veil_);
  show_all();
  // Nothing is loaded yet, so this leaves close as the one usable button until the load callback
  // syncs again.
  syncButtons();
  // A picture that does not decode keeps the progress indicator; close still works.
  stage_
      ->load(working_,
             [this](const ShownPicture& picture) {
               area_.setImage(picture.shown, picture.width, picture.height);
               syncButtons();
             })
      .detach();
}

// Deletes just the copy this editor made. The file it was opened with never enters ownedWorking_,
// and a confirmed crop is a separate file that now belongs to whoever opened the editor.
ImageCropEditorScreen::~ImageCropEditorScreen() { removeLater(ownedWorking_); }

// Waits for the page to be popped and reads its result. The type in the any must be exactly
// std::string, as applyCrop packs it; a pop without a value fails the cast and gives none.
platform::Task<std::optional<std::string>> ImageCropEditorScreen::open(std::string sourcePath) {
  PushOptions options;
  options.animate = false;
  options.fullscreenDialog = true;
  auto pushed = pushAppPage(appNavigator(), AppPage{std::string(kPageType), std::move(sourcePath)}, options);
  std::any result = co_await std::move(pushed);
  if (const auto* path = std::any_cast<std::string>(&result)) co_return *path;
  co_return std::nullopt;
}

bool ImageCropEditorScreen::shown() const {
  auto& nav = appNavigator();
  return nav.top() && nav.top()->widget == this;
}

// Ignored during a job, and when another page is on top, since pop takes no page argument and
// would remove that one instead.
void ImageCropEditorScreen::close() {
  if (busy_ || !shown()) return;
  appNavigator().pop();
}

// Switches the flag, the layer, the frame's interactivity and the buttons together. Code that sets
// busy must clear it on each path that leaves the page open, or the page stays blocked.
void ImageCropEditorScreen::setBusy(bool busy) {
  busy_ = busy;
  veil_.set_visible(busy);
  veilSpinner_.set_visible(busy);
  if (busy) veilSpinner_.start();
  else veilSpinner_.stop();
  area_.setInteractive(!busy);
  syncButtons();
}

void ImageCropEditorScreen::syncButtons() {
  const bool ready = !busy_ && area_.hasImage();
  close_->set_sensitive(!busy_);
  confirm_->set_sensitive(ready);
  rotate_->set_sensitive(ready);
  flipH_->set_sensitive(ready);
  flipV_->set_sensitive(ready);
}

platform::Task<void> ImageCropEditorScreen::transform(Turn turn) {
  if (busy_ || !area_.hasImage()) co_return;
  setBusy(true);
  // The worker gets its own copy of the path and never reads this object, which may be destroyed
  // while the job runs.
  auto work = platform::runInWorker([path = working_, turn] { return turnEditorImage(path, turn); });
  ShownPicture loaded;
  try {
    // OwnerGone is passed on without touching a member, because the screen no longer exists at
    // that point. Other failures lift the busy layer first, so the page stays usable with its old
    // picture.
    loaded = co_await platform::guarded(life_, std::move(work));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    setBusy(false);
    throw;
  }
  // A width of zero means the file did not decode, and the old picture and frame are kept.
  // Otherwise the previous copy is queued for deletion before its path is overwritten. On the
  // first turn ownedWorking_ is empty, so the source file survives.
  if (loaded.width) {
    removeLater(ownedWorking_);
    ownedWorking_ = working_ = loaded.path;
    area_.setImage(loaded.shown, loaded.width, loaded.height);
  }
  setBusy(false);
}

platform::Task<void> ImageCropEditorScreen::applyCrop() {
  if (busy_ || !area_.hasImage()) co_return;
  setBusy(true);
  // Copies the frame along with the path, so the cut uses the frame as it stood when confirm was
  // pressed.
  auto work = platform::runInWorker([path = working_, crop = area_.crop()] { return cutEditorImage(path, crop); });
  std::optional<std::string> written;
  try {
    written = co_await platform::guarded(life_, std::move(work));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    written.reset();  // any failure closes with no result: the caller keeps its image
  }
  // The page may have been covered or left while the worker ran. Nobody will then receive the
  // path, so the written file is deleted and nothing is popped.
  if (!shown()) {
    removeLater(written.value_or(""));
    setBusy(false);
    co_return;
  }
  // Pops directly because close refuses while busy, and busy stays set here so that no second job
  // can start on the way out.
  if (written) appNavigator().pop(std::any(*written));
  else appNavigator().pop();
}

}  // namespace vantrel
