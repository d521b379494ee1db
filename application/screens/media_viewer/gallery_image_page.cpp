/*
 * Shows one picture of the gallery and turns mouse, wheel and touch input into zooming, panning,
 * paging, closing and taps. All placement starts from imageRect(), the picture's unzoomed place in
 * the widget; zoom_ adds a scale and an offset to it, and the dismiss offset moves the result up
 * or down. Gestures, the wheel and the double-tap animation change the zoom through applyZoom(),
 * which clamps it, redraws and reports when the picture becomes zoomed or stops being so. Paging
 * and closing are not carried out here but passed on through callbacks_. Two kinds of surface feed
 * on_draw(): a copy already scaled to the page for the resting state, and the full picture for
 * everything else.
 */
#include "application/screens/media_viewer/gallery_image_page.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/media/video_knockout_badge.h"

namespace vantrel {

namespace {

// One wheel notch (or a smooth scroll unit) in logical pixels.
constexpr double kWheelStepPx = 100;
// Movement under this is still a tap.
constexpr double kTapSlopPx = 8;

int doubleClickMs() {
  auto settings = Gtk::Settings::get_default();
  // Without settings 400 ms is used. The limits matter because a single tap is held back for this
  // long: a system value of 900 would delay it by 500 ms at most.
  const int ms = settings ? settings->property_gtk_double_click_time().get_value() : 400;
  return std::clamp(ms, 150, 500);
}

}  // namespace

// RGB(A) rows into cairo's premultiplied native-endian words.
Cairo::RefPtr<Cairo::ImageSurface> galleryPictureSurface(GdkPixbuf* pb) {
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  const int n = gdk_pixbuf_get_n_channels(pb), rowstride = gdk_pixbuf_get_rowstride(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  const guint8* src = gdk_pixbuf_read_pixels(pb);
  auto out = Cairo::ImageSurface::create(alpha ? Cairo::FORMAT_ARGB32 : Cairo::FORMAT_RGB24, w, h);
  out->flush();
  unsigned char* dst = out->get_data();
  const int stride = out->get_stride();
  for (int y = 0; y < h; ++y) {
    const guint8* in = src + static_cast<std::size_t>(y) * rowstride;
    auto* row = reinterpret_cast<guint32*>(dst + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x, in += n) {
      // Cairo wants colour already multiplied by alpha, and adding 127 rounds the division to the
      // nearest value: red 200 at alpha 128 is (25600 + 127) / 255 = 100. Opaque pixels skip this,
      // as the result would be the same.
      guint32 r = in[0], g = in[1], b = in[2], a = alpha ? in[3] : 255;
      if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Cairo has to be told that the pixels were written behind its back, just as flush() was needed
  // before touching them.
  out->mark_dirty();
  return out;
}

GalleryPictureSurfaces galleryPictureSurfaces(GdkPixbuf* picture, double pageWidth, double pageHeight, int deviceScale) {
  GalleryPictureSurfaces out;
  if (!picture) return out;
  out.full = galleryPictureSurface(picture);
  const double pw = gdk_pixbuf_get_width(picture), ph = gdk_pixbuf_get_height(picture);
  // A page that has no size yet still yields the full surface; fitted stays null and on_draw()
  // scales the full one instead.
  if (pageWidth <= 1 || pageHeight <= 1 || pw <= 0 || ph <= 0) return out;
  const auto [w, h] = fitMediaContainSize(pageWidth, pageHeight, pw / ph);
  const int scale = std::max(1, deviceScale);
  // The copy is measured in device pixels: a fit of 800 by 600 on a display of scale 2 makes it
  // 1600 by 1200, and a picture 4000 wide is then painted at 1600 / 4000 = 0.4.
  const int dw = static_cast<int>(std::lround(w * scale)), dh = static_cast<int>(std::lround(h * scale));
  if (dw <= 0 || dh <= 0) return out;
  out.fitted = Cairo::ImageSurface::create(out.full->get_format(), dw, dh);
  auto cr = Cairo::Context::create(out.fitted);
  cr->scale(dw / pw, dh / ph);
  cr->set_source(out.full, 0, 0);
  cairo_pattern_set_filter(cr->get_source()->cobj(), CAIRO_FILTER_GOOD);
  cr->paint();
  out.fitted->flush();
  // Set only after painting, because a context made on a surface with a device scale applies that
  // scale too, which would enlarge the picture twice.
  cairo_surface_set_device_scale(out.fitted->cobj(), scale, scale);
  return out;
}

GalleryImageView::GalleryImageView() {
  set_hexpand(true);
  set_vexpand(true);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  press_ = Gtk::GestureMultiPress::create(*this);
  press_->set_button(GDK_BUTTON_PRIMARY);
  // Taps pair up: the third press of a quick run starts the next double tap.
  press_->signal_pressed().connect([this](int n, double x, double y) {
    if (n % 2 != 0) return;
    tapTimer_.cancel();
    doubleTapAt(x, y);
  });
  // Only odd releases that were neither a drag nor a pinch, on an unzoomed picture, count as taps.
  // The tap is delayed, and an even press cancels it in the handler above; the zoom is checked
  // again when the timer fires, as it may have changed meanwhile.
  press_->signal_released().connect([this](int n, double, double) {
    if (n % 2 != 1 || dragMoved_ || pinching_ || zoom_.zoomed()) return;
    // A second tap within the double-click time makes it a double tap instead.
    tapTimer_ = platform::Timer::once(std::chrono::milliseconds(doubleClickMs()), [this] {
      if (!zoom_.zoomed() && callbacks_.onTap) callbacks_.onTap();
    });
  });

  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_drag_begin().connect([this](double, double) {
    stopAnimation();
    panStart_ = zoom_;
    lastDragY_ = 0;
    dragMoved_ = false;
    axis_ = DragAxis::none;
    prevDragX_ = lastDragX_ = 0;
    prevDragAt_ = lastDragAt_ = gtk_get_current_event_time();
  });
  drag_->signal_drag_update().connect([this](double ox, double oy) {
    // A move of (5, 5) is 7.1 pixels and still a tap, (6, 6) is 8.5 and a drag. Once passed, the
    // limit is not asked again, so coming back to the start does not turn the drag into a tap.
    if (!dragMoved_ && std::hypot(ox, oy) < kTapSlopPx) return;
    dragMoved_ = true;
    if (zoom_.zoomed()) {
      // The pan is the start position plus the whole movement so far, not a sum of steps, so
      // distance lost at a clamped edge does not build up and the picture stays under the pointer.
      applyZoom({zoom_.scale, panStart_.tx + ox, panStart_.ty + oy});
      return;
    }
    if (pinching_) return;
    // A drag pages or closes, whichever way it first went.
    if (axis_ == DragAxis::none) axis_ = std::abs(ox) > std::abs(oy) ? DragAxis::horizontal : DragAxis::vertical;
    if (axis_ == DragAxis::horizontal) {
      // The last two positions and their times are kept for the speed at release. onPageDrag gets
      // the whole distance from the start, unlike onDismissDrag below, which gets the change since
      // the last update: 12 and then 20 pixels down arrive as 12 and 8.
      prevDragX_ = lastDragX_;
      prevDragAt_ = lastDragAt_;
      lastDragX_ = ox;
      lastDragAt_ = gtk_get_current_event_time();
      if (callbacks_.onPageDrag) callbacks_.onPageDrag(ox);
      return;
    }
    const double dy = oy - lastDragY_;
    lastDragY_ = oy;
    if (dy != 0 && callbacks_.onDismissDrag) callbacks_.onDismissDrag(dy);
  });
  drag_->signal_drag_end().connect([this](double ox, double) {
    if (!dragMoved_ || zoom_.zoomed()) return;
    if (axis_ == DragAxis::horizontal) {
      // Event times are in milliseconds, so the speed is in pixels per second: from 120 to 150
      // within 10 ms is 3000. Two updates with the same time give 0 instead of a division by zero.
      const double dt = static_cast<double>(lastDragAt_ - prevDragAt_) / 1000.0;
      // A finger that rested before letting go flings nothing.
      const bool rested = gtk_get_current_event_time() - lastDragAt_ > 100;
      const double velocity = dt > 0 && !rested ? (lastDragX_ - prevDragX_) / dt : 0;
      // A second finger that turns the drag into a pinch ends the paging with no distance and no
      // speed, so that the page does not turn.
      if (callbacks_.onPageDragEnd) callbacks_.onPageDragEnd(pinching_ ? 0 : ox, pinching_ ? 0 : velocity);
      return;
    }
    if (callbacks_.onDismissEnd) callbacks_.onDismissEnd();
  });

  pinch_ = Gtk::GestureZoom::create(*this);
  pinch_->signal_begin().connect([this](GdkEventSequence*) {
    stopAnimation();
    pinchBase_ = zoom_.scale;
    setPinching(true);
  });
  pinch_->signal_scale_changed().connect([this](double scale) {
    if (expanded_) return;  // the expanded layout zooms with the wheel only
    const Rect r = imageRect();
    double cx = r.w / 2, cy = r.h / 2;
    // The point between the fingers is given in widget coordinates and moved into those of
    // imageRect(). Without one the picture's middle is used.
    if (double bx = 0, by = 0; pinch_->get_bounding_box_center(bx, by)) {
      cx = bx - r.x;
      cy = by - r.y - dismissOffset_;
    }
    // The gesture's scale counts from its start, while focalGalleryZoom takes a factor on the
    // present zoom. From a base of 1.5 with the fingers at 2, and a zoom now of 2.4, the factor is
    // 3 / 2.4 = 1.25.
    applyZoom(focalGalleryZoom(zoom_, std::clamp(cx, 0.0, r.w), std::clamp(cy, 0.0, r.h),
                               pinchBase_ * scale / zoom_.scale, r.w, r.h));
  });
  pinch_->signal_end().connect([this](GdkEventSequence*) { setPinching(false); });
  pinch_->signal_cancel().connect([this](GdkEventSequence*) { setPinching(false); });
  // How far the picture can be panned depends on its fitted size, so the zoom is clamped again
  // whenever the widget is resized.
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    const Rect r = imageRect();
    zoom_ = clampGalleryZoom(zoom_, r.w, r.h);
  });
}

GalleryImageView::~GalleryImageView() {
  stopAnimation();
  // A view destroyed in the middle of a pinch still reports its end, or the listener would go on
  // believing that one is active.
  if (pinching_ && callbacks_.onPinchActiveChanged) callbacks_.onPinchActiveChanged(false);
}

void GalleryImageView::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture) { setPicture(std::move(picture), {}); }

void GalleryImageView::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, GalleryPictureSurfaces surfaces) {
  picture_ = std::move(picture);
  surface_ = surfaces.full;
  fitted_ = surfaces.fitted;
  // Runs after the new picture is in place, so that clamping uses its shape. It does nothing when
  // the zoom is already at rest, which is why a redraw is asked for separately.
  resetZoom();
  queue_draw();
}

