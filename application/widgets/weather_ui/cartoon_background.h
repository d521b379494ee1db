#pragma once
// The weather screen's painted backdrop: a sky gradient by condition (clear skies by day or
// night) whose middle band drifts over 30 s, a low hill across the lower third, and the faint
// flat silhouette of a landmark of the place's country.
#include <array>
#include <cstdint>
#include <string>

#include <gtkmm/drawingarea.h>

#include "application/core/weather/weather_display_model.h"
#include "application/widgets/weather_ui/weather_frame_ticker.h"

namespace vantrel {

inline constexpr double kCartoonDriftSeconds = 30;

// The four sky colours, top to bottom.
std::array<std::uint32_t, 4> cartoonSkyPalette(WeatherCondition c, bool isDay);
// The landmark drawn for a country code (any case); "tower" for every code without one.
std::string cartoonLandmarkName(const std::string& countryCode);
// Paints the whole scene for a W × H canvas at drift phase d (0..1).
void paintCartoonBackground(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, const std::string& countryCode,
                            WeatherCondition c, bool isDay, double d);

class CartoonBackground : public Gtk::DrawingArea {
 public:
  CartoonBackground();
  void set(std::string countryCode, WeatherCondition condition, bool isDay);
  void setAnimating(bool on) { ticker_.setEnabled(on); }
  double drift() const { return d_; }
  const WeatherFrameTicker& ticker() const { return ticker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string countryCode_ = "XX";
  WeatherCondition condition_ = WeatherCondition::clearSky;
  bool isDay_ = true;
  double d_ = 0;
  WeatherFrameTicker ticker_;
};

}  // namespace vantrel
