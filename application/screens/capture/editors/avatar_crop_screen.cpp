/*
 * Lets the user place a picture in a round frame and writes the result as a JPEG. Drag, pinch and
 * wheel all end in AvatarCropFrame::setView(), which clamps the view and redraws.
 * paintAvatarFrame() draws the picture both on screen and, at a larger size, for the file, so the
 * two agree on its placement. The screen decodes, paints and encodes on workers, and waits for
 * them through life_. open() pushes the page and receives the path that done() hands over when it
 * pops it.
 */
#include "application/screens/capture/editors/avatar_crop_screen.h"

#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "application/core/shell/app_navigation.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/errors.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Room around the frame for its shadow.
constexpr double kShadowRoom = 28;
// The decoded picture is kept big enough for the output at the largest zoom.
constexpr int kDecodeSide = static_cast<int>(kAvatarOutputSide * kAvatarMaxScale);

void installAvatarCropStyles() {
  installStyleSheetOnce(R"css(
    .avatar-crop-title { font-size: 18px; font-weight: 600; }
    .avatar-crop-hint { font-size: 14px; color: alpha(currentColor, 0.6); }
  )css");
}

}  // namespace

// Runs on the UI thread from on_draw() and on a worker from done(), so it uses nothing but its
// arguments. The circle is clipped before the view's transform is applied, which keeps it fixed
// while the picture moves beneath it.
void paintAvatarFrame(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* picture, const AvatarCropView& view,
                      double side) {
  cr->save();
  cr->arc(side / 2, side / 2, side / 2, 0, 2 * M_PI);
  cr->clip();
  if (picture) {
    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    const CoverRect cover = avatarCoverRect(w, h, side);
    // At the output side of 600 this is 2, so an offset of -150 moves the picture by 300 pixels.
    // The scale is a ratio and needs no conversion.
    const double unit = side / kAvatarFrameSide;  // the view is kept in frame points
    // The translation comes before the scaling so that the offset is not itself multiplied by the
    // zoom.
    cr->translate(view.tx * unit, view.ty * unit);
    cr->scale(view.scale, view.scale);
    // The square behind the circle at scale 1 is what "cover" fills; outside it nothing shows.
    cr->rectangle(0, 0, side, side);
    cr->clip();
    cr->translate(cover.x, cover.y);
    // Maps picture pixels to the cover rectangle: a 400 x 200 picture in a side of 300 is drawn at
    // 1.5 in both directions.
    cr->scale(cover.w / w, cover.h / h);
    gdk_cairo_set_source_pixbuf(cr->cobj(), picture, 0, 0);
    // The filter belongs to the current source pattern, so it can only be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
  }
  cr->restore();
}

AvatarCropFrame::AvatarCropFrame() {
  // 300 plus 28 on either side makes 356, which leaves the shadow space inside the widget.
  const int side = static_cast<int>(kAvatarFrameSide + 2 * kShadowRoom);
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  // A drawing area receives only the events it asks for; without the smooth scroll mask, touchpads
  // would not deliver fractional deltas.
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->signal_drag_begin().connect([this](double, double) { dragX_ = dragY_ = 0; });
  drag_->signal_drag_update().connect([this](double x, double y) {
    // The gesture reports the distance from where the drag began, while pan() takes a step.
    // Updates of 10 and then 25 therefore pan by 10 and then 15.
    pan(x - dragX_, y - dragY_);
    dragX_ = x;
    dragY_ = y;
  });
  pinch_ = Gtk::GestureZoom::create(*this);
  pinch_->signal_begin().connect([this](GdkEventSequence*) { pinchScale_ = 1; });
  pinch_->signal_scale_changed().connect([this](double s) {
    double cx = 0, cy = 0;
    // Returning before pinchScale_ is updated means the next event with a known centre makes up
    // for the skipped change.
    if (!pinch_->get_bounding_box_center(cx, cy)) return;
    // The reported scale is relative to the start of the pinch, so the last one is divided out:
    // 1.2 followed by 1.5 zooms by 1.25.
    if (pinchScale_ > 0) zoom(s / pinchScale_, cx - frameLeft(), cy - frameTop());
    pinchScale_ = s;
  });
  // Grouped gestures share the state of their touch sequences, so claiming or denying one applies
  // to both.
  pinch_->group(drag_);
}