void GalleryImageView::setZoomPicture(Glib::RefPtr<Gdk::Pixbuf> picture, Cairo::RefPtr<Cairo::ImageSurface> full) {
  picture_ = std::move(picture);
  surface_ = full;
  // The zoom is kept, but the new picture may differ in shape from the one it replaces, so the
  // same zoom is clamped against the new rectangle. If `full` is null, on_draw() makes the surface
  // from the pixbuf.
  applyZoom(zoom_);
}

void GalleryImageView::setSeedAspect(double aspect) {
  // Width over height, used by imageRect() until a picture or a fitted copy is there. Zero,
  // negative, infinite and NaN values fall back to 0.75.
  seedAspect_ = aspect > 0 && std::isfinite(aspect) ? aspect : 0.75;
  queue_draw();
}

void GalleryImageView::setHqBadge(bool shown) {
  if (hq_ == shown) return;
  hq_ = shown;
  queue_draw();
}

void GalleryImageView::setDismiss(double offset, double fade) {
  if (offset == dismissOffset_ && fade == fade_) return;
  dismissOffset_ = offset;
  fade_ = fade;
  queue_draw();
}

GalleryImageView::Rect GalleryImageView::imageRect() const {
  const double W = get_allocated_width(), H = get_allocated_height();
  // Before the first real allocation there is no rectangle; callers recognise this by a width of
  // 0. The zoom and the dismiss offset are not part of the result and have to be added by whoever
  // needs them.
  if (W <= 1 || H <= 1) return {};
  double aspect = seedAspect_;
  if (picture_ && picture_->get_height() > 0) aspect = static_cast<double>(picture_->get_width()) / picture_->get_height();
  else if (fitted_ && fitted_->get_height() > 0) aspect = static_cast<double>(fitted_->get_width()) / fitted_->get_height();
  const auto [w, h] = fitMediaContainSize(W, H, aspect);
  return {(W - w) / 2, (H - h) / 2, w, h};
}

