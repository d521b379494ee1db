#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A YouTube video found in a message. A plain value: see README.md.
struct YoutubePreview {
  std::string videoId;
  std::string title;
  std::optional<std::string> thumbnail;
  std::optional<std::string> viewCount;  // any non-null value in its text form (12345 -> "12345")
  std::optional<std::string> likeCount;

  static YoutubePreview fromJson(const nlohmann::json& j);
  static YoutubePreview fromJson(nlohmann::json&& j);
  // videoId, title, then thumbnail, viewCount, likeCount when present.
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
