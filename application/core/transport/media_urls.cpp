#include "application/core/transport/media_urls.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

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
  return isAbsoluteHttpUrl(ref) || (!ref.empty() && ref[0] == '/') || ref.find(':') == std::string::npos;
}

bool isLoadableNetworkImageUrl(const std::string& url) {
  const std::string t = trimmedText(url);
  if (t.empty() || isPendingMediaUrl(t)) return false;
  GUri* uri = g_uri_parse(t.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host && *host;
  g_uri_unref(uri);
  return ok;
}

std::string mediaUrlFor(const std::string& baseUrl, const std::string& ref, const std::optional<std::string>& token) {
  if (ref.empty() || !isServerMediaReference(ref)) return ref;
  std::string url = isAbsoluteHttpUrl(ref) ? ref : baseUrl + ref;
  if (token && !token->empty() && sameOrigin(url, baseUrl)) {
    url += url.find('?') != std::string::npos ? "&" : "?";
    url += "token=" + queryEscape(*token);
  }
  return url;
}

std::optional<std::string> networkImageUrlFor(const std::string& baseUrl, const std::optional<std::string>& ref) {
  if (!ref) return std::nullopt;
  const std::string t = trimmedText(*ref);
  if (t.empty() || isPendingMediaUrl(t)) return std::nullopt;
  if (baseUrl.empty() && !isAbsoluteHttpUrl(t)) return std::nullopt;
  std::string url = mediaUrlFor(baseUrl, t, std::nullopt);
  if (!isLoadableNetworkImageUrl(url)) return std::nullopt;
  return url;
}

}  // namespace vantrel
