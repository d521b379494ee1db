/*
 * Decides which links of a message become preview cards, and judges, titles and merges the
 * previews themselves. Text runs through findUrlMatches, normalizePreviewUrl and
 * classifyLinkPreviewUrl, while canonicalizeLinkPreviewUrl supplies the key by which two spellings
 * count as one link. The tests for a real title and a displayable image feed both
 * linkPreviewRichness, which picks the winner of two previews, and linkPreviewNeedsClientFetch,
 * which decides on another fetch. No message state is kept between calls; host names are read from
 * linkPreviewSettings() whenever they are needed.
 */
#include "application/core/chat/link_preview/link_preview_rules.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/transport/media_urls.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

// GUri is reference counted, so the owning pointer has to release it with g_uri_unref rather than
// delete.
struct UriDeleter {
  void operator()(GUri* u) const {
    if (u) g_uri_unref(u);
  }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(const std::string& url) {
  if (url.empty()) return nullptr;
  // The ENCODED flag keeps percent escapes as written, so "%2F" does not turn into a path
  // separator and joining the parts again does not alter the link. Text without a scheme fails to
  // parse and gives null.
  return UriPtr(g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string withoutWww(std::string host) {
  host = asciiLowered(std::move(host));
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  return host;
}

// Empty only for a null URI; a URI without a host gives an empty string. Callers that have already
// checked the parse therefore dereference the result directly.
std::optional<std::string> hostOf(GUri* uri) {
  if (!uri) return std::nullopt;
  const char* h = g_uri_get_host(uri);
  return withoutWww(h ? h : "");
}

// GUri reads an empty query ("x?") as none; the key keeps it apart from "x".
const char* queryOf(GUri* uri, const std::string& text) {
  if (const char* q = g_uri_get_query(uri)) return q;
  const auto mark = text.find('?');
  // The '?' must stand before the first '#': in "x#a?b" it belongs to the fragment. Without any
  // '#', find gives npos and the comparison holds.
  return mark != std::string::npos && mark < text.find('#') ? "" : nullptr;
}

std::string pathOf(GUri* uri) { return g_uri_get_path(uri) ? g_uri_get_path(uri) : ""; }

// Only `s` is lower-cased, so the suffix has to be passed in lower case.
bool endsWithIgnoringCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && asciiLowered(s.substr(s.size() - suffix.size())) == suffix;
}

std::string withoutHtmlSuffix(std::string s) {
  if (endsWithIgnoringCase(s, ".html")) s.resize(s.size() - 5);
  else if (endsWithIgnoringCase(s, ".htm")) s.resize(s.size() - 4);
  return s;
}

bool isTrailingPunct(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']' || c == '}' ||
         c == '>';
}

// White space as a text pattern's \s sees it: ASCII and the Unicode space separators.
std::size_t whiteSpaceAt(const std::string& s, std::size_t i) {
  // The result is the byte length of the white space at `i`, or 0, so callers can step over it: 1
  // for a blank, 2 for U+00A0, 3 for U+3000.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c < 0x80) return 0;
  const gunichar u = g_utf8_get_char_validated(s.data() + i, static_cast<gssize>(s.size() - i));
  // Invalid or truncated UTF-8 is not white space, so such bytes stay part of a URL run.
  if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) return 0;
  const bool space = u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
                     u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
  return space ? static_cast<std::size_t>(g_utf8_skip[c]) : 0;
}

bool startsUrlAt(const std::string& s, std::size_t i) {
  // The comparison stops at the string's terminating NUL, so an offset near the end does not read
  // past it. The scheme matches in any letter case.
  auto has = [&](const char* p) { return g_ascii_strncasecmp(s.c_str() + i, p, std::strlen(p)) == 0; };
  return has("http://") || has("https://");
}

const std::regex& zorvikIdPathRe() {
  // Anchored at both ends: "/!Ab3dE9x" and "/!Ab3dE9x/" match, while a further path segment does
  // not.
  static const std::regex re("^/![0-9A-Za-z]{7}/?$");
  return re;
}

const std::regex& instagramPathRe() {
  // The slash after the alternatives is required and the match starts at the path's beginning, so
  // "/p/abc" fits and "/name/p/abc" does not.
  static const std::regex re("^/(p|reel|reels|tv)/", std::regex::icase);
  return re;
}

// Keeps links carrying an IMDb or YouTube ID out of the card targets and out of
// stripLinkPreviewUrls. The IDs come from the whole text, so a URL is also excluded when it
// contains an ID found in another link.
bool isExcludedRichUrl(const std::string& url, const std::string& text) {
  const std::string lowered = asciiLowered(url);
  for (const auto& id : extractImdbIds(text)) {
    if (lowered.find(id) != std::string::npos) return true;
  }
  for (const auto& id : extractYoutubeIds(text)) {
    // YouTube IDs are case-sensitive, so this search uses the URL as written.
    if (url.find(id) != std::string::npos) return true;
  }
  return false;
}

// A run of separators becomes one space, written only once the next character arrives:
// "blue--garden_chair" gives "blue garden chair".
std::string humanizeSlug(const std::string& s) {
  std::string out;
  bool pendingSpace = false;
  for (char c : s) {
    if (c == '-' || c == '_' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      pendingSpace = true;
    } else {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out += c;
    }
  }
  if (pendingSpace) out += ' ';
  return trimmedText(out);
}

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

std::string hostOrUrl(const std::string& url) {
  auto u = parse(url);
  if (!u) return url;
  return *hostOf(u.get());
}

// Width and height are taken over as a pair. A winner with only one of them has both replaced, so
// measures of two different images are not mixed.
LinkPreview withDims(LinkPreview winner, const LinkPreview& other) {
  if ((winner.width && winner.height) || !(other.width && other.height)) return winner;
  winner.width = other.width;
  winner.height = other.height;
  return winner;
}

// Counts characters, so a four-letter Greek title has length 4 and not 8. Unescaped path segments
// may be invalid UTF-8, which g_utf8_strlen must not be given; those are counted in bytes.
std::size_t utf8Length(const std::string& s) {
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)
             ? static_cast<std::size_t>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())))
             : s.size();
}

}  // namespace

