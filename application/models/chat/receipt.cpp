#include "application/models/chat/receipt.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

Receipt read(const detail::JsonFields& f) {
  Receipt r;
  r.userId = f.requireText("userId");
  r.at = f.strictTime("at");
  return r;
}

}  // namespace

Receipt Receipt::fromJson(const nlohmann::json& j) { return read({j, "Receipt", false}); }
Receipt Receipt::fromJson(nlohmann::json&& j) { return read({j, "Receipt", true}); }

nlohmann::ordered_json Receipt::toJson() const { return {{"userId", userId}, {"at", formatIsoTime(at)}}; }

}  // namespace vantrel
