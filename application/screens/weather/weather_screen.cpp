/*
 * Shows the home weather as one of three stacked views: waiting, no weather, or data. render()
 * chooses the view whenever the provider changes, once a minute and at the end of construction; it
 * passes a usable snapshot to showData(), starts or resets the entry fade through syncFade(), and
 * ends in syncAnimations(). That last method combines route, foreground and mapped state into
 * `animate_`, which gates the moving widgets and both frame tickers. The tickers keep their own
 * elapsed seconds, so a paused animation resumes where it stopped.
 */
#include "application/screens/weather/weather_screen.h"

#include <cmath>
#include <utility>

#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/home_weather_ui.h"
#include "application/core/weather/weather_daytime.h"
#include "application/core/weather/weather_display_model.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/weather_texts.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

constexpr double kFadeSeconds = 1.2;
constexpr double kPulseSeconds = 2.0;

void ensureScreenStyles() {
  installStyleSheetOnce(R"css(
    .weather-screen { background-color: black; }
    .weather-screen .weather-bar, .weather-screen .weather-bar button { background: none; border: none; box-shadow: none; color: white; }
    .weather-screen .weather-bar-title { color: white; font-size: 18px; font-weight: 600; }
    .weather-screen scrolledwindow, .weather-screen viewport { background: none; }
    .weather-pulse { color: rgba(255,255,255,0.38); }
    .weather-cloud-off { color: rgba(255,255,255,0.5); }
    .weather-error-text { color: rgba(255,255,255,0.8); font-size: 16px; }
    .weather-retry { color: white; background: rgba(255,255,255,0.15); border: none; border-radius: 30px;
                     padding: 14px 28px; box-shadow: none; }
    .weather-retry label, .weather-retry image { color: white; }
  )css");
}

// The waiting and no-weather views' backdrop.
class WeatherBackdrop : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The gradient is rebuilt at each draw because its end point is the widget's current bottom
    // right corner.
    const double w = get_allocated_width(), h = get_allocated_height();
    auto g = Cairo::LinearGradient::create(0, 0, w, h);
    weatherpaint::addStop(g, 0, 0xFF1A1A2E);
    weatherpaint::addStop(g, 0.5, 0xFF16213E);
    weatherpaint::addStop(g, 1, 0xFF0F3460);
    cr->set_source(g);
    cr->paint();
    return true;
  }
};

// Cubic ease for `t` from 0 to 1, slow at both ends. The halves mirror each other and meet at 0.5:
// 0.25 gives 4 * 0.015625 = 0.0625, and 0.75 gives 1 - 0.125 / 2 = 0.9375.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

Gtk::Box* gap(int h) {
  auto* b = Gtk::make_managed<Gtk::Box>();
  b->set_size_request(-1, h);
  return b;
}

}  // namespace

