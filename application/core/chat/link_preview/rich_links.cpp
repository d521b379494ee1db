/*
 * Finds YouTube and IMDb links in message text and turns them into ids, stripped text, canonical
 * addresses and a choice between previews. Both patterns are built from the configured hosts and
 * cached together. Extraction, the link tests and stripping share one matching path, so they agree
 * on what a link is. Matches are byte ranges in text order, which is what stripping relies on. The
 * richness score and the fallback preview share a placeholder title, so a placeholder never counts
 * as a real title.
 */
#include "application/core/chat/link_preview/rich_links.h"

#include <glib.h>

#include <memory>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/common/gregex_ptr.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

// Host names are inserted into a pattern, where a bare "." would match any character: "youtu.be"
// must become "youtu\.be" or "youtuxbe" would match as well.
std::string escaped(const std::string& s) {
  gchar* e = g_regex_escape_string(s.c_str(), static_cast<gint>(s.size()));
  std::string out = e;
  g_free(e);
  return out;
}

GRegexPtr compile(const std::string& pattern) { return compileRegex(pattern, true); }

struct Patterns {
  // Identifies the settings the patterns were built from, by address. Holding the pointer also
  // keeps that object alive, so a later settings object can't reuse its address and pass for the
  // old one.
  std::shared_ptr<const LinkPreviewSettings> settings;
  GRegexPtr youtube;
  GRegexPtr imdb;
};

// The patterns hold the configured hosts, so they are rebuilt once per settings value.
std::shared_ptr<const Patterns> patterns() {
  static std::mutex m;
  static std::shared_ptr<const Patterns> cached;
  auto settings = linkPreviewSettings();
  std::lock_guard lock(m);
  if (cached && cached->settings == settings) return cached;
  auto p = std::make_shared<Patterns>();
  p->settings = settings;
  // Group 1 is the id. Other parameters may come before "v=", as in
  // "watch?list=x&v=abcdefghijk&t=5", which gives "abcdefghijk". The closing \S* takes the rest up
  // to the next white space, so stripping leaves no "&t=5" behind.
  p->youtube = compile("https?://(?:www\\.)?(?:" + escaped(settings->youtubeWebHost) +
                       "/(?:watch\\?(?:[^\\s&]+&)*v=|embed/|shorts/|live/)|" + escaped(settings->youtubeShortHost) +
                       "/)([a-zA-Z0-9_-]{11})\\S*");
  p->imdb = compile("https?://(?:www\\.)?" + escaped(settings->imdbWebHost) + "/title/(tt\\d{7,})\\S*");
  cached = p;
  return cached;
}

// Offsets from GRegex are byte positions in the same buffer, so they can be used directly with
// std::string. Group 1 must exist in the pattern; a group that took no part reports -1 and gives
// an empty id.
std::vector<TextMatch> matches(GRegex* re, const std::string& text) {
  std::vector<TextMatch> out;
  if (!re || text.empty()) return out;
  GMatchInfo* info = nullptr;
  // Raw byte matching would split UTF-8; a text that is not valid UTF-8 has no links.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return out;
  g_regex_match_full(re, text.data(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0), &info,
                     nullptr);
  while (info && g_match_info_matches(info)) {
    gint s = 0, e = 0, gs = 0, ge = 0;
    g_match_info_fetch_pos(info, 0, &s, &e);
    g_match_info_fetch_pos(info, 1, &gs, &ge);
    out.push_back({static_cast<std::size_t>(s), static_cast<std::size_t>(e - s),
                   gs >= 0 ? text.substr(static_cast<std::size_t>(gs), static_cast<std::size_t>(ge - gs)) : ""});
    if (!g_match_info_next(info, nullptr)) break;
  }
  g_match_info_free(info);
  return out;
}

std::string stripMatches(const std::string& text, const std::vector<TextMatch>& found) {
  if (text.empty()) return "";
  std::string out;
  std::size_t at = 0;
  for (const auto& m : found) {
    out.append(text, at, m.start - at);
    at = m.start + m.length;
  }
  out.append(text, at, std::string::npos);
  return collapseWhiteSpace(out);
}