const char* linkPreviewKindName(LinkPreviewKind kind) {
  switch (kind) {
    case LinkPreviewKind::link: return "link";
    case LinkPreviewKind::instagram: return "instagram";
    case LinkPreviewKind::tiktok: return "tiktok";
    case LinkPreviewKind::zorvik: return "zorvik";
    case LinkPreviewKind::unknown: return "unknown";
  }
  return "unknown";
}

// Not an exact inverse of linkPreviewKindName: the name "unknown" comes back as `link`.
LinkPreviewKind linkPreviewKindFromString(const std::string& kind) {
  if (kind == "instagram") return LinkPreviewKind::instagram;
  if (kind == "tiktok") return LinkPreviewKind::tiktok;
  if (kind == "zorvik") return LinkPreviewKind::zorvik;
  return LinkPreviewKind::link;
}

std::optional<std::string> linkPreviewHostOf(const std::string& url) {
  auto u = parse(url);
  return hostOf(u.get());
}

std::vector<UrlMatch> findUrlMatches(const std::string& text) {
  std::vector<UrlMatch> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!startsUrlAt(text, i)) {
      ++i;
      continue;
    }
    const std::size_t schemeEnd = text.find("://", i) + 3;
    std::size_t j = schemeEnd;
    while (j < text.size() && whiteSpaceAt(text, j) == 0) ++j;
    if (j == schemeEnd) {  // "\S+" needs at least one character after the scheme
      i = schemeEnd;
      continue;
    }
    out.push_back({i, j - i});
    i = j;
  }
  return out;
}

