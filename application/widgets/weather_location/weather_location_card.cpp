/*
 * Lets the user choose whether home weather follows the device or a city found by search. What the
 * card shows comes from the provider's state: a tap on a tile or on a hit writes to
 * weatherLocationProvider, and sync() copies the state back into the tiles, subtitle and search
 * area. Typing runs onQueryChanged(), which waits on a timer before search() asks for cities;
 * showHits() turns the reply into rows, and a tapped row runs pick(). Both search() and pick() run
 * in tasks_ and use the card after a wait, so they must not outlive it.
 */
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/weather_location/weather_location_card.h"

#include <glib.h>

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/text_trim.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;
constexpr auto kSearchDelay = 350ms;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .weather-location-card { padding: 14px 16px 4px 16px; }
    .weather-location-icon { background-color: #E8F2FE; color: #6FB1F0; border-radius: 12px; padding: 8px; }
    .weather-location-title { font-weight: 600; }
    .weather-location-subtitle { color: alpha(@app_muted, 0.92); font-size: 12px; }
    .weather-location-choice { border-radius: 14px; border: 1px solid @app_lilac; background-image: none;
                               background-color: alpha(@app_surface, 0.8); color: @app_ink; padding: 8px 12px; }
    .weather-location-choice:checked { border-color: @app_primary; background-color: alpha(@app_primary, 0.12);
                                       color: @app_primary_ink; }
    .weather-location-field { border-radius: 12px; }
    .weather-location-message { color: alpha(@app_muted, 0.92); font-size: 11px; }
    .weather-location-hit { padding: 6px 8px; border-radius: 10px; }
    .weather-location-hit-subtitle { color: alpha(@app_muted, 0.92); font-size: 11px; }
  )css");
}

Gtk::Box* choiceContent(const char* icon, const std::string& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  box->pack_start(*image, Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  box->set_halign(Gtk::ALIGN_CENTER);
  return box;
}

// Counts UTF-8 characters, not bytes: "Ő" is 2 bytes but counts as 1, so it is still too short to
// search.
std::size_t charCount(const std::string& s) { return g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())); }

}  // namespace

WeatherLocationCard::WeatherLocationCard(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), scope_(container), hungarian_(AppLocalizations::of().isHungarian()) {
  ensureStyles();
  set_name("WeatherLocationCard");
  get_style_context()->add_class("weather-location-card");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->get_style_context()->add_class("weather-location-icon");
  icon->set_valign(Gtk::ALIGN_CENTER);
  title_.set_text(tr("Weather location", "Időjárás helye"));
  title_.set_xalign(0);
  title_.get_style_context()->add_class("weather-location-title");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_lines(2);
  subtitle_.get_style_context()->add_class("weather-location-subtitle");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  head_.pack_start(*icon, Gtk::PACK_SHRINK);
  head_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(head_, Gtk::PACK_SHRINK);

  gps_.add(*choiceContent("find-location-symbolic", "GPS"));
  city_.add(*choiceContent("mark-location-symbolic", tr("City", "Város")));
  for (auto* b : {&gps_, &city_}) {
    b->get_style_context()->add_class("weather-location-choice");
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_focus_on_click(false);
    picker_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
    picker_.set_homogeneous(true);
  }
  gps_.set_name("WeatherLocationGps");
  city_.set_name("WeatherLocationCity");
  auto choose = [this](WeatherLocationMode mode) {
    // sync() flips the tiles with set_active(), which emits toggled as a tap does; without this
    // check it would write the mode again.
    if (syncing_) return;
    platform::state::notifierOf(scope_.container(), weatherLocationProvider).setMode(mode).detach();
    // The tiles are plain toggle buttons, not a radio group. A tap on a pressed GPS tile releases
    // it, and sync() presses it again from the provider's mode; after a switch it releases the
    // other tile.
    sync();  // a tap on the chosen tile keeps it chosen
  };
  gps_.signal_toggled().connect([choose] { choose(WeatherLocationMode::device); });
  city_.signal_toggled().connect([choose] { choose(WeatherLocationMode::manual); });
  pack_start(picker_, Gtk::PACK_SHRINK);

  field_.set_name("WeatherCitySearch");
  field_.set_placeholder_text(tr("Search city", "Város keresése"));
  field_.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  prepareEditableField(field_);
  field_.get_style_context()->add_class("weather-location-field");
  field_.signal_changed().connect([this] { onQueryChanged(); });
  field_.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
    if (pos == Gtk::ENTRY_ICON_SECONDARY) field_.set_text("");  // runs the change with an empty text
  });
  fieldOverlay_.add(field_);
  spinner_.set_halign(Gtk::ALIGN_END);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_margin_end(10);
  spinner_.set_size_request(16, 16);
  // Kept out of show_all(), both the one on the overlay below and the page's, so setSearching()
  // decides when it shows.
  spinner_.set_no_show_all(true);
  fieldOverlay_.add_overlay(spinner_);
  fieldOverlay_.set_overlay_pass_through(spinner_, true);
  search_.pack_start(fieldOverlay_, Gtk::PACK_SHRINK);
  message_.set_xalign(0);
  message_.get_style_context()->add_class("weather-location-message");
  message_.set_no_show_all(true);
  search_.pack_start(message_, Gtk::PACK_SHRINK);
  search_.set_margin_bottom(4);
  // Shown only in city mode, whatever a page's show_all() does; its parts are shown here.
  fieldOverlay_.show_all();
  search_.set_no_show_all(true);
  pack_start(search_, Gtk::PACK_SHRINK);

  scope_.listen(weatherLocationProvider, [this](const auto*, const auto&) { sync(); });
  show_all();
  // Nothing above has pressed a tile or filled the subtitle, so the first state is put in here.
  sync();
}