// The frame sits in the middle of whatever size the widget gets; at the requested 356 this is 28.
// Pointer positions have this subtracted to become frame coordinates.
double AvatarCropFrame::frameLeft() const { return (get_allocated_width() - kAvatarFrameSide) / 2; }
double AvatarCropFrame::frameTop() const { return (get_allocated_height() - kAvatarFrameSide) / 2; }

void AvatarCropFrame::setPicture(PixbufPtr picture) {
  picture_ = std::move(picture);
  queue_draw();
}

// The one place that changes view_, so the stored view stays within the limits whatever the caller
// passes.
void AvatarCropFrame::setView(AvatarCropView v) {
  view_ = clampAvatarView(v);
  queue_draw();
}

void AvatarCropFrame::pan(double dx, double dy) { setView(panAvatarView(view_, dx, dy)); }

void AvatarCropFrame::zoom(double factor, double fx, double fy) { setView(zoomAvatarView(view_, factor, fx, fy)); }

bool AvatarCropFrame::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  // Sideways scrolling has no vertical part and is left for a parent widget to handle.
  if (dy == 0) return false;
  // One notch up multiplies the scale by 1.1 and one notch down divides it by 1.1, so the two
  // cancel out between the limits. The point under the pointer is the focus.
  zoom(std::pow(1.1, -dy), event->x - frameLeft(), event->y - frameTop());
  return true;
}

bool AvatarCropFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double x = frameLeft(), y = frameTop(), r = kAvatarFrameSide / 2;
  // Soft shadow: black at 18 %, about 24 px of blur with 2 px of spread.
  auto shadow = Cairo::RadialGradient::create(x + r, y + r, r - 10, x + r, y + r, r + 2 + 24);
  shadow->add_color_stop_rgba(0, 0, 0, 0, 0.18);
  shadow->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->set_source(shadow);
  // The gradient runs from radius 140 to 176, just inside the 178 that the widget leaves around
  // the centre. The grey disc drawn next covers the inner part.
  cr->arc(x + r, y + r, r + 26, 0, 2 * M_PI);
  cr->fill();
  cr->save();
  cr->arc(x + r, y + r, r, 0, 2 * M_PI);
  // This disc is what shows while no picture is set and around one that is zoomed out.
  cr->set_source_rgb(0.93, 0.93, 0.95);
  cr->fill();
  // paintAvatarFrame() expects its square to start at the origin.
  cr->translate(x, y);
  paintAvatarFrame(cr, picture_.get(), view_, kAvatarFrameSide);
  cr->restore();
  return true;
}

AvatarCropScreen::AvatarCropScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installAvatarCropStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  const bool hu = AppLocalizations::of().isHungarian();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_margin_start(8);
  bar->set_margin_end(8);
  bar->set_margin_top(8);
  bar->set_margin_bottom(8);
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.set_tooltip_text(tr(hu, "Back", "Vissza"));
  back_.signal_clicked().connect([this] {
    auto& nav = appNavigator();
    // Pops only while this page is on top, so another click during closing cannot close the page
    // below. No value is passed, which open() reports as no path.
    if (nav.top() && nav.top()->widget == this) nav.pop();
  });
  title_.set_text(tr(hu, "Edit photo", "Fotó szerkesztése"));
  title_.set_xalign(0);
  title_.get_style_context()->add_class("avatar-crop-title");
  doneLabel_.set_text(tr(hu, "Done", "Kész"));
  spinner_.set_size_request(18, 18);
  auto* doneContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  doneContent->pack_start(doneLabel_, Gtk::PACK_SHRINK);
  doneContent->pack_start(spinner_, Gtk::PACK_SHRINK);
  // Keeps show_all() from revealing the spinner; setBusy() shows it when needed.
  spinner_.set_no_show_all(true);
  done_.add(*doneContent);
  done_.set_relief(Gtk::RELIEF_NONE);
  done_.signal_clicked().connect([this] { done().detach(); });
  bar->pack_start(back_, Gtk::PACK_SHRINK);
  bar->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  bar->pack_end(done_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
  hint_.set_text(tr(hu, "Pinch to zoom. Drag to reposition your photo.", "Csippents a nagyításhoz. Húzással igazítsd a fotót."));
  hint_.get_style_context()->add_class("avatar-crop-hint");
  hint_.set_justify(Gtk::JUSTIFY_CENTER);
  hint_.set_line_wrap(true);
  hint_.set_margin_start(24);
  hint_.set_margin_end(24);
  hint_.set_margin_bottom(32);
  pack_start(hint_, Gtk::PACK_SHRINK);
  show_all();
  load(page.arg).detach();
}

