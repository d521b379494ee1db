/*
 * Paints an animated weather icon with Cairo. paintAnimatedWeatherIcon() picks a scene for the
 * condition and draws it for a phase t that runs from 0 to 1; rain, snow and thunderstorm also
 * take random numbers from the caller's generator. The scenes are built from shared parts such as
 * sun(), moon() and cloud(), placed around one centre and sized by kR. In the widget, ticker_
 * moves t_ on and asks for a redraw, and on_draw() centres and scales the box before it paints.
 */
#include "application/widgets/weather_ui/animated_weather_icon.h"

#include <algorithm>
#include <cmath>

#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

using namespace weatherpaint;
using Ctx = Cairo::RefPtr<Cairo::Context>;

namespace {

constexpr double kTau = 2 * M_PI;
constexpr double kCx = 65, kCy = 65;
// On the 130 box this is 49.4, and the centre above is half the box, so the three must change
// together.
constexpr double kR = 0.38 * kWeatherIconBox;

// floor() keeps the result from 0 up to 1 for negative input too: -0.25 gives 0.75.
double frac(double v) { return v - std::floor(v); }

double uniform(std::mt19937& rng) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

void radialFill(const Ctx& cr, double x, double y, double r, double gradientR,
                std::initializer_list<std::pair<double, std::pair<std::uint32_t, double>>> stops) {
  auto g = Cairo::RadialGradient::create(x, y, 0, x, y, gradientR);
  for (const auto& [o, c] : stops) addStop(g, o, c.first, c.second);
  cr->set_source(g);
  disc(cr, x, y, r);
  cr->fill();
}

// The halo alone is scaled, between 0.85 and 1.15, so the sun's body keeps its size. The rays make
// one full turn per period and their tips swing from 1.3 s to 1.5 s; with whole turns in t, the
// end of a period meets its start.
void sun(const Ctx& cr, double px, double py, double s, double t) {
  cr->save();
  const double k = 1 + 0.15 * std::sin(kTau * t);
  cr->translate(px, py);
  cr->scale(k, k);
  radialFill(cr, 0, 0, 1.6 * s, 1.6 * s, {{0, {0xFFFFD54F, 0.4}}, {1, {0xFFFF8F00, 0.0}}});
  cr->restore();
  radialFill(cr, px, py, s, s,
             {{0, {0xFFFFF9C4, 1}}, {0.35, {0xFFFFEB3B, 1}}, {0.7, {0xFFFFC107, 1}}, {1, {0xFFFF8F00, 1}}});
  setColour(cr, 0xFFFFB300, 0.35);
  for (int i = 0; i < 12; ++i) {
    const double th = kTau * i / 12 + kTau * t;
    const double base = 1.05 * s;
    const double tip = base + 0.35 * s + 0.1 * s * std::sin(i + 2 * kTau * t);
    cr->move_to(px + base * std::cos(th - 0.06), py + base * std::sin(th - 0.06));
    cr->line_to(px + tip * std::cos(th), py + tip * std::sin(th));
    cr->line_to(px + base * std::cos(th + 0.06), py + base * std::sin(th + 0.06));
    cr->close_path();
  }
  cr->fill();
  radialFill(cr, px, py, 0.35 * s, 0.35 * s, {{0, {0xFFFFFFFF, 0.6}}, {1, {0xFFFFFFFF, 0.0}}});
}

void moon(const Ctx& cr, double px, double py, double s, double t) {
  cr->save();
  const double k = 1 + 0.04 * std::sin(kTau * t);
  cr->translate(px, py);
  cr->scale(k, k);
  radialFill(cr, 0, 0, 1.35 * s, 1.5 * s, {{0, {0xFFE8EAF6, 0.35}}, {1, {0xFF7986CB, 0.0}}});
  cr->restore();
  radialFill(cr, px, py, s, s, {{0, {0xFFF5F5F5, 1}}, {0.55, {0xFFE0E0E0, 1}}, {1, {0xFFB0BEC5, 1}}});
  // The shade disc spans -0.40 s to 1.24 s across, so a strip on the left keeps the full light as
  // a crescent.
  setColour(cr, 0xFF1A237E, 0.55);
  disc(cr, px + 0.42 * s, py - 0.08 * s, 0.82 * s);
  cr->fill();
  setColour(cr, 0xFF90A4AE, 0.25);
  disc(cr, px - 0.25 * s, py + 0.1 * s, 0.12 * s);
  disc(cr, px - 0.05 * s, py - 0.2 * s, 0.08 * s);
  cr->fill();
}

void sunOrMoon(const Ctx& cr, bool isDay, double px, double py, double s, double t) {
  if (isDay)
    sun(cr, px, py, s, t);
  else
    moon(cr, px, py, s, t);
}

void cloud(const Ctx& cr, double px, double py, double a, double phase, double t) {
  const double sw = std::sin(kTau * t + phase);
  const double x = px + 0.1 * a * sw;
  softDisc(cr, x + 0.3 * a, py + 0.15 * a, 0.5 * a, 0xFF455A64, 0.15, 6);
  softDisc(cr, x - 0.2 * a, py + 0.1 * a, 0.45 * a, 0xFF455A64, 0.15, 6);
  softDisc(cr, x, py - 0.05 * a, 0.5 * a, 0xFF455A64, 0.15, 6);
  // Centred on px, not on the swaying x, so the shading stays in place while the puffs drift up to
  // 0.1 a to either side.
  auto g = Cairo::RadialGradient::create(px, py, 0, px, py, a);
  addStop(g, 0, 0xFFFFFFFF, 0.95);
  addStop(g, 1, 0xFFB0BEC5, 0.8);
  cr->set_source(g);
  // One path: overlapping puffs fill once, as one body.
  disc(cr, x + 0.3 * a, py + 0.1 * a, 0.5 * a);
  disc(cr, x - 0.2 * a, py + 0.05 * a, 0.42 * a);
  disc(cr, x, py - 0.1 * a, 0.48 * a);
  disc(cr, x + 0.05 * a, py + 0.05 * a, 0.52 * a);
  disc(cr, x - 0.05 * a, py - 0.15 * a, 0.4 * a);
  // The even-odd rule would leave holes where two puffs overlap.
  cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  cr->fill();
  setColour(cr, 0xFFFFFFFF, 0.5);
  disc(cr, x - 0.05 * a, py - 0.15 * a, 0.25 * a);
  cr->fill();
}

void threeClouds(const Ctx& cr, double t) {
  for (int i = 0; i < 3; ++i)
    cloud(cr, kCx + (i - 1) * 0.6 * kR + 0.08 * kR * std::sin(2 * i + kTau * t), kCy + (i - 1) * 0.3 * kR,
          (0.55 + 0.05 * i) * kR, 0.15 * i, t);
}

// Five bands lie from -0.56 to 0.56 kR around the centre; their opacity swings between 0.15 and
// 0.45, so it stays above zero.
void fogBands(const Ctx& cr, double t) {
  for (int i = 0; i < 5; ++i)
    softBand(cr, kCx + 0.35 * kR * std::sin(1.7 * i + kTau * t), kCy + (i - 2) * 0.28 * kR, 2 * kR, 0.25 * kR, 20,
             0xFFFFFFFF, 0.3 + 0.15 * std::sin(i + kTau * t), 10);
}

// n must be at least 2, since the spread across divides by n - 1.
void rain(const Ctx& cr, int n, double t, std::mt19937& rng) {
  cloud(cr, kCx, kCy - 0.35 * kR, 0.7 * kR, 0, t);
  cr->set_line_width(2);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  for (int i = 0; i < n; ++i) {
    const double v = 0.7 + 0.6 * uniform(rng);
    const double m = frac(v * t + 0.13 * i) * 1.4 * kR;
    const double y = kCy - 0.6 * kR + m;
    // A drop begins inside the cloud and is skipped until it has fallen 0.35 kR. It then shows at
    // opacity 0.6 and fades towards 0 at 1.4 kR. Its random number is drawn before the skip, so
    // hidden drops don't shift the numbers of later ones.
    if (y <= kCy - 0.25 * kR) continue;
    const double x = kCx + (static_cast<double>(i) / (n - 1) - 0.5) * 1.6 * kR + 0.08 * kR * std::sin(i + 3 * t);
    setColour(cr, 0xFF42A5F5, 0.8 * (1 - m / (1.4 * kR)));
    cr->move_to(x, y);
    cr->line_to(x - 2, y + 0.12 * kR);
    cr->stroke();
  }
  setColour(cr, 0xFF64B5F6, 0.3);
  for (int i = 0; i < 6; ++i)
    disc(cr, kCx - 0.6 * kR + (i / 5.0) * 1.2 * kR + 0.15 * kR * std::sin(5 * t + i), kCy + 0.5 * kR,
         2 + 1.5 * std::sin(i + 8 * t));
  cr->fill();
}

void snow(const Ctx& cr, double t, std::mt19937& rng) {
  cloud(cr, kCx, kCy - 0.3 * kR, 0.7 * kR, 0, t);
  for (int i = 0; i < 18; ++i) {
    const double v = 0.4 + 0.4 * uniform(rng);
    const double m = frac(v * t + 0.09 * i);
    const double y = kCy - 0.65 * kR + 1.5 * kR * m;
    // Hidden for the first 0.3 of the fall, then fading from about 0.63 towards 0.
    if (y <= kCy - 0.2 * kR) continue;
    const double x = kCx + (i / 17.0 - 0.5) * 1.8 * kR + 0.1 * kR * std::sin(0.8 * i + 3 * M_PI * t);
    setColour(cr, 0xFFFFFFFF, 0.9 * std::clamp(1 - m, 0.0, 1.0));
    disc(cr, x, y, 2.5 + 2.5 * uniform(rng));
    cr->fill();
  }
}

}  // namespace

