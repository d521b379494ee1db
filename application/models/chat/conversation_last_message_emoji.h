#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// The animated emoji of a conversation's latest message.
struct ConversationLastMessageEmoji {
  std::string packId;  // "" when absent or null
  std::string id;

  static ConversationLastMessageEmoji fromJson(const nlohmann::json& j);
  static ConversationLastMessageEmoji fromJson(nlohmann::json&& j);
  nlohmann::ordered_json toJson() const;  // packId, id
};

}  // namespace vantrel
