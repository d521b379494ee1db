#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A film or series found in a message. Every key is text or null: a numeric year fails the parse.
struct ImdbPreview {
  std::string imdbId;
  std::string title;
  std::string year;
  std::string released;
  std::string runtime;
  std::string genre;
  std::string actors;
  std::string plot;
  std::string country;
  std::optional<std::string> poster;
  std::optional<std::string> imdbRating;

  static ImdbPreview fromJson(const nlohmann::json& j);
  static ImdbPreview fromJson(nlohmann::json&& j);
  // The nine texts in field order, then poster and imdbRating when present.
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
