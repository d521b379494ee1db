#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// An animated emoji of a pack. A plain value: see README.md.
struct AnimatedEmojiRef {
  std::string packId;
  std::string id;
  std::optional<std::string> label;

  // Text or null everywhere; null gives the empty text (label: none).
  static AnimatedEmojiRef fromJson(const nlohmann::json& j);
  static AnimatedEmojiRef fromJson(nlohmann::json&& j);
  // packId, id, then label when present.
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
