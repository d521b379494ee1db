#pragma once
// The settings card for where the home weather is for: the current choice in its subtitle, a
// picker of "GPS" (the device position) and "City", and, for a city, a search field whose hits
// (350 ms after the last keystroke, for 2 characters or more) pick the place. A reply for an
// older query is dropped; a search without hits says "No matching cities".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/weather/weather_location_prefs.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class WeatherLocationCard : public Gtk::Box {
 public:
  explicit WeatherLocationCard(platform::state::ProviderContainer& container);
  ~WeatherLocationCard() override;

  std::string title() const { return title_.get_text(); }
  std::string subtitle() const { return subtitle_.get_text(); }
  Gtk::ToggleButton& gpsChoice() { return gps_; }
  Gtk::ToggleButton& cityChoice() { return city_; }
  Gtk::Entry& searchField() { return field_; }
  bool searchShown() const { return search_.get_visible(); }
  bool searching() const { return searching_; }
  // The small line under the field ("No matching cities"), empty when none.
  std::string message() const { return message_.get_visible() ? std::string(message_.get_text()) : std::string(); }
  const std::vector<WeatherCityHit>& hits() const { return hits_; }
  // The hit rows in order (a tap picks the place).
  const std::vector<Gtk::Button*>& hitRows() const { return hitRows_; }

 private:
  void sync();
  void onQueryChanged();
  void setSearching(bool on);
  void setMessage(std::optional<std::string> text);
  void showHits(std::vector<WeatherCityHit> hits);
  platform::Task<void> search(std::string query);
  platform::Task<void> pick(WeatherCityHit hit);
  std::string tr(const char* en, const char* hu) const { return hungarian_ ? hu : en; }

  platform::state::WatchScope scope_;
  bool hungarian_;
  bool syncing_ = false;
  bool searching_ = false;
  Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  Gtk::Box picker_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ToggleButton gps_, city_;
  Gtk::Box search_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Overlay fieldOverlay_;
  Gtk::Entry field_;
  Gtk::Spinner spinner_;
  Gtk::Label message_;
  std::unique_ptr<Gtk::Box> hitList_;  // replaced with each list of hits
  std::vector<WeatherCityHit> hits_;
  std::vector<Gtk::Button*> hitRows_;
  platform::Timer debounce_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
