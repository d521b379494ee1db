/*
 * Keeps a button on the home page in step with the weather, the language and the greeting mode. A
 * change in one of those three providers, or the minute timer, leads to the same update(), which
 * reads all the state afresh and either hides the chip or refills every label and the pictogram.
 * Nothing is patched piecemeal, so the order in which changes arrive doesn't matter. The pictogram
 * view only stores what update() gives it and renders the themed icon when GTK asks for a draw.
 */
#include "application/widgets/weather_ui/home_weather_chip.h"

#include <cmath>

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include "application/core/common/text_trim.h"
#include "application/core/home/home_prefs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_page.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

// Sizes are absolute pixels in Pango units of 1/1024, so the font DPI setting doesn't alter them:
// 14 px becomes 14336. The cast drops fractions, so a spacing of -0.4 px becomes -409.
Pango::AttrList textAttrs(double px, Pango::Weight weight, double letterSpacing = 0) {
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(px * PANGO_SCALE));
  attrs.insert(size);
  auto w = Pango::Attribute::create_attr_weight(weight);
  attrs.insert(w);
  if (letterSpacing != 0) {
    auto ls = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(letterSpacing * PANGO_SCALE));
    attrs.insert(ls);
  }
  return attrs;
}

// The pulse stands at 0 (nothing starts it), so the pictogram sits half the amplitude above
// its centred place: (easeInOut(0) - 0.5) x amplitude.
double bobOffsetAtRest(double amplitude) { return -0.5 * amplitude; }

}  // namespace

void WeatherPictogramView::set(WeatherPictogram pictogram, std::uint32_t argb, int size, int boxHeight,
                               double bobOffset) {
  pictogram_ = pictogram;
  colour_ = argb;
  size_ = size;
  bobOffset_ = bobOffset;
  // The width follows the icon, while the height comes from the style, which leaves room for the
  // vertical offset.
  set_size_request(size, boxHeight);
  queue_draw();
}

bool WeatherPictogramView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto theme = Gtk::IconTheme::get_default();
  const int scale = get_scale_factor();
  // Passing the scale factor asks for an icon with enough device pixels to stay sharp on a dense
  // screen. If the theme has no such icon, the view stays blank.
  auto info = theme->lookup_icon(weatherPictogramIconName(pictogram_), size_, scale, Gtk::ICON_LOOKUP_FORCE_SIZE);
  if (!info) return true;
  Gdk::RGBA rgba;
  // Unpacks 0xAARRGGBB into fractions: 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and alpha 1.
  rgba.set_rgba(((colour_ >> 16) & 0xFF) / 255.0, ((colour_ >> 8) & 0xFF) / 255.0, (colour_ & 0xFF) / 255.0,
                ((colour_ >> 24) & 0xFF) / 255.0);
  bool wasSymbolic = false;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  try {
    // One colour fills all four symbolic roles (foreground, success, warning, error), so the icon
    // comes out in a single tone. An icon that isn't symbolic keeps its own colours. Loading can
    // throw, and an exception must not escape into GTK's draw handling.
    pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, wasSymbolic);
  } catch (const Glib::Error&) {
    return true;
  }
  if (!pixbuf) return true;
  // The pixbuf is measured in device pixels and the widget in logical ones: 56 px at scale 2 takes
  // up 28.
  const double w = pixbuf->get_width() / static_cast<double>(scale);
  const double h = pixbuf->get_height() / static_cast<double>(scale);
  const double x = (get_allocated_width() - w) / 2;
  // y grows downwards, so the negative resting offset raises the icon: an amplitude of 4 gives -2.
  const double y = (get_allocated_height() - h) / 2 + bobOffset_;
  cr->save();
  cr->translate(x, y);
  // Comes after the translation, so that x and y still count in logical pixels.
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
  cr->paint();
  cr->restore();
  return true;
}

const char* HomeWeatherChip::styleSheet() {
  return R"css(
    button.home-weather-chip { padding: 0; min-height: 0; min-width: 0; border: none; border-radius: 12px;
                               background: none; box-shadow: none; }
    button.home-weather-chip:hover { background-color: rgba(124, 111, 240, 0.08); }
    .home-weather-minor { color: #8E86AE; }
  )css";
}

