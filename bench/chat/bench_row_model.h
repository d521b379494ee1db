#pragma once
// The chat page's row model for a bench's message list: day chips, sender groups, own messages
// (the viewer is "me").
#include <cstddef>
#include <optional>

#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/screens/chat/chat_message_rows.h"

namespace benchsupport {

inline vantrel::ChatRowModel chatRowModelFor(const vantrel::MessageList& messages, std::size_t i) {
  const auto& m = messages[i];
  vantrel::ChatRowModel r;
  const bool older = i + 1 < messages.size();
  const bool dayStarts =
      vantrel::chatMessageStartsDaySection(m.createdAt, older ? std::optional(messages[i + 1].createdAt) : std::nullopt);
  if (dayStarts) r.dayChip = vantrel::chatDateChipText(m.createdAt, false);
  auto& in = r.bubble;
  in.message = messages.pointer(i);
  in.isMine = m.senderId == "me";
  in.viewerId = "me";
  in.conversationId = m.conversationId;
  in.startsGroup = dayStarts || !older || messages[i + 1].senderId != m.senderId;
  in.endsGroup = i == 0 || messages[i - 1].senderId != m.senderId;
  in.hasLaterIncoming = in.isMine && i > 0;
  return r;
}

}  // namespace benchsupport