std::string normalizePreviewUrl(const std::string& raw) {
  std::string t = trimmedText(raw);
  while (!t.empty() && isTrailingPunct(t.back())) t.pop_back();
  const bool hasScheme = g_uri_peek_scheme(t.c_str()) != nullptr;
  if (!hasScheme) t = "https://" + t;
  auto u = parse(t);
  // Text that cannot be parsed is returned trimmed but otherwise untouched, with its punctuation
  // and without the added scheme.
  if (!u) return trimmedText(raw);
  std::string scheme = asciiLowered(g_uri_get_scheme(u.get()));
  const char* host = g_uri_get_host(u.get());
  int port = g_uri_get_port(u.get());
  // A port of -1 means "none" to GLib, so g_uri_join leaves it out.
  if ((scheme == "http" && port == 80) || (scheme == "https" && port == 443)) port = -1;
  std::string lowerHost = host ? asciiLowered(host) : "";
  gchar* printed = g_uri_join(G_URI_FLAGS_ENCODED, scheme.c_str(), g_uri_get_userinfo(u.get()),
                              host ? lowerHost.c_str() : nullptr, port, pathOf(u.get()).c_str(), queryOf(u.get(), t),
                              g_uri_get_fragment(u.get()));
  std::string out = printed ? printed : trimmedText(raw);
  g_free(printed);
  return out;
}

std::string canonicalizeLinkPreviewUrl(const std::string& url) {
  std::string n = normalizePreviewUrl(url);
  auto u = parse(n);
  if (!u && g_uri_peek_scheme(n.c_str()) == nullptr) u = parse("https://" + n);
  if (!u) return trimmedText(url);
  const std::string host = *hostOf(u.get());
  std::string path = pathOf(u.get());
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // A bare "/" and an empty path must give the same key.
  if (path == "/") path.clear();
  int port = g_uri_get_port(u.get());
  // Both default ports go, whichever scheme the link had, because the key's scheme is https either
  // way.
  if (port == 80 || port == 443) port = -1;
  gchar* printed = g_uri_join(G_URI_FLAGS_ENCODED, "https", nullptr, host.c_str(), port, path.c_str(),
                              queryOf(u.get(), n), nullptr);
  std::string out = printed ? printed : trimmedText(url);
  g_free(printed);
  return out;
}

// Only the host and a path of nothing but slashes count; a query or fragment does not stop a URL
// from being the home page.
bool isZorvikHomeUrl(const std::string& url) {
  auto u = parse(url);
  if (!u || *hostOf(u.get()) != asciiLowered(linkPreviewSettings()->zorvikHost)) return false;
  std::string path = pathOf(u.get());
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path.empty();
}

// The configured sites are tested before the general case, so one of their pages with an
// unsupported path becomes `unknown` and gets no card, instead of passing as a plain `link`.
// TikTok hosts are accepted with any path.
LinkPreviewKind classifyLinkPreviewUrl(const std::string& url) {
  auto u = parse(url);
  if (!u) return LinkPreviewKind::unknown;
  const auto settings = linkPreviewSettings();
  const std::string host = *hostOf(u.get());
  const std::string path = pathOf(u.get());
  if (host == withoutWww(settings->zorvikHost)) {
    return std::regex_search(path, zorvikIdPathRe()) || isZorvikHomeUrl(url) ? LinkPreviewKind::zorvik
                                                                             : LinkPreviewKind::unknown;
  }
  if (host == withoutWww(settings->instagramDomain)) {
    return std::regex_search(path, instagramPathRe()) ? LinkPreviewKind::instagram : LinkPreviewKind::unknown;
  }
  if (host == withoutWww(settings->tiktokDomain)) return LinkPreviewKind::tiktok;
  for (const auto& h : settings->tiktokShortHosts) {
    if (host == withoutWww(h)) return LinkPreviewKind::tiktok;
  }
  return LinkPreviewKind::link;
}

