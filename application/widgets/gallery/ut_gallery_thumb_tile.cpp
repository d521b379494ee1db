/*
 * Draws one gallery cell by hand on a canvas, with only the busy spinner as a real widget above
 * it. An item change starts an asynchronous thumbnail request whose answer is dropped if the cell
 * has moved on, and a look change may start a tick callback that eases the selection mark. Both
 * only update members and queue a redraw; draw() then paints everything from that state.
 */
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <cmath>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/shell/app_loader.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// Null stands for undecodable bytes; askThumbnail() turns it into the failed state.
Glib::RefPtr<Gdk::Pixbuf> decodeJpeg(const UtThumbnailBytes& bytes) {
  try {
    return platform::image::pictureFromBytes(bytes.data(), bytes.size());
  } catch (const Glib::Error&) {
    return {};
  }
}

void paintCheck(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size) {
  cr->save();
  cr->set_line_width(size * 0.16);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->move_to(cx - size * 0.3, cy);
  cr->line_to(cx - size * 0.08, cy + size * 0.22);
  cr->line_to(cx + size * 0.32, cy - size * 0.2);
  cr->stroke();
  cr->restore();
}

}  // namespace

UtGalleryThumbTile::UtGalleryThumbTile(UtGalleryItem item, double cornerRadius, int side)
    : item_(std::move(item)), radius_(cornerRadius), side_(side) {
  get_style_context()->add_class("ut-gallery-tile");
  canvas_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr); });
  add(canvas_);
  loader_ = Gtk::make_managed<AppLoader>(22, "#FFFFFF");
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_valign(Gtk::ALIGN_CENTER);
  // Keeps a show_all() on the tile or a parent from revealing the spinner; setLook() alone decides
  // its visibility.
  loader_->set_no_show_all(true);
  add_overlay(*loader_);
  // Lets presses on the spinner reach the canvas, where the gesture listens.
  set_overlay_pass_through(*loader_, true);
  press_ = Gtk::GestureMultiPress::create(canvas_);
  press_->set_button(GDK_BUTTON_PRIMARY);
  press_->signal_released().connect([this](int, double, double) { tap(); });
  if (side_ > 0) set_size_request(side_, side_);
  askThumbnail();
}

UtGalleryThumbTile::~UtGalleryThumbTile() {
  // An ease may still be under way, and its callback uses this object.
  if (markTick_) remove_tick_callback(markTick_);
}

void UtGalleryThumbTile::setItem(const UtGalleryItem& item) {
  const bool other = item.path != item_.path;
  item_ = item;
  // The same path keeps its picture and sends no new request, though the other item fields are
  // already updated.
  if (!other) return;
  picture_.reset();
  failed_ = false;
  askThumbnail();
  canvas_.queue_draw();
}

void UtGalleryThumbTile::askThumbnail() {
  if (item_.isVideo) return;
  const std::string path = item_.path;
  tasks_.spawn([this, item = item_, path]() -> platform::Task<void> {
    auto ask = UbuntuTouchPicturesGallery::thumbnailBytes(item);
    const auto bytes = co_await std::move(ask);
    // A cell reused from item A to B while A loads must not show A's picture under B.
    if (item_.path != path) co_return;  // the cell shows another item by now
    auto picture = bytes ? decodeJpeg(*bytes) : Glib::RefPtr<Gdk::Pixbuf>();
    failed_ = !picture;
    // The new picture replaces the old one in one frame, never through a blank cell.
    picture_ = picture;
    canvas_.queue_draw();
  });
}

void UtGalleryThumbTile::setLook(const Look& look) {
  if (look == look_) return;
  // Compared before look_ is overwritten; only a change of selection starts the ease.
  const bool markChanged = look.selected != look_.selected;
  look_ = look;
  loader_->set_visible(look_.busy);
  if (markChanged) animateMark();
  canvas_.queue_draw();
}

// Eases from wherever the mark stands, so a reversal midway does not jump. Turned back at 0.5, the
// mark is at 0.25 after 80 of the 160 ms. A tick that is already running is reused: resetting the
// start values is enough to restart it.
void UtGalleryThumbTile::animateMark() {
  markStart_ = mark_;
  markFrom_ = 0;
  if (markTick_) return;
  markTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    // Zero means the ease has not seen a frame yet, so its time counts from the first one drawn.
    if (!markFrom_) markFrom_ = now;
    // Frame time is in microseconds, hence the factor 1000.
    const double t = std::clamp((now - markFrom_) / (kMarkMs * 1000.0), 0.0, 1.0);
    const double target = look_.selected ? 1 : 0;
    mark_ = markStart_ + (target - markStart_) * t;
    canvas_.queue_draw();
    if (t < 1) return true;
    // Returning false removes the callback, so the id must be cleared, or the next animateMark()
    // would return early and the mark would stay put.
    markTick_ = 0;
    return false;
  });
}

