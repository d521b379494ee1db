#pragma once
// What the weather screen stacks over its painted sky: the current-weather card (animated
// pictogram, counting temperature, label, feels-like line, place, three frosted measurement
// tiles), the next-hour strip of 15-minute steps and the daily forecast card. Times and weekdays
// read in English (United States) in both languages, as the forecast's own formatter writes them.
#include <cstdint>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "application/core/weather/weather_display_model.h"
#include "application/widgets/weather_ui/animated_weather_icon.h"
#include "application/widgets/weather_ui/weather_frame_ticker.h"

namespace vantrel {

struct ColoredWeatherIcon {
  const char* iconName;
  std::uint32_t colour;
};
// The pictogram and colour of the lists: clear skies judged by day or night at `at` for `code`.
ColoredWeatherIcon coloredWeatherIcon(WeatherCondition c, Timestamp at, int code);

// "3PM", "3:15 PM", "Mon" (English, United States).
std::string weatherHourText(Timestamp t);
std::string weatherSlotTimeText(Timestamp t);
std::string weatherWeekdayText(Timestamp t);
bool weatherIsToday(Timestamp date, Timestamp now);
// The width of the daily range bar in a box of `boxWidth`, from the high and low texts.
double dailyRangeBarWidth(const std::string& highText, const std::string& lowText, double boxWidth = 60);

// Cubic ease-out and elastic ease-out curves of the entry motions.
double weatherEaseOutCubic(double t);
double weatherElasticOut(double t);

class CurrentWeatherCard : public Gtk::Box {
 public:
  CurrentWeatherCard();
  // Values stay as given; the displayed temperature moves to a new one over 1.5 s.
  void update(const CurrentWeather& weather, const std::string& place, const std::string& label,
              const std::string& feelsLike);
  void setAnimating(bool on);
  AnimatedWeatherIcon& icon() { return icon_; }
  std::string temperatureText() const { return temperature_.get_text(); }
  std::string labelText() const { return label_.get_text(); }
  std::string feelsLikeText() const { return feelsLike_.get_text(); }
  std::string placeText() const { return place_.get_text(); }
  std::vector<std::string> statTexts() const;
  const WeatherFrameTicker& ticker() const { return ticker_; }
  // The count and pop-in done (tests and screenshots).
  bool settled() const { return !counting_ && elapsedPop_ >= 0.8; }

 private:
  void step(double elapsed);
  void showTemperature();
  AnimatedWeatherIcon icon_;
  Gtk::Label temperature_, label_, feelsLike_, place_;
  Gtk::Box stats_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label* statValues_[3] = {};
  double shown_ = 0, from_ = 0, target_ = 0, elapsedCount_ = 0, elapsedPop_ = 0;
  bool counting_ = false, first_ = true;
  WeatherFrameTicker ticker_;
};

class QuarterHourlyForecastRow : public Gtk::Box {
 public:
  explicit QuarterHourlyForecastRow(const std::string& title);
  void update(const std::vector<HourlyForecast>& slots);
  std::vector<std::string> slotTexts() const { return texts_; }

 private:
  Gtk::Label title_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::vector<std::string> texts_;
};

class DailyForecastList : public Gtk::Box {
 public:
  DailyForecastList(const std::string& title, std::string todayText);
  void update(const std::vector<DailyForecast>& days, Timestamp now);
  // Each row: day, precipitation ("" when none), low, high.
  std::vector<std::vector<std::string>> rowTexts() const { return rows_; }

 private:
  Gtk::Label title_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
  std::string today_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace vantrel
