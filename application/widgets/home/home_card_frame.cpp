/*
 * Paints a rounded or circular surface in layers: the theme's fill, the look's own fill, a
 * diagonal tint and a one-pixel border. One path helper gives the outline for both fills and
 * border, with an inset that moves it inwards. The frame widget keeps a look, paints it at its
 * allocated size and then draws its children over it.
 */
#include "application/widgets/home/home_card_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <cairomm/pattern.h>
#include <gdkmm/rgba.h>

#include "application/widgets/kit/app_theme.h"

namespace vantrel {

// Packs each channel into its byte, rounding to the nearest step; "#7C6FF0" names no alpha and so
// is opaque, giving 0xFF7C6FF0.
std::uint32_t themeColour(const std::string& hex) {
  Gdk::RGBA c(hex);
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(c.get_alpha()) << 24 | byte(c.get_red()) << 16 | byte(c.get_green()) << 8 | byte(c.get_blue());
}

// The scale multiplies the colour's own alpha: 0x80 with a scale of 0.5 paints at about 0.25.
void setSourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaScale) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0 * alphaScale);
}

void appendHomeCardPath(const Cairo::RefPtr<Cairo::Context>& cr, const HomeCardLook& look, double ix, double iy,
                        double iw, double ih, double inset) {
  cr->begin_new_path();
  if (look.circle) {
    cr->arc(ix + iw / 2, iy + ih / 2, std::min(iw, ih) / 2, 0, 2 * M_PI);
    return;
  }
  // A circle never has a corner radius; a bar's radius stays within half its short side.
  const auto corner = [&](int i) {
    const double radius = look.corners ? (*look.corners)[static_cast<std::size_t>(i)] : look.radius;
    // Taking the inset off the radius keeps an inner outline parallel to the outer one: 20 with an
    // inset of 0.5 gives 19.5. On a bar 100 by 8 the radius is cut to 4, which makes round ends.
    return std::clamp(radius - inset, 0.0, std::min(iw, ih) / 2);
  };
  const double tl = corner(0), tr = corner(1), br = corner(2), bl = corner(3);
  // Cairo joins each arc to the end of the one before with a straight line, so these four also
  // draw the right, bottom and left edges; closing the path adds the top one. Their order
  // therefore matters.
  cr->arc(ix + iw - tr, iy + tr, tr, -M_PI / 2, 0);
  cr->arc(ix + iw - br, iy + ih - br, br, 0, M_PI / 2);
  cr->arc(ix + bl, iy + ih - bl, bl, M_PI / 2, M_PI);
  cr->arc(ix + tl, iy + tl, tl, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void paintHomeCard(const Cairo::RefPtr<Cairo::Context>& cr, const HomeCardLook& look, double x, double y, double w,
                   double h) {
  if (w <= 0 || h <= 0) return;
  const auto& colours = AppTheme::applied().colours();
  auto path = [&](double inset) {
    appendHomeCardPath(cr, look, x + inset, y + inset, w - 2 * inset, h - 2 * inset, inset);
  };
  path(0);
  // The theme's fill is needed only where it can show through: with no own fill, or with one whose
  // alpha is below 0xFF. The path stays in place for the layers that follow.
  if (!look.fill || ((*look.fill >> 24) & 0xFF) != 0xFF) {
    const std::string& role = look.fillRole == HomeFill::skeleton         ? colours.surfaceLow
                              : look.fillRole == HomeFill::skeletonStrong ? colours.surfaceContainer
                                                                          : colours.surface;
    setSourceArgb(cr, themeColour(role));
    cr->fill_preserve();
  }
  if (look.fill) {
    setSourceArgb(cr, *look.fill);
    cr->fill_preserve();
  }
  if (look.gradientTo) {
    auto g = Cairo::LinearGradient::create(x, y, x + w, y + h);
    const std::uint32_t c = *look.gradientTo;
    const double r = ((c >> 16) & 0xFF) / 255.0, gr = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    // Both stops share one colour and differ in alpha alone, so the tint grows from nothing at the
    // top left without passing through another hue.
    g->add_color_stop_rgba(0, r, gr, b, 0);
    g->add_color_stop_rgba(1, r, gr, b, ((c >> 24) & 0xFF) / 255.0);
    cr->set_source(g);
    cr->fill_preserve();
  }
  // The fills kept the path; it is dropped here so that a borderless card leaves none on the
  // context.
  cr->begin_new_path();
  if (!look.borderless) {
    // Half a pixel inwards puts the one-pixel line on whole pixels: at a width of 100 it covers 0
    // to 1 and 99 to 100, sharp and inside the box.
    path(0.5);
    setSourceArgb(cr, look.border.value_or(themeColour(colours.divider)));
    cr->set_line_width(1);
    cr->stroke();
  }
}

HomeCardFrame::HomeCardFrame(HomeCardLook look, Gtk::Orientation orientation, int spacing)
    : Gtk::Box(orientation, spacing), look_(look) {
  set_app_paintable(true);
}

void HomeCardFrame::setLook(HomeCardLook look) {
  look_ = look;
  // A look changes only the painting, not the size, so a redraw is enough.
  queue_draw();
}

bool HomeCardFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  paintHomeCard(cr, look_, 0, 0, get_allocated_width(), get_allocated_height());
  cr->restore();
  return Gtk::Box::on_draw(cr);
}

}  // namespace vantrel
