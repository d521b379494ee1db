#include "application/screens/media_viewer/gallery_page_slide.h"

#include <gdkmm/frameclock.h>

#include <cmath>

#include "application/core/media_viewer/paging_rules.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

GalleryPageSlide::GalleryPageSlide(Gtk::Widget& page) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), page_(page) {
  set_hexpand(true);
  set_vexpand(true);
  pack_start(page_, Gtk::PACK_EXPAND_WIDGET);
}

GalleryPageSlide::~GalleryPageSlide() { removeTickCallback(*this, tick_); }

void GalleryPageSlide::stop() {
  removeTickCallback(*this, tick_);
  tick_ = 0;
  leaving_.clear();
}

void GalleryPageSlide::setDragOffset(double dx) {
  stop();
  if (dx == offset_) return;
  offset_ = dx;
  place();
}

void GalleryPageSlide::captureLeaving() {
  const int w = get_allocated_width(), h = get_allocated_height();
  leaving_.clear();
  if (w <= 1 || h <= 1 || !get_realized()) return;
  const int scale = get_scale_factor();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  // The page as it stands in place; the gallery paints its background under both pages.
  gtk_widget_draw(GTK_WIDGET(page_.gobj()), cr->cobj());
  surface->flush();
  leaving_ = surface;
}

void GalleryPageSlide::slideIn(double from) {
  removeTickCallback(*this, tick_);
  direction_ = from > 0 ? 1 : from < 0 ? -1 : 0;
  from_ = from;
  offset_ = from;
  start_ = 0;
  place();
  if (from == 0) {
    stop();
    return;
  }
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

bool GalleryPageSlide::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (start_ == 0) start_ = now;
  const double t = static_cast<double>(now - start_) / (kGallerySlideMs * 1000.0);
  offset_ = gallerySlideOffset(from_, t);
  place();
  if (t < 1) return true;
  tick_ = 0;
  leaving_.clear();
  offset_ = 0;
  place();
  return false;
}

// The page keeps its size and only moves, so it is not laid out again inside.
void GalleryPageSlide::place() {
  Gtk::Allocation a = get_allocation();
  if (a.get_width() <= 1) return;
  a.set_x(a.get_x() + static_cast<int>(std::lround(offset_)));
  page_.size_allocate(a);
  queue_draw();
}

void GalleryPageSlide::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  Gtk::Allocation child = a;
  child.set_x(a.get_x() + static_cast<int>(std::lround(offset_)));
  page_.size_allocate(child);
}

bool GalleryPageSlide::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (leaving_ && direction_ != 0) {
    // One width behind the page that arrives: to its left for the next item, its right before.
    const double x = std::round(offset_ - direction_ * get_allocated_width());
    cr->save();
    cr->set_source(leaving_, x, 0);
    cr->paint();
    cr->restore();
  }
  // The page alone: the box itself was never laid out as a box (its page is placed by hand
  // above), so its own drawing warned of a negative size at every frame.
  propagate_draw(page_, cr);
  return false;
}

}  // namespace vantrel
