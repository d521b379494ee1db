#pragma once
// The chat list's action card: over a dimmed window, near its anchor and fully on screen, a
// header with the conversation's avatar, name and last-message line and one or two large tiles
// ("Empty chat" and, where allowed, "Delete chat"). A tile closes the card, then runs its action;
// a tap beside the card or Escape closes it without one.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "application/core/home/chat_list_menu_geometry.h"
#include "platform/async/task.h"

namespace vantrel {

class ModalLayer;

struct ChatListActionMenuOptions {
  Gtk::Widget* avatar = nullptr;  // managed; the header takes it
  std::string title;
  std::string subtitle;  // the header shows it only when not blank
  std::string emptyLabel;
  std::string deleteLabel;
  std::function<void()> onEmpty;
  std::function<void()> onDelete;  // none: no delete tile
  std::optional<MenuPoint> anchor;  // none: half the width, 40 % of the height
};

// Completes once the card has closed; it does not wait for the action.
platform::Task<void> showChatListActionMenu(Gtk::Widget* context, ChatListActionMenuOptions menu);

// The open card's layer, or null (tests).
ModalLayer* openChatListActionMenu();

}  // namespace vantrel
