/*
 * Paints three fixed radial gradients over a box's whole area and then lets the box draw its
 * children on top. The painting is a free function that needs only a context and a size, and the
 * widget adds a switch that skips it.
 */
#include "application/widgets/home/home_ambient_decor.h"

#include <algorithm>

#include <cairomm/pattern.h>

namespace vantrel {

namespace {

struct Glow {
  double cx, cy, radius;  // fractions of the width and height, radius of the larger side
  double r, g, b, alpha;
};

// Fixed places, so the tab looks the same on every start.
constexpr Glow kGlows[] = {
    {0.92, 0.06, 0.70, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.16},
    {0.02, 0.42, 0.62, 0x5C / 255.0, 0xCB / 255.0, 0xB4 / 255.0, 0.14},
    {0.70, 0.98, 0.66, 0xF2 / 255.0, 0x8F / 255.0, 0xC4 / 255.0, 0.12},
};

}  // namespace

void paintHomeAmbientDecor(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
  cr->save();
  // Radii follow the larger side: at 400 by 800 the first glow is centred at (368, 48) with a
  // radius of 560.
  const double side = std::max(w, h);
  for (const auto& g : kGlows) {
    const double x = g.cx * w, y = g.cy * h, radius = g.radius * side;
    auto gradient = Cairo::RadialGradient::create(x, y, 0, x, y, radius);
    gradient->add_color_stop_rgba(0, g.r, g.g, g.b, g.alpha);
    // The middle stop makes the glow fall off quickly, from 0.16 to 0.056 for the first one. The
    // last stop keeps the colour at alpha 0, so the edge has no rim and the rest of the rectangle
    // stays untouched.
    gradient->add_color_stop_rgba(0.55, g.r, g.g, g.b, g.alpha * 0.35);
    gradient->add_color_stop_rgba(1, g.r, g.g, g.b, 0);
    cr->set_source(gradient);
    cr->rectangle(0, 0, w, h);
    cr->fill();
  }
  cr->restore();
}

HomeAmbientDecor::HomeAmbientDecor() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("HomeAmbientDecor");
  set_app_paintable(true);
}

void HomeAmbientDecor::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  queue_draw();
}

bool HomeAmbientDecor::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  if (enabled_) paintHomeAmbientDecor(cr, w, h);
  // Children are drawn after the glows; the other order would tint them.
  return Gtk::Box::on_draw(cr);
}

}  // namespace vantrel
