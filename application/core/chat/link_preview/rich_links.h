#pragma once
// YouTube and IMDb links in message texts: the two link patterns, id extraction, stripping,
// canonical addresses, and the choice of the richer YouTube preview.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/chat/youtube_preview.h"

namespace vantrel {

// Video ids (11 of [A-Za-z0-9_-], case kept), each once, in order of first appearance.
std::vector<std::string> extractYoutubeIds(const std::string& text);
bool messageTextHasYoutubeLink(const std::string& text);
// Every YouTube link removed, white-space runs of two or more made one space, trimmed.
std::string stripYoutubeLinks(const std::string& text);
std::string youtubeThumbnailUrl(const std::string& id);
std::string youtubeUrl(const std::string& id);

// Title ids ("tt" + at least seven digits), lower-cased, each once, in order.
std::vector<std::string> extractImdbIds(const std::string& text);
bool messageTextHasImdbLink(const std::string& text);
std::string stripImdbLinks(const std::string& text);
std::string imdbUrl(const std::string& id);

YoutubePreview fallbackYoutubePreview(const std::string& id);
// 2 per present count, 1 for a real title, 1 for a thumbnail: 0..6.
int youtubePreviewRichness(const YoutubePreview& p);
// b when a is missing or strictly less rich; otherwise a.
std::optional<YoutubePreview> pickRicherYoutubePreview(const std::optional<YoutubePreview>& a,
                                                       const std::optional<YoutubePreview>& b);
// A JSON object read as a YoutubePreview; none for anything else or a failed read.
std::optional<YoutubePreview> youtubePreviewFromResponse(const nlohmann::json& value);

// Internal: one pattern match over a text, in bytes.
struct TextMatch {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string group;  // the captured id
};
std::vector<TextMatch> youtubeLinkMatches(const std::string& text);
std::vector<TextMatch> imdbLinkMatches(const std::string& text);
// Runs of two or more white-space characters become one space; trimmed.
std::string collapseWhiteSpace(const std::string& text);

}  // namespace vantrel
