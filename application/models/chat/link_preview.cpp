#include "application/models/chat/link_preview.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

LinkPreview read(const detail::JsonFields& f) {
  LinkPreview p;
  p.url = f.textOr("url", "");
  p.kind = f.textOr("kind", "link");
  p.title = f.textOr("title", "");
  p.description = f.optText("description");
  p.imageUrl = f.optText("imageUrl");
  p.siteName = f.optText("siteName");
  p.author = f.optText("author");
  p.status = f.optText("status");
  p.width = f.previewInt("width");
  p.height = f.previewInt("height");
  return p;
}

}  // namespace

LinkPreview LinkPreview::fromJson(const nlohmann::json& j) { return read({j, "LinkPreview", false}); }
LinkPreview LinkPreview::fromJson(nlohmann::json&& j) { return read({j, "LinkPreview", true}); }

nlohmann::ordered_json LinkPreview::toJson() const {
  nlohmann::ordered_json j = {{"url", url}, {"kind", kind}, {"title", title}};
  auto put = [&j](const char* key, const auto& v) {
    if (v) j[key] = *v;
  };
  put("description", description);
  put("imageUrl", imageUrl);
  put("siteName", siteName);
  put("author", author);
  put("status", status);
  put("width", width);
  put("height", height);
  return j;
}

}  // namespace vantrel
