/*
 * Turns forecast data into the labels, icons and bars of three GTK boxes. The free functions work
 * out texts, icon choices, bar widths and easing values, and the widgets' update() methods put the
 * results on screen. The current-weather card keeps its child widgets and changes their contents,
 * with a frame ticker driving its temperature count and icon pop-in through step(). The two
 * forecast lists instead throw away their children and build new ones on each update, and keep a
 * plain copy of the shown texts for their accessors.
 */
#include "application/widgets/weather_ui/weather_forecast_views.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtkmm/drawingarea.h>

#include "application/core/weather/home_weather_ui.h"
#include "application/core/weather/weather_daytime.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

namespace {

// The three widget constructors each call this, so the classes they add don't depend on which
// widget is made first.
void ensureForecastStyles() {
  installStyleSheetOnce(R"css(
    .weather-screen label { color: white; }
    .weather-temperature { font-size: 96px; font-weight: 200; text-shadow: 0 2px 30px rgba(0,0,0,0.3); }
    .weather-condition { font-size: 22px; font-weight: 300; letter-spacing: 1.2px; color: rgba(255,255,255,0.9); }
    .weather-feels { font-size: 14px; color: rgba(255,255,255,0.7); }
    .weather-place { font-size: 16px; font-weight: 400; color: rgba(255,255,255,0.85); }
    .weather-place-pin { color: rgba(255,255,255,0.8); }
    .weather-stat { background-color: rgba(255,255,255,0.18); border: 1px solid rgba(255,255,255,0.2);
                    border-radius: 16px; padding: 12px 16px; box-shadow: 0 0 8px rgba(0,0,0,0.1); }
    .weather-stat image { color: rgba(255,255,255,0.8); }
    .weather-stat-value { font-size: 16px; font-weight: 600; }
    .weather-stat-caption { font-size: 11px; letter-spacing: 0.5px; color: rgba(255,255,255,0.6); }
    .weather-section-title { font-size: 14px; font-weight: 600; letter-spacing: 0.8px; color: rgba(255,255,255,0.9); }
    .weather-glass { background-color: rgba(255,255,255,0.17); border: 1px solid rgba(255,255,255,0.19); }
    .weather-chip { border-radius: 16px; padding: 12px 4px; }
    .weather-daily-card { border-radius: 20px; }
    .weather-slot-time { font-size: 10px; font-weight: 500; color: rgba(255,255,255,0.65); }
    .weather-slot-temp { font-size: 14px; font-weight: 600; }
    .weather-day-name { font-size: 14px; font-weight: 500; color: rgba(255,255,255,0.85); }
    .weather-day-rain, .weather-day-rain image { font-size: 10px; color: rgba(64,196,255,0.7); }
    .weather-day-low { font-size: 14px; font-weight: 400; color: rgba(255,255,255,0.5); }
    .weather-day-high { font-size: 14px; font-weight: 600; }
  )css");
}

// The label is managed: the container it is packed into takes ownership, so callers must pack it
// and not delete it while it is there.
Gtk::Label* styledLabel(const std::string& text, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(cls);
  return l;
}

// Every pictogram colour of the lists, as one sheet of classes.
void ensureTintStyles() {
  // Being static, the text is built on the first call and the same buffer is handed over on later
  // ones.
  static const std::string sheet = [] {
    std::string css;
    // This list has to hold each colour that coloredWeatherIcon() can return. A colour added there
    // but not here would give its icon a class without a rule, and the icon would keep the
    // inherited colour.
    for (std::uint32_t c : {0xFFFFB300u, 0xFFCBD5E1u, 0xFF90A4AEu, 0xFF78909Cu, 0xFFB0BEC5u, 0xFF81D4FAu, 0xFF42A5F5u,
                            0xFFE3F2FDu, 0xFFFFD600u}) {
      char rule[80];
      std::snprintf(rule, sizeof rule, "image.weather-tint-%06X { color: #%06X; }\n", c & 0xFFFFFF, c & 0xFFFFFF);
      css += rule;
    }
    return css;
  }();
  installStyleSheetOnce(sheet.c_str());
}

Gtk::Image* tintedIcon(const char* name, int px, std::uint32_t argb) {
  ensureTintStyles();
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
  img->set_pixel_size(px);
  char cls[32];
  // The mask drops the alpha byte, so 0xFFFFB300 becomes "weather-tint-FFB300". The format must
  // stay the same as in the sheet above or the class won't match its rule.
  std::snprintf(cls, sizeof cls, "weather-tint-%06X", argb & 0xFFFFFF);
  img->get_style_context()->add_class(cls);
  return img;
}

std::string rounded(double v) { return std::to_string(roundedDegrees(v)); }

// Indexed by std::chrono's C encoding of weekdays, where Sunday is 0, so the order matters.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A gradient bar of the daily range.
class RangeBar : public Gtk::DrawingArea {
 public:
  // The widget asks for 60 pixels whatever the bar's width, so bars of different widths stay
  // centred on the same line from row to row.
  explicit RangeBar(double width) : width_(width) { set_size_request(60, 4); set_valign(Gtk::ALIGN_CENTER); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double h = get_allocated_height();
    // Centres the bar: a width of 36 in an allocation of 60 starts at x = 12. The gradient below
    // spans the bar and not the widget, so a short bar still shows both end colours.
    const double x = (get_allocated_width() - width_) / 2;
    auto g = Cairo::LinearGradient::create(x, 0, x + width_, 0);
    weatherpaint::addStop(g, 0, 0xFF40C4FF, 0.5);
    weatherpaint::addStop(g, 1, 0xFFFFAB40, 0.7);
    cr->set_source(g);
    weatherpaint::roundedRect(cr, x, (h - 4) / 2, width_, 4, 2);
    cr->fill();
    return true;
  }