bool messageTextIsLinkPreviewStandalone(const std::optional<std::string>& text) {
  if (!text) return false;
  const std::string t = trimmedText(*text);
  if (t.empty()) return false;
  const auto found = findUrlMatches(t);
  if (found.empty()) return false;
  std::string rest;
  std::size_t at = 0;
  for (const auto& m : found) {
    rest.append(t, at, m.start - at);
    at = m.start + m.length;
  }
  rest.append(t, at, std::string::npos);
  static const std::string allowed = ".,;:!?)]}>|'-\"";
  for (std::size_t i = 0; i < rest.size();) {
    if (const std::size_t w = whiteSpaceAt(rest, i)) {
      i += w;
      continue;
    }
    // The allowed marks are ASCII, so a byte of any other non-ASCII character ends the test as
    // text.
    if (allowed.find(rest[i]) == std::string::npos) return false;
    ++i;
  }
  return true;
}

// A message with words besides its links yields no targets. Duplicates are told apart by canonical
// key, and the first spelling is the one kept.
std::vector<LinkPreviewTarget> extractLinkPreviewTargets(const std::optional<std::string>& text) {
  std::vector<LinkPreviewTarget> out;
  if (!text || text->empty() || !messageTextIsLinkPreviewStandalone(text)) return out;
  std::set<std::string> taken;
  for (const auto& m : findUrlMatches(*text)) {
    const std::string u = normalizePreviewUrl(text->substr(m.start, m.length));
    const std::string key = canonicalizeLinkPreviewUrl(u);
    if (taken.count(key)) continue;
    if (isExcludedRichUrl(u, *text)) continue;
    const auto kind = classifyLinkPreviewUrl(u);
    if (kind == LinkPreviewKind::unknown) continue;
    taken.insert(key);
    out.push_back({u, kind});
    // A fourth distinct link gets no target, and so stripLinkPreviewUrls leaves it readable in the
    // text.
    if (out.size() == 3) break;
  }
  return out;
}

// The zorvik kind ignores the switches. The general switch overrides the per-site ones, and
// `unknown` stays hidden in every setting.
bool linkPreviewKindVisible(LinkPreviewKind kind, const LinkPreviewSwitches& s) {
  if (kind == LinkPreviewKind::zorvik) return true;
  if (!s.linkPreviews) return false;
  switch (kind) {
    case LinkPreviewKind::link: return true;
    case LinkPreviewKind::instagram: return s.instagram;
    case LinkPreviewKind::tiktok: return s.tiktok;
    default: return false;
  }
}

bool messageTextHasVisibleLinkPreview(const std::optional<std::string>& text, const LinkPreviewSwitches& switches) {
  const auto targets = extractLinkPreviewTargets(text);
  return std::any_of(targets.begin(), targets.end(),
                     [&](const LinkPreviewTarget& t) { return linkPreviewKindVisible(t.kind, switches); });
}

bool linkPreviewVisibleForStored(const LinkPreview& preview, const LinkPreviewSwitches& switches) {
  return linkPreviewKindVisible(linkPreviewKindFromString(preview.kind), switches);
}

// Stored previews are held back as well when the text contains more than links.
std::vector<LinkPreview> visibleStoredLinkPreviews(const Message& message, const LinkPreviewSwitches& switches) {
  std::vector<LinkPreview> out;
  if (!messageTextIsLinkPreviewStandalone(message.text)) return out;
  for (const auto& p : message.linkPreviews) {
    if (linkPreviewVisibleForStored(p, switches)) out.push_back(p);
  }
  return out;
}

std::string stripRichLinks(const std::string& text, const LinkPreviewSwitches& switches) {
  // The innermost call runs first, so the last step judges the text the IMDb and YouTube steps
  // return, not the message as typed.
  return stripLinkPreviewUrls(stripYoutubeLinks(stripImdbLinks(text)), switches);
}

