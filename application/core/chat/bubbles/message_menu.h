#pragma once
// The long-press menu of a message: what a bubble hands back, which actions a message offers,
// the header's receipt lines, the quick-edit test and where the overlay opens.
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"

namespace vantrel {

enum class MessageAction { reply, edit, del, forward, save, retry, select, transcribe, translate, addAnimation, changeSize, pin, unpin };

enum class MenuIcon { reply, edit, forward, pin, pinOutlined, select, copy, download, transcribe, translate, sparkles, photoSize, trash, check };

enum class MenuChoice { reply, edit, forward, pin, unpin, select, copyText, save, transcribe, translate, addAnimation, changeSize, del };

struct MessageMenuEntry {
  MenuChoice choice;
  std::string label;
  MenuIcon icon;
  Argb colour;
  bool destructive = false;
  std::optional<MessageAction> action;  // none: done on the spot (copy text)
};

struct MessageMenuContext {
  std::string viewerId;  // empty: nobody signed in
  std::optional<std::string> pinnedMessageId;
  bool targetGiven = false;  // a mosaic tile was pressed
  bool hungarian = false;
};

std::vector<MessageMenuEntry> messageMenuActions(const Message& target, const MessageMenuContext& ctx);
// The seven quick reactions, in order.
const std::vector<std::string>& quickReactionEmojis();
bool menuOffersReactions(const Message& target);
std::optional<std::string> activeReaction(const Message& target, const std::string& viewerId);

struct MessageMenuTimestampLine {
  std::string label;
  std::string value;
  Argb accent = 0;
  bool muted = false;
  std::optional<ReceiptState> receipt;
  bool compact = false;
};
// `formatTime` formats a time for the menu (`formatMenuTimestamp` with the locale).
std::vector<MessageMenuTimestampLine> menuTimestamps(const Message& m, const MessageMenuContext& ctx,
                                                     std::string (*formatTime)(Timestamp, const std::string&),
                                                     const std::string& locale);

bool isQuickEditEligible(bool isMine, bool quickEditCandidate, const Message& m, Timestamp now);

// Placement of the overlay (280 wide) from an estimated height.
struct OverlayPlacement {
  double left = 0, top = 0, estimatedHeight = 0;
};
double overlayHeaderEstimate(int rowLines, int compactLines);
OverlayPlacement overlayPlacement(std::optional<std::pair<double, double>> anchor, double screenW, double screenH,
                                  double padTop, double padBottom, bool reactions, int actions, int rowLines,
                                  int compactLines);

}  // namespace vantrel
