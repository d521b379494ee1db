#pragma once
// The small pure rules the built-in keyboard applies to text: its letter rows, the symbols after
// which it returns to the letters page, the sentence start for automatic capitals and the xD key.
// Offsets count UTF-16 code units, as every offset of the keyboard does.
#include <string>
#include <string_view>
#include <vector>

#include "application/core/keyboard/keyboard_prefs_types.h"

namespace vantrel {

// Stands in a row where the keyboard draws its xD key: U+0001 followed by "xd".
inline constexpr std::string_view kInAppKeyboardXdMarker = "\x01xd";

// A row is a list of key labels (UTF-8, one character each, or the xD marker).
using InAppKeyboardRow = std::vector<std::string>;

// The three letter rows of the whole keyboard.
std::vector<InAppKeyboardRow> inAppKeyboardLetterRows(InAppKeyboardLayout layout, bool xdKeyOn);

struct InAppKeyboardSplitLetterRows {
  std::vector<InAppKeyboardRow> left;
  std::vector<InAppKeyboardRow> right;
};
// The rows of the split keyboard's halves; "g" and "v" stand on both.
InAppKeyboardSplitLetterRows inAppKeyboardSplitLetterRows(InAppKeyboardLayout layout, bool xdKeyOn);

// True for the 24 one-character symbols after which the symbols pages hand back to the letters.
bool inAppKeyboardReturnsToLettersAfter(std::string_view insertedUtf8);

// Whether the letter typed at `cursor` starts a sentence.
bool shouldAutoCapitalizeFirstLetter(std::u16string_view text, int cursor);

enum class InAppXdActionKind { send, insert };
struct InAppXdAction {
  InAppXdActionKind kind = InAppXdActionKind::insert;
  std::u16string text;
  bool operator==(const InAppXdAction&) const = default;
};
// What the xD key does for this text and selection: send "xD" from an empty field, else insert
// "xD" with a leading space unless the selection starts a word.
InAppXdAction resolveInAppXdAction(std::u16string_view text, int selectionStart, int selectionEnd);

}  // namespace vantrel
