/*
 * Converts clipboard HTML or plain text into the chat's own light markup, with bullets, numbered
 * items and marks such as * and _. clipboardToChatPasteText is the entry point that picks a
 * source: it tries repaired and converted HTML first and falls back to the plain text. Both
 * sources end in normalizePastedChatText, so line breaks and bullets come out alike whichever one
 * wins. The encoding checks guard the choice between them, because a result that looks garbled is
 * passed over while a better one exists. The functions keep no state between calls.
 */
#include "application/core/chat/composer/rich_paste.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "application/core/chat/composer/text_units.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

using composer_text::isChatWhitespace;
using composer_text::toU32;
using composer_text::toUtf8;
using composer_text::trimmed;

namespace {

// Also holds characters common in ordinary text, such as "-" and "*"; bulletPrefix accepts them
// only with white space after them.
bool isBulletChar(char32_t c) {
  static constexpr std::array<char32_t, 15> kBullets{U'\u2022', U'\u2023', U'\u25E6', U'\u2043', U'\u2219',
                                                     U'\u25CF', U'\u25CB', U'\u25A0', U'\u25AA', U'\u25AB',
                                                     U'\u00B7', U'*',      U'-',      U'\u2013', U'\u2014'};
  return std::find(kBullets.begin(), kBullets.end(), c) != kBullets.end();
}

// Length of the bullet prefix (leading space, bullet, the white space after it), or 0.
std::size_t bulletPrefix(std::u32string_view line, std::size_t* lead) {
  // For "  - milk" the lead is 2 and the result is 4, the index of "m". "-5" and a lone "-" give
  // 0, because white space has to follow the bullet.
  std::size_t i = 0;
  while (i < line.size() && isChatWhitespace(line[i])) ++i;
  if (i >= line.size() || !isBulletChar(line[i])) return 0;
  std::size_t j = i + 1;
  if (j >= line.size() || !isChatWhitespace(line[j])) return 0;
  while (j < line.size() && isChatWhitespace(line[j])) ++j;
  if (lead) *lead = i;
  return j;
}

// The replacement is inserted literally, so backslashes in it have no special meaning. If the
// pattern does not compile or the replacement fails, the text comes back unchanged.
std::string regexReplace(const std::string& text, const char* pattern, const char* replacement, int flags) {
  GRegex* re = g_regex_new(pattern, static_cast<GRegexCompileFlags>(flags | G_REGEX_OPTIMIZE), GRegexMatchFlags(0), nullptr);
  if (!re) return text;
  gchar* out = g_regex_replace_literal(re, text.c_str(), static_cast<gssize>(text.size()), 0, replacement,
                                       GRegexMatchFlags(0), nullptr);
  g_regex_unref(re);
  if (!out) return text;
  std::string s(out);
  g_free(out);
  return s;
}

bool regexMatches(std::string_view text, const char* pattern, int flags = 0) {
  const std::string s(text);
  return g_regex_match_simple(pattern, s.c_str(), static_cast<GRegexCompileFlags>(flags), GRegexMatchFlags(0));
}

// Rejects zero, the surrogate range and values above U+10FFFF, none of which may come out of a
// numeric entity.
bool isValidCodePoint(unsigned long v) { return v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Makes a single pass and does not look again at what it wrote, so "&amp;lt;" becomes the text
// "&lt;" and not "<". Entities it does not know stay as they were.
std::string decodeBasicEntities(std::string_view run) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kNamed{{
      {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}}};
  std::string out;
  std::size_t i = 0;
  while (i < run.size()) {
    if (run[i] != '&') {
      out += run[i++];
      continue;
    }
    bool done = false;
    for (const auto& [name, value] : kNamed)
      if (run.substr(i, name.size()) == name) {
        out += value;
        i += name.size();
        done = true;
        break;
      }
    if (done) continue;
    if (run.substr(i, 2) == "&#") {
      const bool hex = i + 2 < run.size() && (run[i + 2] == 'x' || run[i + 2] == 'X');
      std::size_t j = i + (hex ? 3 : 2);
      const std::size_t digitsStart = j;
      while (j < run.size() && (hex ? g_ascii_isxdigit(run[j]) : g_ascii_isdigit(run[j]))) ++j;
      // Eight digits at most keep the value within 32 bits in either base, so strtoul cannot
      // overflow. "&#x41;" has two hex digits and gives "A"; without the closing semicolon it
      // stays literal.
      if (j > digitsStart && j < run.size() && run[j] == ';' && j - digitsStart <= 8) {
        const std::string digits(run.substr(digitsStart, j - digitsStart));
        const unsigned long v = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        if (isValidCodePoint(v)) {
          out += toUtf8(static_cast<char32_t>(v));
          i = j + 1;
          continue;
        }
      }
    }
    // Copies just the "&" and moves on one byte, so the rest of an unrecognised entity follows as
    // plain text.
    out += run[i++];
  }
  return out;
}

// Prefers the part between the clipboard's fragment markers, then the text from the html or body
// tag on, then the whole input if it has both angle brackets. Text without them gives an empty
// result, which the caller takes as nothing to convert.
std::string extractHtmlFragment(const std::string& html) {
  static constexpr std::string_view kStart = "<!--StartFragment-->";
  static constexpr std::string_view kEnd = "<!--EndFragment-->";
  const auto s = html.find(kStart);
  const auto e = html.find(kEnd);
  if (s != std::string::npos && e != std::string::npos && s < e) {
    const auto from = std::min(s + kStart.size(), e);
    return html.substr(from, e - from);
  }
  const std::string lower = asciiLowered(html);
  auto at = lower.find("<html");
  if (at == std::string::npos) at = lower.find("<body");
  if (at != std::string::npos) return html.substr(at);
  if (html.find('<') != std::string::npos && html.find('>') != std::string::npos) return html;
  return {};
}

// A loose test: "<p" also matches "<pre", and "a < b > c" passes through the pattern at the end.
// "a < b" has no ">" and fails.
bool looksLikeHtml(const std::string& text) {
  const std::string lower = asciiLowered(text);
  for (const char* needle : {"<html", "<body", "<p", "<div", "<li", "<br", "<!--startfragment-->"})
    if (lower.find(needle) != std::string::npos) return true;
  return text.find('<') != std::string::npos && text.find('>') != std::string::npos &&
         regexMatches(text, "<[^>]+>", G_REGEX_CASELESS);
}

bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }

}  // namespace

