/*
 * Paints the tilted picture card with its close and send buttons and turns pointer input into
 * edits, sends and dismissals. A press and release become either a tap, which tapAt checks against
 * the geometry on_draw paints, or a drag, which moves offset_ and ends in a fling or a snap back.
 * Both endings run through animateTo and onTick, one animation at a time. The widget doesn't move
 * itself: setOffset signals the parent, which places it. Another picture path given to setOffer
 * resets this state.
 */
#include "application/widgets/media/media_quick_offer_overlay.h"

#include <gdkmm/general.h>
#include <gdkmm/frameclock.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/container.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

constexpr double kTilt = 0.11;
constexpr double kFrameX = 13, kFrameY = 15, kFrameW = 148, kFrameH = 262;
constexpr double kPad = 5;
constexpr double kCloseD = 36.4, kSendD = 48;
// The frame turns about its bottom-right corner.
constexpr double kPivotX = kFrameX + kFrameW, kPivotY = kFrameY + kFrameH;

constexpr double kPi = 3.14159265358979323846;

// A point of the frame's own (turned) layer in the box's coordinates, and back.
MediaQuickOfferOverlay::Point frameToBox(double fx, double fy) {
  // Coordinates are taken from the pivot, so the frame's corner (148, 262) gives x = y = 0 and
  // lands on (161, 277) whatever the tilt. This has to match the translate and rotate calls in
  // on_draw, or taps miss what is painted.
  const double x = kFrameX + fx - kPivotX, y = kFrameY + fy - kPivotY;
  const double c = std::cos(kTilt), s = std::sin(kTilt);
  return {kPivotX + x * c - y * s, kPivotY + x * s + y * c};
}
MediaQuickOfferOverlay::Point boxToFrame(double bx, double by) {
  const double x = bx - kPivotX, y = by - kPivotY;
  const double c = std::cos(-kTilt), s = std::sin(-kTilt);
  return {kPivotX + x * c - y * s - kFrameX, kPivotY + x * s + y * c - kFrameY};
}

// The close button's centre in the frame's layer: its top-left corner at (-13.2, -13.2).
constexpr double kCloseCx = mediaQuickOfferCloseOffset + kCloseD / 2;
constexpr double kSendCx = MediaQuickOfferOverlay::kBoxWidth - kSendD / 2;
constexpr double kSendCy = MediaQuickOfferOverlay::kBoxHeight - 4 - kSendD / 2;

void strokedCircleButton(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double d,
                         const Gdk::RGBA& fill, const char* icon, int iconSize, std::optional<Gdk::RGBA> shadow) {
  const double r = d / 2;
  if (shadow) paintSoftShadow(cr, cx - r, cy - r, d, d, r, *shadow, 2, 8);
  setSource(cr, rgba(0xFFFFFFFF));
  cr->arc(cx, cy, r, 0, 2 * kPi);
  cr->fill();
  setSource(cr, fill);
  cr->arc(cx, cy, r - 5, 0, 2 * kPi);
  cr->fill();
  paintIcon(cr, icon, iconSize, cx, cy, rgba(0xFFFFFFFF));
}

}  // namespace

