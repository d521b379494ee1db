/*
 * Finds share-APK tokens in incoming text, works out which origins to ask for them, and names the
 * files that come back. A link's `host` counts only if it is already configured, so a link can
 * choose among the hosts but not add one. Parsing stores that choice in a process-wide map under
 * the token; read back, it goes to shareApkOrigins, which checks it again and puts it first.
 */
#include "application/core/home/share_apk_link.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// An empty list set here means no hosts at all; only nullopt lets the preference through.
std::optional<std::vector<std::string>> gHostsOverride;
std::map<std::string, std::string> gRemembered;  // token -> origin
std::string gScheme = "https://";

// The table owns its strings, so the value is copied out before the unref. Values come
// percent-decoded, but "+" stays a plus.
std::optional<std::string> queryParam(GUri* uri, const char* name) {
  const char* q = g_uri_get_query(uri);
  if (!q) return std::nullopt;
  GHashTable* params = g_uri_parse_params(q, -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (!params) return std::nullopt;
  std::optional<std::string> out;
  if (auto* v = static_cast<const char*>(g_hash_table_lookup(params, name))) out = v;
  g_hash_table_unref(params);
  return out;
}

}  // namespace

std::vector<std::string> shareApkHosts() {
  std::vector<std::string> hosts =
      gHostsOverride ? *gHostsOverride
                     : platform::prefs::Preferences::instance().getStringList("share_apk_hosts").value_or(
                           std::vector<std::string>{});
  std::vector<std::string> out;
  for (auto& h : hosts) {
    const std::string l = asciiLowered(trimmedText(h));
    if (!l.empty() && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    // Counted after blanks and repeats are dropped: "A", "a", "b", "c", "d" gives a, b, c.
    if (out.size() == 3) break;
  }
  return out;
}

void setShareApkHostsForTesting(std::optional<std::vector<std::string>> hosts) { gHostsOverride = std::move(hosts); }

bool isShareApkToken(const std::string& token) {
  static const std::regex pattern("^[A-Za-z0-9_-]{20,80}$");
  return std::regex_match(token, pattern);
}

// The whole host must equal a configured one, so a subdomain or an added port gives none.
std::optional<std::string> shareOriginForHost(const std::string& host) {
  const std::string h = asciiLowered(trimmedText(host));
  const auto hosts = shareApkHosts();
  if (h.empty() || std::find(hosts.begin(), hosts.end(), h) == hosts.end()) return std::nullopt;
  return gScheme + h;
}

void rememberShareApkOrigin(const std::string& token, const std::string& host) {
  if (auto origin = shareOriginForHost(host)) gRemembered[token] = *origin;
}

std::optional<std::string> rememberedShareApkOrigin(const std::string& token) {
  const auto it = gRemembered.find(token);
  if (it == gRemembered.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> shareApkOrigins(const std::optional<std::string>& remembered) {
  std::vector<std::string> out;
  if (remembered && remembered->rfind(gScheme, 0) == 0) {
    if (auto o = shareOriginForHost(remembered->substr(gScheme.size()))) out.push_back(*o);
  }
  for (const auto& h : shareApkHosts()) {
    const std::string o = gScheme + h;
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  }
  return out;
}

void setShareApkSchemeForTesting(const std::string& scheme) { gScheme = scheme + "://"; }

void resetShareApkStateForTesting() {
  gRemembered.clear();
  gHostsOverride.reset();
  gScheme = "https://";
}

std::optional<std::string> parseShareApkToken(const std::string& text) {
  if (text.empty()) return std::nullopt;
  static const std::regex link("vantrel://share-apk\\?[^\\s]+", std::regex::icase);
  std::smatch m;
  const std::string candidate = std::regex_search(text, m, link) ? m.str() : trimmedText(text);
  GUri* uri = g_uri_parse(candidate.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const std::string scheme = asciiLowered(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
  const std::string host = asciiLowered(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
  const std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  std::optional<std::string> token;
  std::optional<std::string> hostParam;
  if (scheme == "vantrel" && (host == "share-apk" || path == "/share-apk")) {
    token = trimmedText(queryParam(uri, "token").value_or(""));
    hostParam = queryParam(uri, "host");
  }
  g_uri_unref(uri);
  // Comes before the remembering, so a malformed token from a link never becomes a key of the map.
  if (!token || !isShareApkToken(*token)) return std::nullopt;
  if (hostParam) rememberShareApkOrigin(*token, *hostParam);
  return token;
}

ShareApkSplit splitShareApkIncoming(const std::vector<IncomingShareFile>& items) {
  ShareApkSplit out;
  for (const auto& item : items) {
    if (item.type == "text") {
      if (auto token = parseShareApkToken(item.path)) {
        // A repeated token is not added again, but its text is still consumed; a text without a
        // token stays a file item.
        if (std::find(out.tokens.begin(), out.tokens.end(), *token) == out.tokens.end()) out.tokens.push_back(*token);
        continue;
      }
    }
    out.files.push_back(normalizeIncomingApkShare(item));
  }
  return out;
}

std::optional<std::string> filenameFromContentDisposition(const std::string& header) {
  if (header.empty()) return std::nullopt;
  static const std::regex star("filename\\*=UTF-8''([^;]+)", std::regex::icase);
  static const std::regex quoted("filename=\"([^\"]+)\"", std::regex::icase);
  std::smatch m;
  if (std::regex_search(header, m, star)) {
    char* decoded = g_uri_unescape_string(m[1].str().c_str(), nullptr);
    if (!decoded) return std::nullopt;
    std::string out(decoded);
    g_free(decoded);
    return out;
  }
  if (std::regex_search(header, m, quoted)) return m[1].str();
  return std::nullopt;
}

// Trimmed first so that outer spaces do not become underscores: " my app " gives "my_app.apk".
std::string safeApkFileName(const std::string& name) {
  std::string safe = trimmedText(shareSafeFileName(trimmedText(name)));
  if (safe.empty()) return "app-release.apk";
  if (!isApkPath(safe)) safe += ".apk";
  return safe;
}

bool shareIconUsable(int status, const std::string& contentType, std::size_t bodySize) {
  return status == 200 && asciiLowered(contentType).find("svg") == std::string::npos && bodySize >= 32;
}

// The declared type decides; the body is looked at only when that names neither format, and
// whatever does not start like a WebP container is called png.
std::string shareIconExtension(const std::string& body, const std::string& contentType) {
  const std::string ct = asciiLowered(contentType);
  if (ct.find("webp") != std::string::npos) return "webp";
  if (ct.find("png") != std::string::npos) return "png";
  return body.size() >= 12 && body.compare(0, 4, "RIFF") == 0 ? "webp" : "png";
}

}  // namespace vantrel
