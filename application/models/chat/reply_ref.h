#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// The quoted message of a reply. A plain value: see README.md.
struct ReplyRef {
  std::string messageId;
  std::optional<std::string> senderId;
  std::string preview;
  std::string type = "text";
  std::optional<std::string> thumbUrl;

  // Requires text `messageId`; the rest is text or null.
  static ReplyRef fromJson(const nlohmann::json& j);
  static ReplyRef fromJson(nlohmann::json&& j);
  // messageId, senderId (when present), preview, type, thumbUrl (when present).
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