WeatherLocationCard::~WeatherLocationCard() {
  // The pending callback would use the card after it is gone. The hit box belongs to hitList_, not
  // to search_, so it is taken out before the members are destroyed.
  debounce_.cancel();
  if (hitList_) search_.remove(*hitList_);
}

// Runs at start, after a tile tap and on a change of the provider. The city is trimmed first, so a
// name of blanks counts as no city and shows the prompt to search; "Budapest" gives "Using
// Budapest".
void WeatherLocationCard::sync() {
  const auto& s = scope_.read(weatherLocationProvider);
  const bool manual = s.mode == WeatherLocationMode::manual;
  syncing_ = true;
  gps_.set_active(!manual);
  city_.set_active(manual);
  syncing_ = false;
  const std::string city = trimmedText(s.city.value_or(""));
  if (!manual) subtitle_.set_text(tr("Use this device’s location for Home weather", "A készülék helyét használja a kezdőlap időjárásához"));
  else if (!city.empty()) subtitle_.set_text(tr("Using ", "Használat: ") + city);
  else subtitle_.set_text(tr("Search and pick a city for Home weather", "Keress és válassz várost a kezdőlap időjárásához"));
  search_.set_visible(manual);
}

// Spinner and clear button share the right end of the field, so they take turns. The button
// depends on the field's text at the moment of the call, so call this after a text change, not
// before.
void WeatherLocationCard::setSearching(bool on) {
  searching_ = on;
  spinner_.set_visible(on);
  if (on) spinner_.start();
  else spinner_.stop();
  // The clear button only while idle with text in the field.
  const bool clear = !on && !field_.get_text().empty();
  field_.set_icon_from_icon_name(clear ? "edit-clear-symbolic" : "", Gtk::ENTRY_ICON_SECONDARY);
}

void WeatherLocationCard::setMessage(std::optional<std::string> text) {
  message_.set_visible(text.has_value());
  message_.set_text(text.value_or(""));
}

void WeatherLocationCard::onQueryChanged() {
  // A change within the delay replaces the earlier timer: "Bu" followed 100 ms later by "Bud"
  // makes one search, for "Bud". A search already running is not stopped here; search() checks its
  // reply instead.
  debounce_.cancel();
  const std::string query = trimmedText(field_.get_text());
  if (charCount(query) < 2) {
    showHits({});
    setSearching(false);
    setMessage(std::nullopt);
    return;
  }
  setSearching(true);
  setMessage(std::nullopt);
  debounce_ = platform::Timer::once(kSearchDelay, [this, query] { tasks_.spawn(search(query)); });
}

// query is taken by value because it must outlive the timer callback across the co_await.
platform::Task<void> WeatherLocationCard::search(std::string query) {
  const std::string language = scope_.read(appLocaleProvider);
  auto found = searchWeatherCities(query, language);
  auto hits = co_await std::move(found);
  // A reply for an older query is dropped; the newer search keeps the spinner.
  if (trimmedText(field_.get_text()) != query) co_return;
  const bool none = hits.empty();
  showHits(std::move(hits));
  setSearching(false);
  setMessage(none ? std::optional<std::string>(tr("No matching cities", "Nincs találat")) : std::nullopt);
}

void WeatherLocationCard::showHits(std::vector<WeatherCityHit> hits) {
  if (hitList_) search_.remove(*hitList_);
  hitList_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);  // the old rows go with the old box
  search_.pack_start(*hitList_, Gtk::PACK_SHRINK);
  // New GTK widgets start hidden, and show_all() skips search_, so the box and its rows are shown
  // by hand.
  hitList_->show();
  hitRows_.clear();
  hits_ = std::move(hits);
  for (const auto& hit : hits_) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->get_style_context()->add_class("weather-location-hit");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* name = Gtk::make_managed<Gtk::Label>(hit.name);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    if (const auto sub = hit.subtitle(); !sub.empty()) {
      auto* subtitle = Gtk::make_managed<Gtk::Label>(sub);
      subtitle->set_xalign(0);
      subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
      subtitle->get_style_context()->add_class("weather-location-hit-subtitle");
      texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    line->pack_start(*icon, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->add(*line);
    // The row keeps its own copy of the hit, since the next showHits() replaces hits_.
    row->signal_clicked().connect([this, hit] { tasks_.spawn(pick(hit)); });
    hitList_->pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
    hitRows_.push_back(row);
  }
}

// Waits for the new place to be set before clearing the search, so the hits stay on screen
// meanwhile. The subtitle follows through the provider's listener.
platform::Task<void> WeatherLocationCard::pick(WeatherCityHit hit) {
  auto set = platform::state::notifierOf(scope_.container(), weatherLocationProvider).setManualPlace(std::move(hit));
  co_await std::move(set);
  // Still shown (the task scope drops this otherwise).
  showHits({});
  // Emits a change when there was text, so onQueryChanged() also cancels a pending timer and stops
  // the spinner.
  field_.set_text("");
  setMessage(std::nullopt);
}

}  // namespace vantrel
