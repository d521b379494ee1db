#pragma once
// The floating action overlay of a message: the quick reactions, the receipt lines and the
// action card, opened next to the pointer. It only shows what it is given and reports the choice
// after it has closed.
#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/message_menu.h"

namespace vantrel {

// A detail line under the receipt lines (a picture's size, camera, duration): compact lines
// share a row of tiles, the others take the full width.
struct MessageMenuDetailLine {
  std::string label;
  std::string value;
  std::string icon;  // a themed icon name
  bool compact = true;
};

// Opens the overlay over `anchor` at (x, y) in its coordinates; nothing opens without actions
// and reactions. The returned popover is owned by GTK and destroys itself when closed.
Gtk::Widget* showMessageActionMenu(Gtk::Widget& anchor, double x, double y, const Message& target,
                                   const std::vector<MessageMenuEntry>& actions, const std::string& viewerId,
                                   bool hungarian, std::function<void(const MessageMenuEntry&)> onChoose,
                                   std::function<void(const std::string&)> onReact,
                                   const std::vector<MessageMenuDetailLine>& details = {});

}  // namespace vantrel
