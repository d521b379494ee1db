#include "application/models/chat/sticker_ref.h"

#include "application/models/common/json_fields.h"
#include "platform/http/path_segment.h"
#include "platform/http/request.h"

namespace vantrel {
namespace {

StickerRef read(const detail::JsonFields& f) {
  StickerRef s;
  s.packId = f.textOr("packId", "");
  s.file = f.textOr("file", "");
  auto url = f.optText("url");
  if (url)
    s.url = std::move(*url);
  else if (platform::http::isPathSegmentValue(s.file))
    s.url = "/api/stickers/file/" + platform::http::pathSegment(s.file);
  s.size = f.optNumber("size");
  s.label = f.optText("label");
  return s;
}

}  // namespace

StickerRef StickerRef::fromJson(const nlohmann::json& j) { return read({j, "StickerRef", false}); }
StickerRef StickerRef::fromJson(nlohmann::json&& j) { return read({j, "StickerRef", true}); }

nlohmann::ordered_json StickerRef::toJson() const {
  nlohmann::ordered_json j = {{"packId", packId}, {"file", file}, {"url", url}};
  if (size) j["size"] = *size;
  if (label) j["label"] = *label;
  return j;
}

}  // namespace vantrel
