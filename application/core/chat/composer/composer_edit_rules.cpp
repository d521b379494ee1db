/*
 * Works out how the composer's text and caret change on emoji deletion, paste, insertion and
 * mentions, with no state kept between calls. Text is converted to UTF-32 first, so the selection
 * and caret are indexes into code points, and the result goes back to UTF-8. The two rules that
 * compare an old value with a new one return the new one untouched when they don't apply.
 * Suggesting and applying a mention both rely on mentionQueryBeforeCursor, so they agree on where
 * the @word begins.
 */
#include "application/core/chat/composer/composer_edit_rules.h"

#include <glib.h>

#include <algorithm>

#include "application/core/chat/composer/rich_paste.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

using composer_text::toU32;
using composer_text::toUtf8;

namespace {

// Half-open: end is one past the closing colon.
struct TokenRange {
  int start;
  int end;
};

bool isTokenIdStart(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isTokenIdChar(char32_t c) { return isTokenIdStart(c) || (c >= U'0' && c <= U'9') || c == U'-'; }

// Matches of :([a-z][a-z0-9-]*): left to right, as a regex scan would find them.
std::vector<TokenRange> knownTokens(std::u32string_view t, const KnownEmojiId& isKnownId) {
  std::vector<TokenRange> out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == U':' && i + 1 < t.size() && isTokenIdStart(t[i + 1])) {
      std::size_t j = i + 2;
      while (j < t.size() && isTokenIdChar(t[j])) ++j;
      if (j < t.size() && t[j] == U':') {
        if (isKnownId && isKnownId(toUtf8(t.substr(i + 1, j - i - 1))))
          out.push_back({static_cast<int>(i), static_cast<int>(j + 1)});
        // A complete token uses up its closing colon even when the id is unknown, so ":a:b:"
        // yields at most ":a:", never ":b:".
        i = j + 1;
        continue;
      }
    }
    ++i;
  }
  return out;
}

// The c < 128 test must come first: the cast to char would otherwise fold larger code points onto
// ASCII. Accented letters therefore count as word boundaries.
bool isWordChar(char32_t c) { return c < 128 && (g_ascii_isalnum(static_cast<char>(c)) || c == U'_'); }

bool containsAt(std::string_view text, std::string_view needle) {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

// (^|\W)@orlaine\b ignoring case.
bool mentionsAssistant(std::u32string_view t) {
  static constexpr std::u32string_view kHandle = U"@orlaine";
  for (std::size_t i = 0; i + kHandle.size() <= t.size(); ++i) {
    if (i > 0 && isWordChar(t[i - 1])) continue;
    bool same = true;
    for (std::size_t k = 0; k < kHandle.size() && same; ++k) {
      char32_t c = t[i + k];
      if (c < 128) c = static_cast<char32_t>(g_ascii_tolower(static_cast<char>(c)));
      same = c == kHandle[k];
    }
    if (!same) continue;
    const std::size_t after = i + kHandle.size();
    // "@orlaine," counts, while "@orlaine2" doesn't and the scan goes on.
    if (after >= t.size() || !isWordChar(t[after])) return true;
  }
  return false;
}

}  // namespace

// Makes a known emoji token disappear as a whole. With "cat" known, a backspace turning "hi :cat:"
// into "hi :cat" removes [7, 8), which overlaps the token [3, 8), so the result is "hi " with the
// caret at 3. Edits that don't shorten the text pass through.
ComposerTextValue protectEmojiTokens(const ComposerTextValue& oldValue, const ComposerTextValue& newValue,
                                     const KnownEmojiId& isKnownId) {
  const std::u32string o = toU32(oldValue.text);
  const std::u32string n = toU32(newValue.text);
  if (n.size() >= o.size()) return newValue;
  std::size_t k = 0;
  while (k < o.size() && k < n.size() && o[k] == n[k]) ++k;
  // Stopping at k keeps the common suffix from overlapping the common prefix: "aaa" to "aa" gives
  // the removed range [2, 3).
  std::size_t oe = o.size(), ne = n.size();
  while (oe > k && ne > k && o[oe - 1] == n[ne - 1]) --oe, --ne;
  if (oe == k) return newValue;
  std::vector<TokenRange> hits;
  for (const auto& tok : knownTokens(o, isKnownId))
    if (tok.start < static_cast<int>(oe) && static_cast<int>(k) < tok.end) hits.push_back(tok);
  if (hits.empty()) return newValue;
  const std::u32string typed = n.substr(k, ne - k);
  if (!typed.empty()) {
    // A selection overwritten by typing: the typed text replaces it and the tokens it touched.
    const int from = std::min(static_cast<int>(k), hits.front().start);
    // In ":cat:xy", typing Z over "t:x" changes [3, 6); widened to the token's start this is [0,
    // 6), giving "Zy" with the caret at 1.
    const int to = std::max(static_cast<int>(oe), hits.back().end);
    std::u32string out = o.substr(0, from) + typed + o.substr(to);
    const int caret = from + static_cast<int>(typed.size());
    return {toUtf8(out), caret, caret};
  }
  std::u32string out = o;
  int caret = hits.front().start;
  // Erased from last to first so the offsets of earlier tokens stay valid.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) out.erase(it->start, it->end - it->start);
  caret = std::clamp(caret, 0, static_cast<int>(out.size()));
  return {toUtf8(out), caret, caret};
}