std::string stripLinkPreviewUrls(const std::string& text, const LinkPreviewSwitches& switches) {
  if (text.empty()) return "";
  // Holds the links that have a visible card; only these leave the text. With words around the
  // links the set stays empty and nothing but white space changes.
  std::set<std::string> keys;
  for (const auto& t : extractLinkPreviewTargets(text)) {
    if (linkPreviewKindVisible(t.kind, switches)) keys.insert(canonicalizeLinkPreviewUrl(t.url));
  }
  std::string out = text;
  const auto found = findUrlMatches(text);
  // Erasing from the last match to the first keeps the offsets of the earlier matches valid.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const std::string u = normalizePreviewUrl(text.substr(it->start, it->length));
    if (isExcludedRichUrl(u, text)) continue;
    const auto kind = classifyLinkPreviewUrl(u);
    if (kind == LinkPreviewKind::unknown || !linkPreviewKindVisible(kind, switches)) continue;
    if (!keys.count(canonicalizeLinkPreviewUrl(u))) continue;
    out.erase(it->start, it->length);
  }
  return collapseWhiteSpace(out);
}

// Derives a title from the path alone, without a request: "/news/garden-tips.html" gives "garden
// tips". Fewer than four characters or a bare number such as "/item/20415" is too weak and gives
// none.
std::optional<std::string> linkPreviewTitleFromUrl(const std::string& url) {
  auto u = parse(url);
  if (!u) return std::nullopt;
  const std::string host = *hostOf(u.get());
  std::vector<std::string> segments;
  gchar** parts = g_strsplit(pathOf(u.get()).c_str(), "/", -1);
  for (gchar** p = parts; *p; ++p) {
    if (!**p) continue;
    // Unescaping happens after the split, so an escaped slash stays inside its segment. An invalid
    // escape returns null, and the raw segment is used.
    gchar* decoded = g_uri_unescape_string(*p, nullptr);
    segments.emplace_back(decoded ? decoded : *p);
    g_free(decoded);
  }
  g_strfreev(parts);
  if (segments.empty()) return std::nullopt;
  // Product pages carry the name in the third segment: "/s/123/blue-chair-4pcs.html" loses ".html"
  // and "-4pcs" and gives "blue chair". If that is too short there is no second try with the last
  // segment.
  if (host == withoutWww(linkPreviewSettings()->skroutzHost) && segments.size() >= 3 && segments[0] == "s") {
    static const std::regex pcs("-\\d+pcs$", std::regex::icase);
    std::string slug = std::regex_replace(withoutHtmlSuffix(segments[2]), pcs, "");
    std::string title = humanizeSlug(slug);
    if (utf8Length(title) >= 4) return title;
    return std::nullopt;
  }
  const std::string last = withoutHtmlSuffix(segments.back());
  const bool allDigits = !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (utf8Length(last) < 4 || allDigits) return std::nullopt;
  std::string title = humanizeSlug(last);
  // Measured again because joining separators can shorten the text: "a---" has four characters but
  // ends up as "a".
  if (utf8Length(title) >= 4) return title;
  return std::nullopt;
}

// Titles that say only which site the page is on. For kinds other than instagram and tiktok, just
// an empty title counts as generic.
bool linkPreviewIsGenericTitle(const std::string& title, const std::string& kind) {
  const std::string t = asciiLowered(trimmedText(title));
  if (t.empty()) return true;
  if (kind == "instagram") return t == "instagram" || t == "instagram post" || t == "login \u2022 instagram";
  if (kind == "tiktok") {
    return t == "tiktok" || t == "tiktok video" || t.rfind("tiktok - ", 0) == 0 || t == "visit tiktok to discover videos!" ||
           t == "visit tiktok to discover videos";
  }
  return false;
}

bool linkPreviewHasRealTitle(const LinkPreview& p) {
  if (linkPreviewIsGenericTitle(p.title, p.kind) || trimmedText(p.title).empty()) return false;
  const std::string t = asciiLowered(trimmedText(p.title));
  if (p.siteName && t == asciiLowered(trimmedText(*p.siteName))) return false;
  const std::string host = linkPreviewHostOf(p.url).value_or("");
  return t != host && t != "www." + host;
}

