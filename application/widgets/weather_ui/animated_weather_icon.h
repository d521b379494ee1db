#pragma once
// The large moving pictogram of the current weather on the weather screen's card, drawn with
// vector shapes in a 130 × 130 box: sun or moon, a partly clouded sky, clouds, fog bands, rain,
// snow or a thunderstorm, each on its own repeating cycle.
#include <chrono>
#include <random>

#include <gtkmm/drawingarea.h>

#include "application/core/weather/weather_display_model.h"
#include "application/widgets/weather_ui/weather_frame_ticker.h"

namespace vantrel {

inline constexpr double kWeatherIconBox = 130;
// Room around the box for the sun's glow (1.6 times the radius, breathing by 15 %).
inline constexpr double kWeatherIconBleed = 25;

// One cycle of the motif of a condition.
std::chrono::milliseconds weatherIconPeriod(WeatherCondition c);
// The thunderstorm's flash, 0 to 1, at cycle progress t: three short flashes per cycle.
double thunderFlashStrength(double t);
// Paints the motif at cycle progress t (0..1) into the 130 × 130 box at the origin. The drops' and
// flakes' speeds and sizes come fresh from `rng` on each paint.
void paintAnimatedWeatherIcon(const Cairo::RefPtr<Cairo::Context>& cr, WeatherCondition c, bool isDay, double t,
                              std::mt19937& rng);

class AnimatedWeatherIcon : public Gtk::DrawingArea {
 public:
  AnimatedWeatherIcon();
  // A new condition changes the period; the running cycle goes on from where it stands.
  void set(WeatherCondition condition, bool isDay);
  void setAnimating(bool on) { ticker_.setEnabled(on); }
  // The box is scaled about its centre (the card's pop-in).
  void setScale(double s);
  WeatherCondition condition() const { return condition_; }
  bool isDay() const { return isDay_; }
  double progress() const { return t_; }
  const WeatherFrameTicker& ticker() const { return ticker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  WeatherCondition condition_ = WeatherCondition::clearSky;
  bool isDay_ = true;
  double t_ = 0;
  double scale_ = 1;
  std::mt19937 rng_{std::random_device{}()};
  WeatherFrameTicker ticker_;
};

}  // namespace vantrel
