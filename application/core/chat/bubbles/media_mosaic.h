#pragma once
// Consecutive pictures (or videos) of one sender shown as one mosaic: the grouping plan over the
// loaded messages and the tile geometry, snapped to whole device pixels with gaps of about 3.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/core/chat/message_list.h"

namespace vantrel {

struct ChatImageMosaicGroup {
  std::vector<MessagePtr> messages;  // oldest first, two or more
};

struct ChatImageMosaicPlan {
  std::map<std::string, ChatImageMosaicGroup> groups;      // by the newest member's id
  std::map<std::string, std::string> visibleIdByMember;    // member id -> newest member's id
  ChatImageMosaicPlan merge(const ChatImageMosaicPlan& other) const;
  std::string visibleMessageId(const std::string& id) const;
  bool isHiddenChild(const std::string& id) const;
  static const ChatImageMosaicPlan& empty();
};

bool isChatMediaMosaicCandidate(const Message& m, const std::set<std::string>& hiddenIds, const std::string& type);
// `messages` newest first.
ChatImageMosaicPlan buildChatImageMosaicPlan(const std::set<std::string>& hiddenIds, const std::vector<MessagePtr>& messages);
ChatImageMosaicPlan buildChatVideoMosaicPlan(const std::set<std::string>& hiddenIds, const std::vector<MessagePtr>& messages);
ChatImageMosaicPlan buildChatMediaMosaicPlan(bool enabled, const std::set<std::string>& hiddenIds,
                                             const std::vector<MessagePtr>& messages);
// The same over a chat's list in place (no copy of its 10,000 pointers per publish).
ChatImageMosaicPlan buildChatMediaMosaicPlan(bool enabled, const std::set<std::string>& hiddenIds,
                                             const MessageList& messages);
// Brings `plan`, the plan of `before`, to the plan of `after` under the same switch and hidden
// ids, rebuilding only the runs around what the two lists do not share (a publish costs its
// change, not the chat's length). Returns what mosaicRowsChanged of the two plans would.
std::vector<std::string> updateChatMediaMosaicPlan(ChatImageMosaicPlan& plan, bool enabled,
                                                   const std::set<std::string>& hiddenIds, const MessageList& before,
                                                   const MessageList& after);
// The ids whose rows show differently under `after` than under `before`: members folded into a
// newer member's row or no longer folded, and the rows of groups whose members changed (a member
// replaced by an edited record counts), so a list rebinds only those.
std::vector<std::string> mosaicRowsChanged(const ChatImageMosaicPlan& before, const ChatImageMosaicPlan& after);

struct TileRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TileRect&) const = default;
};
std::vector<TileRect> mosaicTileRects(int count, double devicePixelRatio, double height, double width);
// The mosaic box: width from the chat width, height from the member count.
struct MosaicSize {
  double width = 0, height = 0;
};
MosaicSize mosaicBoxSize(int members, double chatWidth, bool compact, bool carMode);

}  // namespace vantrel
