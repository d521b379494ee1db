#include "application/models/chat/youtube_preview.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

YoutubePreview read(const detail::JsonFields& f) {
  YoutubePreview p;
  p.videoId = f.textOr("videoId", "");
  p.title = f.textOr("title", "");
  p.thumbnail = f.optText("thumbnail");
  p.viewCount = f.textForm("viewCount");
  p.likeCount = f.textForm("likeCount");
  return p;
}

}  // namespace

YoutubePreview YoutubePreview::fromJson(const nlohmann::json& j) { return read({j, "YoutubePreview", false}); }
YoutubePreview YoutubePreview::fromJson(nlohmann::json&& j) { return read({j, "YoutubePreview", true}); }

nlohmann::ordered_json YoutubePreview::toJson() const {
  nlohmann::ordered_json j = {{"videoId", videoId}, {"title", title}};
  if (thumbnail) j["thumbnail"] = *thumbnail;
  if (viewCount) j["viewCount"] = *viewCount;
  if (likeCount) j["likeCount"] = *likeCount;
  return j;
}

}  // namespace vantrel