bool startsWithPlainBullet(std::u32string_view line) { return bulletPrefix(line, nullptr) > 0; }

// A U+2022 counts anywhere in the segment, but the other bullets only at its start. The last
// pattern needs white space after the dot, so "1. milk" matches and "1.5" does not.
bool looksLikeStructuredPaste(std::string_view segment) {
  if (segment.find('\n') != std::string_view::npos) return true;
  if (segment.find("\u2022") != std::string_view::npos) return true;
  if (startsWithPlainBullet(toU32(segment))) return true;
  return regexMatches(segment, "^\\s*\\d+\\.\\s", G_REGEX_MULTILINE);
}

// The order matters: line endings are unified first so that the bullet step sees whole lines, and
// newline runs are shortened only after the lines are joined again.
std::string normalizePastedChatText(std::string_view text) {
  if (text.empty()) return std::string(text);
  std::string s(text);
  std::string unified;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      unified += '\n';
      // Skips the second half of "\r\n", which would otherwise become two line breaks.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      unified += s[i];
    }
  }
  std::u32string all = toU32(unified);
  std::u32string joined;
  std::size_t pos = 0;
  while (true) {
    const std::size_t nl = all.find(U'\n', pos);
    std::u32string line = all.substr(pos, nl == std::u32string::npos ? std::u32string::npos : nl - pos);
    std::size_t lead = 0;
    // Keeps the indentation and swaps bullet and spacing for one form: "  *   milk" becomes two
    // spaces, U+2022, one space and "milk".
    if (const std::size_t cut = bulletPrefix(line, &lead)) line = line.substr(0, lead) + U"\u2022 " + line.substr(cut);
    joined += line;
    if (nl == std::u32string::npos) break;
    joined += U'\n';
    pos = nl + 1;
  }
  std::u32string collapsed;
  for (std::size_t i = 0; i < joined.size();) {
    if (joined[i] == U'\n') {
      std::size_t j = i;
      while (j < joined.size() && joined[j] == U'\n') ++j;
      // Leaves at most one blank line: four newlines in a row become two. Lines holding only
      // spaces break up a run and are not collapsed.
      collapsed.append(std::min<std::size_t>(j - i, 2), U'\n');
      i = j;
    } else {
      collapsed += joined[i++];
    }
  }
  while (!collapsed.empty() && isChatWhitespace(collapsed.back())) collapsed.pop_back();
  return toUtf8(collapsed);
}

