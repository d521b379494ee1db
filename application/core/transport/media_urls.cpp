/*
 * Classifies media references, joins them to the server's base URL and keeps access tokens where
 * they belong. mediaUrlFor adds a token only after an origin check, withoutAccessToken takes it
 * out of a URL, and redactAccessTokens masks it in free text. networkImageUrlFor combines the
 * checks for image views and passes no token.
 */
#include "application/core/transport/media_urls.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "application/core/transport/server_config.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

std::string lowerPrefix(const std::string& s, std::size_t n) {
  std::string out = asciiLowered(s.substr(0, n));
  return out;
}

std::string queryEscape(const std::string& s) {
  char* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out = e ? e : "";
  g_free(e);
  return out;
}
}  // namespace

bool isPendingMediaUrl(const std::string& ref) { return ref.rfind("pending:", 0) == 0; }

bool isAbsoluteHttpUrl(const std::string& ref) {
  const std::string l = lowerPrefix(ref, 8);
  return l.rfind("https://", 0) == 0 || l.rfind("http://", 0) == 0;
}

bool isServerMediaReference(const std::string& ref) {
  if (isPendingMediaUrl(ref)) return false;
  // The leading slash is tested before the colon, so "/m/a:b.png" is a server path while
  // "data:image/png" is not.
  return isAbsoluteHttpUrl(ref) || (!ref.empty() && ref[0] == '/') || ref.find(':') == std::string::npos;
}

bool isLoadableNetworkImageUrl(const std::string& url) {
  const std::string t = trimmedText(url);
  if (t.empty() || isPendingMediaUrl(t)) return false;
  GUri* uri = g_uri_parse(t.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  // The scheme and host pointers belong to the parsed URI, so the result is worked out before it
  // is released.
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host && *host;
  g_uri_unref(uri);
  return ok;
}

std::string mediaUrlFor(const std::string& baseUrl, const std::string& ref, const std::optional<std::string>& token) {
  if (ref.empty() || !isServerMediaReference(ref)) return ref;
  std::string url = isAbsoluteHttpUrl(ref) ? ref : baseUrl + ref;
  // The origin is checked on the finished URL, so an absolute reference to another host comes back
  // without the token.
  if (token && !token->empty() && sameOrigin(url, baseUrl)) {
    url += url.find('?') != std::string::npos ? "&" : "?";
    // Escaping keeps a token with reserved characters in one parameter: "/m/a.png?w=64" with token
    // "a+b" ends in "?w=64&token=a%2Bb".
    url += "token=" + queryEscape(*token);
  }
  return url;
}

std::optional<std::string> networkImageUrlFor(const std::string& baseUrl, const std::optional<std::string>& ref) {
  if (!ref) return std::nullopt;
  const std::string t = trimmedText(*ref);
  if (t.empty() || isPendingMediaUrl(t)) return std::nullopt;
  // A relative reference cannot become a loadable URL without a base.
  if (baseUrl.empty() && !isAbsoluteHttpUrl(t)) return std::nullopt;
  std::string url = mediaUrlFor(baseUrl, t, std::nullopt);
  if (!isLoadableNetworkImageUrl(url)) return std::nullopt;
  return url;
}

// Rebuilds the query from the parts it keeps, joined with "&": "?a=1&token=x;b=2#f" becomes
// "?a=1&b=2#f". When nothing is kept, the "?" goes too, and the fragment stays.
std::string withoutAccessToken(const std::string& url) {
  const auto q = url.find('?');
  if (q == std::string::npos) return url;
  const auto hash = url.find('#', q);
  const std::string query = url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
  std::string kept;
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find_first_of("&;", at);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(at, end - at);
    std::string name = part.substr(0, part.find('='));
    // Names are compared unescaped, so "%74oken" is recognised as well. A name with an invalid
    // escape gives null and is compared as written.
    if (gchar* unescaped = g_uri_unescape_string(name.c_str(), nullptr)) {
      name = unescaped;
      g_free(unescaped);
    }
    const std::string lower = asciiLowered(name);
    if (!part.empty() && lower != "token" && lower != "access_token") kept += (kept.empty() ? "" : "&") + part;
    at = end + 1;
  }
  std::string out = url.substr(0, q);
  if (!kept.empty()) out += "?" + kept;
  if (hash != std::string::npos) out += url.substr(hash);
  return out;
}

std::string redactAccessTokens(std::string text) {
  static constexpr std::string_view key = "token=";
  std::size_t at = 0;
  while (true) {
    // Offsets found in the lowered copy are applied to the text itself, so lowering must not
    // change the byte length. It is repeated each round because a replacement shifts what follows.
    const std::string lower = asciiLowered(text);
    const auto found = lower.find(key, at);
    if (found == std::string::npos) break;
    const std::size_t start = found + key.size();
    std::size_t end = start;
    while (end < text.size() && !std::strchr("&#\"' \t\r\n<>()[]{},;", text[end])) ++end;
    // An already redacted value stays as it is.
    if (text.compare(start, end - start, "***") != 0) text.replace(start, end - start, "***");
    // Continues after the three mask characters, so each round moves forward and no mask is
    // matched again.
    at = start + 3;
  }
  return text;
}

}  // namespace vantrel