// Falls from the page's own title to one derived from the URL, then to the site's stock phrase.
// The final return can be empty when a plain link offers none of these.
std::string linkPreviewDisplayTitle(const LinkPreview& p) {
  if (linkPreviewHasRealTitle(p)) return trimmedText(p.title);
  if (auto t = linkPreviewTitleFromUrl(p.url)) return *t;
  if (p.kind == "instagram" && linkPreviewIsGenericTitle(p.title, p.kind)) return instagramFallbackTitle(p.url);
  if (p.kind == "tiktok" && linkPreviewIsGenericTitle(p.title, p.kind)) return tiktokFallbackTitle(p.url);
  return trimmedText(p.title);
}

// A missing or blank image counts as generic too, so callers need no separate check before asking.
bool linkPreviewIsGenericTiktokImage(const std::optional<std::string>& url) {
  if (!url || trimmedText(*url).empty()) return true;
  const std::string l = asciiLowered(*url);
  for (const char* mark : {"tiktok-logo", "mtact/static/images/tiktok", "tiktok_web_app_icon", "/obj/tiktok-web-common"}) {
    if (l.find(mark) != std::string::npos) return true;
  }
  return false;
}

// An image rejected here also earns no points in linkPreviewRichness, so a site logo cannot win
// over a real picture.
std::optional<std::string> linkPreviewDisplayImageUrl(const LinkPreview& p) {
  if (!p.imageUrl) return std::nullopt;
  const std::string img = trimmedText(*p.imageUrl);
  if (img.empty()) return std::nullopt;
  if (p.kind == "tiktok" && linkPreviewIsGenericTiktokImage(img)) return std::nullopt;
  if (!isLoadableNetworkImageUrl(img)) return std::nullopt;
  return img;
}

// Uses only the URL and the settings, so a card can be shown before any request has answered.
LinkPreview fallbackLinkPreview(const LinkPreviewTarget& target) {
  const auto settings = linkPreviewSettings();
  const std::string host = hostOrUrl(target.url);
  const auto t = linkPreviewTitleFromUrl(target.url);
  LinkPreview p;
  p.url = target.url;
  p.kind = linkPreviewKindName(target.kind);
  switch (target.kind) {
    case LinkPreviewKind::instagram:
      p.title = t.value_or(instagramFallbackTitle(target.url));
      p.siteName = host;
      break;
    case LinkPreviewKind::tiktok:
      p.title = t.value_or(tiktokFallbackTitle(target.url));
      p.siteName = host;
      break;
    case LinkPreviewKind::zorvik:
      p.siteName = settings->zorvikHost;
      if (isZorvikHomeUrl(target.url)) {
        p.title = settings->zorvikHost;
        p.description = "Quick image shares \u00B7 Made by Brennic \u00B7 Vantrel Partner";
        p.imageUrl = settings->zorvikOrigin() + "/og.png";
        // This status tells linkPreviewNeedsClientFetch that the card is already final.
        p.status = "home";
      } else {
        p.title = "Shared image \u00B7 " + settings->zorvikHost;
      }
      break;
    default:
      p.title = t.value_or("");
      p.siteName = host;
      break;
  }
  return p;
}

// The marker is searched in the lower-cased URL, but the name is cut from the original to keep its
// case; ASCII lowering leaves the offsets equal. The name ends at the next '/', '?' or '#'.
std::optional<std::string> tiktokAuthorFromUrl(const std::string& url) {
  const std::string l = asciiLowered(url);
  const std::string marker = asciiLowered(withoutWww(linkPreviewSettings()->tiktokDomain)) + "/@";
  const auto at = l.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + marker.size();
  const std::size_t to = url.find_first_of("/?#", from);
  const std::string raw = url.substr(from, to == std::string::npos ? std::string::npos : to - from);
  if (raw.empty()) return std::nullopt;  // the author needs at least one character
  return trimmedText(raw);
}

