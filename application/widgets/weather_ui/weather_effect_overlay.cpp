/*
 * Keeps a set of white particles for the current weather and draws them on a GTK drawing area.
 * Each tick fits the set to the condition, intensity and widget size, moves it one step and asks
 * for a redraw; the draw handler fits again and then paints. Fitting comes first in both paths
 * because it settles how many particles there are and spreads them over the current size. The
 * overlay owns the random generator, which the field borrows to make and recycle particles.
 */
#include "application/widgets/weather_ui/weather_effect_overlay.h"

#include <cmath>

#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

namespace {

enum class Kind { none, rain, snow, fog };

Kind kindOf(WeatherCondition c) {
  switch (c) {
    case WeatherCondition::rain:
    case WeatherCondition::rainShowers:
    case WeatherCondition::thunderstorm:
    case WeatherCondition::drizzle: return Kind::rain;
    case WeatherCondition::snow: return Kind::snow;
    case WeatherCondition::fog: return Kind::fog;
    default: return Kind::none;
  }
}

double uniform(std::mt19937& rng) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

// Fields that a kind doesn't set keep the struct's defaults, so snow and fog have length 0 and
// step() puts them back exactly at the top edge.
WeatherParticle makeParticle(Kind k, double w, double h, std::mt19937& rng) {
  WeatherParticle p;
  p.x = uniform(rng) * w;
  p.y = uniform(rng) * h;
  switch (k) {
    case Kind::rain:
      // Speed and drift are pixels per second: rain at 600 to 1000 falls 9.6 to 16 pixels in one
      // 0.016 s step.
      p.speed = 600 + 400 * uniform(rng);
      p.drift = -60 + 20 * uniform(rng);
      p.length = 10 + 20 * uniform(rng);
      p.size = 1;
      p.opacity = 0.3 + 0.4 * uniform(rng);
      p.angle = 0.15 + 0.1 * uniform(rng);
      break;
    case Kind::snow:
      p.speed = 30 + 50 * uniform(rng);
      p.drift = -20 + 40 * uniform(rng);
      p.size = 2 + 3 * uniform(rng);
      p.opacity = 0.5 + 0.5 * uniform(rng);
      break;
    case Kind::fog:
      p.speed = 5 + 15 * uniform(rng);
      p.drift = -10 + 20 * uniform(rng);
      p.size = 15 + 30 * uniform(rng);
      p.opacity = 0.05 + 0.1 * uniform(rng);
      break;
    case Kind::none: break;
  }
  return p;
}

}  // namespace

int weatherParticleCount(WeatherCondition c, double intensity) {
  int most = 0;
  switch (c) {
    case WeatherCondition::rain:
    case WeatherCondition::rainShowers:
    case WeatherCondition::thunderstorm: most = 100; break;
    case WeatherCondition::snow: most = 60; break;
    case WeatherCondition::drizzle: most = 50; break;
    case WeatherCondition::fog: most = 30; break;
    default: return 0;
  }
  // Halves round away from zero: drizzle at 0.25 gives 12.5 and so 13 particles.
  return static_cast<int>(std::lround(intensity * most));
}

void WeatherParticleField::fit(WeatherCondition c, double intensity, double w, double h, std::mt19937& rng) {
  const int n = weatherParticleCount(c, intensity);
  // The stored size starts at -1 by -1, so the first call with a real size gets past this test. A
  // negative count is compared as 0.
  if (static_cast<std::size_t>(std::max(n, 0)) == particles_.size() && w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  particles_.clear();
  const Kind k = kindOf(c);
  for (int i = 0; i < n; ++i) particles_.push_back(makeParticle(k, w, h, rng));
}

void WeatherParticleField::step(double w, double h, std::mt19937& rng) {
  for (auto& p : particles_) {
    p.y += p.speed * 0.016;
    p.x += p.drift * 0.016;
    if (p.y > h) {
      // Lifted by its own length, a rain streak starts wholly above the top edge and slides in.
      p.y = -p.length;
      p.x = uniform(rng) * w;
    }
    if (p.x > w + 20)
      p.x = -20;
    else if (p.x < -20)
      p.x = w + 20;
  }
}

void WeatherParticleField::paint(const Cairo::RefPtr<Cairo::Context>& cr, WeatherCondition c) const {
  using namespace weatherpaint;
  const Kind k = kindOf(c);
  if (k == Kind::none) return;
  cr->save();
  if (k == Kind::rain) {
    cr->set_line_width(1.2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    for (const auto& p : particles_) {
      setColour(cr, 0xFFFFFFFF, p.opacity);
      cr->move_to(p.x, p.y);
      cr->line_to(p.x + std::sin(p.angle) * p.length, p.y + std::cos(p.angle) * p.length);
      cr->stroke();
    }
  } else if (k == Kind::snow) {
    for (const auto& p : particles_) {
      setColour(cr, 0xFFFFFFFF, p.opacity);
      disc(cr, p.x, p.y, p.size);
      cr->fill();
    }
  } else {
    for (const auto& p : particles_) softDisc(cr, p.x, p.y, p.size, 0xFFFFFFFF, p.opacity, 15);
  }
  cr->restore();
}

WeatherEffectOverlay::WeatherEffectOverlay()
    : ticker_(*this, [this](double) {
        const double w = get_allocated_width(), h = get_allocated_height();
        field_.fit(condition_, intensity_, w, h, rng_);
        field_.step(w, h, rng_);
        queue_draw();
      }) {
  set_hexpand(true);
  set_vexpand(true);
}

void WeatherEffectOverlay::set(WeatherCondition condition, double intensity) {
  if (condition == condition_ && intensity == intensity_) return;
  condition_ = condition;
  intensity_ = intensity;
  // Runs the ticker decision again with the unchanged switch, since the new count may have moved
  // to or from zero.
  setAnimating(animating_);
}

void WeatherEffectOverlay::setAnimating(bool on) {
  animating_ = on;
  // Nothing to move: no frames at all.
  ticker_.setEnabled(on && weatherParticleCount(condition_, intensity_) > 0);
  // A stopped ticker asks for no more draws, so this one is needed to clear the last particles.
  queue_draw();
}

bool WeatherEffectOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!animating_ || weatherParticleCount(condition_, intensity_) == 0) return true;
  // A draw can arrive before the first tick or just after a resize, so the field is fitted here
  // too.
  field_.fit(condition_, intensity_, get_allocated_width(), get_allocated_height(), rng_);
  field_.paint(cr, condition_);
  return true;
}

}  // namespace vantrel