 private:
  double width_;
};

}  // namespace

// The time and code matter for the two clear conditions alone; the others map straight to one icon
// and colour.
ColoredWeatherIcon coloredWeatherIcon(WeatherCondition c, Timestamp at, int code) {
  using C = WeatherCondition;
  switch (c) {
    case C::clearSky:
    case C::mainlyClear:
      return weatherIsDaylight(code, at) ? ColoredWeatherIcon{"weather-clear-symbolic", 0xFFFFB300}
                                         : ColoredWeatherIcon{"weather-clear-night-symbolic", 0xFFCBD5E1};
    case C::partlyCloudy: return {"weather-few-clouds-symbolic", 0xFF90A4AE};
    case C::overcast: return {"weather-overcast-symbolic", 0xFF78909C};
    case C::fog: return {"weather-fog-symbolic", 0xFFB0BEC5};
    case C::drizzle: return {"weather-showers-scattered-symbolic", 0xFF81D4FA};
    case C::rain:
    case C::rainShowers: return {"weather-showers-symbolic", 0xFF42A5F5};
    case C::snow: return {"weather-snow-symbolic", 0xFFE3F2FD};
    case C::thunderstorm: return {"weather-storm-symbolic", 0xFFFFD600};
    case C::unknown: return {"dialog-question-symbolic", 0xFFB0BEC5};
  }
  // Reached when the value matches none of the enumerators. With no default label in the switch, a
  // compiler can still warn about an enumerator that was added but not handled.
  return {"dialog-question-symbolic", 0xFFB0BEC5};
}

std::string weatherHourText(Timestamp t) {
  const auto c = localClockOf(t);
  // Hours 0 and 12 both leave remainder 0 and must read 12: hour 0 gives "12AM", 12 gives "12PM"
  // and 15 gives "3PM".
  const int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  return std::to_string(h12) + (c.hour < 12 ? "AM" : "PM");
}

std::string weatherSlotTimeText(Timestamp t) {
  const auto c = localClockOf(t);
  const int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  char buf[16];
  // Minutes are padded to two digits, so 15:05 reads "3:05 PM".
  std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, c.minute, c.hour < 12 ? "AM" : "PM");
  return buf;
}

// Builds the weekday from the local calendar date rather than from the timestamp itself, so a time
// near midnight gets the local day's name. The month must count from 1, as std::chrono::month
// expects.
std::string weatherWeekdayText(Timestamp t) {
  const auto c = localClockOf(t);
  const std::chrono::year_month_day ymd{std::chrono::year(c.year), std::chrono::month(static_cast<unsigned>(c.month)),
                                        std::chrono::day(static_cast<unsigned>(c.day))};
  return kWeekdays[std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding()];
}

