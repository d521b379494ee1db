/*
 * Turns a blob into a round picture without blocking the interface. setBlob and setSize both lead
 * to ensureRaster, which numbers the request, rasters on a worker and stores the decoded picture
 * in picture_. A result counts only while its number and blob are still the latest, so quick
 * changes cannot bring back an older picture. drawCode paints what picture_ holds at that moment
 * and adds the outline and the word, also before a picture exists.
 */
#include "application/widgets/visual_code/vantrel_visual_code.h"

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "packages/brennic_visual_code/visual_code_raster.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

Glib::RefPtr<Gdk::Pixbuf> decodePng(const std::vector<uint8_t>& png) {
  return platform::image::pictureFromBytes(png.data(), png.size());
}

}  // namespace

VantrelVisualCode::VantrelVisualCode(double size) : size_(size) {
  set_name("VantrelVisualCode");
  const int px = static_cast<int>(std::lround(size));
  set_size_request(px, px);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  area_.set_size_request(px, px);
  area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawCode(cr); });
  add(area_);
  glare_.set_size_request(px, px);
  // The glare stays hidden through show_all and appears with the first decoded picture.
  glare_.set_no_show_all(true);
  add_overlay(glare_);
  // Pointer events pass through the glare to the widgets below it.
  set_overlay_pass_through(glare_, true);
  busy_.set_size_request(24, 24);
  busy_.set_halign(Gtk::ALIGN_CENTER);
  busy_.set_valign(Gtk::ALIGN_CENTER);
  busy_.start();
  add_overlay(busy_);
  show_all();
}

int VantrelVisualCode::rasterSizeFor(double size, double deviceRatio) {
  // A size of 240 at ratio 1 gives 600 and is raised to 640, at ratio 2 it gives 1200, and at
  // ratio 3 the 1800 is cut to 1600.
  return std::clamp(static_cast<int>(std::lround(size * deviceRatio * 2.5)), 640, 1600);
}

void VantrelVisualCode::setBlob(Blob blob) {
  // The comparison is between pointers and has to come before the move. Equal bytes in a new
  // object count as a change.
  const bool changed = blob != blob_;
  blob_ = std::move(blob);
  ensureRaster(changed);
}

// A new size forces a raster even for the same blob, because the pixel side depends on it. Until
// that arrives, drawCode scales the old picture.
void VantrelVisualCode::setSize(double size) {
  if (size == size_) return;
  size_ = size;
  const int px = static_cast<int>(std::lround(size));
  set_size_request(px, px);
  area_.set_size_request(px, px);
  glare_.set_size_request(px, px);
  ensureRaster(true);
}

void VantrelVisualCode::ensureRaster(bool force) {
  // An empty blob starts nothing and leaves the shown picture and a running request as they are.
  if (!blob_) return;
  // Without a picture the same blob is sent again, so a repeated setBlob can retry after a failed
  // raster.
  if (!force && blob_ == lastSent_ && picture_) return;
  lastSent_ = blob_;
  const int request = ++requests_;
  const int side = rasterSizeFor(size_, std::max(1, get_scale_factor()));
  Blob sent = blob_;
  auto job = [sent, side] { return brennic_visual_code::rasterVisualCodePng(*sent, side); };
  auto alive = life_.token();
  // The coroutine takes its values as parameters, not captures: parameters are kept in the
  // coroutine's frame, while the lambda object itself is gone after this statement.
  tasks_.spawn([](VantrelVisualCode* self, std::weak_ptr<void> alive, decltype(job) job, int request,
                  Blob sent) -> platform::Task<void> {
    std::vector<uint8_t> png;
    try {
      auto t = platform::runInWorker(std::move(job));
      png = co_await std::move(t);
    } catch (const std::exception&) {
      co_return;  // no picture: the busy indicator stays
    }
    // The lifetime check comes first, because self may only be touched while the widget exists. If
    // setSize starts request 4 while 3 is running, the result of 3 is dropped here.
    if (alive.expired() || request != self->requests_ || sent != self->lastSent_) co_return;
    self->picture_ = decodePng(png);
    self->busy_.stop();
    self->busy_.hide();
    self->glare_.show();
    self->area_.queue_draw();
  }(this, alive, std::move(job), request, std::move(sent)));
}

bool VantrelVisualCode::drawCode(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = area_.get_allocated_width();
  const double h = area_.get_allocated_height();
  const double side = std::min(w, h);
  const double ox = (w - side) / 2, oy = (h - side) / 2;
  const double c = side / 2;
  // For a side of 200 the radius is 90, which leaves a margin of 10 around the disc. The clip ends
  // with the restore below, so it does not cut the outline or the word.
  const double r = 0.45 * side;
  cr->save();
  cr->arc(ox + c, oy + c, r, 0, 2 * std::numbers::pi);
  cr->clip();
  if (picture_) {
    cr->translate(ox, oy);
    cr->scale(side / picture_->get_width(), side / picture_->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    // No smoothing: the dots keep their edges.
    Cairo::RefPtr<Cairo::SurfacePattern>::cast_static(cr->get_source())->set_filter(Cairo::FILTER_NEAREST);
    cr->paint();
  }
  cr->restore();
  // The outline lies just inside the disc edge.
  const double stroke = std::max(2.0, 0.045 * r);
  // This black also colours the word, since no other source is set before the text is drawn.
  cr->set_source_rgb(0, 0, 0);
  cr->set_line_width(stroke);
  cr->arc(ox + c, oy + c, r - stroke / 2, 0, 2 * std::numbers::pi);
  cr->stroke();
  // The word in the centre pill (0.68 R x 0.17 R), scaled down to fit, never up.
  auto layout = area_.create_pango_layout("Vantrel");
  Pango::FontDescription font("Sans Bold");
  font.set_absolute_size(0.22 * r * PANGO_SCALE);
  layout->set_font_description(font);
  Pango::AttrList attrs;
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(-0.5 * PANGO_SCALE));
  attrs.insert(spacing);
  layout->set_attributes(attrs);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  const double boxW = 0.68 * r, boxH = 0.17 * r;
  // With a radius of 90 the box is 61.2 by 15.3. Text measuring 90 by 23 gives factors of 0.68 and
  // about 0.665, and the smaller one is used. An empty measurement counts as 1 and avoids a
  // division by zero.
  const double scale = std::min({1.0, tw > 0 ? boxW / tw : 1.0, th > 0 ? boxH / th : 1.0});
  cr->save();
  // The origin moves to the centre before scaling, so stepping back by half the unscaled text size
  // centres the word at whatever scale is chosen.
  cr->translate(ox + c, oy + c);
  cr->scale(scale, scale);
  cr->move_to(-tw / 2.0, -th / 2.0);
  layout->show_in_cairo_context(cr);
  cr->restore();
  return true;
}

}  // namespace vantrel