WeatherScreen::WeatherScreen()
    : scope_(appProviderContainer()),
      hungarian_(AppLocalizations::of().isHungarian()),
      nextHour_(weatherText(WeatherText::nextHour, hungarian_)),
      chart_(weatherText(WeatherText::laterToday, hungarian_)),
      daily_(weatherText(WeatherText::forecast, hungarian_), weatherText(WeatherText::today, hungarian_)),
      fadeTicker_(*this,
                  [this](double e) {
                    // Time is summed per frame, and `p` is capped at 1 so a late frame can't
                    // overshoot. The card's top margin is derived from the fade: a 200 pixel card
                    // at fade 0.5 gets 8 + 15 = 23, and at fade 1 it rests at 8, the margin the
                    // constructor also sets.
                    fadeElapsed_ += e;
                    const double p = std::min(1.0, fadeElapsed_ / kFadeSeconds);
                    fade_ = weatherEaseOutCubic(p);
                    card_.set_opacity(fade_);
                    nextHour_.set_opacity(fade_);
                    chart_.set_opacity(fade_);
                    daily_.set_opacity(fade_);
                    // The slide: each content rises from a fraction of its height below its place.
                    card_.set_margin_top(8 + static_cast<int>(0.15 * card_.get_allocated_height() * (1 - fade_)));
                    // Once finished, the ticker switches itself off; syncAnimations() checks the
                    // elapsed time so that it doesn't switch it on again.
                    if (p >= 1) fadeTicker_.setEnabled(false);
                  }),
      pulseTicker_(pulsingSun_, [this](double e) {
        // One pulse takes 4 seconds, 2 up and 2 down, and fmod keeps the sum inside it. At 1
        // second `leg` is 0.5 and the opacity 0.75; at 2 seconds it peaks at 1; at 3 seconds `leg`
        // is 2 - 1.5 = 0.5 again, on the way down.
        pulseElapsed_ = std::fmod(pulseElapsed_ + e, 2 * kPulseSeconds);
        const double leg = pulseElapsed_ < kPulseSeconds ? pulseElapsed_ / kPulseSeconds
                                                          : 2 - pulseElapsed_ / kPulseSeconds;
        pulsingSun_.set_opacity(0.5 + 0.5 * easeInOut(leg));
      }) {
  ensureScreenStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("weather-screen");

  // Waiting view: the pulsing sun, the loader and the card's reserved places.
  pulsingSun_.set_from_icon_name("weather-clear-symbolic", Gtk::ICON_SIZE_DIALOG);
  pulsingSun_.set_pixel_size(80);
  pulsingSun_.get_style_context()->add_class("weather-pulse");
  loadingBox_.pack_start(pulsingSun_, Gtk::PACK_SHRINK);
  auto* loader = Gtk::make_managed<AppLoader>(22, std::string("#FFFFFF"));
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_margin_top(24);
  loadingBox_.pack_start(*loader, Gtk::PACK_SHRINK);
  // Each entry is width, height and top margin. The empty boxes take 144 pixels of height plus 70
  // of margins, which holds the sun and loader above the middle of the centred column.
  const int places[][3] = {{120, 96, 32}, {140, 18, 12}, {100, 14, 6}, {180, 16, 20}};
  for (const auto& p : places) {
    auto* b = Gtk::make_managed<Gtk::Box>();
    b->set_size_request(p[0], p[1]);
    b->set_halign(Gtk::ALIGN_CENTER);
    b->set_margin_top(p[2]);
    loadingBox_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  buildBackdropView(loadingBox_, "loading");

  // No-weather view.
  auto* cloudOff = Gtk::make_managed<Gtk::Image>();
  cloudOff->set_from_icon_name("weather-severe-alert-symbolic", Gtk::ICON_SIZE_DIALOG);
  cloudOff->set_pixel_size(72);
  cloudOff->get_style_context()->add_class("weather-cloud-off");
  errorBox_.pack_start(*cloudOff, Gtk::PACK_SHRINK);
  errorText_.set_text(weatherText(WeatherText::locationMessage, hungarian_));
  errorText_.set_line_wrap(true);
  errorText_.set_justify(Gtk::JUSTIFY_CENTER);
  errorText_.set_max_width_chars(40);
  errorText_.set_margin_top(20);
  errorText_.get_style_context()->add_class("weather-error-text");
  errorBox_.pack_start(errorText_, Gtk::PACK_SHRINK);
  auto* retryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* retryIcon = Gtk::make_managed<Gtk::Image>();
  retryIcon->set_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  retryRow->pack_start(*retryIcon, Gtk::PACK_SHRINK);
  retryRow->pack_start(*Gtk::make_managed<Gtk::Label>(weatherText(WeatherText::retry, hungarian_)), Gtk::PACK_SHRINK);
  retry_.add(*retryRow);
  retry_.get_style_context()->add_class("weather-retry");
  retry_.set_halign(Gtk::ALIGN_CENTER);
  retry_.set_margin_top(28);
  retry_.signal_clicked().connect([this] { tasks_.spawn(refresh()); });
  errorBox_.pack_start(retry_, Gtk::PACK_SHRINK);
  errorBox_.set_margin_start(32);
  errorBox_.set_margin_end(32);
  buildBackdropView(errorBox_, "error");

  // Data view: background, particles, then the pull-to-refresh column.
  dataView_.add(background_);
  dataView_.add_overlay(effects_);
  // The effects layer covers the background, so it must let pointer input through.
  dataView_.set_overlay_pass_through(effects_, true);
  card_.set_margin_top(8);
  card_.set_margin_bottom(16);
  column_.pack_start(card_, Gtk::PACK_SHRINK);
  column_.pack_start(nextHour_, Gtk::PACK_SHRINK);
  column_.pack_start(chart_, Gtk::PACK_SHRINK);
  column_.pack_start(*gap(20), Gtk::PACK_SHRINK);
  column_.pack_start(daily_, Gtk::PACK_SHRINK);
  column_.pack_start(*gap(32), Gtk::PACK_SHRINK);
  column_.set_margin_top(56);  // below the app bar
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pull_ = std::make_unique<VantrelRefreshIndicator>([this] { return refresh(); }, scroller_);
  dataView_.add_overlay(*pull_);
  body_.add(dataView_, "data");
  add(body_);

  // The transparent bar over every view.
  bar_.get_style_context()->add_class("weather-bar");
  bar_.pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(weatherText(WeatherText::screenTitle, hungarian_));
  title->get_style_context()->add_class("weather-bar-title");
  bar_.pack_start(*title, Gtk::PACK_SHRINK);
  bar_.set_valign(Gtk::ALIGN_START);
  bar_.set_margin_start(4);
  bar_.set_margin_top(4);
  add_overlay(bar_);
  // This must come before the first render(): a Gtk::Stack does not switch to a child that is
  // still hidden.
  show_all();
  // Set after the show_all() above, which still had to reach these three. From now on a show_all()
  // from outside leaves their visibility alone.
  nextHour_.set_no_show_all(true);
  chart_.set_no_show_all(true);
  daily_.set_no_show_all(true);

  auto& c = scope_.container();
  scope_.listen(homeWeatherProvider, [this](const auto*, const auto&) { render(); });
  scope_.listen(appInForegroundProvider, [this](const auto*, const auto&) { syncAnimations(); });
  // The route is looked up on map because the screen has no ancestors yet while it is being
  // constructed.
  signal_map().connect([this] {
    followRoute();
    syncAnimations();
  });
  // GTK clears the mapped flag before this handler runs, so syncAnimations() sees false and stops
  // everything.
  signal_unmap().connect([this] { syncAnimations(); });
  dayNight_ = platform::Timer::periodic(60s, [this] { render(); });
  // Once, after the first frame: the 15-minute steps, when the published weather has none.
  firstFrame_ = Glib::signal_idle().connect([this, &c] {
    if (!quarterHourRequested_) {
      quarterHourRequested_ = true;
      tasks_.spawn(platform::state::notifierOf(c, homeWeatherProvider).ensureQuarterHourlyForecast());
    }
    return false;
  });
  render();
}

// The idle handler, the timer and the route subscription all hold a plain `this`, so each is ended
// here before the members are destroyed.
WeatherScreen::~WeatherScreen() {
  firstFrame_.disconnect();
  dayNight_.cancel();
  if (routeSub_) appRouteObserver().unsubscribe(std::exchange(routeSub_, 0));
}

// `content` is a member of the screen, while the overlay and backdrop around it are managed by
// their parents. `name` is the key that render() and syncAnimations() use for this view.
void WeatherScreen::buildBackdropView(Gtk::Box& content, const char* name) {
  auto* view = Gtk::make_managed<Gtk::Overlay>();
  view->add(*Gtk::make_managed<WeatherBackdrop>());
  content.set_halign(Gtk::ALIGN_CENTER);
  content.set_valign(Gtk::ALIGN_CENTER);
  view->add_overlay(content);
  body_.add(*view, name);
}

// The task carries no data back. What the page shows is read in render() when the provider reports
// a change.
platform::Task<void> WeatherScreen::refresh() {
  co_await platform::state::notifierOf(scope_.container(), homeWeatherProvider).refreshForWeatherScreen();
}

void WeatherScreen::render() {
  const auto& weather = scope_.read(homeWeatherProvider);
  // An error counts before any value the provider may still hold, so the no-weather view is chosen
  // then.
  const HomeWeatherState* state = weather.hasError() ? nullptr : weather.valueOrNull();
  // Neither value nor error means still waiting. The fade is left untouched here, so data that
  // comes back after a wait does not fade in a second time; only the no-weather branch resets it.
  if (!state && !weather.hasError()) {
    body_.set_visible_child("loading");
  } else if (!state || state->locationUnavailable || !state->snapshot) {
    syncFade(false);
    body_.set_visible_child("error");
  } else {
    // No push transition runs on this navigator, so the entry has finished once shown.
    syncFade(true);
    showData(*state);
    body_.set_visible_child("data");
  }
  // Must stay last: it asks the stack which view is visible, and it also takes back the ticker
  // start made in syncFade() when the page may not animate.
  syncAnimations();
}

void WeatherScreen::showData(const HomeWeatherState& state) {
  // A single `now` serves the whole pass, so the card, the sky, the slots and the daily list can't
  // fall on different sides of an hour or midnight.
  const auto now = weatherNow();
  const auto& snap = *state.snapshot;
  const CurrentWeather current = currentWeatherFromSnapshot(snap, now);
  background_.set(countryCodeFromSnapshot(snap), weatherConditionFromCode(current.weatherCode), current.isDay);
  effects_.set(current.condition(), weatherEffectIntensity(current));
  card_.update(current, locationLabelFromSnapshot(snap), homeWeatherLabel(hungarian_, snap.weatherCode, now),
               weatherText(WeatherText::feelsPrefix, hungarian_) + std::to_string(roundedDegrees(snap.feelsLikeF)) +
                   "°");
  // The list stays empty for every source but openweathermap, and the row is still updated with it
  // so that earlier slots don't linger.
  std::vector<HourlyForecast> slots;
  if (state.source == WeatherSource::openweathermap)
    slots = nextFourQuarterHourSlots(quarterHourlyForecastsFromState(state), now);
  nextHour_.update(slots);
  chart_.update(hourlyRestOfTodayFromState(state));
  daily_.update(dailyForecastsFromState(state), now);
}

// Acts only when `show` differs from `fadeStarted_`. The minute tick and repeated provider updates
// therefore pass through without restarting the fade.
void WeatherScreen::syncFade(bool show) {
  if (show && !fadeStarted_) {
    fadeStarted_ = true;
    fadeElapsed_ = 0;
    fade_ = 0;
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&card_), static_cast<Gtk::Widget*>(&nextHour_),
                           static_cast<Gtk::Widget*>(&chart_), static_cast<Gtk::Widget*>(&daily_)})
      w->set_opacity(0);
    fadeTicker_.setEnabled(true);
  } else if (!show && fadeStarted_) {
    // Clearing the flag makes the next data view fade in from the start. The opacities needn't be
    // touched, as that start sets them to 0.
    fadeStarted_ = false;
    fadeTicker_.setEnabled(false);
    fade_ = 0;
  }
}

