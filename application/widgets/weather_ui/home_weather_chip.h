#pragma once
// The home weather chip beside the greeting: the condition pictogram, the temperature, the felt
// temperature (default greeting size only), the city and the condition label; a tap opens the
// weather screen. It shows nothing while the greeting is hidden or there is no usable weather,
// and redraws once a minute so that day and night follow the clock without new data.
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "application/core/weather/home_weather_ui.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

// One pictogram in its colour, in a box of the style's height; raised by the bob offset.
class WeatherPictogramView : public Gtk::DrawingArea {
 public:
  void set(WeatherPictogram pictogram, std::uint32_t argb, int size, int boxHeight, double bobOffset);
  WeatherPictogram pictogram() const { return pictogram_; }
  std::uint32_t colour() const { return colour_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  WeatherPictogram pictogram_ = WeatherPictogram::sun;
  std::uint32_t colour_ = 0;
  int size_ = 28;
  double bobOffset_ = 0;
};

class HomeWeatherChip : public Gtk::Button {
 public:
  explicit HomeWeatherChip(platform::state::ProviderContainer& container);
  ~HomeWeatherChip() override;
  // Its style sheet, for a page to install with its others before building them
  // (installStyleSheetsOnce).
  static const char* styleSheet();

  bool showing() const { return get_visible(); }
  std::string temperatureText() const { return temperature_.get_text(); }
  std::string feelsLikeText() const { return feelsLike_.get_visible() ? std::string(feelsLike_.get_text()) : std::string(); }
  std::string cityText() const { return city_.get_visible() ? std::string(city_.get_text()) : std::string(); }
  std::string conditionText() const { return condition_.get_text(); }
  std::string accessibleLabel() const { return accessible_; }
  const WeatherPictogramView& pictogram() const { return pictogram_; }
  // The minute tick's step (tests run it without waiting a minute).
  void tick() { update(); }

 private:
  void update();
  platform::state::WatchScope scope_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 0};
  WeatherPictogramView pictogram_;
  Gtk::Label temperature_, feelsLike_, city_, condition_;
  std::string accessible_;
  platform::Timer dayNight_;
};

}  // namespace vantrel