MediaQuickOfferOverlay::MediaQuickOfferOverlay(MediaQuickOfferActions actions) : actions_(std::move(actions)) {
  set_name("MediaQuickOfferOverlay");
  set_size_request(kBoxWidth, kBoxHeight + kTopRoom);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

MediaQuickOfferOverlay::~MediaQuickOfferOverlay() {
  stopAnimation();
  missingIdle_.disconnect();
}

void MediaQuickOfferOverlay::setOffer(const MediaQuickOffer& offer) {
  // An offer with the same path only replaces the stored data: the picture, the offset and a
  // running animation stay as they are.
  const bool newPath = !offer_ || offer_->path != offer.path;
  offer_ = offer;
  if (!newPath) return;
  // Another picture: whatever the card was doing with the last one stops.
  stopAnimation();
  flinging_ = false;
  setOffset(0);
  loadPicture();
  queue_draw();
}

void MediaQuickOfferOverlay::loadPicture() {
  picture_.reset();
  missingReported_ = false;
  // A report still waiting belongs to the previous path and must not be made for this one.
  missingIdle_.disconnect();
  if (!offer_ || offer_->path.empty()) return;
  try {
    picture_ = platform::image::pictureFromFile(offer_->path, 400, -1);
  } catch (const Glib::Error& e) {
    g_debug("MediaQuickOfferOverlay: cannot read the picture: %s", e.what().c_str());
  }
  if (picture_) return;
  // After the current frame: the card shows its placeholder first.
  missingIdle_ = Glib::signal_idle().connect([this] {
    if (!missingReported_ && actions_.missingFile) {
      missingReported_ = true;
      actions_.missingFile();
    }
    return false;
  });
}

MediaQuickOfferOverlay::Point MediaQuickOfferOverlay::closeCentre() const {
  // The frame point (5, 5) lands near (47, 6) in the box, so the button's 18.2 px radius reaches
  // above the box's top; kTopRoom shifts it back into the widget.
  const auto p = frameToBox(kCloseCx, kCloseCx);
  return {p.x, p.y + kTopRoom};
}
MediaQuickOfferOverlay::Point MediaQuickOfferOverlay::sendCentre() const { return {kSendCx, kSendCy + kTopRoom}; }
MediaQuickOfferOverlay::Point MediaQuickOfferOverlay::pictureCentre() const {
  const auto p = frameToBox(kFrameW / 2, kFrameH / 3);
  return {p.x, p.y + kTopRoom};
}

void MediaQuickOfferOverlay::tapAt(double x, double y) {
  const double bx = x, by = y - kTopRoom;
  const auto f = boxToFrame(bx, by);
  // The close button is tested first, in the frame's turned layer, because it lies over the
  // picture's corner; a hit ends here even with no dismiss action set.
  if (std::hypot(f.x - kCloseCx, f.y - kCloseCx) <= kCloseD / 2) {
    if (actions_.dismiss) actions_.dismiss();
    return;
  }
  if (std::hypot(bx - kSendCx, by - kSendCy) <= kSendD / 2) {
    if (actions_.send) actions_.send();
    return;
  }
  if (f.x >= kPad && f.x <= kFrameW - kPad && f.y >= kPad && f.y <= kFrameH - kPad)
    if (actions_.edit) actions_.edit();
}

void MediaQuickOfferOverlay::dragTo(double offset) {
  if (!flinging_) setOffset(offset);
}

void MediaQuickOfferOverlay::endDrag() {
  if (flinging_) return;
  if (mediaQuickOfferShouldFling(offset_)) {
    flinging_ = true;
    const double direction = offset_ >= 0 ? 1 : -1;
    auto* top = get_toplevel();
    const double screenWidth = top ? top->get_allocated_width() : 1280;
    // The extra 160 px carries the card past the window's edge: in a 1280 px window a drag to 100
    // runs on to 1440, one to -100 to -1440. Dismissal waits for the end of that run.
    animateTo(direction * (screenWidth + 160), 360, true, [this] {
      if (offer_ && actions_.dismiss) actions_.dismiss();
    });
  } else {
    animateTo(0, 180, false, {});
  }
}

void MediaQuickOfferOverlay::setOffset(double v) {
  if (v == offset_) return;
  offset_ = v;
  offsetChanged_.emit();
}

void MediaQuickOfferOverlay::animateTo(double target, double ms, bool easeIn, std::function<void()> done) {
  stopAnimation();
  animFrom_ = offset_;
  animTo_ = target;
  animMs_ = ms;
  animEaseIn_ = easeIn;
  animDone_ = std::move(done);
  // Zero means no frame seen yet: onTick takes its first frame's time as the start, so a late
  // first frame doesn't skip part of the motion.
  animStart_ = 0;
  tick_ = add_tick_callback(sigc::mem_fun(*this, &MediaQuickOfferOverlay::onTick));
}

void MediaQuickOfferOverlay::stopAnimation() {
  removeTickCallback(*this, tick_);
  // An interrupted animation never runs its done callback, so a fling stopped by a new offer
  // doesn't dismiss that offer.
  animDone_ = nullptr;
}

bool MediaQuickOfferOverlay::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!animStart_) animStart_ = now;
  const double f = std::clamp(static_cast<double>(now - animStart_) / 1000.0 / animMs_, 0.0, 1.0);
  // At half time (f = 0.5) ease-in has covered 0.125 of the way and ease-out 0.875, so a snap back
  // from 80 is already at 10.
  const double eased = animEaseIn_ ? f * f * f : 1 - std::pow(1 - f, 3);
  setOffset(animFrom_ + (animTo_ - animFrom_) * eased);
  if (f < 1) return true;
  // The state is cleared and the callback moved out before it runs, because it may lead to
  // setOffer or a new animation, whose tick_ and animDone_ must not be overwritten here.
  tick_ = 0;
  auto done = std::move(animDone_);
  animDone_ = nullptr;
  if (done) done();
  return false;
}

