#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// The signed-in user's own settings of one conversation. A default-constructed value is the
// state used when the server has none for the user. A plain value: see README.md.
struct ConversationMeState {
  bool hiddenFromChats = false;
  std::optional<Timestamp> clearedAt;  // lenient times
  std::optional<Timestamp> deletedAt;
  std::optional<std::string> wallpaperId;
  // A rotation of photo wallpapers: only "photo:" ids are kept, and fewer than two read as none.
  std::optional<std::vector<std::string>> wallpaperIds;
  std::optional<std::int64_t> wallpaperRotateSeconds;  // a real is truncated
  std::optional<bool> wallpaperShuffle;
  std::optional<double> wallpaperOpacity;
  std::optional<std::string> wallpaperDimTint;

  static ConversationMeState fromJson(const nlohmann::json& j);
  static ConversationMeState fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
