#include "application/core/chat/link_preview/link_preview_meta.h"

#include <glib.h>

#include <memory>
#include <vector>

#include "application/core/chat/link_preview/link_preview_rules.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/common/gregex_ptr.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

GRegexPtr compile(const std::string& pattern, bool caseless = true) { return compileRegex(pattern, caseless); }

// The first capture of the first match, or none.
std::optional<std::string> firstCapture(GRegex* re, const std::string& text) {
  if (!re) return std::nullopt;
  GMatchInfo* info = nullptr;
  std::optional<std::string> out;
  if (g_regex_match_full(re, text.data(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0), &info,
                         nullptr)) {
    gchar* g = g_match_info_fetch(info, 1);
    if (g) out = g;
    g_free(g);
  }
  g_match_info_free(info);
  return out;
}

bool contains(GRegex* re, const std::string& text) {
  return re && g_regex_match_full(re, text.data(), static_cast<gssize>(text.size()), 0,
                                  static_cast<GRegexMatchFlags>(0), nullptr, nullptr);
}

std::string replaceAllIgnoringCase(const std::string& text, const std::string& what, const std::string& with) {
  const std::string l = asciiLowered(text);
  const std::string w = asciiLowered(what);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const auto hit = l.find(w, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    out += with;
    at = hit + w.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string escaped(const std::string& s) {
  gchar* e = g_regex_escape_string(s.c_str(), static_cast<gint>(s.size()));
  std::string out = e;
  g_free(e);
  return out;
}

// "<meta", other characters, the selector, other characters, then the content (or the other way round).
std::string metaPattern(const std::string& attr, const std::string& name, bool contentFirst, char quote) {
  const std::string q(1, quote);
  const std::string selector = attr + "=" + q + escaped(name) + q;
  const std::string content = "content=" + q + "([^" + q + "]+)" + q;
  return contentFirst ? "<meta[^>]+" + content + "[^>]+" + selector : "<meta[^>]+" + selector + "[^>]+" + content;
}

struct MetaPatterns {
  std::vector<GRegexPtr> title, description, image, siteName;
};

std::vector<GRegexPtr> fourForms(const std::string& attr, const std::string& name) {
  std::vector<GRegexPtr> out;
  out.push_back(compile(metaPattern(attr, name, false, '"')));
  out.push_back(compile(metaPattern(attr, name, true, '"')));
  out.push_back(compile(metaPattern(attr, name, false, '\'')));
  out.push_back(compile(metaPattern(attr, name, true, '\'')));
  return out;
}

void append(std::vector<GRegexPtr>& to, std::vector<GRegexPtr> from) {
  for (auto& r : from) to.push_back(std::move(r));
}

const MetaPatterns& metaPatterns() {
  static const MetaPatterns p = [] {
    MetaPatterns m;
    append(m.title, fourForms("property", "og:title"));
    m.title.push_back(compile(metaPattern("name", "twitter:title", false, '"')));
    m.title.push_back(compile(metaPattern("name", "twitter:title", true, '"')));
    m.title.push_back(compile("<title[^>]*>([^<]+)</title>"));
    append(m.description, fourForms("property", "og:description"));
    for (const char* n : {"twitter:description", "description"}) {
      m.description.push_back(compile(metaPattern("name", n, false, '"')));
      m.description.push_back(compile(metaPattern("name", n, true, '"')));
    }
    for (bool contentFirst : {false, true}) {
      for (const char* n : {"og:image", "og:image:secure_url"}) m.image.push_back(compile(metaPattern("property", n, contentFirst, '"')));
    }
    for (bool contentFirst : {false, true}) {
      for (const char* n : {"twitter:image", "twitter:image:src"}) m.image.push_back(compile(metaPattern("name", n, contentFirst, '"')));
    }
    m.siteName.push_back(compile(metaPattern("property", "og:site_name", false, '"')));
    m.siteName.push_back(compile(metaPattern("property", "og:site_name", true, '"')));
    return m;
  }();
  return p;
}

std::string metaContent(const std::string& html, const std::vector<GRegexPtr>& patterns) {
  for (const auto& re : patterns) {
    if (auto v = firstCapture(re.get(), html)) {
      const std::string t = trimmedText(*v);
      if (!t.empty()) return decodeHtmlEntities(t);
    }
  }
  return "";
}

void appendUtf8(std::string& out, gunichar c) {
  char buf[6];
  const int n = g_unichar_to_utf8(c, buf);
  out.append(buf, static_cast<std::size_t>(n));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<unsigned> hex4(const std::string& s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int h = hexValue(s[at + i]);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(h);
  }
  return v;
}

std::string replaceAll(std::string s, const std::string& what, const std::string& with) {
  std::size_t at = 0;
  while ((at = s.find(what, at)) != std::string::npos) {
    s.replace(at, what.size(), with);
    at += with.size();
  }
  return s;
}

}  // namespace

bool isChallengePage(const std::string& html) {
  static const GRegexPtr title = compile("<title[^>]*>\\s*Just a moment\\.\\.\\.");
  if (contains(title.get(), html)) return true;
  const std::string l = asciiLowered(html);
  const std::string host = asciiLowered(linkPreviewSettings()->challengeHost);
  return (!host.empty() && l.find(host) != std::string::npos) || l.find("cf-chl-opt") != std::string::npos ||
         l.find("__cf_chl") != std::string::npos;
}

std::string decodeHtmlEntities(const std::string& text) {
  std::string s = text;
  s = replaceAllIgnoringCase(s, "&nbsp;", " ");
  s = replaceAllIgnoringCase(s, "&amp;", "&");
  s = replaceAllIgnoringCase(s, "&lt;", "<");
  s = replaceAllIgnoringCase(s, "&gt;", ">");
  s = replaceAllIgnoringCase(s, "&quot;", "\"");
  s = replaceAllIgnoringCase(s, "&#39;", "'");
  s = replaceAllIgnoringCase(s, "&#x27;", "'");
  return s;
}

std::optional<std::string> resolveAbsoluteUrl(const std::string& pageUrl, const std::string& value) {
  const std::string v = trimmedText(value);
  if (v.empty()) return std::nullopt;
  if (g_ascii_strncasecmp(v.c_str(), "http://", 7) == 0 || g_ascii_strncasecmp(v.c_str(), "https://", 8) == 0) return v;
  gchar* resolved = g_uri_resolve_relative(pageUrl.c_str(), v.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!resolved) return std::nullopt;
  std::string out = resolved;
  g_free(resolved);
  return out;
}

OgMeta extractOgMeta(const std::string& html, const std::string& pageUrl) {
  const auto& p = metaPatterns();
  OgMeta m;
  m.title = metaContent(html, p.title);
  m.description = metaContent(html, p.description);
  m.image = resolveAbsoluteUrl(pageUrl, metaContent(html, p.image)).value_or("");
  m.siteName = metaContent(html, p.siteName);
  return m;
}

std::string unescapeJsonString(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
      if (auto unit = hex4(text, i + 2)) {
        gunichar c = *unit;
        std::size_t used = 6;
        if (c >= 0xD800 && c <= 0xDBFF && text.compare(i + 6, 2, "\\u") == 0) {
          if (auto low = hex4(text, i + 8); low && *low >= 0xDC00 && *low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
            used = 12;
          }
        }
        // A lone surrogate has no UTF-8 form.
        appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  std::string result;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\\' && i + 1 < out.size()) {
      const char n = out[i + 1];
      const char* rep = n == 'n' ? "\n" : n == 'r' ? "\r" : n == 't' ? "\t" : n == '"' ? "\"" : n == '\\' ? "\\" : nullptr;
      if (rep) {
        result += rep;
        ++i;
        continue;
      }
    }
    result += out[i];
  }
  return result;
}