void WeatherScreen::syncAnimations() {
  const bool foreground = scope_.read(appInForegroundProvider);
  // All three must hold: no page lies over this one, the app is in the foreground and the widget
  // is mapped. Every event that changes one of them calls this method again.
  animate_ = routeVisible_ && foreground && get_mapped();
  const bool data = body_.get_visible_child_name() == "data";
  background_.setAnimating(animate_ && data);
  effects_.setAnimating(animate_ && data);
  card_.setAnimating(animate_ && data);
  pulseTicker_.setEnabled(animate_ && body_.get_visible_child_name() == "loading");
  // The entry fade pauses with the rest and goes on where it stood.
  if (fadeStarted_ && fadeElapsed_ < kFadeSeconds) fadeTicker_.setEnabled(animate_);
}

// The page route this screen lies on: a page pushed over it pauses every animation.
void WeatherScreen::followRoute() {
  // The loop has no early exit, so if several routes contain this screen the last one in the list
  // is taken.
  const AppRoute* found = nullptr;
  for (const auto& r : appNavigator().routes())
    if (r->widget && (r->widget == this || is_ancestor(*r->widget))) found = r.get();
  // Mapping again on the same route keeps the existing subscription. Without this check each map
  // would subscribe anew.
  if (!found || found == route_) return;
  if (routeSub_) appRouteObserver().unsubscribe(routeSub_);
  route_ = found;
  routeSub_ = appRouteObserver().subscribe(found, [this](bool covered) {
    routeVisible_ = !covered;
    syncAnimations();
  });
}

}  // namespace vantrel
