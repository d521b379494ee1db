#pragma once
// When the assistant looked at the user's coarse location, as the server lists it: fetched on
// every opening and with the bar's refresh; a failure shows its text with "Retry".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/location/orlaine_location_peek_entry.h"
#include "platform/async/guarded.h"

namespace vantrel {

// The purpose's label and icon name ("weather", "avatar", "nearby"; anything else is a sync).
struct OrlainePeekPurposeLook {
  std::string label;
  const char* icon;
};
OrlainePeekPurposeLook orlainePeekPurposeLook(const std::string& purpose, bool hungarian);
// One of the five pastel tints, always the same for one purpose.
unsigned orlainePeekPurposeTint(const std::string& purpose);
// "Just now" under 2 minutes (also ahead of now), then "<n>m", the time of day, "<n>d", the date.
std::string orlainePeekAgeText(Timestamp now, Timestamp peekedAt, const std::string& locale);

class OrlaineLocationPeeksScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "OrlaineLocationPeeksScreen";
  OrlaineLocationPeeksScreen();

  bool loading() const { return loading_; }
  std::optional<std::string> error() const { return error_; }
  // The tiles' titles in order (the entries' places).
  std::vector<std::string> tileTitles() const;
  bool showsEmptyText() const { return empty_.get_visible() && empty_.get_mapped(); }
  Gtk::Button& refreshButton() { return refresh_; }
  Gtk::Button& retryButton() { return retry_; }

 private:
  void load();
  platform::Task<void> run();
  void showList(const std::vector<OrlaineLocationPeekEntry>& entries);

  bool hungarian_;
  bool loading_ = true;
  std::optional<std::string> error_;
  Gtk::Button refresh_;
  Gtk::Stack body_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label errorText_;
  Gtk::Button retry_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label intro_, empty_;
  std::unique_ptr<Gtk::Box> tiles_;  // replaced with each answer
  std::vector<std::string> titles_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
