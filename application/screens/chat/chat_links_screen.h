#pragma once
// The web links shared in one conversation, by day, newest first, with a search field, day chips
// and the "Including mine" switch; a card opens its link.
#include <string>
#include <string_view>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include "application/core/shell/app_page.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatLinksScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ChatLinksScreen";
  explicit ChatLinksScreen(const AppPage& page);

  // What the page shows: "loader", "error", "none", "nomatch" or "list"; the day titles and
  // the hosts of the cards, in order.
  std::string contentPage() const { return content_.get_visible_child_name(); }
  std::string emptyBody() const { return emptyBody_.get_text(); }
  std::vector<std::string> shownHosts() const { return hosts_; }
  Gtk::SearchEntry& searchEntry() { return search_; }
  Gtk::ToggleButton& todayChip() { return today_; }
  Gtk::ToggleButton& yesterdayChip() { return yesterday_; }
  Gtk::Switch& includingMine() { return mine_; }

 private:
  void redraw();

  std::string conversationId_;
  bool hungarian_;
  platform::state::WatchScope scope_;
  Gtk::SearchEntry search_;
  Gtk::ToggleButton today_, yesterday_;
  Gtk::Switch mine_;
  Gtk::Stack content_;
  Gtk::Box emptyBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label emptyTitle_, emptyBody_;
  Gtk::ScrolledWindow scroll_;
  Gtk::ListBox list_;
  std::vector<std::string> hosts_;
};

}  // namespace vantrel
