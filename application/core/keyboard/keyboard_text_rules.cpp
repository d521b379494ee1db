/*
 * Builds the key rows and decides, from the text and an offset, about capitals and the xD key. The
 * functions keep no state, so equal arguments give equal answers. Offsets are clamped into the
 * text before any indexing, so a negative or too large cursor acts as the start or the end.
 */
#include "application/core/keyboard/keyboard_text_rules.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace vantrel {

namespace {

// Extraction splits on whitespace, so a label cannot contain a space; "v b n" gives three keys.
InAppKeyboardRow row(std::string_view spaced) {
  InAppKeyboardRow r;
  std::istringstream in{std::string(spaced)};
  for (std::string key; in >> key;) r.push_back(key);
  return r;
}

std::string lastAzertyKey(bool xdKeyOn) { return xdKeyOn ? std::string(kInAppKeyboardXdMarker) : "'"; }

int clampOffset(int offset, std::size_t length) { return std::clamp(offset, 0, static_cast<int>(length)); }

}  // namespace

std::vector<InAppKeyboardRow> inAppKeyboardLetterRows(InAppKeyboardLayout layout, bool xdKeyOn) {
  if (layout == InAppKeyboardLayout::qwerty) return {row("q w e r t y u i o p"), row("a s d f g h j k l"), row("z x c v b n m")};
  auto third = row("w x c v b n");
  third.push_back(lastAzertyKey(xdKeyOn));
  return {row("a z e r t y u i o p"), row("q s d f g h j k l m"), third};
}

InAppKeyboardSplitLetterRows inAppKeyboardSplitLetterRows(InAppKeyboardLayout layout, bool xdKeyOn) {
  if (layout == InAppKeyboardLayout::qwerty)
    return {{row("q w e r t"), row("a s d f g"), row("z x c v")}, {row("y u i o p"), row("g h j k l"), row("v b n m")}};
  auto third = row("v b n");
  third.push_back(lastAzertyKey(xdKeyOn));
  return {{row("a z e r t"), row("q s d f g"), row("w x c v")}, {row("y u i o p"), row("g h j k l m"), third}};
}

bool inAppKeyboardReturnsToLettersAfter(std::string_view inserted) {
  // The inserted text must equal an entry as a whole, so "?!" does not match although both
  // characters are listed.
  static constexpr std::array<std::string_view, 24> kSymbols = {
      "@", "\"", "'", "-", ";", "!", "?", "#", "~", "`", "|", "\u2022",
      "\u00F7", "\u00D7", "\u00A3", "\u00A2", "\u20AC", "\u00A5", "\u00B0", "=", "%", "\u00A9", "\u00AE", "\u2122"};
  return std::find(kSymbols.begin(), kSymbols.end(), inserted) != kSymbols.end();
}

// Walks back over blanks to the first deciding character. "Hi. " at 4 passes the space, meets the
// full stop and gives true; "3." at 2 gives false, as no blank follows the stop.
bool shouldAutoCapitalizeFirstLetter(std::u16string_view text, int cursor) {
  int i = clampOffset(cursor, text.size());
  bool sawSpace = false;
  while (i > 0) {
    const char16_t c = text[static_cast<std::size_t>(i - 1)];
    if (c == u' ' || c == u'\t' || c == u'\r') {
      sawSpace = true;
      --i;
      continue;
    }
    if (c == u'\n') return true;
    if (c == u'.' || c == u'!' || c == u'?') return sawSpace;
    return false;
  }
  // Only blanks, or nothing, stand before the cursor.
  return true;
}

// Only where the selection starts matters: the keyboard replaces the selection with the text.
InAppXdAction resolveInAppXdAction(std::u16string_view text, int selectionStart, int /*selectionEnd*/) {
  const int start = clampOffset(selectionStart, text.size());
  // Tested before the start offset, because empty text also clamps to 0 and would insert instead
  // of send.
  if (text.empty()) return {InAppXdActionKind::send, u"xD"};
  if (start == 0) return {InAppXdActionKind::insert, u"xD"};
  // The offset is at least 1 here. "ok" at 2 sees "k" and inserts " xD"; "ok " at 3 sees the space
  // and inserts "xD".
  const char16_t before = text[static_cast<std::size_t>(start - 1)];
  const bool wordStart = before == u' ' || before == u'\t' || before == u'\n' || before == u'\r';
  return {InAppXdActionKind::insert, wordStart ? u"xD" : u" xD"};
}

}  // namespace vantrel
