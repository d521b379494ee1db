/*
 * Paints shadows and icons on the caller's Cairo context with small colour and path helpers. The
 * shadow stacks filled rounded rectangles and the icon fills one colour through a mask; both
 * restore the source they found. The path and source helpers leave their result set on the context
 * for the caller to use.
 */
#include "application/widgets/kit/chrome_paint.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

namespace vantrel {

// Takes 0xAARRGGBB: 0x80FF0000 gives red 1 at alpha 128/255, about 0.5.
Gdk::RGBA rgba(unsigned argb) {
  Gdk::RGBA c;
  c.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
             ((argb >> 24) & 0xFF) / 255.0);
  return c;
}

Gdk::RGBA withAlpha(const Gdk::RGBA& c, double alpha) {
  Gdk::RGBA out = c;
  out.set_alpha(alpha);
  return out;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c) {
  cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
}

void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // A radius past half the shorter side would make the corners overlap: for 40 by 20, r = 50
  // becomes 10.
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  // Without this, a line would join the first arc to any current point.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void paintSoftShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r,
                     const Gdk::RGBA& colour, double dy, double blur, double spread) {
  if (colour.get_alpha() <= 0) return;
  // Rings of falling strength approximate a gaussian blur without an image surface.
  const int steps = std::max(1, static_cast<int>(std::ceil(blur / 2)));
  cr->save();
  // With blur 8 and no spread, 4 rings grow by 4, 3, 2 and 1 px. Each has a quarter of the alpha,
  // and where they overlap the shadow darkens inwards.
  for (int i = steps; i >= 1; --i) {
    const double grow = spread + blur * i / steps / 2;
    roundedRectPath(cr, x - grow, y + dy - grow, w + 2 * grow, h + 2 * grow, r + grow);
    setSource(cr, withAlpha(colour, colour.get_alpha() / steps));
    cr->fill();
  }
  cr->restore();
}

bool paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& iconName, int size, double cx, double cy,
               const Gdk::RGBA& colour) {
  if (size <= 0) return false;
  Glib::RefPtr<Gdk::Pixbuf> pb;
  try {
    pb = Gtk::IconTheme::get_default()->load_icon(iconName, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
  } catch (const Glib::Error&) {
    return false;
  }
  if (!pb) return false;
  cr->save();
  const double x = cx - pb->get_width() / 2.0, y = cy - pb->get_height() / 2.0;
  // The icon's alpha as a mask: any icon comes out in the one colour.
  Gdk::Cairo::set_source_pixbuf(cr, pb, x, y);
  // Keeps a reference to the icon's pattern before setSource replaces it as the source.
  auto pattern = cr->get_source();
  setSource(cr, colour);
  cr->mask(pattern);
  cr->restore();
  return true;
}

void extendClip(Gtk::Widget& w, const Gtk::Allocation& a, int extent) {
  if (extent <= 0) return;
  w.set_clip(Gtk::Allocation(a.get_x() - extent, a.get_y() - extent, a.get_width() + 2 * extent,
                             a.get_height() + 2 * extent));
}

}  // namespace vantrel
