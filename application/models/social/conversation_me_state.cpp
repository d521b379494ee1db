/*
 * Reads the user's settings for one conversation, with both fromJson overloads sharing read. Apart
 * from hiddenFromChats, an absent setting stays none, so it can be told from one that was chosen.
 */
#include "application/models/social/conversation_me_state.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

std::optional<std::vector<std::string>> photoWallpapers(const detail::JsonFields& f) {
  const auto* v = f.find("wallpaperIds");
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& el : *v) {
    // The prefix is tested through a reference before take hands over the text. Order and
    // duplicates are kept.
    if (el.is_string() && el.get_ref<const std::string&>().starts_with("photo:")) ids.push_back(f.take(el));
  }
  // For example, "photo:a", "plain", "photo:b" gives a rotation of two, while "photo:a", "plain"
  // leaves one id and so reads as none.
  if (ids.size() < 2) return std::nullopt;
  return ids;
}

ConversationMeState read(const detail::JsonFields& f) {
  ConversationMeState s;
  s.hiddenFromChats = f.boolOr("hiddenFromChats", false);
  s.clearedAt = f.lenientTime("clearedAt");
  s.deletedAt = f.lenientTime("deletedAt");
  s.wallpaperId = f.optText("wallpaperId");
  s.wallpaperIds = photoWallpapers(f);
  s.wallpaperRotateSeconds = f.optTruncated("wallpaperRotateSeconds");
  // Kept optional so that an explicit false differs from no choice.
  s.wallpaperShuffle = f.optBool("wallpaperShuffle");
  s.wallpaperOpacity = f.optNumber("wallpaperOpacity");
  s.wallpaperDimTint = f.optText("wallpaperDimTint");
  return s;
}

}  // namespace

ConversationMeState ConversationMeState::fromJson(const nlohmann::json& j) {
  return read({j, "ConversationMeState", false});
}
ConversationMeState ConversationMeState::fromJson(nlohmann::json&& j) { return read({j, "ConversationMeState", true}); }

}  // namespace vantrel
