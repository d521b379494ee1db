#include "application/models/chat/reply_ref.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

ReplyRef read(const detail::JsonFields& f) {
  ReplyRef r;
  r.messageId = f.requireText("messageId");
  r.senderId = f.optText("senderId");
  r.preview = f.textOr("preview", "");
  r.type = f.textOr("type", "text");
  r.thumbUrl = f.optText("thumbUrl");
  return r;
}

}  // namespace

ReplyRef ReplyRef::fromJson(const nlohmann::json& j) { return read({j, "ReplyRef", false}); }
ReplyRef ReplyRef::fromJson(nlohmann::json&& j) { return read({j, "ReplyRef", true}); }

nlohmann::ordered_json ReplyRef::toJson() const {
  nlohmann::ordered_json j = {{"messageId", messageId}};
  if (senderId) j["senderId"] = *senderId;
  j["preview"] = preview;
  j["type"] = type;
  if (thumbUrl) j["thumbUrl"] = *thumbUrl;
  return j;
}

}  // namespace vantrel