bool isWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The link patterns start with a scheme: a text without "://" holds no match (most texts; this
// runs for each row as it is bound).
std::vector<TextMatch> linkMatches(GRegex* re, const std::string& text) {
  if (text.find("://") == std::string::npos) return {};
  return matches(re, text);
}

}  // namespace

std::string collapseWhiteSpace(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isWhite(static_cast<unsigned char>(text[i]))) {
      std::size_t j = i;
      while (j < text.size() && isWhite(static_cast<unsigned char>(text[j]))) ++j;
      // A single white-space character is kept as it is, so "a\nb" keeps its line break while
      // "a\n\nb" becomes "a b".
      out += j - i >= 2 ? std::string(" ") : text.substr(i, 1);
      i = j;
    } else {
      out += text[i++];
    }
  }
  return trimmedText(out);
}

// The temporary pointer from patterns() lives to the end of the full expression, so the regex
// stays valid during matching even if another thread rebuilds the cache.
std::vector<TextMatch> youtubeLinkMatches(const std::string& text) { return linkMatches(patterns()->youtube.get(), text); }
std::vector<TextMatch> imdbLinkMatches(const std::string& text) { return linkMatches(patterns()->imdb.get(), text); }

std::vector<std::string> extractYoutubeIds(const std::string& text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& m : youtubeLinkMatches(text)) {
    // The set only answers whether an id was seen; the vector keeps the text order that the set
    // would lose.
    if (seen.insert(m.group).second) out.push_back(m.group);
  }
  return out;
}

bool messageTextHasYoutubeLink(const std::string& text) { return !youtubeLinkMatches(text).empty(); }
std::string stripYoutubeLinks(const std::string& text) { return stripMatches(text, youtubeLinkMatches(text)); }

std::string youtubeThumbnailUrl(const std::string& id) {
  return "https://" + linkPreviewSettings()->youtubeThumbnailHost + "/vi/" + id + "/hqdefault.jpg";
}

std::string youtubeUrl(const std::string& id) {
  gchar* v = g_uri_escape_string(id.c_str(), nullptr, FALSE);
  std::string out = "https://www." + linkPreviewSettings()->youtubeWebHost + "/watch?v=" + v;
  g_free(v);
  return out;
}

std::vector<std::string> extractImdbIds(const std::string& text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& m : imdbLinkMatches(text)) {
    // Lower-casing comes before the duplicate test, so "TT1234567" and "tt1234567" count as one
    // title.
    std::string id = asciiLowered(m.group);
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

bool messageTextHasImdbLink(const std::string& text) { return !imdbLinkMatches(text).empty(); }
std::string stripImdbLinks(const std::string& text) { return stripMatches(text, imdbLinkMatches(text)); }

std::string imdbUrl(const std::string& id) { return "https://www." + linkPreviewSettings()->imdbWebHost + "/title/" + id + "/"; }

YoutubePreview fallbackYoutubePreview(const std::string& id) {
  YoutubePreview p;
  p.videoId = id;
  // Must stay the same literal as in `youtubePreviewRichness`. The fallback then scores 1, for its
  // thumbnail alone, and loses to a preview with a real title and a thumbnail (2).
  p.title = "YouTube video";
  p.thumbnail = youtubeThumbnailUrl(id);
  return p;
}

int youtubePreviewRichness(const YoutubePreview& p) {
  // A count weighs as much as title and thumbnail together: both counts without a title or
  // thumbnail score 4 and beat a titled preview with a thumbnail at 2. A count of zero still
  // counts as present if the field is set.
  int r = 2 * ((p.viewCount ? 1 : 0) + (p.likeCount ? 1 : 0));
  if (!p.title.empty() && p.title != "YouTube video") ++r;
  if (p.thumbnail && !p.thumbnail->empty()) ++r;
  return r;
}

std::optional<YoutubePreview> pickRicherYoutubePreview(const std::optional<YoutubePreview>& a,
                                                       const std::optional<YoutubePreview>& b) {
  if (!a) return b;
  if (!b) return a;
  return youtubePreviewRichness(*a) < youtubePreviewRichness(*b) ? b : a;
}

std::optional<YoutubePreview> youtubePreviewFromResponse(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  // `fromJson` can throw on a malformed object; turning that into none lets the caller go on to
  // its next source.
  try {
    return YoutubePreview::fromJson(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vantrel