std::string tiktokFallbackTitle(const std::string& url) {
  // The extra emptiness check is needed because trimming can leave a blank name empty.
  if (auto a = tiktokAuthorFromUrl(url); a && !a->empty()) return "@" + *a + " on TikTok";
  return "TikTok video";
}

std::string instagramFallbackTitle(const std::string& url) {
  auto u = parse(url);
  if (!u) return "Instagram post";
  const std::string path = asciiLowered(pathOf(u.get()));
  // Without a closing slash the pattern covers both "/reel/" and "/reels/".
  if (path.find("/reel") != std::string::npos) return "Instagram Reel";
  if (path.find("/tv/") != std::string::npos) return "Instagram TV";
  if (path.find("/p/") != std::string::npos) return "Instagram Post";
  return "Instagram post";
}

// The title points are also given when the URL alone yields a title, so a telling slug does not
// separate two previews of the same link. If it yields none, an image alone scores 4, as do a
// description and a real title together, and such a tie goes to pickRicherLinkPreview's first
// argument.
int linkPreviewRichness(const LinkPreview& p) {
  int r = 0;
  if (linkPreviewDisplayImageUrl(p)) r += 4;
  if (nonEmpty(p.description)) r += 2;
  if (nonEmpty(p.author)) r += 1;
  if (linkPreviewHasRealTitle(p) || linkPreviewTitleFromUrl(p.url)) r += 2;
  if (p.width && p.height) r += 1;
  return r;
}

std::optional<LinkPreview> pickRicherLinkPreview(const std::optional<LinkPreview>& a, const std::optional<LinkPreview>& b) {
  if (!a) return b;
  if (!b) return a;
  // Callers pass the preview they already hold as `a`; the strict comparison keeps it unless the
  // new one really adds something.
  if (linkPreviewRichness(*b) > linkPreviewRichness(*a)) return withDims(*b, *a);
  return withDims(*a, *b);
}

bool isSkroutzLinkUrl(const std::string& url) {
  auto host = linkPreviewHostOf(url);
  return host && *host == withoutWww(linkPreviewSettings()->skroutzHost);
}

// Each kind has its own idea of complete. Instagram and TikTok need both an image and a real
// title, and for TikTok a stock logo does not count as an image.
bool linkPreviewNeedsClientFetch(const LinkPreview& p) {
  const bool noImage = !nonEmpty(p.imageUrl);
  if (p.kind == "zorvik") {
    const std::string status = asciiLowered(p.status.value_or(""));
    // For these states another fetch is ruled out even though the image may be missing.
    if (status == "deleted" || status == "expired" || status == "home") return false;
    return noImage;
  }
  if (p.kind == "instagram") return noImage || !linkPreviewHasRealTitle(p);
  if (p.kind == "tiktok") return noImage || linkPreviewIsGenericTiktokImage(p.imageUrl) || !linkPreviewHasRealTitle(p);
  if (p.kind == "link") {
    if (isSkroutzLinkUrl(p.url)) {
      // Shop pages are complete only with image, title and description together.
      return !linkPreviewDisplayImageUrl(p) || !linkPreviewHasRealTitle(p) || !nonEmpty(p.description);
    }
    // For an ordinary link either a displayable image or a real title is enough; only a preview
    // with neither is fetched again.
    return !linkPreviewDisplayImageUrl(p) && !linkPreviewHasRealTitle(p);
  }
  // Reached by kind strings not handled above, such as "unknown" or an empty one.
  if (linkPreviewHasRealTitle(p)) return false;
  return noImage;
}

// A malformed preview counts as no answer: the resolver then carries on with what it has.
std::optional<LinkPreview> previewFromResponse(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  try {
    return LinkPreview::fromJson(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vantrel