// Compares calendar dates, not a distance in time: 23:59 and 00:01 two minutes later are different
// days.
bool weatherIsToday(Timestamp date, Timestamp now) {
  const auto a = localClockOf(date), b = localClockOf(now);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Reads the numbers back out of the displayed texts, so the bar agrees with the rounded values
// beside it. Text that can't be read counts as 25 for the high and 10 for the low.
double dailyRangeBarWidth(const std::string& highText, const std::string& lowText, double boxWidth) {
  auto read = [](std::string s, double fallback) {
    if (auto p = s.find("°"); p != std::string::npos) {
      std::string rest = s.substr(p + std::string("°").size());
      // Cuts the sign off only when it ends the text or is followed by a single F, so "72°F" and
      // "72°" both become "72". With anything else behind it the text stays whole, strtod stops
      // early and the fallback is used.
      if (rest.empty() || rest == "F") s = s.substr(0, p);
    }
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be a number. The last check is for empty text, where strtod also stops
    // at the terminating zero but has read nothing.
    return end && *end == '\0' && end != s.c_str() ? v : fallback;
  };
  const double high = read(highText, 25), low = read(lowText, 10);
  const double span = high - low;
  // A span from 5 to 30 divides by itself and fills the box. Below 5 the bar shrinks: 72 and 69
  // give 60 * 3 / 5 = 36. A span of 40 gives 80, which the next line cuts to 60.
  const double w = boxWidth * span / std::clamp(span, 5.0, 30.0);
  // Equal or reversed temperatures still leave a bar of 8. The box must be at least 8 wide,
  // because std::clamp needs its lower bound not to exceed the upper one.
  return std::clamp(w, 8.0, boxWidth);
}

// Fast at first, then slowing: half the time gives 1 - 0.125 = 0.875 of the way.
double weatherEaseOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - std::pow(1 - t, 3);
}

double weatherElasticOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The ends are returned exactly, since the formula gives about 1.001 at t = 1. In between it
  // overshoots: t = 0.2 gives 1 + 0.25 = 1.25.
  if (t == 0 || t == 1) return t;
  constexpr double period = 0.4;
  return std::pow(2, -10 * t) * std::sin((t - period / 4) * (2 * M_PI) / period) + 1;
}

CurrentWeatherCard::CurrentWeatherCard()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ticker_(*this, [this](double e) { step(e); }) {
  ensureForecastStyles();
  set_name("CurrentWeatherCard");
  icon_.set_halign(Gtk::ALIGN_CENTER);
  // The icon's bleed (room for the glow) stands in for the gaps above and below its box.
  icon_.set_margin_top(0);
  // The same scale that step() starts from at elapsed time 0, so the pop-in begins without a jump.
  icon_.setScale(0.8);
  pack_start(icon_, Gtk::PACK_SHRINK);
  temperature_.get_style_context()->add_class("weather-temperature");
  temperature_.set_margin_top(0);
  pack_start(temperature_, Gtk::PACK_SHRINK);
  label_.get_style_context()->add_class("weather-condition");
  label_.set_margin_top(4);
  pack_start(label_, Gtk::PACK_SHRINK);
  feelsLike_.get_style_context()->add_class("weather-feels");
  feelsLike_.set_margin_top(2);
  pack_start(feelsLike_, Gtk::PACK_SHRINK);
  auto* placeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  auto* pin = Gtk::make_managed<Gtk::Image>();
  pin->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_BUTTON);
  pin->set_pixel_size(16);
  pin->get_style_context()->add_class("weather-place-pin");
  place_.get_style_context()->add_class("weather-place");
  place_.set_ellipsize(Pango::ELLIPSIZE_END);
  placeRow->pack_start(*pin, Gtk::PACK_SHRINK);
  placeRow->pack_start(place_, Gtk::PACK_SHRINK);
  placeRow->set_halign(Gtk::ALIGN_CENTER);
  placeRow->set_margin_top(6);
  pack_start(*placeRow, Gtk::PACK_SHRINK);
  stats_.set_homogeneous(true);
  stats_.set_spacing(12);
  stats_.set_margin_start(32);
  stats_.set_margin_end(32);
  stats_.set_margin_top(24);
  // Icons, captions and value labels share one index, and update() writes humidity, wind and
  // pressure in this order.
  const char* icons[] = {"weather-showers-symbolic", "weather-windy-symbolic", "power-profile-balanced-symbolic"};
  const char* captions[] = {"Humidity", "km/h wind", "hPa"};
  for (int i = 0; i < 3; ++i) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    tile->get_style_context()->add_class("weather-stat");
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(icons[i], Gtk::ICON_SIZE_BUTTON);
    img->set_pixel_size(22);
    tile->pack_start(*img, Gtk::PACK_SHRINK);
    // The tile owns the label; the array keeps a plain pointer to it, which update() and
    // statTexts() use without a null check.
    statValues_[i] = styledLabel("", "weather-stat-value");
    statValues_[i]->set_margin_top(6);
    tile->pack_start(*statValues_[i], Gtk::PACK_SHRINK);
    auto* cap = styledLabel(captions[i], "weather-stat-caption");
    cap->set_margin_top(2);
    tile->pack_start(*cap, Gtk::PACK_SHRINK);
    stats_.pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
  }
  pack_start(stats_, Gtk::PACK_SHRINK);
  showTemperature();
}

