#pragma once
// What one row of the chat's message list shows, and the one place that makes its widgets: the
// day chip and the new-messages divider above the message's bubble (widgets/bubbles), with the
// selection look around it.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/widgets/bubbles/message_bubble_row.h"

namespace vantrel {

// One message row: the day chip above it, the new-messages divider, then the bubble.
struct ChatRowModel {
  BubbleRowInput bubble;  // the message and how its bubble joins its neighbours
  BubbleMotionInput motion;  // entrance, deletion and effect motion
  std::optional<std::string> dayChip;
  bool divider = false;         // the divider stands above this message
  bool dividerVisible = false;  // ... and is shown, not fading out
  bool selecting = false;
  bool selected = false;
  bool hungarian = false;
  // A member of a media mosaic that a newer member's row draws: a row of no height.
  bool folded = false;
};

// What a row reports back beyond the bubble's own callbacks: a click while selecting.
struct ChatRowCallbacks {
  std::function<void(const std::string& id)> toggleSelected;
};

// How a row shows selection mode (tests read it as a user sees it).
struct ChatRowSelectionLook {
  bool markShown = false;
  bool markSelected = false;  // the filled check circle
  bool tinted = false;        // the selected row's tint behind the bubble
  double inset = 0;           // the bubble's shift, as drawn now
  double targetInset = 0;     // ... and where its animation ends
};
inline constexpr int kChatSelectionMarkSize = 22;

class ChatMessageRow {
 public:
  virtual ~ChatMessageRow() = default;
  virtual Gtk::Widget& widget() = 0;
  virtual void show(const ChatRowModel& model) = 0;
  virtual MessageBubbleRow& bubble() = 0;
  // The bubble's text as shown (tests and screen readers).
  virtual std::string shownText() const = 0;
  virtual ChatRowSelectionLook selectionLook() const = 0;
};

// A new managed row widget (the list parents it); `chatMessageRowOf` finds its ChatMessageRow
// again. The bubbles of one list share `bubbles` (style, plan cache, pictures, callbacks).
Gtk::Widget* createChatMessageRow(BubbleRowContext& bubbles, const ChatRowCallbacks& callbacks);
ChatMessageRow* chatMessageRowOf(Gtk::Widget& widget);
// The typing bubble's row: shown or an empty row of no height.
Gtk::Widget* createChatTypingRow();
// The typing bubble's look follows the chat's bubbles: outline, text size and whether it
// continues the newest message's group.
struct ChatTypingLook {
  bool joinsAbove = false;
  double fontSize = 15;
  BubbleOutlineSettings outline;
};
void showChatTypingRow(Gtk::Widget& row, bool typing, const ChatTypingLook& look = {});
// The loader at the oldest end while an older page loads.
Gtk::Widget* createChatLoaderRow();

// Estimates until a row is measured at the list's width.
double estimateChatRowHeight(const Message& m, bool dayChip);

// The bubbles' style for the applied theme.
BubbleStyle chatBubbleStyle(bool hungarian);

}  // namespace vantrel