void GalleryImageView::applyZoom(GalleryZoom z) {
  const Rect r = imageRect();
  zoom_ = clampGalleryZoom(z, r.w, r.h);
  queue_draw();
  if (zoom_.zoomed() != reportedZoomed_) {
    // Stored before the callback, so a listener that changes the zoom from inside it is not told
    // the same state again.
    reportedZoomed_ = zoom_.zoomed();
    if (callbacks_.onZoomChanged) callbacks_.onZoomChanged(reportedZoomed_);
  }
}

void GalleryImageView::setZoom(double zoom) {
  stopAnimation();
  const Rect r = imageRect();
  if (r.w <= 0) {
    // With no size yet there is no middle to zoom around, so the scale is clamped and kept without
    // an offset.
    applyZoom({std::clamp(zoom, kGalleryMinZoom, kGalleryMaxZoom), 0, 0});
    return;
  }
  applyZoom(focalGalleryZoom(zoom_, r.w / 2, r.h / 2, zoom / zoom_.scale, r.w, r.h));
}

void GalleryImageView::resetZoom() {
  stopAnimation();
  if (zoom_ != GalleryZoom{}) applyZoom({});
}

void GalleryImageView::doubleTapAt(double x, double y) {
  const Rect r = imageRect();
  const auto target = galleryDoubleTapTarget(zoom_, x - r.x, y - r.y - dismissOffset_, r.w, r.h);
  if (target) animateTo(*target);
}

