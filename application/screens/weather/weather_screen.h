#pragma once
// The full weather view the home chip opens: the painted sky and landscape with moving rain, snow
// or fog behind a pull-to-refresh column of the current card, the next hour in 15-minute steps,
// the rest of today's temperatures and the daily forecast. All data comes from the home weather
// notifier. Its animations run only while it is the visible page, the app is in the foreground
// and the window is shown; a minute tick redraws it so day and night follow the clock.
#include <memory>
#include <string_view>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "application/core/weather/home_weather_state.h"
#include "application/widgets/weather_ui/animated_weather_icon.h"
#include "application/widgets/weather_ui/cartoon_background.h"
#include "application/widgets/weather_ui/hourly_temperature_line_chart.h"
#include "application/widgets/weather_ui/weather_effect_overlay.h"
#include "application/widgets/weather_ui/weather_forecast_views.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct AppRoute;
class VantrelRefreshIndicator;

class WeatherScreen : public Gtk::Overlay {
 public:
  static constexpr std::string_view kPageType = "WeatherScreen";
  WeatherScreen();
  ~WeatherScreen() override;

  // "loading", "error" or "data".
  std::string shownView() const { return body_.get_visible_child_name(); }
  bool animationsAllowed() const { return animate_; }
  // The entry fade's opacity now (0 to 1).
  double entryProgress() const { return fade_; }
  // The pull's action (the refresh indicator and "Retry" run it).
  platform::Task<void> refresh();
  void tick() { render(); }

  CurrentWeatherCard& card() { return card_; }
  QuarterHourlyForecastRow& nextHour() { return nextHour_; }
  HourlyTemperatureLineChart& chart() { return chart_; }
  DailyForecastList& daily() { return daily_; }
  CartoonBackground& background() { return background_; }
  WeatherEffectOverlay& effects() { return effects_; }
  Gtk::Button& retryButton() { return retry_; }
  Gtk::Label& errorMessage() { return errorText_; }
  VantrelRefreshIndicator& refreshIndicator() { return *pull_; }

 private:
  void render();
  void showData(const HomeWeatherState& state);
  void syncFade(bool show);
  void syncAnimations();
  void followRoute();
  void buildBackdropView(Gtk::Box& content, const char* name);

  platform::state::WatchScope scope_;
  bool hungarian_;
  Gtk::Stack body_;
  // Waiting and no-weather views.
  Gtk::Box loadingBox_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Image pulsingSun_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label errorText_;
  Gtk::Button retry_;
  // The data view.
  Gtk::Overlay dataView_;
  CartoonBackground background_;
  WeatherEffectOverlay effects_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  CurrentWeatherCard card_;
  QuarterHourlyForecastRow nextHour_;
  HourlyTemperatureLineChart chart_;
  Gtk::Box gap20_, gap32_;
  DailyForecastList daily_;
  std::unique_ptr<VantrelRefreshIndicator> pull_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};

  bool fadeStarted_ = false;
  bool quarterHourRequested_ = false;
  bool routeVisible_ = true;
  bool animate_ = false;
  double fade_ = 0, fadeElapsed_ = 0, pulseElapsed_ = 0;
  WeatherFrameTicker fadeTicker_;
  WeatherFrameTicker pulseTicker_;
  const AppRoute* route_ = nullptr;
  std::uint64_t routeSub_ = 0;
  platform::Timer dayNight_;
  sigc::connection firstFrame_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
