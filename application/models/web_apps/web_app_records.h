#pragma once
// A web app (a user's shortcut to an HTTPS site) and the account's catalog of them, in the JSON
// form the server, the realtime event and the device cache all carry; and the two text rules
// every writer applies to an address and to the letters of a letter icon.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

inline constexpr std::size_t kWebAppsMax = 25;

// A field's new value, or its removal (`clear`); neither keeps the current one.
struct WebAppFieldChange {
  std::optional<std::string> value;
  bool clear = false;
};

struct WebAppEntry {
  std::string id;
  std::string name;
  std::string url;
  std::optional<std::string> builtInIconId;
  std::optional<std::string> galleryIconUrl;
  std::optional<std::string> letterIconText;
  std::optional<std::string> iconShade;
  Timestamp createdAt{};
  Timestamp updatedAt{};

  static WebAppEntry fromJson(const nlohmann::json& object);
  nlohmann::ordered_json toJson() const;

  using Change = WebAppFieldChange;
  WebAppEntry copyWith(std::string name, std::string url, Timestamp updatedAt, std::optional<std::string> builtInIconId,
                       Change galleryIconUrl = {}, Change letterIconText = {}, Change iconShade = {}) const;

  std::string iconShadeId() const;  // "violet" when none
  bool hasLetterIcon() const;
  bool operator==(const WebAppEntry&) const = default;
};

struct WebAppsCatalog {
  std::vector<WebAppEntry> entries;
  int iconsPerRow = 4;
  std::optional<Timestamp> updatedAt;

  static WebAppsCatalog fromJson(const nlohmann::json& object);
  nlohmann::ordered_json toJson() const;
  WebAppsCatalog copyWith(std::optional<std::vector<WebAppEntry>> entries, std::optional<int> iconsPerRow,
                          std::optional<Timestamp> updatedAt) const;
  bool operator==(const WebAppsCatalog&) const = default;
};

// The accepted HTTPS address in its normalised form (scheme and host in lower case), "https://"
// put in front of a text without "://"; none for any other scheme or without a host.
std::optional<std::string> normalizeWebAppUrl(const std::string& text);
// Up to four of A-Z and 0-9 from the text in upper case; none when none is left.
std::optional<std::string> normalizeWebAppLetterIconText(const std::string& text);

}  // namespace vantrel
