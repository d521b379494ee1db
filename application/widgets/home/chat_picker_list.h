#pragma once
// The list of the user's chats a "send into a chat" screen picks from: one button per visible
// conversation, titled with the group's name ("Group" without one) or the other member's display
// name ("..." when unknown; oneself in a chat with oneself). Kept current with the chats and users.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatPickerList : public Gtk::Box {
 public:
  struct Options {
    int avatarSize = 0;  // 0: names only
    bool ellipsize = false;
  };
  // `onPick` gets the conversation's id and the row's title; it may destroy the list.
  using PickFn = std::function<void(const std::string& conversationId, const std::string& title)>;
  ChatPickerList(Options options, PickFn onPick);

  struct Row {
    std::string conversationId;
    std::string title;
    Gtk::Button* button;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  void rebuild();

  platform::state::WatchScope scope_;
  Options options_;
  PickFn onPick_;
  std::vector<Row> rows_;
};

}  // namespace vantrel
