#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A generic link preview card. A plain value: see README.md.
struct LinkPreview {
  std::string url;
  std::string kind = "link";
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> imageUrl;
  std::optional<std::string> siteName;
  std::optional<std::string> author;
  std::optional<std::string> status;
  std::optional<std::int64_t> width;  // lenient: "640" and 639.5 both read 640
  std::optional<std::int64_t> height;

  static LinkPreview fromJson(const nlohmann::json& j);
  static LinkPreview fromJson(nlohmann::json&& j);
  // url, kind, title, then the optional fields in declaration order when present.
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
