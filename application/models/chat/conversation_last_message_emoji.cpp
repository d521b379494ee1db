#include "application/models/chat/conversation_last_message_emoji.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

ConversationLastMessageEmoji read(const detail::JsonFields& f) {
  ConversationLastMessageEmoji e;
  e.packId = f.textOr("packId", "");
  e.id = f.textOr("id", "");
  return e;
}

}  // namespace

ConversationLastMessageEmoji ConversationLastMessageEmoji::fromJson(const nlohmann::json& j) {
  return read({j, "ConversationLastMessageEmoji", false});
}
ConversationLastMessageEmoji ConversationLastMessageEmoji::fromJson(nlohmann::json&& j) {
  return read({j, "ConversationLastMessageEmoji", true});
}

nlohmann::ordered_json ConversationLastMessageEmoji::toJson() const { return {{"packId", packId}, {"id", id}}; }

}  // namespace vantrel