void CurrentWeatherCard::update(const CurrentWeather& w, const std::string& place, const std::string& label,
                                const std::string& feelsLike) {
  icon_.set(w.condition(), w.isDay);
  label_.set_text(label);
  feelsLike_.set_text(feelsLike);
  place_.set_text(place);
  statValues_[0]->set_text(rounded(w.humidity) + "%");
  statValues_[1]->set_text(rounded(w.windSpeed));
  statValues_[2]->set_text(rounded(w.pressure));
  // Compares with the target and not with the number on screen, so an update that repeats the
  // temperature in mid-count doesn't restart the count.
  if (first_ || w.temperatureF != target_) {
    // A later count starts from the number now shown. If 50 arrives while the text has reached 40
    // on its way to 70, it goes on from 40 to 50.
    from_ = first_ ? 0 : shown_;
    target_ = w.temperatureF;
    elapsedCount_ = 0;
    counting_ = true;
    first_ = false;
  }
  showTemperature();
}

void CurrentWeatherCard::setAnimating(bool on) {
  // Switching off freezes the count and the pop-in where they are; their elapsed times are kept,
  // so both carry on when ticks return.
  ticker_.setEnabled(on);
  icon_.setAnimating(on);
}

void CurrentWeatherCard::step(double elapsed) {
  if (elapsedPop_ < 0.8) {
    // Capped at exactly 0.8, which ends this branch and is the value settled() tests for.
    elapsedPop_ = std::min(0.8, elapsedPop_ + elapsed);
    icon_.setScale(0.8 + 0.2 * weatherElasticOut(elapsedPop_ / 0.8));
  }
  if (counting_) {
    elapsedCount_ += elapsed;
    // After 0.75 s of the 1.5 s the progress is 0.5 and the eased share 0.875, so a count from 0
    // to 80 shows 70.
    const double p = std::min(1.0, elapsedCount_ / 1.5);
    shown_ = from_ + (target_ - from_) * weatherEaseOutCubic(p);
    if (p >= 1) {
      // Sets the exact target, so no rounding error is left in the text or in the start of the
      // next count.
      shown_ = target_;
      counting_ = false;
    }
    showTemperature();
  }
}

void CurrentWeatherCard::showTemperature() { temperature_.set_text(rounded(shown_) + "°F"); }

std::vector<std::string> CurrentWeatherCard::statTexts() const {
  return {statValues_[0]->get_text(), statValues_[1]->get_text(), statValues_[2]->get_text()};
}

QuarterHourlyForecastRow::QuarterHourlyForecastRow(const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), title_(title) {
  ensureForecastStyles();
  set_name("QuarterHourlyForecastRow");
  title_.get_style_context()->add_class("weather-section-title");
  title_.set_xalign(0);
  title_.set_margin_start(24);
  title_.set_margin_end(24);
  pack_start(title_, Gtk::PACK_SHRINK);
  row_.set_homogeneous(true);
  row_.set_margin_start(20);
  row_.set_margin_end(20);
  row_.set_margin_top(12);
  row_.set_margin_bottom(20);
  pack_start(row_, Gtk::PACK_SHRINK);
}