// Looks for character pairs and control characters typical of text decoded with the wrong charset.
// It is a heuristic, used here to rank candidates rather than to reject a paste outright.
bool pastedTextLooksCorrupted(std::string_view text) {
  if (text.empty()) return false;
  for (std::string_view needle : {"\u00C3", "\u00C2", "\u00E2\u20AC", "A\u00FF", "\u0192?"})
    if (text.find(needle) != std::string_view::npos) return true;
  return regexMatches(text, "f\\?[oTsT]") || regexMatches(text, "I\u0192\\?") || regexMatches(text, "[\\x{80}-\\x{9F}]");
}

// Reverses UTF-8 that was read as Latin-1 by turning each character back into one byte. U+00C3
// U+00A9 becomes the bytes C3 A9, which is "é". A correct "é" gives the lone byte E9, which is not
// valid UTF-8, so good text is left alone.
std::optional<std::string> tryRepairUtf8Mojibake(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string bytes;
  for (char32_t c : toU32(text)) {
    if (c > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::nullopt;
  // Pure ASCII maps to itself and reports no repair. A result that still looks garbled is refused
  // as well.
  if (bytes == text || pastedTextLooksCorrupted(bytes)) return std::nullopt;
  return bytes;
}

std::string htmlClipboardToChatText(std::string_view htmlIn) {
  const std::string html(htmlIn);
  if (trimmed(html).empty()) return {};
  std::string fragment = extractHtmlFragment(html);
  if (fragment.empty()) return {};
  // Must follow extractHtmlFragment, because the fragment markers are comments themselves and
  // would be removed here.
  fragment = regexReplace(fragment, "<!--.*?-->", "", G_REGEX_DOTALL);
  // Script and style go together with their content; dropping only the tags would let the code
  // between them through as text.
  fragment = regexReplace(fragment, "<script\\b[^>]*>.*?</script>", "", G_REGEX_DOTALL | G_REGEX_CASELESS);
  fragment = regexReplace(fragment, "<style\\b[^>]*>.*?</style>", "", G_REGEX_DOTALL | G_REGEX_CASELESS);

  std::string out;
  int depth = 0;
  int counter = 0;
  bool itemOpen = false;
  // Adds a break only when the output does not end in one, so neighbouring block tags such as
  // "</p><p>" produce a single newline.
  auto ensureNewline = [&] {
    if (!endsWith(out, '\n')) out += '\n';
  };
  // Group 1 is a whole tag, group 2 its name and group 3 a run of text. A "<" that starts no tag
  // matches neither branch and is skipped. The match info refers to the fragment's buffer, so the
  // fragment must not change during the loop.
  GRegex* tokens = g_regex_new("(</?([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*>)|([^<]+)", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  GMatchInfo* info = nullptr;
  g_regex_match(tokens, fragment.c_str(), GRegexMatchFlags(0), &info);
  while (g_match_info_matches(info)) {
    gchar* tag = g_match_info_fetch(info, 1);
    gchar* name = g_match_info_fetch(info, 2);
    gchar* run = g_match_info_fetch(info, 3);
    if (tag && *tag) {
      const bool closing = tag[1] == '/';
      const std::string n = asciiLowered(name ? name : "");
      if (n == "br") {
        out += '\n';
      } else if (n == "p" || n == "div" || n == "tr" || (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6')) {
        if (!out.empty()) ensureNewline();
      } else if (n == "ul") {
        if (closing && !out.empty()) ensureNewline();
      } else if (n == "ol") {
        if (!closing) {
          ++depth;
          counter = 0;
        } else {
          // The clamp keeps a stray closing tag from taking the depth below zero, which would
          // number later bullet items.
          depth = std::clamp(depth - 1, 0, 32);
          if (depth == 0) counter = 0;
          if (!out.empty()) ensureNewline();
        }
      } else if (n == "li") {
        if (!out.empty()) ensureNewline();
        if (!closing) {
          // Outside an ordered list an item gets a bullet, inside one the next number: an "ol"
          // with items a and b ends up as "1. a" and "2. b" on two lines.
          out += depth == 0 ? std::string("\u2022 ") : std::to_string(++counter) + ". ";
          itemOpen = true;
        } else {
          itemOpen = false;
        }
      } else if (n == "b" || n == "strong") {
        // Opening and closing tags write the same mark, so a matching pair encloses its text.
        out += '*';
      } else if (n == "i" || n == "em") {
        out += '_';
      } else if (n == "s" || n == "strike" || n == "del") {
        out += '~';
      } else if (n == "code") {
        out += '`';
      }
    } else if (run && *run) {
      // Entities are decoded before white space is collapsed, so a line break written as "&#10;"
      // turns into a space like a literal one.
      std::string t = decodeBasicEntities(run);
      t = regexReplace(t, "[\\r\\n\\t]+", " ", 0);
      t = regexReplace(t, "[ \\t\\f\\v]+", " ", 0);
      if (!t.empty()) {
        // The item marker already ends in a space; dropping the run's own leading space avoids a
        // double one after the bullet or number.
        if (itemOpen && endsWith(out, ' ') && t[0] == ' ') {
          std::size_t k = 0;
          while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
          t = t.substr(k);
        }
        out += t;
      }
    }
    g_free(tag);
    g_free(name);
    g_free(run);
    g_match_info_next(info, nullptr);
  }
  g_match_info_free(info);
  g_regex_unref(tokens);
  return normalizePastedChatText(out);
}

// Tries candidates from best to worst and returns the first that is not blank and does not look
// garbled. If none passes, the normalized plain text is returned as it is, even when empty.
std::string clipboardToChatPasteText(const std::optional<std::string>& html, const std::optional<std::string>& plain) {
  const std::string plainText = normalizePastedChatText(plain.value_or(std::string()));
  const auto usable = [](const std::optional<std::string>& r) {
    return r && !trimmed(*r).empty() && !pastedTextLooksCorrupted(*r);
  };
  if (html) {
    const std::string h = trimmed(*html);
    if (!h.empty() && looksLikeHtml(h)) {
      // The repair is tried on the raw markup first because conversion can add U+2022 bullets.
      // Those lie above U+00FF, and tryRepairUtf8Mojibake gives up on any such character.
      const auto repairedHtml = tryRepairUtf8Mojibake(h);
      const std::string converted = htmlClipboardToChatText(repairedHtml ? *repairedHtml : h);
      if (!trimmed(converted).empty()) {
        if (!pastedTextLooksCorrupted(converted)) return converted;
        if (auto r = tryRepairUtf8Mojibake(converted); usable(r)) return *r;
        // Clean plain text beats a garbled conversion, even though the list and emphasis marks
        // from the HTML are lost.
        if (!trimmed(plainText).empty() && !pastedTextLooksCorrupted(plainText)) return plainText;
      }
    }
  }
  if (auto r = tryRepairUtf8Mojibake(plainText); usable(r)) return *r;
  return plainText;
}

}  // namespace vantrel