void GalleryImageView::animateTo(GalleryZoom target) {
  stopAnimation();
  animFrom_ = zoom_;
  animTo_ = target;
  // Zero stands for "not started": the first tick stores its own frame time, so a delay before
  // that frame does not eat into the animation.
  animStart_ = 0;
  animTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onAnimTick(clock); });
}

void GalleryImageView::stopAnimation() {
  removeTickCallback(*this, animTick_);
  animTick_ = 0;
}

bool GalleryImageView::onAnimTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (animStart_ == 0) animStart_ = now;
  // Frame times are in microseconds, hence the factor of 1000.
  const double t = static_cast<double>(now - animStart_) / (kGalleryZoomAnimationMs * 1000.0);
  if (t >= 1) {
    // Returning false makes GTK remove the callback itself. The id is cleared before applyZoom(),
    // as a listener might call back into stopAnimation() and remove it a second time.
    animTick_ = 0;
    applyZoom(animTo_);
    return false;
  }
  applyZoom(interpolateGalleryZoom(animFrom_, animTo_, t));
  return true;
}

void GalleryImageView::setPinching(bool pinching) {
  // A gesture can report both cancel and end; listeners still hear of each change once.
  if (pinching_ == pinching) return;
  pinching_ = pinching;
  if (callbacks_.onPinchActiveChanged) callbacks_.onPinchActiveChanged(pinching);
}

