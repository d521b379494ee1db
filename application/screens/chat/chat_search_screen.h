#pragma once
// Searching one conversation on its own page: the query field, the four kind chips, and result
// cards with the searched words marked. The page closes with the tapped card's message, which
// the chat page then jumps to, or with nothing when the user goes back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include "application/core/chat/search/chat_search.h"
#include "application/core/shell/app_page.h"
#include "application/models/chat/message.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatSearchScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ChatSearchScreen";
  explicit ChatSearchScreen(const AppPage& page);
  ~ChatSearchScreen() override;

  // What the body shows: "loader", "error", "none", "results" or "start".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  std::string errorText() const { return errorText_; }
  ChatSearchFilter filter() const { return filter_; }
  const std::vector<Message>& results() const { return results_; }
  std::string countText() const { return count_.get_text(); }
  Gtk::Entry& queryField() { return query_; }
  Gtk::Button& searchButton() { return search_; }
  Gtk::ToggleButton& chip(ChatSearchFilter f) { return chips_[static_cast<int>(f)]; }
  // The result cards in order; activating one closes the page with its message.
  Gtk::ListBox& resultList() { return list_; }
  // The card's shown text as Pango markup, highlights included.
  std::string cardMarkup(std::size_t index) const;

  void search();
  void setFilter(ChatSearchFilter f);
  void clearQuery();

 protected:
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  platform::Task<void> runSearch(int serial, ChatSearchFilter filter, std::string query);
  void showBody();
  void rebuildCards();
  void restyleChips();
  std::string senderLine(const Message& m, bool* own) const;

  std::string conversationId_;
  bool hungarian_;
  platform::state::WatchScope scope_;
  platform::TaskScope tasks_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button back_, search_;
  Gtk::Entry query_;
  Gtk::Box chipRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ToggleButton chips_[4];
  bool restyling_ = false;
  Gtk::Stack body_;
  Gtk::Box resultsBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label count_;
  Gtk::ScrolledWindow scroll_;
  Gtk::ListBox list_;
  std::vector<Gtk::Label*> cardTexts_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 0};
  ChatSearchFilter filter_ = ChatSearchFilter::all;
  std::vector<Message> results_;
  bool loading_ = false;
  bool searched_ = false;
  bool justMapped_ = false;  // mapped in this turn of the main loop
  std::string errorText_;
  int serial_ = 0;
};

}  // namespace vantrel
