#pragma once
// The weather screen's particle layer over the painted sky: slanted rain streaks (rain, showers,
// drizzle, thunderstorms), falling snowflakes, or slow blurred fog puffs; nothing for other
// skies. The count follows the intensity; each frame moves every particle a fixed 16 ms step.
// Switched off it stops its ticks and paints nothing; switched on again the particles go on.
#include <random>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "application/core/weather/weather_display_model.h"
#include "application/widgets/weather_ui/weather_frame_ticker.h"

namespace vantrel {

struct WeatherParticle {
  double x = 0, y = 0, speed = 0, drift = 0, length = 0, size = 1, opacity = 0, angle = 0;
};

// round(intensity × 100 / 60 / 50 / 30) for rain-like, snow, drizzle and fog; 0 otherwise.
int weatherParticleCount(WeatherCondition c, double intensity);

class WeatherParticleField {
 public:
  // Makes the particles anew when the count or the size changed; otherwise keeps them.
  void fit(WeatherCondition c, double intensity, double w, double h, std::mt19937& rng);
  // One fixed 16 ms step; particles leaving the bottom re-enter at the top, the sides wrap.
  void step(double w, double h, std::mt19937& rng);
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, WeatherCondition c) const;
  const std::vector<WeatherParticle>& particles() const { return particles_; }
  std::vector<WeatherParticle>& particles() { return particles_; }

 private:
  std::vector<WeatherParticle> particles_;
  double w_ = -1, h_ = -1;
};

class WeatherEffectOverlay : public Gtk::DrawingArea {
 public:
  WeatherEffectOverlay();
  void set(WeatherCondition condition, double intensity);
  void setAnimating(bool on);
  const WeatherParticleField& field() const { return field_; }
  const WeatherFrameTicker& ticker() const { return ticker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  WeatherCondition condition_ = WeatherCondition::clearSky;
  double intensity_ = 0;
  bool animating_ = false;
  WeatherParticleField field_;
  std::mt19937 rng_{std::random_device{}()};
  WeatherFrameTicker ticker_;
};

}  // namespace vantrel
