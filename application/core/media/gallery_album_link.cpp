/*
 * Finds a gallery album link inside free text and splits it into id, token, key, title and count.
 * A regular expression first locates the link, then GLib parses just the matched part, so
 * surrounding words do not reach the URI parser. Both link forms need a non-empty token and key;
 * otherwise that form yields nothing. The deep link is tried only when the https form gave no
 * result.
 */
#include "application/core/media/gallery_album_link.h"

#include <glib.h>

#include <map>
#include <regex>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

struct ParsedUri {
  std::map<std::string, std::string> query;  // form-decoded; the first value of a name wins
  std::optional<std::string> fragment;
};

std::optional<ParsedUri> parseUri(const std::string& text) {
  GError* err = nullptr;
  // Query and fragment stay percent-encoded at this stage, so a "%26" inside a value is not taken
  // for a separator; each is decoded once further down.
  GUri* uri = g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT), &err);
  if (!uri) {
    g_clear_error(&err);
    return std::nullopt;
  }
  ParsedUri out;
  if (const char* q = g_uri_get_query(uri)) {
    // Form decoding also turns "+" into a space, which matters for titles.
    GHashTable* params = g_uri_parse_params(q, -1, "&", G_URI_PARAMS_WWW_FORM, &err);
    if (!params) {
      g_clear_error(&err);
      g_uri_unref(uri);
      return std::nullopt;
    }
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, params);
    while (g_hash_table_iter_next(&it, &k, &v)) out.query.emplace(static_cast<char*>(k), static_cast<char*>(v));
    g_hash_table_unref(params);
  }
  if (const char* f = g_uri_get_fragment(uri)) {
    // An invalid escape gives null and leaves the fragment unset, so callers treat it like a link
    // without one.
    if (char* decoded = g_uri_unescape_string(f, nullptr)) {
      out.fragment = decoded;
      g_free(decoded);
    }
  }
  g_uri_unref(uri);
  return out;
}

std::optional<std::string> param(const ParsedUri& u, const char* name) {
  auto it = u.query.find(name);
  if (it == u.query.end()) return std::nullopt;
  return it->second;
}

std::optional<std::int64_t> intParam(const ParsedUri& u, const char* name) {
  auto v = param(u, name);
  if (!v || v->empty()) return std::nullopt;
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow. "+12" gives 12; a 19-digit
  // number gives no count.
  static const std::regex integer(R"([+-]?\d{1,18})");
  if (!std::regex_match(*v, integer)) return std::nullopt;
  return std::stoll(*v);
}

std::optional<GalleryAlbumLink> parseHttps(const std::string& text) {
  // Group 1 is the album id and group 2 the key: a path ending "/a/Ab12?t=T1#k=K9" gives id
  // "Ab12", token "T1" and key "K9".
  static const std::regex pattern(R"(https?://[^\s]+/a/([A-Za-z0-9]+)(?:\?[^\s#]*)?(?:#k=([A-Za-z0-9_-]+))?)");
  std::smatch m;
  if (!std::regex_search(text, m, pattern)) return std::nullopt;
  auto uri = parseUri(m[0].str());
  if (!uri) return std::nullopt;
  auto token = param(*uri, "t");
  // The longer name is read only when "t" is absent; an empty "t" is kept and rejected below.
  if (!token) token = param(*uri, "token");
  std::optional<std::string> key;
  // The key is looked for in the fragment, then in the query, then in the text the pattern
  // captured. substr(2) drops the "k=".
  if (uri->fragment && uri->fragment->rfind("k=", 0) == 0) key = uri->fragment->substr(2);
  else if (auto k = param(*uri, "k")) key = k;
  else if (m[2].matched) key = m[2].str();
  if (!token || token->empty() || !key || key->empty()) return std::nullopt;
  return GalleryAlbumLink{m[1].str(), *token, *key, param(*uri, "title"), intParam(*uri, "n")};
}

std::optional<GalleryAlbumLink> parseDeep(const std::string& text) {
  static const std::regex pattern(R"(vantrel://gallery-album\?[^\s]+)");
  std::smatch m;
  if (!std::regex_search(text, m, pattern)) return std::nullopt;
  auto uri = parseUri(m[0].str());
  if (!uri) return std::nullopt;
  auto id = param(*uri, "id");
  auto token = param(*uri, "t");
  auto key = param(*uri, "k");
  // Unlike the https form, the id comes from the query and so has to be checked here too.
  if (!id || id->empty() || !token || token->empty() || !key || key->empty()) return std::nullopt;
  return GalleryAlbumLink{*id, *token, *key, param(*uri, "title"), intParam(*uri, "n")};
}

}  // namespace

std::optional<GalleryAlbumLink> GalleryAlbumLink::tryParse(const std::string& text) {
  const std::string t = trimmedText(text);
  if (t.empty()) return std::nullopt;
  if (auto link = parseHttps(t)) return link;
  return parseDeep(t);
}

std::string GalleryAlbumLink::sharePreviewLabel() const {
  // A title of spaces alone counts as no title.
  const std::string t = title ? trimmedText(*title) : std::string();
  return t.empty() ? "Gallery share to chat" : t + " gallery share to chat";
}

}  // namespace vantrel
