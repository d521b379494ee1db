#pragma once
// Which links of a message get a preview card and of which kind, how a link is keyed, what the
// text above the cards keeps, how a preview's title and image are chosen, which preview wins,
// and when the device fetches a page itself. Pure functions; hosts come from the settings.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/chat/link_preview.h"
#include "application/models/chat/message.h"

namespace vantrel {

// Declaration order matters: the name is the wire form (`kind` of a LinkPreview and of the query).
enum class LinkPreviewKind { link, instagram, tiktok, zorvik, unknown };
const char* linkPreviewKindName(LinkPreviewKind kind);
// "instagram", "tiktok", "zorvik" map to their kinds; every other string to `link`.
LinkPreviewKind linkPreviewKindFromString(const std::string& kind);

struct LinkPreviewTarget {
  std::string url;
  LinkPreviewKind kind = LinkPreviewKind::unknown;
  bool operator==(const LinkPreviewTarget&) const = default;
};

// The three preview switches of the chat preferences.
struct LinkPreviewSwitches {
  bool linkPreviews = true;
  bool instagram = true;
  bool tiktok = true;
};

// One "http://" or "https://" run up to the next white space, as byte offsets of a text.
struct UrlMatch {
  std::size_t start = 0;
  std::size_t length = 0;
};
std::vector<UrlMatch> findUrlMatches(const std::string& text);

std::string normalizePreviewUrl(const std::string& raw);
LinkPreviewKind classifyLinkPreviewUrl(const std::string& url);
bool isZorvikHomeUrl(const std::string& url);
std::string canonicalizeLinkPreviewUrl(const std::string& url);
// The text is, apart from its links, only white space and a few punctuation marks.
bool messageTextIsLinkPreviewStandalone(const std::optional<std::string>& text);
std::vector<LinkPreviewTarget> extractLinkPreviewTargets(const std::optional<std::string>& text);
bool linkPreviewKindVisible(LinkPreviewKind kind, const LinkPreviewSwitches& switches);
bool messageTextHasVisibleLinkPreview(const std::optional<std::string>& text, const LinkPreviewSwitches& switches);
bool linkPreviewVisibleForStored(const LinkPreview& preview, const LinkPreviewSwitches& switches);
std::vector<LinkPreview> visibleStoredLinkPreviews(const Message& message, const LinkPreviewSwitches& switches);
std::string stripRichLinks(const std::string& text, const LinkPreviewSwitches& switches);
std::string stripLinkPreviewUrls(const std::string& text, const LinkPreviewSwitches& switches);

std::optional<std::string> linkPreviewTitleFromUrl(const std::string& url);
bool linkPreviewIsGenericTitle(const std::string& title, const std::string& kind);
bool linkPreviewHasRealTitle(const LinkPreview& p);
std::string linkPreviewDisplayTitle(const LinkPreview& p);
bool linkPreviewIsGenericTiktokImage(const std::optional<std::string>& url);
std::optional<std::string> linkPreviewDisplayImageUrl(const LinkPreview& p);
LinkPreview fallbackLinkPreview(const LinkPreviewTarget& target);
std::optional<std::string> tiktokAuthorFromUrl(const std::string& url);
std::string tiktokFallbackTitle(const std::string& url);
std::string instagramFallbackTitle(const std::string& url);
// 0..10: image 4, description 2, author 1, a real or derivable title 2, both dimensions 1.
int linkPreviewRichness(const LinkPreview& p);
// The richer of the two (a on a tie), taking the other's width and height when it lacks them.
std::optional<LinkPreview> pickRicherLinkPreview(const std::optional<LinkPreview>& a,
                                                 const std::optional<LinkPreview>& b);
bool linkPreviewNeedsClientFetch(const LinkPreview& p);
bool isSkroutzLinkUrl(const std::string& url);
std::optional<LinkPreview> previewFromResponse(const nlohmann::json& value);

// The URL's host in lower case without one leading "www."; none when it does not parse.
std::optional<std::string> linkPreviewHostOf(const std::string& url);

}  // namespace vantrel
