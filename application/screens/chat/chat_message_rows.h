#pragma once
// What one row of the chat's message list shows, and the one place that makes its widgets. The
// rows are plain text bubbles for now; the message-bubble widget takes over behind these two
// functions, so nothing else of the page changes when it lands.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "application/models/chat/message.h"

namespace vantrel {

// One message row: the day chip above it, the new-messages divider, then the bubble.
struct ChatRowModel {
  const Message* message = nullptr;
  bool mine = false;
  std::optional<std::string> senderName;  // shown above the bubble (groups, first of a run)
  std::optional<std::string> dayChip;
  bool divider = false;         // the divider stands above this message
  bool dividerVisible = false;  // ... and is shown, not fading out
  bool highlighted = false;
  bool selecting = false;
  bool selected = false;
  bool seen = false;  // own message the other side has seen
  bool hungarian = false;
};

// What a row reports back: a plain click, and a secondary click (the message's menu).
struct ChatRowCallbacks {
  std::function<void(const std::string& id)> activated;
  std::function<void(const std::string& id, Gtk::Widget& anchor)> menu;
};

class ChatMessageRow {
 public:
  virtual ~ChatMessageRow() = default;
  virtual Gtk::Widget& widget() = 0;
  virtual void show(const ChatRowModel& model) = 0;
  // The bubble's text as shown (tests and screen readers).
  virtual std::string shownText() const = 0;
};

// A new managed row widget (the list parents it); `rowOf` finds its ChatMessageRow again.
Gtk::Widget* createChatMessageRow(const ChatRowCallbacks& callbacks);
ChatMessageRow* chatMessageRowOf(Gtk::Widget& widget);
// The typing bubble's row: shown or an empty row of no height.
Gtk::Widget* createChatTypingRow(bool hungarian);
void showChatTypingRow(Gtk::Widget& row, bool typing);
// The loader at the oldest end while an older page loads.
Gtk::Widget* createChatLoaderRow();

// Estimates until a row is measured at the list's width.
double estimateChatRowHeight(const Message& m, bool dayChip);

}  // namespace vantrel
