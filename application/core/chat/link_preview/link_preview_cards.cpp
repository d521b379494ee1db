/*
 * Turns link previews and messages into the plain values a card shows: texts, colours, margins and
 * image decode widths. linkPreviewCardFacts and zorvikCardFacts also read the link preview
 * settings. For YouTube, youtubeCardVideoIds fixes which videos appear and in what order,
 * effectiveYoutubePreviews picks the richest preview for each, and youtubeFetchNeeded tells
 * whether counts are still wanted. None of these functions keeps state between calls.
 */
#include "application/core/chat/link_preview/link_preview_cards.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_rules.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/common/text_trim.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

int clampedDecode(double logical, double ratio, int lo, int hi) {
  const double px = std::round(logical * ratio);
  if (!(px == px)) return lo;  // NaN
  // Clamping happens before the cast, because converting a double beyond the range of int is
  // undefined. An infinite value ends at `hi`.
  return static_cast<int>(std::clamp(px, static_cast<double>(lo), static_cast<double>(hi)));
}

// Only `text` is lowered, so `part` must be given in lower case.
bool containsIgnoringCase(const std::string& text, const std::string& part) {
  return asciiLowered(text).find(part) != std::string::npos;
}

std::optional<std::string> nonEmptyTrimmed(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trimmedText(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

LinkPreviewCardFacts linkPreviewCardFacts(const LinkPreview& p) {
  LinkPreviewCardFacts f;
  const auto settings = linkPreviewSettings();
  // The label falls back from the site name to the URL's host, and then to the URL itself, so it
  // does not depend on the preview naming its site.
  if (auto site = nonEmptyTrimmed(p.siteName)) f.siteLabel = *site;
  else f.siteLabel = linkPreviewHostOf(p.url).value_or(p.url);
  f.kindLabel = p.kind == "instagram" ? "Instagram" : p.kind == "tiktok" ? "TikTok" : f.siteLabel;
  const std::string title = linkPreviewDisplayTitle(p);
  const std::string lowered = asciiLowered(title), site = asciiLowered(f.siteLabel);
  if (!title.empty() && lowered != site && lowered != "www." + site) f.headline = title;
  // An author takes the place of the description, which is used only when the author is missing or
  // blank.
  if (auto author = nonEmptyTrimmed(p.author)) f.subtitle = "@" + *author;
  else f.subtitle = nonEmptyTrimmed(p.description);
  f.socialPortrait = p.kind == "instagram" || p.kind == "tiktok";
  f.zorvik = p.kind == "zorvik";
  if (p.kind == "instagram") {
    f.icon = PreviewCardIcon::cameraOutline;
    f.accent = 0xFFE1306C;
    f.imageHeaders["Referer"] = settings->instagramSiteRoot;
  } else if (p.kind == "tiktok") {
    f.icon = PreviewCardIcon::musicNote;
    f.accent = 0xFF010101;
    f.imageHeaders["Referer"] = settings->tiktokSiteRoot;
  }
  f.imageUrl = linkPreviewDisplayImageUrl(p);
  return f;
}

ZorvikCardFacts zorvikCardFacts(const LinkPreview& p) {
  ZorvikCardFacts f;
  f.host = linkPreviewSettings()->zorvikHost;
  const std::string status = asciiLowered(p.status.value_or(""));
  f.home = status == "home" || isZorvikHomeUrl(p.url);
  // Home is settled first, because a home link without an image would otherwise count as gone. For
  // other links a missing image is enough, whatever the status says.
  f.gone = !f.home && (status == "deleted" || status == "expired" || !linkPreviewDisplayImageUrl(p));
  f.expired = status == "expired";
  // Words in the title count as well as the status, so a preview with no status but the title
  // "Link expired" still gets "Image expired".
  if (status == "deleted" || containsIgnoringCase(p.title, "deleted")) f.goneTitle = "Image deleted";
  else if (status == "expired" || containsIgnoringCase(p.title, "expired")) f.goneTitle = "Image expired";
  else f.goneTitle = "Image unavailable";
  if (auto d = nonEmptyTrimmed(p.description)) f.goneBody = *d;
  else if (status == "deleted") f.goneBody = "Removed by the uploader on " + f.host;
  else if (status == "expired") f.goneBody = "This " + f.host + " link has expired";
  else f.goneBody = "This shared image is no longer available on " + f.host;
  return f;
}

std::string zorvikStripLabel(const std::string& host, bool large) {
  return large ? "Shared image \u00B7 " + host : host;
}

CardInsets previewFooterInsets(bool hasTitle, bool hasSubtitle, bool hasExtraRow) {
  const double v = hasTitle || hasSubtitle || hasExtraRow ? 8 : 6;
  return {10, v, 10, v};
}

CardInsets genericCardFooterInsets(bool hasImage, bool hasHeadline, bool hasSubtitle) {
  const bool text = hasHeadline || hasSubtitle;
  // An image with text below it gives {10, 10, 10, 8}; with neither, the result is {10, 6, 10, 6}.
  return {10, hasImage ? 10.0 : text ? 8.0 : 6.0, 10, text ? 8.0 : 6.0};
}

// At ratio 3 the width is 250 × 3 = 750; at ratio 4 the 1000 is cut to 800.
int portraitPreviewDecodeWidth(double ratio) { return clampedDecode(250, ratio, 250, 800); }
int genericPreviewDecodeWidth(double windowWidth, double ratio) { return clampedDecode(windowWidth, ratio, 280, 1080); }
int zorvikImageDecodeWidth(double cardWidth, double ratio) { return clampedDecode(cardWidth, ratio, 120, 1080); }
int zorvikHomeDecodeWidth(double ratio) { return clampedDecode(280, ratio, 280, 1080); }

bool previewNarrowScreen(double windowWidth) { return windowWidth < 420; }

PreviewSideMargins previewCardMargin(bool narrow, bool own, PreviewSideMargins bubbleMargin) {
  if (!narrow) return bubbleMargin;
  return own ? PreviewSideMargins{32, 12} : PreviewSideMargins{12, 32};
}

double previewCardMaxWidth(double availableWidth, bool narrow, bool own, double bubbleMaxWidth) {
  if (!narrow) return bubbleMaxWidth;
  // The bubble margin plays no part on a narrow screen, so an empty one is passed. Both narrow
  // margins add up to 44: of 360 available, 316 remain.
  const auto m = previewCardMargin(true, own, {});
  return availableWidth - m.left - m.right;
}

std::vector<std::string> youtubeCardVideoIds(const Message& message, const std::optional<std::vector<YoutubePreview>>& fetched) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  auto add = [&](const std::string& id) {
    if (!id.empty() && seen.insert(id).second) ids.push_back(id);
  };
  // The order here is the order of the cards, and a repeated id keeps its first place. Ids a and b
  // in the text with previews for b and c give a, b, c.
  for (const auto& id : extractYoutubeIds(message.text.value_or(""))) add(id);
  for (const auto& p : message.youtubePreviews) add(p.videoId);
  if (fetched)
    for (const auto& p : *fetched) add(p.videoId);
  return ids;
}

std::vector<YoutubePreview> effectiveYoutubePreviews(const Message& message,
                                                     const std::optional<std::vector<YoutubePreview>>& fetched) {
  const auto ids = youtubeCardVideoIds(message, fetched);
  std::map<std::string, YoutubePreview> held;
  // Every id starts with a fallback, so a video without any preview still gets an entry and
  // held.at below cannot throw.
  for (const auto& id : ids) held.emplace(id, fallbackYoutubePreview(id));
  auto offer = [&](const YoutubePreview& p) {
    if (p.videoId.empty()) return;
    auto it = held.find(p.videoId);
    if (it == held.end()) return;
    // On equal richness the held preview stays. The message's own previews are offered first, so a
    // fetched one must be strictly richer to replace them.
    if (youtubePreviewRichness(it->second) >= youtubePreviewRichness(p)) return;
    it->second = p;
  };
  for (const auto& p : message.youtubePreviews) offer(p);
  if (fetched)
    for (const auto& p : *fetched) offer(p);
  std::vector<YoutubePreview> out;
  for (const auto& id : ids) out.push_back(held.at(id));
  return out;
}

bool youtubePreviewHasCounts(const YoutubePreview& p) { return p.viewCount.has_value() || p.likeCount.has_value(); }

bool youtubeFetchNeeded(const Message& message, const std::optional<std::vector<YoutubePreview>>& fetched) {
  if (youtubeCardVideoIds(message, fetched).empty()) return false;
  auto allCounted = [](const std::vector<YoutubePreview>& list) {
    // all_of is true for an empty list, so emptiness is tested apart; otherwise having no previews
    // would pass for having all counts.
    return !list.empty() && std::all_of(list.begin(), list.end(), youtubePreviewHasCounts);
  };
  // One list with counts throughout is enough, but the two are not combined: a gap in one is not
  // filled from the other.
  if (fetched && allCounted(*fetched)) return false;
  return !allCounted(message.youtubePreviews);
}

std::string youtubeCardTitle(const YoutubePreview& p) { return p.title.empty() ? "YouTube video" : p.title; }

std::optional<YoutubeStats> youtubeStatsRow(const YoutubePreview& p) {
  // One count is enough for a row; the other text then stays unset.
  if (!youtubePreviewHasCounts(p)) return std::nullopt;
  YoutubeStats s;
  if (p.viewCount) s.views = *p.viewCount + " views";
  if (p.likeCount) s.likes = *p.likeCount + " likes";
  return s;
}

std::optional<YoutubePreview> youtubePreviewFromOembed(const std::string& id, const std::string& body) {
  if (body.empty()) return std::nullopt;
  // A body that does not parse becomes JSON null and is turned away by the object check.
  const auto j = platform::json::tryParse(body).value_or(nullptr);
  if (!j.is_object()) return std::nullopt;
  YoutubePreview p;
  p.videoId = id;
  const auto title = j.find("title");
  // A missing or non-string title gets the default here, while an empty string is kept and left to
  // youtubeCardTitle. No counts are set, so youtubeFetchNeeded still sees this preview as lacking
  // them.
  p.title = title != j.end() && title->is_string() ? title->get<std::string>() : "YouTube video";
  const auto thumb = j.find("thumbnail_url");
  p.thumbnail = thumb != j.end() && thumb->is_string() ? thumb->get<std::string>() : youtubeThumbnailUrl(id);
  return p;
}

std::vector<ImdbPreview> shownImdbPreviews(const Message& message, const std::optional<std::vector<ImdbPreview>>& fetched) {
  // The message's own previews win as a whole; fetched ones are used only when it has none, and
  // the two are not merged.
  if (!message.imdbPreviews.empty()) return message.imdbPreviews;
  return fetched.value_or(std::vector<ImdbPreview>{});
}

std::string imdbMetaLine(const ImdbPreview& p) {
  std::string out;
  for (const std::string* part : {&p.year, &p.released, &p.runtime, &p.country}) {
    if (part->empty()) continue;
    // The separator goes in only before a later part, so empty fields leave no gap: the year
    // "1999" and the runtime "136 min" alone give "1999 · 136 min".
    if (!out.empty()) out += " \u00B7 ";
    out += *part;
  }
  return out;
}

int imdbPlotMaxLines(const ImdbPreview& p) {
  // Each row that is missing gives its line to the plot. Without actors it gets 4 lines; without
  // all three rows the sum is 6 and is cut to 4.
  int n = 3;
  if (p.actors.empty()) ++n;
  if (p.genre.empty()) ++n;
  if (imdbMetaLine(p).empty()) ++n;
  return std::clamp(n, 1, 4);
}

}  // namespace vantrel
