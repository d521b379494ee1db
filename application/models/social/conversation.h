#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "application/models/chat/conversation_last_message_emoji.h"
#include "application/models/common/boxed_value.h"
#include "application/models/common/json_time.h"
#include "application/models/common/optional_box.h"
#include "application/models/common/shared_texts.h"

namespace vantrel {

// The message a conversation has pinned, as the server describes it beside the conversation.
struct ConversationPin {
  std::optional<std::string> messageId;
  std::optional<std::string> by;
  std::optional<Timestamp> at;
  std::optional<std::string> preview;
  std::optional<std::string> messageType;
  std::optional<std::string> thumbUrl;
  std::optional<std::string> senderId;
  bool operator==(const ConversationPin&) const = default;
};

// A direct or group conversation as the conversation list and the chat screen see it.
// A plain value: see README.md. All times are lenient: unparsable text reads as none.
struct Conversation {
  // What is kept of texts the server may send at any length, as for a user: a name is cut to
  // what a row, a header or a notification shows of it (its start), the previews to more than
  // the 120 characters the server cuts them to, and an over-long picture link is not kept. So
  // thousands of conversations with huge texts cost no more than what their rows show.
  static constexpr std::size_t kMaxNameBytes = 256;
  static constexpr std::size_t kMaxPreviewBytes = 512;
  static constexpr std::size_t kMaxLinkBytes = 4096;

  std::string id;
  std::string type;                  // "direct" or "group"
  SharedTexts members;  // user ids, the signed-in user included
  OptionalText name;  // most chats are direct ones, without a name or picture of their own
  OptionalText avatarUrl;
  SharedTexts admins;
  std::string createdBy;
  std::optional<Timestamp> lastMessageAt;
  std::optional<std::string> lastMessagePreview;
  std::optional<std::string> lastMessageType;
  OptionalBox<ConversationLastMessageEmoji> lastMessageEmoji;
  std::int64_t unreadCount = 0;
  bool e2eEnabled = false;
  std::optional<Timestamp> e2eEnabledAt;
  std::optional<std::int64_t> e2eVersion;
  bool e2eOptOut = false;  // the automatic enabling of end-to-end encryption skips it
  bool hiddenFromChats = false;
  std::optional<Timestamp> clearedAt;
  // Its pin, on the heap when there is one: few conversations pin a message, and inline the seven
  // fields were a third of every record (thousands of them listed).
  BoxedValue<ConversationPin> pin;

  // The one change made to a parsed conversation.
  struct Changes {
    std::optional<std::int64_t> unreadCount;
  };

  // Requires `id`, `type` and a `members` list; `unreadCount` and `e2eVersion` must be whole
  // numbers. A `lastMessageSticker` object is checked (text or null fields) but not kept.
  static Conversation fromJson(const nlohmann::json& j);
  static Conversation fromJson(nlohmann::json&& j);
  // The snapshot form: every field in declaration order, absent when none; fromJson reads it back.
  nlohmann::ordered_json toJson() const;

  Conversation copyWith(const Changes& changes) const&;
  Conversation copyWith(const Changes& changes) &&;

  bool isGroup() const { return type == "group"; }
  bool hasPinnedMessage() const { return pin->messageId && !pin->messageId->empty(); }
};

}  // namespace vantrel
