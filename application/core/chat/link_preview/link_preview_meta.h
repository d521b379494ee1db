#pragma once
// Reading a fetched page for its preview: Open Graph and similar meta tags, bot-challenge
// pages, the JSON TikTok embeds in its pages, and Instagram's title and author conventions.
// Pure text work; the patterns run on PCRE (GRegex), which stays iterative on long pages.
#include <optional>
#include <string>

namespace vantrel {

struct OgMeta {
  std::string title;
  std::string description;
  std::string image;  // absolute
  std::string siteName;
};

struct TiktokEmbedded {
  std::optional<std::string> author;
  std::optional<std::string> cover;
  std::optional<std::string> description;
};

bool isChallengePage(const std::string& html);
OgMeta extractOgMeta(const std::string& html, const std::string& pageUrl);
std::string decodeHtmlEntities(const std::string& text);
std::optional<std::string> resolveAbsoluteUrl(const std::string& pageUrl, const std::string& value);
std::optional<TiktokEmbedded> extractTiktokEmbedded(const std::string& html);
std::string unescapeJsonString(const std::string& text);
std::string instagramTitleFromOg(const std::string& title, const std::string& description, const std::string& url);
std::optional<std::string> authorFromInstagramDescription(const std::string& description);

}  // namespace vantrel