HomeWeatherChip::HomeWeatherChip(platform::state::ProviderContainer& container) : scope_(container) {
  installStyleSheetOnce(styleSheet());
  set_name("HomeWeatherChip");
  get_style_context()->add_class("home-weather-chip");
  set_relief(Gtk::RELIEF_NONE);
  set_valign(Gtk::ALIGN_START);
  for (auto* l : {&temperature_, &feelsLike_, &city_, &condition_}) {
    l->set_xalign(0);
    texts_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  temperature_.get_style_context()->add_class("home-weather-temperature");
  feelsLike_.get_style_context()->add_class("home-weather-minor");
  city_.get_style_context()->add_class("home-weather-city");
  city_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Together with the ellipsis this keeps a long city name from widening the chip.
  city_.set_max_width_chars(16);
  condition_.get_style_context()->add_class("home-weather-minor");
  pictogram_.set_valign(Gtk::ALIGN_START);
  row_.pack_start(pictogram_, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_START);
  row_.pack_start(texts_, Gtk::PACK_SHRINK);
  add(row_);
  signal_clicked().connect([] { pushAppPage(appNavigator(), AppPage{"WeatherScreen", ""}).detach(); });
  show_all();
  // Must follow show_all(), which it would otherwise block for this button. From here on a
  // show_all() by the parent can't reveal a chip that update() has hidden.
  set_no_show_all(true);
  scope_.listen(homeWeatherProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(appLocaleProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(homeGreetingModeProvider, [this](const auto*, const auto&) { update(); });
  // Day and night follow the clock.
  dayNight_ = platform::Timer::periodic(60s, [this] { update(); });
  // Sets the first state at once instead of waiting for a change or the first minute.
  update();
}

// The timer's callback holds `this`, so it is cancelled before the members it uses are destroyed.
HomeWeatherChip::~HomeWeatherChip() { dayNight_.cancel(); }

void HomeWeatherChip::update() {
  const HomeGreetingMode mode = scope_.read(homeGreetingModeProvider);
  const auto& weather = scope_.read(homeWeatherProvider);
  const HomeWeatherState* state = weather.hasError() ? nullptr : weather.valueOrNull();
  // The null test has to come before usable(), as an error or a missing value leaves no state to
  // ask.
  if (mode == HomeGreetingMode::hidden || weather.isLoading() || !state || !state->usable()) {
    // Only the accessible text is cleared; the labels keep their last contents while hidden, so
    // ask showing() before relying on their texts.
    accessible_.clear();
    hide();
    return;
  }
  const auto style = homeGreetingStyleFor(mode, true);
  const auto& snap = *state->snapshot;
  const bool hu = AppLocalizations::of().isHungarian();
  const auto look = weatherConditionLook(snap.weatherCode);
  const long t = roundedDegrees(snap.temperatureF);
  const long f = roundedDegrees(snap.feelsLikeF);
  // A missing city and one made only of blanks both end up empty, which hides the label below and
  // drops the city from the accessible text.
  const std::string city = trimmedText(snap.city.value_or(""));
  const std::string label = hu ? look.hu : look.en;

  pictogram_.set(look.pictogram, look.colour, static_cast<int>(style.weatherIconSize),
                 static_cast<int>(std::ceil(style.weatherIconBoxHeight)), bobOffsetAtRest(style.weatherBobAmplitude));
  pictogram_.set_margin_end(static_cast<int>(style.weatherGap));
  temperature_.set_text(std::to_string(t) + "°");
  auto tempAttrs = textAttrs(style.temperatureSize, Pango::WEIGHT_BOLD, -0.4);
  temperature_.set_attributes(tempAttrs);
  feelsLike_.set_text((hu ? "Érz. " : "Feels ") + std::to_string(f) + "°");
  auto feelsAttrs = textAttrs(style.feelsLikeSize, Pango::WEIGHT_NORMAL);
  feelsLike_.set_attributes(feelsAttrs);
  feelsLike_.set_visible(style.showsFeelsLike);
  city_.set_text(city);
  auto cityAttrs = textAttrs(style.citySize, Pango::WEIGHT_BOLD);
  city_.set_attributes(cityAttrs);
  city_.set_visible(!city.empty());
  condition_.set_text(label);
  auto labelAttrs = textAttrs(style.weatherLabelSize, Pango::WEIGHT_SEMIBOLD);
  condition_.set_attributes(labelAttrs);
  const bool tight = mode == HomeGreetingMode::small || mode == HomeGreetingMode::compact;
  row_.set_margin_start(tight ? 2 : 4);
  row_.set_margin_end(tight ? 2 : 4);
  row_.set_margin_top(tight ? 0 : 2);
  row_.set_margin_bottom(tight ? 0 : 2);
  // Reads like "21°, Rain, Paris", or "21°, Rain" without a city. The felt temperature is not part
  // of it.
  accessible_ = std::to_string(t) + "°, " + label + (city.empty() ? std::string() : ", " + city);
  if (auto atk = get_accessible()) atk->set_name(accessible_);
  show();
}

}  // namespace vantrel
