#include "application/models/chat/reaction.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

Reaction read(const detail::JsonFields& f) {
  Reaction r;
  r.userId = f.requireText("userId");
  r.emoji = f.requireText("emoji");
  if (const auto* at = f.value("at"); at && !at->is_string()) f.typeError("at", "text or null", *at);
  return r;
}

}  // namespace

Reaction Reaction::fromJson(const nlohmann::json& j) { return read({j, "Reaction", false}); }
Reaction Reaction::fromJson(nlohmann::json&& j) { return read({j, "Reaction", true}); }

nlohmann::ordered_json Reaction::toJson() const { return {{"userId", userId}, {"emoji", emoji}}; }

}  // namespace vantrel
