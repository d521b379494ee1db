/*
 * Small Cairo helpers for colours, shapes and soft edges. The colour functions split a packed ARGB
 * value into channels, the shape functions add a closed path for the caller to fill, and the soft
 * functions fill for themselves, imitating a blur with a gradient or stacked layers inside save
 * and restore.
 */
#include "application/widgets/weather_ui/weather_paint.h"

#include <algorithm>
#include <cmath>

namespace vantrel::weatherpaint {

namespace {
double channel(std::uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; }
}  // namespace

// A given alpha replaces the colour's top byte rather than multiplying it.
void setColour(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, std::optional<double> alpha) {
  cr->set_source_rgba(channel(argb, 16), channel(argb, 8), channel(argb, 0), alpha.value_or(channel(argb, 24)));
}

void addStop(const Cairo::RefPtr<Cairo::Gradient>& g, double offset, std::uint32_t argb, std::optional<double> alpha) {
  g->add_color_stop_rgba(std::clamp(offset, 0.0, 1.0), channel(argb, 16), channel(argb, 8), channel(argb, 0),
                         alpha.value_or(channel(argb, 24)));
}

void disc(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r) {
  cr->begin_new_sub_path();
  cr->arc(x, y, std::max(0.0, r), 0, 2 * M_PI);
  cr->close_path();
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side so the corner arcs can't overlap; a negative one
  // gives square corners.
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void softDisc(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r, std::uint32_t argb, double alpha,
              double sigma) {
  // With r = 30 and sigma = 15 the disc fades out at 52.5: full strength up to 7.5, half at 30.
  const double outer = r + 1.5 * sigma;
  if (outer <= 0) return;
  auto g = Cairo::RadialGradient::create(x, y, 0, x, y, outer);
  const double inner = std::max(0.0, r - 1.5 * sigma) / outer;
  // The blurred disc keeps its full strength only where the whole kernel lies inside it.
  const double core = r > 1.5 * sigma ? alpha : alpha * std::min(1.0, r / (1.5 * sigma));
  addStop(g, 0, argb, core);
  addStop(g, inner, argb, core);
  addStop(g, r / outer, argb, core / 2);
  addStop(g, 1, argb, 0);
  cr->save();
  cr->set_source(g);
  disc(cr, x, y, outer);
  cr->fill();
  cr->restore();
}

void softBand(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double w, double h, double r,
              std::uint32_t argb, double alpha, double sigma) {
  // Four nested layers from 1.5 sigma outside to 1.5 sigma inside the edge add up to about the
  // band's opacity in the middle and fade to nothing outside.
  constexpr int layers = 4;
  // Solves for the layer opacity: for alpha 0.5 each is about 0.159, and four together leave
  // 0.841^4 = 0.5 of the background.
  const double each = 1 - std::pow(1 - alpha, 1.0 / layers);
  cr->save();
  for (int i = 0; i < layers; ++i) {
    // The four layers grow by 1.5, 0.5, -0.5 and -1.5 sigma.
    const double grow = 1.5 * sigma * (1 - 2.0 * i / (layers - 1));
    const double lw = w + 2 * grow, lh = h + 2 * grow;
    // In a thin band the inner layers shrink to nothing and are skipped, which leaves its middle
    // fainter.
    if (lw <= 0 || lh <= 0) continue;
    setColour(cr, argb, each);
    roundedRect(cr, cx - lw / 2, cy - lh / 2, lw, lh, r + grow);
    cr->fill();
  }
  cr->restore();
}

}  // namespace vantrel::weatherpaint
