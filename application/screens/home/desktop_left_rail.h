#pragma once
// The expanded home's left rail: round entries for the media bank, the board and the notes, a
// divider, one avatar per visible conversation (a recycling list, so thousands cost only the
// rows on screen), and a footer with the home, feedback (open-ticket badges) and settings
// entries. While the list loads it shows only a loader, after a failed load only Retry.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include "application/core/data/conversation_list.h"
#include "application/core/home/home_texts.h"
#include "application/models/social/conversation.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class DesktopLeftRail : public Gtk::Box, private RowFactory {
 public:
  using Select = std::function<void(std::optional<std::string>)>;
  DesktopLeftRail(platform::state::ProviderContainer& container, Select select);
  // Its style sheet, for a page to install with its others before building them
  // (installStyleSheetsOnce).
  static const char* styleSheet();

  void setSelection(const std::optional<std::string>& selection);
  RecyclingListView& list() { return *list_; }
  // Every row's key, in order (listed anew on each call; changes read the list in place).
  const std::vector<std::string>& keys() const;
  // "loading", "error" (only Retry) or "data".
  std::string bodyState() const;
  Gtk::Button& retryButton() { return *retry_; }
  Gtk::Button& homeEntry() { return *home_; }
  // The feedback entry's badges as shown (none while the tickets load or failed).
  const RailTicketCounts& ticketCounts() const { return ticketCounts_; }
  Gtk::Widget& feedbackEntry() { return *feedback_; }
  Gtk::Box& footer() { return footer_; }

 protected:
  // Always 110 wide, whatever its rows would like.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;
  // An item bound again paints what changed itself: its count, its avatar, its ring's style.
  bool rebindPaintsItsChanges(int kind) const override;
  void onConversations();
  void onTickets();
  bool signedIn() const;
  ListKeys listKeys() const;

  platform::state::ProviderContainer& container_;
  Select select_;
  platform::state::WatchScope scope_;
  ListScrollController scroll_;
  RecyclingListView* list_ = nullptr;
  Gtk::Stack body_;
  Gtk::Button* retry_ = nullptr;
  Gtk::Button* home_ = nullptr;
  Gtk::Button* feedback_ = nullptr;
  RailTicketCounts ticketCounts_;
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 4};
  std::optional<std::string> selection_;
  // Whether the rows are listed: the module entries and the divider, then one per conversation.
  bool rows_ = false;
  mutable std::vector<std::string> allKeys_;  // what keys() listed last
  ConversationList conversations_;
};

}  // namespace vantrel
