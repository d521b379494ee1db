#pragma once
// What each page of the built-in keyboard holds, row by row, as plain descriptions: the keyboard
// view turns them into keys. Flexes share a row's width in proportion.
#include <optional>
#include <string>
#include <vector>

#include "application/core/keyboard/keyboard_prefs_types.h"

namespace vantrel {

enum class VantrelKeyboardPage { letters, symbols, symbolsMore, numeric };

enum class SoftKeyKind { character, spacer, shift, backspace, page, emoji, space, xd, enter };

struct SoftKeyModel {
  SoftKeyKind kind = SoftKeyKind::character;
  std::string label;  // the text a character key types (as shown), or a page key's label
  int flex = 2;
  bool functional = false;
  bool elongated = false;
  std::optional<std::string> hint;
  std::optional<std::string> semanticLabel;
  VantrelKeyboardPage target = VantrelKeyboardPage::letters;  // page keys
  bool splitToggle = false;  // the letters page key's long press toggles the split keyboard
  bool operator==(const SoftKeyModel&) const = default;
};
using SoftKeyRow = std::vector<SoftKeyModel>;

struct SoftKeyboardPageParams {
  VantrelKeyboardPage page = VantrelKeyboardPage::letters;
  InAppKeyboardLayout layout = InAppKeyboardLayout::qwerty;
  bool splitWanted = false;  // the keyboard's split flag
  bool wide = false;         // the view is at least 600 px wide
  bool xdKey = true;
  bool digitHints = true;
  bool upperCase = false;    // shift mode not off
  bool capsLock = false;
};

struct SoftKeyboardPageModel {
  // Split: the three upper rows as halves (left, right) side by side; the bottom row in `rows`.
  bool split = false;
  std::vector<SoftKeyRow> left, right;
  std::vector<SoftKeyRow> rows;  // whole-width rows: four when not split, the bottom row when split
};

inline constexpr double kSoftKeyboardSplitMinWidth = 600;
inline constexpr int kSoftKeyboardSplitHalfFlex = 100;
inline constexpr int kSoftKeyboardSplitGapFlex = 42;

SoftKeyboardPageModel softKeyboardPageModel(const SoftKeyboardPageParams& params);

// The accented letters a lower-case letter offers on a long press (empty for none).
std::vector<std::string> softKeyboardAccentsFor(const std::string& lowerLetter);

}  // namespace vantrel
