/*
 * Turns the bytes of an EPUB into a title and an author by searching its XML with regular
 * expressions. parseEpubChatMeta takes the package document's path from META-INF/container.xml, or
 * else the first .opf entry, and hands that document's text to firstTitle and firstCreator, which
 * clean each candidate with decodeEpubXmlText. Every search of the archive opens a new ZipReader,
 * because a reader only moves forward. The expressions are function-local statics, compiled once
 * on first use.
 */
#include "application/core/chat/file_cards/epub_meta.h"
#include "application/core/chat/file_cards/zip_reader.h"
#include "application/core/common/gregex_ptr.h"
#include "application/core/common/text_trim.h"

#include <glib.h>

#include <cstring>
#include <vector>

namespace vantrel {

namespace {

std::string replaceRe(GRegex* re, const std::string& text, const char* with) {
  gchar* out = g_regex_replace(re, text.c_str(), static_cast<gssize>(text.size()), 0, with,
                               static_cast<GRegexMatchFlags>(0), nullptr);
  if (!out) return text;
  std::string s = out;
  g_free(out);
  return s;
}

// A reference to a code point becomes it; 0, surrogates and values past U+10FFFF stay as written.
std::string decodeReferences(GRegex* re, const std::string& text, int base) {
  struct Ctx {
    int base;
  } ctx{base};
  gchar* out = g_regex_replace_eval(
      re, text.c_str(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0),
      [](const GMatchInfo* info, GString* result, gpointer data) -> gboolean {
        const int b = static_cast<Ctx*>(data)->base;
        gchar* whole = g_match_info_fetch(info, 0);
        gchar* digits = g_match_info_fetch(info, 1);
        // More than eight digits count as out of range without being converted, so the reference
        // stays as written. Leading zeros count too: &#x41; becomes A, but &#x000000041; has nine
        // digits and is kept.
        const guint64 v = std::strlen(digits) > 8 ? G_MAXUINT64 : g_ascii_strtoull(digits, nullptr, b);
        if (v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) g_string_append_unichar(result, static_cast<gunichar>(v));
        else g_string_append(result, whole);
        g_free(digits);
        g_free(whole);
        // FALSE lets GLib go on to the next match; TRUE would end the replacement here.
        return FALSE;
      },
      &ctx, nullptr);
  if (!out) return text;
  std::string s = out;
  g_free(out);
  return s;
}

std::string replaceAll(std::string s, const std::string& what, const std::string& with) {
  std::size_t at = 0;
  while ((at = s.find(what, at)) != std::string::npos) {
    s.replace(at, what.size(), with);
    // Stepping past the inserted text keeps it from being searched again, so one call turns
    // "&amp;amp;" into "&amp;" and no further.
    at += with.size();
  }
  return s;
}

std::vector<std::string> fileEntries(const std::string& bytes) {
  std::vector<std::string> out;
  auto zip = ZipReader::openMemory(bytes);
  if (!zip) return out;
  for (auto name = zip->nextFile(); name; name = zip->nextFile()) out.push_back(std::move(*name));
  return out;
}

std::optional<std::string> entryText(const std::string& bytes, const std::string& wanted) {
  // nextFile returns normalised names, so the wanted name must take the same form:
  // "META-INF/container.xml" is found as "meta-inf/container.xml".
  const std::string target = normalisedZipEntryName(wanted);
  auto zip = ZipReader::openMemory(bytes);
  if (!zip) return std::nullopt;
  for (auto name = zip->nextFile(); name; name = zip->nextFile()) {
    if (*name != target) continue;
    auto data = zip->readCapped(kEpubMaxDocumentBytes);
    // The first entry of that name decides. When it is empty, broken or above the cap, a later
    // entry of the same name is not tried.
    if (!data || data->empty()) return std::nullopt;
    // Bad bytes become U+FFFD, so one of them costs a character and not the whole document:
    // decodeEpubXmlText gives "" for text that is not valid UTF-8.
    gchar* valid = g_utf8_make_valid(data->data(), static_cast<gssize>(data->size()));
    std::string text = valid;
    g_free(valid);
    return text;
  }
  return std::nullopt;
}

// One element found by an expression whose group 1 is the attributes and group 2 the text between
// the tags, both still undecoded.
struct Match {
  std::string attributes;
  std::string content;
};

std::vector<Match> allMatches(GRegex* re, const std::string& text) {
  std::vector<Match> out;
  GMatchInfo* info = nullptr;
  g_regex_match_full(re, text.data(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0), &info, nullptr);
  while (info && g_match_info_matches(info)) {
    gchar* attrs = g_match_info_fetch(info, 1);
    gchar* content = g_match_info_fetch(info, 2);
    out.push_back({attrs ? attrs : "", content ? content : ""});
    g_free(attrs);
    g_free(content);
    if (!g_match_info_next(info, nullptr)) break;
  }
  // GLib creates the match info even when nothing matched, so it is freed on that path too.
  g_match_info_free(info);
  return out;
}

bool contains(GRegex* re, const std::string& text) {
  return g_regex_match(re, text.c_str(), static_cast<GRegexMatchFlags>(0), nullptr);
}

std::optional<std::string> firstTitle(const std::string& doc) {
  // The name prefix is optional, so <dc:title> and <title> both match. The content match is lazy
  // and ends at the first closing tag, which keeps two titles apart.
  static const GRegexPtr title = compileRegex("<(?:[\\w.-]+:)?title\\b([^>]*)>([\\s\\S]*?)</(?:[\\w.-]+:)?title>", true);
  static const GRegexPtr subtitle = compileRegex("title-type\\s*=\\s*[\"']subtitle[\"']", true);
  for (const auto& m : allMatches(title.get(), doc)) {
    if (contains(subtitle.get(), m.attributes)) continue;
    const std::string t = decodeEpubXmlText(m.content);
    if (!t.empty()) return t;
  }
  return std::nullopt;
}

std::optional<std::string> firstCreator(const std::string& doc) {
  static const GRegexPtr creator = compileRegex("<(?:[\\w.-]+:)?creator\\b([^>]*)>([\\s\\S]*?)</(?:[\\w.-]+:)?creator>", true);
  static const GRegexPtr author = compileRegex("role\\s*=\\s*[\"']aut[\"']", true);
  std::optional<std::string> first;
  for (const auto& m : allMatches(creator.get(), doc)) {
    const std::string t = decodeEpubXmlText(m.content);
    if (t.empty()) continue;
    // An author role wins wherever it stands; otherwise the first creator with text is used.
    // Creator A with role="ill" before creator B with role="aut" gives B, and without any "aut"
    // role it gives A.
    if (contains(author.get(), m.attributes)) return t;
    if (!first) first = t;
  }
  return first;
}

}  // namespace

std::string decodeEpubXmlText(const std::string& text) {
  static const GRegexPtr cdata = compileRegex("<!\\[CDATA\\[([\\s\\S]*?)\\]\\]>", false);
  static const GRegexPtr tag = compileRegex("<[^>]+>", false);
  static const GRegexPtr hexRef = compileRegex("&#x([0-9a-fA-F]+);", false);
  static const GRegexPtr decRef = compileRegex("&#(\\d+);", false);
  static const GRegexPtr space = compileRegex("\\s+", false);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return "";
  // CDATA must be unwrapped before the tags go, since the tag expression would take
  // "<![CDATA[Dune]]>" for one tag and drop the text with it.
  std::string s = replaceRe(cdata.get(), text, "\\1");
  // Tags go before references are decoded, so an escaped "&lt;b&gt;" survives as the visible text
  // "<b>".
  s = replaceRe(tag.get(), s, "");
  s = decodeReferences(hexRef.get(), s, 16);
  s = decodeReferences(decRef.get(), s, 10);
  // The second round undoes double escaping. With "&amp;" replaced last, "&amp;lt;" becomes "&lt;"
  // in the first round and "<" in the second. Numeric references were decoded before this loop, so
  // of those uncovered here only "&#39;" is still handled.
  for (int round = 0; round < 2; ++round) {
    s = replaceAll(s, "&lt;", "<");
    s = replaceAll(s, "&gt;", ">");
    s = replaceAll(s, "&quot;", "\"");
    s = replaceAll(s, "&apos;", "'");
    s = replaceAll(s, "&#39;", "'");
    s = replaceAll(s, "&nbsp;", " ");
    s = replaceAll(s, "&amp;", "&");
  }
  return trimmedText(replaceRe(space.get(), s, " "));
}

EpubChatMeta parseEpubChatMeta(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > kEpubMaxFileBytes) return {};
  if (!ZipReader::openMemory(bytes)) return {};
  std::optional<std::string> docPath;
  if (auto container = entryText(bytes, "META-INF/container.xml")) {
    static const GRegexPtr fullPath = compileRegex("full-path\\s*=\\s*[\"']([^\"']+)[\"']", true);
    GMatchInfo* info = nullptr;
    if (g_regex_match(fullPath.get(), container->c_str(), static_cast<GRegexMatchFlags>(0), &info)) {
      gchar* g = g_match_info_fetch(info, 1);
      std::string p = trimmedText(g ? g : "");
      g_free(g);
      if (!p.empty()) {
        // The path may be percent-encoded: "My%20Book.opf" stands for the entry "My Book.opf". A
        // malformed escape gives null, and the path is then used as written.
        gchar* decoded = g_uri_unescape_string(p.c_str(), nullptr);
        docPath = decoded ? std::string(decoded) : p;
        g_free(decoded);
      }
    }
    g_match_info_free(info);
  }
  // Only a missing or blank path leads to this search; a container path that names no entry ends
  // in the empty result below. Entry names are already in lower case, so ".OPF" files match as
  // well.
  if (!docPath) {
    for (const auto& name : fileEntries(bytes)) {
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".opf") == 0) {
        docPath = name;
        break;
      }
    }
  }
  if (!docPath) return {};
  const auto doc = entryText(bytes, *docPath);
  if (!doc || doc->empty()) return {};
  return {firstTitle(*doc), firstCreator(*doc)};
}

}  // namespace vantrel