void QuarterHourlyForecastRow::update(const std::vector<HourlyForecast>& slots) {
  // get_children() returns its own vector, so taking children out of the row doesn't disturb the
  // loop.
  for (auto* child : row_.get_children()) {
    row_.remove(*child);
    delete child;
  }
  texts_.clear();
  // With no slots the whole section disappears, title included.
  set_visible(!slots.empty());
  for (const auto& s : slots) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    chip->get_style_context()->add_class("weather-glass");
    chip->get_style_context()->add_class("weather-chip");
    const std::string time = weatherSlotTimeText(s.time);
    auto* t = styledLabel(time, "weather-slot-time");
    // Lets a long time shrink with its chip instead of forcing the equally wide chips to grow.
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    chip->pack_start(*t, Gtk::PACK_SHRINK);
    // Day or night is judged at the slot's own time, so a clear evening can change from sun to
    // moon along the strip.
    const auto look = coloredWeatherIcon(s.condition(), s.time, s.weatherCode);
    chip->pack_start(*tintedIcon(look.iconName, 20, look.colour), Gtk::PACK_SHRINK);
    const std::string temp = rounded(s.temperatureF) + "°";
    chip->pack_start(*styledLabel(temp, "weather-slot-temp"), Gtk::PACK_SHRINK);
    row_.pack_start(*chip, Gtk::PACK_EXPAND_WIDGET);
    texts_.push_back(time + " " + temp);
  }
  // Shows the new chips but not the section itself, so an empty update stays hidden.
  row_.show_all();
}

DailyForecastList::DailyForecastList(const std::string& title, std::string todayText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), title_(title), today_(std::move(todayText)) {
  ensureForecastStyles();
  set_name("DailyForecastList");
  title_.get_style_context()->add_class("weather-section-title");
  title_.set_xalign(0);
  title_.set_margin_start(24);
  title_.set_margin_end(24);
  pack_start(title_, Gtk::PACK_SHRINK);
  card_.get_style_context()->add_class("weather-glass");
  card_.get_style_context()->add_class("weather-daily-card");
  card_.set_margin_start(20);
  card_.set_margin_end(20);
  card_.set_margin_top(12);
  pack_start(card_, Gtk::PACK_SHRINK);
}

void DailyForecastList::update(const std::vector<DailyForecast>& days, Timestamp now) {
  for (auto* child : card_.get_children()) {
    card_.remove(*child);
    delete child;
  }
  rows_.clear();
  set_visible(!days.empty());
  for (const auto& d : days) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(12);
    row->set_margin_bottom(12);
    const std::string name = weatherIsToday(d.date, now) ? today_ : weatherWeekdayText(d.date);
    auto* day = styledLabel(name, "weather-day-name");
    // A minimum width for the name keeps the icons of the rows in one column for short names.
    day->set_size_request(48, -1);
    day->set_xalign(0);
    row->pack_start(*day, Gtk::PACK_SHRINK);
    // Judged twelve hours after the day's timestamp, so a date stamped at midnight is looked up at
    // noon and not at night.
    const auto look = coloredWeatherIcon(d.condition(), d.date + std::chrono::hours(12), d.weatherCode);
    row->pack_start(*tintedIcon(look.iconName, 20, look.colour), Gtk::PACK_SHRINK);
    std::string rain;
    // A missing probability and one of 0 look the same: no drop, no percentage, and an empty
    // string in rows_.
    if (d.precipitationProbability && *d.precipitationProbability > 0) {
      rain = std::to_string(*d.precipitationProbability) + "%";
      auto* drop = Gtk::make_managed<Gtk::Image>();
      drop->set_from_icon_name("weather-showers-symbolic", Gtk::ICON_SIZE_BUTTON);
      drop->set_pixel_size(10);
      drop->set_margin_start(4);
      drop->get_style_context()->add_class("weather-day-rain");
      row->pack_start(*drop, Gtk::PACK_SHRINK);
      row->pack_start(*styledLabel(rain, "weather-day-rain"), Gtk::PACK_SHRINK);
    }
    const std::string low = rounded(d.lowF) + "°F", high = rounded(d.highF) + "°F";
    auto* highLabel = styledLabel(high, "weather-day-high");
    // pack_end fills from the right edge inwards, so adding high, bar, low makes the row read low,
    // bar, high.
    row->pack_end(*highLabel, Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<RangeBar>(dailyRangeBarWidth(high, low));
    bar->set_margin_start(8);
    bar->set_margin_end(8);
    row->pack_end(*bar, Gtk::PACK_SHRINK);
    row->pack_end(*styledLabel(low, "weather-day-low"), Gtk::PACK_SHRINK);
    card_.pack_start(*row, Gtk::PACK_SHRINK);
    rows_.push_back({name, rain, low, high});
  }
  card_.show_all();
}

}  // namespace vantrel