bool GalleryImageView::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -kWheelStepPx;
  else if (event->direction == GDK_SCROLL_DOWN) dy = kWheelStepPx;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y * kWheelStepPx;
  const Rect r = imageRect();
  // Returning false leaves the event to the parent widgets, for instance a purely sideways scroll
  // or one over a page that has no picture yet.
  if (dy == 0 || !showsPicture() || r.w <= 0 || r.h <= 0) return false;
  stopAnimation();
  const double fx = std::clamp(event->x - r.x, 0.0, r.w);
  const double fy = std::clamp(event->y - r.y - dismissOffset_, 0.0, r.h);
  applyZoom(focalGalleryZoom(zoom_, fx, fy, galleryWheelZoomFactor(dy, expanded_), r.w, r.h));
  return true;
}

bool GalleryImageView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double W = get_allocated_width(), H = get_allocated_height();
  if (!showsPicture()) return true;
  // Before its zoom picture arrives a first look stands in, scaled from its fitted copy.
  double pw = 0, ph = 0;
  if (picture_) {
    pw = picture_->get_width();
    ph = picture_->get_height();
  } else {
    double sx = 1, sy = 1;
    // A fitted copy made for a display of scale 2 has twice the pixels in each direction; dividing
    // by its device scale gives the size at which cairo will draw it.
    cairo_surface_get_device_scale(fitted_->cobj(), &sx, &sy);
    pw = fitted_->get_width() / sx;
    ph = fitted_->get_height() / sy;
  }
  const Rect r = imageRect();
  if (pw <= 0 || ph <= 0 || r.w <= 0) return true;
  // Unzoomed in the page it was made for: the ready-scaled copy, pixel for pixel.
  const int scale = get_scale_factor();
  // One pixel of difference is allowed, as the copy's size was rounded when it was made. After a
  // resize or a move to a display of another scale the sizes no longer agree, and the scaled path
  // below takes over.
  drewFitted_ = fitted_ && zoom_ == GalleryZoom{} && std::abs(fitted_->get_width() - std::lround(r.w * scale)) <= 1 &&
                std::abs(fitted_->get_height() - std::lround(r.h * scale)) <= 1;
  if (drewFitted_) {
    cr->save();
    cr->set_source(fitted_, std::round(r.x), std::round(r.y + dismissOffset_));
    cr->paint_with_alpha(fade_);
    cr->restore();
  } else {
    // The pixbuf becomes a surface once, not on every frame of a zoom or a drag.
    if (picture_ && !surface_) {
      cairo_surface_t* s = gdk_cairo_surface_create_from_pixbuf(picture_->gobj(), 1, nullptr);
      // `true` hands over the reference that the create call returned, so the wrapper frees the
      // surface without taking another one.
      surface_ = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(s, true));
    }
    cr->save();
    cr->translate(r.x + zoom_.tx, r.y + zoom_.ty + dismissOffset_);
    cr->scale(zoom_.scale * r.w / pw, zoom_.scale * r.h / ph);
    if (picture_) cr->set_source(surface_, 0, 0);
    else cr->set_source(fitted_, 0, 0);
    auto pattern = cr->get_source();
    // Enlarging uses the cheaper bilinear filter, shrinking the better one. A 600 pixel picture
    // shown 800 wide at zoom 3 is drawn at 4, so bilinear; one of 4000 pixels is at 0.6, so good.
    cairo_pattern_set_filter(pattern->cobj(), zoom_.scale * r.w / pw > 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cr->paint_with_alpha(fade_);
    cr->restore();
  }
  if (hq_) {
    const auto [bw, bh] = videoKnockoutBadgeSize("HQ");
    // The badge is painted into a group of its own and then faded as a whole, since its painter
    // takes no alpha. It follows the dismiss offset but not the zoom, staying 16 pixels above the
    // bottom edge.
    cr->push_group();
    paintVideoKnockoutBadge(cr->cobj(), std::round((W - bw) / 2), std::round(H - 16 - bh + dismissOffset_), "HQ");
    cr->pop_group_to_source();
    cr->paint_with_alpha(fade_);
  }
  return true;
}

}  // namespace vantrel