// Rewrites only the pasted segment, and only if the text grew, the old selection is known and the
// new caret is collapsed.
ComposerTextValue normalizePastedEdit(const ComposerTextValue& oldValue, const ComposerTextValue& newValue) {
  const std::u32string o = toU32(oldValue.text);
  const std::u32string n = toU32(newValue.text);
  if (n.size() <= o.size() || oldValue.base < 0 || oldValue.extent < 0 || newValue.base < 0 ||
      newValue.base != newValue.extent)
    return newValue;
  const int selStart = std::min(oldValue.base, oldValue.extent);
  const int selEnd = std::max(oldValue.base, oldValue.extent);
  // The growth plus the length of the replaced selection: from 10 to 27 characters with 2..5
  // selected, 17 + 3 = 20 were inserted at 2.
  const int inserted = static_cast<int>(n.size()) - static_cast<int>(o.size()) + selEnd - selStart;
  if (inserted <= 0 || selStart + inserted > static_cast<int>(n.size())) return newValue;
  const std::u32string segment = n.substr(selStart, inserted);
  // The Enter key of a phone's keyboard arrives as one line feed: it is a line break, not a paste.
  if (segment == U"\n") return newValue;
  const std::string seg8 = toUtf8(segment);
  if (!looksLikeStructuredPaste(seg8)) return newValue;
  const std::u32string normalized = toU32(normalizePastedChatText(seg8));
  if (normalized == segment) return newValue;
  const std::u32string out = n.substr(0, selStart) + normalized + n.substr(selStart + inserted);
  const int caret = selStart + static_cast<int>(normalized.size());
  return {toUtf8(out), caret, caret};
}

// An unset selection end (negative) means the end of the text, and a backward selection is
// swapped: X into "abcd" with base 3 and extent 1 gives "aXd", caret 2.
ComposerTextValue insertTextAtCursor(const ComposerTextValue& value, std::string_view text) {
  std::u32string t = toU32(value.text);
  const int len = static_cast<int>(t.size());
  int a = value.base < 0 ? len : std::clamp(value.base, 0, len);
  int b = value.extent < 0 ? len : std::clamp(value.extent, 0, len);
  if (a > b) std::swap(a, b);
  const std::u32string ins = toU32(text);
  t = t.substr(0, a) + ins + t.substr(b);
  const int caret = a + static_cast<int>(ins.size());
  return {toUtf8(t), caret, caret};
}

std::string firstWordOf(std::string_view displayName) {
  const std::string s(displayName);
  const auto sp = s.find(' ');
  return sp == std::string::npos ? s : s.substr(0, sp);
}

// Names are matched case-sensitively, in full or by first word; bots are also matched by the
// assistant handle in any case. Ids come out in the order of users.
std::vector<std::string> detectMentions(std::string_view text, const std::vector<AppUser>& users) {
  std::vector<std::string> out;
  const bool assistant = mentionsAssistant(toU32(text));
  for (const auto& u : users) {
    const bool named = containsAt(text, "@" + u.displayName) || containsAt(text, "@" + firstWordOf(u.displayName));
    if (named || (u.isBot && assistant)) out.push_back(u.id);
  }
  return out;
}

// Right after a bare "@" the result is an empty string, which is still a query and matches every
// name; nullopt means no mention is being typed. "hi @An" with the cursor at its end gives "an".
std::optional<std::string> mentionQueryBeforeCursor(const ComposerTextValue& value) {
  if (value.base < 0) return std::nullopt;
  const std::u32string t = toU32(value.text);
  const std::size_t cursor = std::min<std::size_t>(static_cast<std::size_t>(value.base), t.size());
  std::size_t i = cursor;
  while (i > 0 && isWordChar(t[i - 1])) --i;
  if (i == 0 || t[i - 1] != U'@') return std::nullopt;
  return asciiLowered(toUtf8(t.substr(i, cursor - i)));
}

std::vector<AppUser> mentionSuggestions(const ComposerTextValue& value, bool isGroup, const std::vector<AppUser>& users,
                                        const std::vector<std::string>& memberIds, const std::string& meId) {
  std::vector<AppUser> out;
  if (!isGroup || meId.empty()) return out;
  const auto query = mentionQueryBeforeCursor(value);
  if (!query) return out;
  for (const auto& u : users) {
    if (u.id == meId || std::find(memberIds.begin(), memberIds.end(), u.id) == memberIds.end()) continue;
    // ASCII lowering is enough for the query, since it holds only ASCII word characters, but the
    // name needs Unicode lowering. GLib allocates the copy, hence the g_free.
    gchar* lower = g_utf8_strdown(u.displayName.c_str(), -1);
    const bool match = std::string_view(lower).starts_with(*query);
    g_free(lower);
    if (match) out.push_back(u);
    // Stops at five matches, taken in the order of users without ranking.
    if (out.size() == 5) break;
  }
  return out;
}

std::optional<ComposerTextValue> applyMention(const ComposerTextValue& value, const AppUser& user) {
  if (!mentionQueryBeforeCursor(value)) return std::nullopt;
  const std::u32string t = toU32(value.text);
  const std::size_t cursor = std::min<std::size_t>(static_cast<std::size_t>(value.base), t.size());
  std::size_t i = cursor;
  while (i > 0 && isWordChar(t[i - 1])) --i;
  // The query check above guarantees a non-negative base and an "@" before i, so i is at least 1
  // here.
  const std::size_t at = i - 1;
  // The trailing space ends the mention, so the new caret no longer yields a query. Choosing "Ann
  // Lee" for "hi @an" gives "hi @Ann " with the caret at 8.
  const std::u32string ins = toU32("@" + firstWordOf(user.displayName) + " ");
  const std::u32string out = t.substr(0, at) + ins + t.substr(cursor);
  const int caret = static_cast<int>(at + ins.size());
  return ComposerTextValue{toUtf8(out), caret, caret};
}

}  // namespace vantrel
