#pragma once
// The compact home tab: one recycling list whose first rows are the greeting, the status banner,
// the people strip (or its skeleton), the requests banner and the "Chats" title, then one row per
// visible conversation (or the skeleton rows, the error or the empty row), then the home cards,
// the issues banner and the footer. The compact tab can be pulled to refresh. The expanded empty
// home is the same list without conversation rows, with the desktop people strip and its module
// cards. A new conversation list rebinds only the rows its change set names.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>

#include "application/models/social/app_user.h"
#include "application/core/data/conversation_list.h"
#include "application/models/social/conversation.h"
#include "application/models/social/user_connection.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class VantrelRefreshIndicator;

class HomeList : public Gtk::Box, private RowFactory {
 public:
  struct Options {
    bool compact = true;  // the footer row shows only in the compact layout
    // false: the expanded empty home (the rail lists the chats); the empty-chats hint then shows
    // only while the loaded list is empty.
    bool conversationRows = true;
    // A tap on a conversation (the expanded home selects it; compact pushes the chat page).
    std::function<void(const std::string&)> openConversation;
  };
  explicit HomeList(platform::state::ProviderContainer& container, Options options);

  RecyclingListView& list() { return *list_; }
  // The compact tab's pull to refresh (none in the expanded home).
  VantrelRefreshIndicator* refreshIndicator() { return refresh_; }
  // The pull's refresh: reconnect, weather and pet health, the pets, conversations, people,
  // connections and the activity figures, one after another; the steps left stop once the tab
  // is off screen, and a step that fails ends it (the failure goes on to the caller).
  platform::Task<void> refresh();
  ListScrollController& scroll() { return scroll_; }
  // Every row's key, in order (listed anew on each call; changes read the list in place).
  const std::vector<std::string>& keys() const;
  // How often each key's row was bound (tests: a change rebinds only its rows).
  int bindCount(const std::string& key) const;
  // Whether the list shows the loaded conversations (or their empty or failed state).
  bool conversationsListed() const { return state_ != ListState::loading; }

 private:
  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;
  bool rebindPaintsItsChanges(int kind) const override;

  // The rows: the fixed ones before the conversations, then (`rows`) one per conversation of
  // conversations_, then the fixed ones after.
  struct Keys {
    std::vector<std::string> head;
    bool rows = false;
    std::vector<std::string> tail;
  };
  void onConversations();
  void refreshFixedRows();
  Keys computeKeys() const;
  ListKeys listKeys() const;
  void openActions(const Conversation& c, Gtk::Widget* row);
  // The people strip makes its tiles a batch at a time, as the strip scrolls towards its end:
  // `people` are its first ones, up to the end of the batch.
  void addPeopleTiles(Gtk::Box& row, std::map<std::string, Gtk::Widget*>& shown,
                      const std::vector<const AppUser*>& people);
  // Makes the look keys of `people`, the strip's first ones (those made already stay).
  void ensurePeopleKeys(const std::vector<const AppUser*>& people);
  // The first `upTo` people of the strip as the users list has them now; a person the list no
  // longer holds ends it (the list's change rebinds the strip).
  std::vector<const AppUser*> peopleUpTo(std::size_t upTo) const;
  Gtk::Widget* makePersonTile(const AppUser& person, int width, bool fill);
  void bindPeople(Gtk::Widget& widget);

  platform::state::ProviderContainer& container_;
  Options options_;
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  ListScrollController scroll_;
  RecyclingListView* list_ = nullptr;
  VantrelRefreshIndicator* refresh_ = nullptr;
  Keys keys_;
  mutable std::vector<std::string> allKeys_;  // what keys() listed last
  ConversationList conversations_;
  std::unordered_map<std::string, int> binds_;
  // Whether the requests banner shows, kept until the connections change: every new message
  // reads the fixed rows again.
  mutable std::optional<bool> requestsBanner_;
  // The strip's people, in order, by id (thousands of copies of them would stay in memory); the
  // first peopleShown_ have tiles.
  std::vector<std::string> peopleIds_;
  std::vector<std::string> peopleKeys_;  // per person up to the last with a tile: what it shows
  std::size_t peopleShown_ = 0;
  enum class ListState { loading, error, empty, data } state_ = ListState::loading;
  bool keysGiven_ = false;  // the list has had its rows once
};

}  // namespace vantrel