platform::Task<std::optional<std::string>> AvatarCropScreen::open(std::string imagePath) {
  auto pushed = pushAppPage(appNavigator(), AppPage{std::string(kPageType), std::move(imagePath)});
  std::any result = co_await std::move(pushed);
  // The pointer form of any_cast gives null for an empty or differently typed result instead of
  // throwing.
  if (const auto* path = std::any_cast<std::string>(&result)) co_return *path;
  co_return std::nullopt;
}

platform::Task<void> AvatarCropScreen::load(std::string path) {
  // The limit is 600 * 5 = 3000, and decoding on a worker keeps the window responsive.
  auto decode = platform::runInWorker([path] { return decodeUprightImage(path, kDecodeSide); });
  // A picture that cannot be shown leaves the circle empty; Done still writes it.
  auto picture = co_await platform::guarded(life_, std::move(decode));
  frame_.setPicture(std::move(picture));
}

void AvatarCropScreen::setBusy(bool busy) {
  busy_ = busy;
  done_.set_sensitive(!busy);
  doneLabel_.set_visible(!busy);
  spinner_.set_visible(busy);
  if (busy) spinner_.start();
  else spinner_.stop();
}

platform::Task<void> AvatarCropScreen::done() {
  // Nothing is awaited between this test and setBusy(true), so a second call on the UI thread
  // finds the flag set and ends here.
  if (busy_) co_return;
  setBusy(true);
  // The worker paints its own copy of the view at twice the frame's size. Encoding and writing
  // are two steps, so a screen left meanwhile drops the bytes instead of leaving a file behind.
  auto paint = [picture = frame_.picture(), view = frame_.view()] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kAvatarOutputSide, kAvatarOutputSide);
    auto cr = Cairo::Context::create(surface);
    paintAvatarFrame(cr, picture.get(), view, kAvatarOutputSide);
    // Finishes pending drawing before the pixels are read straight from the surface.
    surface->flush();
    return adoptPixbuf(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, kAvatarOutputSide, kAvatarOutputSide));
  };
  std::string written;
  try {
    auto painted = platform::runInWorker(std::move(paint));
    PixbufPtr pixels = co_await platform::guarded(life_, std::move(painted));
    // Outside the circle the JPEG is white (it has no transparency).
    auto write = platform::runInWorker([pixels] { return writeEditorJpeg(pixels.get(), 90, "avatar_crop_"); });
    written = co_await platform::guarded(life_, std::move(write));
  } catch (const platform::OwnerGone&) {
    // The screen no longer exists at this point, so setBusy() must not be called.
    throw;
  } catch (const std::exception&) {
    // Gives the button back so that the user can try again, while the exception still goes on to
    // the caller.
    setBusy(false);
    throw;
  }
  auto& nav = appNavigator();
  // The path is handed over only while this page is on top. Popping ends the page, so nothing
  // touches a member afterwards.
  if (nav.top() && nav.top()->widget == this) {
    nav.pop(std::any(written));
    co_return;
  }
  setBusy(false);
}

}  // namespace vantrel