// t covers 2.5 flash cycles, so flashes start at 0, 0.4 and 0.8. With the storm's 2000 ms period a
// cycle is 800 ms: 48 ms of rise, 16 ms at full, 32 ms of fade, then dark. The period ends in a
// dark stretch and starts again from 0, so the wrap shows no jump.
double thunderFlashStrength(double t) {
  const double m = frac(2.5 * t);
  if (m < 0.06) return m / 0.06;
  if (m < 0.08) return 1;
  if (m < 0.12) return 1 - (m - 0.08) / 0.04;
  return 0;
}

namespace {

void thunderstorm(const Ctx& cr, double t, std::mt19937& rng) {
  cloud(cr, kCx, kCy - 0.3 * kR, 0.75 * kR, 0, t);
  const double f = thunderFlashStrength(t);
  if (f > 0.01) {
    softDisc(cr, kCx, kCy + 0.05 * kR, 0.5 * kR, 0xFFFFD600, 0.5 * f, 14);
    static constexpr double bolt[][2] = {{-0.10, -0.15}, {0.05, 0.02}, {-0.03, 0.02},
                                         {0.15, 0.50},   {0.02, 0.10}, {0.10, 0.10}};
    for (std::size_t i = 0; i < std::size(bolt); ++i) {
      const double x = kCx + bolt[i][0] * kR, y = kCy + bolt[i][1] * kR;
      if (i == 0)
        cr->move_to(x, y);
      else
        cr->line_to(x, y);
    }
    cr->close_path();
    setColour(cr, 0xFFFFD600, f);
    // The path is kept for the white outline stroked next.
    cr->fill_preserve();
    setColour(cr, 0xFFFFFFFF, 0.8 * f);
    cr->set_line_width(2.5);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  cr->set_line_width(2);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  // Drawn after the bolt, so the drops pass in front of it.
  for (int i = 0; i < 16; ++i) {
    const double v = 0.8 + 0.5 * uniform(rng);
    const double m = frac(v * t + 0.1 * i) * 1.2 * kR;
    const double y = kCy - 0.45 * kR + m;
    if (y <= kCy - 0.15 * kR) continue;
    const double x = kCx + (i / 15.0 - 0.5) * 1.5 * kR;
    setColour(cr, 0xFF64B5F6, 0.7 * (1 - m / (1.2 * kR)));
    cr->move_to(x, y);
    cr->line_to(x - 2, y + 0.1 * kR);
    cr->stroke();
  }
}

}  // namespace

// The time t takes from 0 to 1, so it sets the speed of the whole scene.
std::chrono::milliseconds weatherIconPeriod(WeatherCondition c) {
  using namespace std::chrono_literals;
  switch (c) {
    case WeatherCondition::clearSky:
    case WeatherCondition::mainlyClear: return 4000ms;
    case WeatherCondition::snow: return 5000ms;
    case WeatherCondition::thunderstorm: return 2000ms;
    default: return 3000ms;
  }
}

void paintAnimatedWeatherIcon(const Ctx& cr, WeatherCondition c, bool isDay, double t, std::mt19937& rng) {
  // Scenes change the line width, caps, fill rule and source; the matching restore() keeps these
  // from the caller's later drawing.
  cr->save();
  switch (c) {
    case WeatherCondition::clearSky:
    case WeatherCondition::mainlyClear: sunOrMoon(cr, isDay, kCx, kCy, kR, t); break;
    case WeatherCondition::partlyCloudy:
      sunOrMoon(cr, isDay, kCx + 0.3 * kR, kCy - 0.2 * kR, 0.55 * kR, t);
      cloud(cr, kCx - 0.15 * kR, kCy + 0.2 * kR, 0.7 * kR, 0, t);
      break;
    // A code nothing is known of shows clouds, never a clear sky.
    case WeatherCondition::unknown:
    case WeatherCondition::overcast: threeClouds(cr, t); break;
    case WeatherCondition::fog: fogBands(cr, t); break;
    case WeatherCondition::drizzle: rain(cr, 14, t, rng); break;
    case WeatherCondition::rain:
    case WeatherCondition::rainShowers: rain(cr, 22, t, rng); break;
    case WeatherCondition::snow: snow(cr, t, rng); break;
    case WeatherCondition::thunderstorm: thunderstorm(cr, t, rng); break;
  }
  cr->restore();
}

AnimatedWeatherIcon::AnimatedWeatherIcon()
    : ticker_(*this, [this](double elapsed) {
        const double period = std::chrono::duration<double>(weatherIconPeriod(condition_)).count();
        // elapsed is in seconds, like period: 0.016 on a clear sky adds 0.004. set() leaves the
        // phase alone, so a new scene carries on from the current t_.
        t_ = frac(t_ + elapsed / period);
        queue_draw();
      }) {
  // The glow and rays reach past the 130 box; a widget paints only inside its allocation.
  set_size_request(static_cast<int>(kWeatherIconBox + 2 * kWeatherIconBleed),
                   static_cast<int>(kWeatherIconBox + 2 * kWeatherIconBleed));
}

void AnimatedWeatherIcon::set(WeatherCondition condition, bool isDay) {
  if (condition == condition_ && isDay == isDay_) return;
  condition_ = condition;
  isDay_ = isDay;
  queue_draw();
}

void AnimatedWeatherIcon::setScale(double s) {
  if (s == scale_) return;
  scale_ = s;
  queue_draw();
}

bool AnimatedWeatherIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->translate((w - kWeatherIconBox) / 2, (h - kWeatherIconBox) / 2);
  // Scales about the box centre, not its corner: at 0.5 the icon covers 32.5 to 97.5 of the 130
  // box.
  cr->translate(kWeatherIconBox / 2, kWeatherIconBox / 2);
  cr->scale(scale_, scale_);
  cr->translate(-kWeatherIconBox / 2, -kWeatherIconBox / 2);
  paintAnimatedWeatherIcon(cr, condition_, isDay_, t_, rng_);
  return true;
}

}  // namespace vantrel