bool MediaQuickOfferOverlay::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  pressed_ = true;
  dragging_ = false;
  pressX_ = event->x;
  pressY_ = event->y;
  pressRootX_ = event->x_root;
  pressOffset_ = offset_;
  return true;
}

bool MediaQuickOfferOverlay::on_motion_notify_event(GdkEventMotion* event) {
  if (!pressed_) return false;
  // Root coordinates: the card moves under the pointer while it is dragged.
  const double dx = event->x_root - pressRootX_;
  // Up to 4 px of sideways movement still counts as a tap; once that is passed, the gesture stays
  // a drag even if the pointer returns.
  if (!dragging_ && std::abs(dx) > 4) dragging_ = true;
  if (dragging_) dragTo(pressOffset_ + dx);
  return true;
}

bool MediaQuickOfferOverlay::on_button_release_event(GdkEventButton* event) {
  if (!pressed_ || event->button != 1) return false;
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    endDrag();
  } else {
    tapAt(pressX_, pressY_);
  }
  return true;
}

bool MediaQuickOfferOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  cr->translate(0, kTopRoom);
  // The frame, turned about its bottom-right corner, with the close button in its layer.
  cr->save();
  cr->translate(kPivotX, kPivotY);
  cr->rotate(kTilt);
  cr->translate(-kPivotX + kFrameX, -kPivotY + kFrameY);
  paintSoftShadow(cr, 2, 0, kFrameW, kFrameH, 22, rgba(0x2E000000), 8, 18);
  roundedRectPath(cr, 0, 0, kFrameW, kFrameH, 22);
  setSource(cr, rgba(0xFFFFFFFF));
  cr->fill_preserve();
  setSource(cr, rgba(0xFFE8E4F0));
  cr->set_line_width(1.2);
  cr->stroke();
  const double iw = kFrameW - 2 * kPad, ih = kFrameH - 2 * kPad;
  cr->save();
  roundedRectPath(cr, kPad, kPad, iw, ih, 17);
  cr->clip();
  if (picture_) {
    // Cover: filled, cut at the longer side, centred.
    const double pw = picture_->get_width(), ph = picture_->get_height();
    // The larger ratio wins: a 400 by 300 picture in the 138 by 252 opening gets 0.84, becomes 336
    // by 252 and starts at x = -94, with the clip cutting both sides.
    const double scale = std::max(iw / pw, ih / ph);
    cr->translate(kPad + (iw - pw * scale) / 2, kPad + (ih - ph * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    // Low filter quality, as the card is small.
    cairo_pattern_set_filter(cr->get_source()->cobj(), CAIRO_FILTER_FAST);
    cr->paint();
  } else {
    setSource(cr, rgba(0xFFEDE9FF));
    cr->paint();
    paintIcon(cr, "image-x-generic-symbolic", 36, kPad + iw / 2, kPad + ih / 2, withAlpha(rgba(0xFF3A3A3C), 0.35));
  }
  cr->restore();
  strokedCircleButton(cr, kCloseCx, kCloseCx, kCloseD, withAlpha(rgba(0xFF000000), 0.72), "window-close-symbolic", 21,
                      std::nullopt);
  cr->restore();
  // Drawn after the frame's restore, so the button stays upright and on top of the frame's corner.
  strokedCircleButton(cr, kSendCx, kSendCy, kSendD, rgba(0xFF2C6BED), "mail-send-symbolic", 22,
                      withAlpha(rgba(0xFF2C6BED), 0.45));
  cr->restore();
  return false;
}

}  // namespace vantrel