std::optional<TiktokEmbedded> extractTiktokEmbedded(const std::string& html) {
  static const GRegexPtr desc = compile("\"desc\":\"((?:[^\"\\\\]|\\\\.)*)\"", false);
  static const GRegexPtr covers[] = {compile("\"originCover\":\"(https:[^\"\\\\]*)\"", false),
                                    compile("\"cover\":\"(https:[^\"\\\\]*)\"", false),
                                    compile("\"dynamicCover\":\"(https:[^\"\\\\]*)\"", false)};
  static const GRegexPtr authors[] = {compile("\"uniqueId\":\"([A-Za-z0-9._]+)\"", false),
                                     compile("\"author\":\"([A-Za-z0-9._]+)\"", false)};
  std::string description;
  if (auto d = firstCapture(desc.get(), html)) description = trimmedText(unescapeJsonString(*d));
  std::string cover;
  for (const auto& re : covers) {
    if (auto c = firstCapture(re.get(), html)) {
      cover = trimmedText(unescapeJsonString(*c));
      break;
    }
  }
  std::optional<std::string> author;
  for (const auto& re : authors) {
    if (auto a = firstCapture(re.get(), html)) {
      author = trimmedText(*a);
      break;
    }
  }
  if (description.empty() && cover.empty() && !author) return std::nullopt;
  TiktokEmbedded e;
  e.author = author;
  if (!cover.empty() && !linkPreviewIsGenericTiktokImage(cover)) e.cover = replaceAll(cover, "\\u002F", "/");
  if (!description.empty()) e.description = description;
  return e;
}

std::optional<std::string> authorFromInstagramDescription(const std::string& description) {
  static const GRegexPtr re = compile("-\\s*([A-Za-z0-9._]+)\\s+on\\s");
  auto a = firstCapture(re.get(), description);
  if (!a) return std::nullopt;
  return trimmedText(*a);
}

std::string instagramTitleFromOg(const std::string& title, const std::string& description, const std::string& url) {
  const std::string t = trimmedText(title);
  if (!t.empty() && !linkPreviewIsGenericTitle(t, "instagram")) {
    const auto at = asciiLowered(t).rfind(" on instagram");
    if (at != std::string::npos && at > 0) return trimmedText(t.substr(0, at));
    return t;
  }
  if (auto a = authorFromInstagramDescription(description)) return *a;
  return instagramFallbackTitle(url);
}

}  // namespace vantrel