void UtGalleryThumbTile::tap() {
  if (!tappable()) return;
  // Runs a copy, so the handler may replace onTap_ or delete the tile without destroying the
  // function being executed.
  auto run = onTap_;
  run();
}

bool UtGalleryThumbTile::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = canvas_.get_allocated_width(), h = canvas_.get_allocated_height();
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, radius_);
  cr->clip();
  if (picture_) {
    // Cropped to cover the cell.
    const double pw = picture_->get_width(), ph = picture_->get_height();
    // The larger ratio covers the cell. A 200 by 100 picture in a 96 px square scales by 0.96 to
    // 192 by 96, and 48 px fall outside on the left and right.
    const double scale = std::max(w / pw, h / ph);
    cr->save();
    cr->translate((w - pw * scale) / 2, (h - ph * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    cr->restore();
  } else {
    setSource(cr, rgba(kPlaceholderGrey));
    cr->paint();
    const char* icon = item_.isVideo ? "camera-video-symbolic" : failed_ ? "image-missing-symbolic" : "image-x-generic-symbolic";
    paintIcon(cr, icon, static_cast<int>(std::clamp(std::min(w, h) * 0.3, 16.0, 32.0)), w / 2, h / 2,
              rgba(0xFF8E8E93));
  }
  if (item_.isVideo) {
    // A small dark badge with a play symbol, bottom right.
    const double bw = 22, bh = 16, bx = w - bw - 5, by = h - bh - 5;
    roundedRectPath(cr, bx, by, bw, bh, 4);
    setSource(cr, rgba(0xA6000000));
    cr->fill();
    cr->move_to(bx + bw * 0.38, by + bh * 0.25);
    cr->line_to(bx + bw * 0.38, by + bh * 0.75);
    cr->line_to(bx + bw * 0.68, by + bh * 0.5);
    cr->close_path();
    setSource(cr, rgba(0xFFFFFFFF));
    cr->fill();
  }
  if (look_.busy || look_.sent) {
    setSource(cr, rgba(0x66000000));
    cr->paint();
    // While busy, the spinner sits in the centre, so the sent ring and check are left out.
    if (!look_.busy) {
      const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.16;
      cr->arc(cx, cy, r, 0, 2 * M_PI);
      setSource(cr, rgba(0xFFFFFFFF));
      cr->set_line_width(2.2);
      cr->stroke();
      paintCheck(cr, cx, cy, r * 1.3);
    }
  }
  if (look_.selectionMode) {
    const double size = kMarkSize, cx = w - 6 - size / 2, cy = 6 + size / 2;
    const Gdk::RGBA primary(AppTheme::applied().colours().primary);
    cr->arc(cx, cy, size / 2, 0, 2 * M_PI);
    Gdk::RGBA off = rgba(0x59000000);
    Gdk::RGBA fill;
    // Blends from translucent black to the opaque primary colour as mark_ goes from 0 to 1.
    fill.set_rgba(off.get_red() + (primary.get_red() - off.get_red()) * mark_,
                  off.get_green() + (primary.get_green() - off.get_green()) * mark_,
                  off.get_blue() + (primary.get_blue() - off.get_blue()) * mark_,
                  off.get_alpha() + (1 - off.get_alpha()) * mark_);
    setSource(cr, fill);
    // Keeps the circle's path for the white outline stroked next.
    cr->fill_preserve();
    setSource(cr, rgba(0xFFFFFFFF));
    cr->set_line_width(2);
    cr->stroke();
    if (mark_ > 0.01) {
      setSource(cr, withAlpha(rgba(0xFFFFFFFF), mark_));
      paintCheck(cr, cx, cy, size * 0.62);
    }
  }
  cr->restore();
  return true;
}

Gtk::SizeRequestMode UtGalleryThumbTile::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void UtGalleryThumbTile::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = side_ > 0 ? side_ : 24;
  natural = side_ > 0 ? side_ : 96;
}

void UtGalleryThumbTile::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Height follows width to keep the cell square. At width 120 the natural height is 120, and the
  // minimum is too unless the cell is shrinkable, when it is 24.
  minimum = natural = side_ > 0 ? side_ : width;
  if (shrinkable_ && side_ <= 0) minimum = 24;
}

void UtGalleryThumbTile::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = side_ > 0 ? side_ : 24;
  natural = side_ > 0 ? side_ : 96;
}

}  // namespace vantrel
