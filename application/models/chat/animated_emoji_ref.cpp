#include "application/models/chat/animated_emoji_ref.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

AnimatedEmojiRef read(const detail::JsonFields& f) {
  AnimatedEmojiRef e;
  e.packId = f.textOr("packId", "");
  e.id = f.textOr("id", "");
  e.label = f.optText("label");
  return e;
}

}  // namespace

AnimatedEmojiRef AnimatedEmojiRef::fromJson(const nlohmann::json& j) { return read({j, "AnimatedEmojiRef", false}); }
AnimatedEmojiRef AnimatedEmojiRef::fromJson(nlohmann::json&& j) { return read({j, "AnimatedEmojiRef", true}); }

nlohmann::ordered_json AnimatedEmojiRef::toJson() const {
  nlohmann::ordered_json j = {{"packId", packId}, {"id", id}};
  if (label) j["label"] = *label;
  return j;
}

}  // namespace vantrel
