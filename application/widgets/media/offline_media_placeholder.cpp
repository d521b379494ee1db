/*
 * Draws the tile for media that is loading or unavailable. The kind and the options decide each
 * paint: update() stores them, asks for the new size, lets syncSpin() start or stop the frame
 * tick, and queues a redraw. While loading, the tick turns the frame clock's time into angle_,
 * which on_draw() uses to place the spinner arc. Otherwise on_draw() ends with the play circle or
 * a tinted theme icon, looked up anew at each paint.
 */
#include "application/widgets/media/offline_media_placeholder.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace offline_media_placeholder_paint {

// Each kind's outline icon where it is not the dark video tile.
const char* iconFor(OfflineMediaKind k) {
  // The switch has no default label; the return after it covers a value outside the enum, which
  // then shows as an image.
  switch (k) {
    case OfflineMediaKind::image: return "image-x-generic-symbolic";
    case OfflineMediaKind::video: return "camera-video-symbolic";
    case OfflineMediaKind::sticker: return "face-smile-symbolic";
    case OfflineMediaKind::file: return "text-x-generic-symbolic";
  }
  return "image-x-generic-symbolic";
}

constexpr unsigned kDarkVideoFill = 0xFF2C2838;
constexpr unsigned kBorder = 0xFF7C6FF0;

// The play circle of the dark video tile: an outlined ring with its triangle.
void paintPlayCircle(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size, const Gdk::RGBA& ink) {
  // The ring is set in so that its stroke stays within the size. For 44, r is about 18.3 and the
  // line about 3.7 wide, so the outer edge lies near 20.2 of the available 22.
  const double r = size / 2 - size / 12;
  setSource(cr, ink);
  cr->set_line_width(size / 12);
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->stroke();
  // For 44, t is 8.8: the triangle runs from 5.3 left of the centre to 8.8 right, which puts its
  // centroid near the middle. It stays clear of the ring, so a translucent ink does not darken
  // where shapes meet.
  const double t = size * 0.2;
  cr->move_to(cx - t * 0.6, cy - t);
  cr->line_to(cx + t, cy);
  cr->line_to(cx - t * 0.6, cy + t);
  cr->close_path();
  cr->fill();
}

}  // namespace offline_media_placeholder_paint

OfflineMediaPlaceholder::OfflineMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options)
    : kind_(kind), options_(options) {
  set_name("OfflineMediaPlaceholder");
  // update() does the rest of the set-up, so a tile created with loading on spins from the start.
  update(kind, options);
}

OfflineMediaPlaceholder::~OfflineMediaPlaceholder() {
  // A placeholder freed with its destroyed parent has no widget left, nor its tick.
  removeTickCallback(*this, tick_);
}

void OfflineMediaPlaceholder::update(OfflineMediaKind kind, ChatMediaPlaceholderOptions options) {
  kind_ = kind;
  options_ = options;
  set_size_request(static_cast<int>(std::lround(options_.width)), static_cast<int>(std::lround(options_.height)));
  syncSpin();
  queue_draw();
}

// tick_ doubles as the running flag, with 0 for no tick. Repeated updates with the same loading
// value therefore neither add a second callback nor remove one twice.
void OfflineMediaPlaceholder::syncSpin() {
  if (options_.loading && !tick_) {
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      // One turn per second, taken from the clock in microseconds rather than summed per frame, so
      // dropped frames do not slow it. A time of 2,250,000 is 2.25 turns, which leaves a quarter
      // turn, pi / 2.
      angle_ = std::fmod(static_cast<double>(clock->get_frame_time()) / 1e6 * 2 * M_PI, 2 * M_PI);
      queue_draw();
      return true;
    });
  } else if (!options_.loading && tick_) {
    removeTickCallback(*this, tick_);
  }
}

bool OfflineMediaPlaceholder::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  using namespace offline_media_placeholder_paint;
  const double w = get_allocated_width(), h = get_allocated_height();
  const AppColours& c = AppTheme::applied().colours();
  const bool darkVideo = kind_ == OfflineMediaKind::video && !options_.compact;
  // A sticker that is not loading is its icon alone: no box, border or rounding.
  const bool boxed = kind_ != OfflineMediaKind::sticker || options_.loading;
  if (boxed) {
    // The half-pixel inset centres the 1 px border on the outermost pixels, so it is sharp and not
    // cut off at the edge.
    roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, options_.borderRadius);
    setSource(cr, !options_.loading && darkVideo ? rgba(kDarkVideoFill) : Gdk::RGBA(c.surfaceHighest));
    // The path is kept because the border strokes the same outline.
    cr->fill_preserve();
    setSource(cr, withAlpha(rgba(kBorder), options_.loading ? 0.08 : 0.05));
    cr->set_line_width(1);
    cr->stroke();
  }
  if (options_.loading) {
    // The radius is 11, or 9 when compact; taking off 1.5 leaves room for half the line. At full
    // size that is 9.5 + 1.25 = 10.75, still inside 11.
    const double r = (options_.compact ? 18 : 22) / 2.0;
    cr->set_line_width(options_.compact ? 2 : 2.5);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    setSource(cr, Gdk::RGBA(c.primary));
    // Three quarters of a circle, so the gap makes the turning visible.
    cr->arc(w / 2, h / 2, r - 1.5, angle_, angle_ + 1.5 * M_PI);
    cr->stroke();
    return true;
  }
  if (darkVideo) {
    paintPlayCircle(cr, w / 2, h / 2, 44, withAlpha(Gdk::RGBA("#FFFFFF"), 0.52));
    return true;
  }
  // Compact wins over the kind: a compact sticker gets 20, not 36.
  const int size = options_.compact ? 20 : kind_ == OfflineMediaKind::sticker ? 36 : 28;
  try {
    auto theme = Gtk::IconTheme::get_default();
    auto info = theme->lookup_icon(iconFor(kind_), size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (info) {
      bool symbolic = false;
      const Gdk::RGBA ink(c.muted);
      // The muted colour is passed for all four symbolic roles, so an icon's warning or error
      // parts do not stand out in another colour.
      auto pb = info.load_symbolic(ink, ink, ink, ink, symbolic);
      Gdk::Cairo::set_source_pixbuf(cr, pb, (w - pb->get_width()) / 2, (h - pb->get_height()) / 2);
      cr->paint_with_alpha(0.34);
    }
  } catch (const Glib::Error&) {
    // No icon theme: the plain tile stays.
  }
  return true;
}

void OfflineMediaPlaceholder::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_draw();  // a new colour table (the dark theme)
}

OfflineMediaPlaceholder* chatMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options) {
  // Managed: the container it is added to owns it, so the caller must not delete it.
  return Gtk::make_managed<OfflineMediaPlaceholder>(kind, options);
}

}  // namespace vantrel
