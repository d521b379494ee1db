/*
 * Draws a loading ring in one of two modes, chosen by whether a progress value is set. Without
 * one, a tick callback that runs while the widget is mapped derives the angle from the frame clock
 * and redraws a turning arc. With one, the ring shows a faint track and a filled part, redrawn
 * when setProgress changes the value.
 */
#include "application/widgets/shell/app_loader.h"

#include <gdkmm/frameclock.h>
#include <algorithm>
#include <cmath>

#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {
struct Rgb {
  double r, g, b;
};
// Drops the leading "#" and reads the rest as hex, so "#7C6FF0" gives red 0x7C / 255, about 0.49.
// Text without hex digits makes std::stoul throw.
Rgb parse(const std::string& hex) {
  unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
}  // namespace

AppLoader::AppLoader(double size, std::optional<std::string> colour, std::optional<double> progress)
    : size_(size), colour_(colour.value_or("#7C6FF0")), progress_(progress) {
  set_size_request(static_cast<int>(size), static_cast<int>(size));
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

AppLoader::~AppLoader() {
  removeTickCallback(*this, tick_);
}

double AppLoader::progressStrokeWidth(double size) { return std::max(2.5, 0.09 * size); }

void AppLoader::setProgress(std::optional<double> p) {
  progress_ = p;
  queue_draw();
}

void AppLoader::on_map() {
  Gtk::DrawingArea::on_map();
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!progress_) {
      // Frame time is in microseconds and a turn takes 1.4 s, so 0.7 s gives half a turn.
      angle_ = std::fmod(static_cast<double>(clock->get_frame_time()) / 1e6 * 2 * M_PI / 1.4, 2 * M_PI);
      queue_draw();
    }
    return true;
  });
}

void AppLoader::on_unmap() {
  removeTickCallback(*this, tick_);
  Gtk::DrawingArea::on_unmap();
}

bool AppLoader::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double cx = w / 2, cy = h / 2;
  const bool white = colour_ == "#FFFFFF" || colour_ == "#ffffff";
  if (!progress_) {
    const double stroke = spinnerStrokeWidth(size_);
    const double radius = (std::min(w, h) - stroke) / 2;
    auto c = parse(colour_);
    cr->set_source_rgb(c.r, c.g, c.b);
    cr->set_line_width(stroke);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // The sweep grows from 0.825 pi to 1.5 pi at mid-turn and shrinks back, so it does not jump
    // when the angle wraps to 0.
    cr->arc(cx, cy, radius, angle_, angle_ + 1.5 * M_PI * (0.55 + 0.45 * std::sin(angle_ / 2)));
    cr->stroke();
    return false;
  }
  const double p = std::clamp(*progress_, 0.0, 1.0);
  const double stroke = progressStrokeWidth(size_);
  const double radius = (std::min(w, h) - stroke) / 2;
  cr->set_line_width(stroke);
  if (white)
    cr->set_source_rgba(1, 1, 1, 0.18);
  else
    cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.18);
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->stroke();
  if (p <= 0) return false;
  // A sweep gradient from 12 o'clock, drawn as short segments.
  const Rgb stops[] = {parse("#6FB1F0"), parse("#7C6FF0"), parse("#F38FB6"), parse("#5CCBB4")};
  // At p = 0.5 this gives 60 segments of 3 degrees each.
  const int segments = std::max(2, static_cast<int>(p * 120));
  cr->set_line_cap(Cairo::LINE_CAP_BUTT);
  for (int i = 0; i < segments; ++i) {
    double t0 = p * i / segments, t1 = p * (i + 1) / segments;
    if (white) {
      cr->set_source_rgba(1, 1, 1, 0.35 + 0.65 * t0);
    } else {
      // Colour follows the place on the full ring, not the share of p: t0 = 0.5 gives pos 1.5,
      // halfway between stops 1 and 2. Capping k at 2 keeps k + 1 inside the array.
      double pos = t0 * 3;
      int k = std::min(2, static_cast<int>(pos));
      Rgb c = mix(stops[k], stops[k + 1], pos - k);
      cr->set_source_rgb(c.r, c.g, c.b);
    }
    // Cairo's angle 0 points to 3 o'clock, hence the quarter turn back. The extra 0.01 radian
    // overlaps the next segment to hide the seam.
    cr->arc(cx, cy, radius, -M_PI / 2 + t0 * 2 * M_PI, -M_PI / 2 + t1 * 2 * M_PI + 0.01);
    cr->stroke();
  }
  // Round caps at both ends.
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + 0.001);
  cr->stroke();
  return false;
}

}  // namespace vantrel
