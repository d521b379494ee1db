/*
 * Builds the key rows of the requested page from the parameters alone, so equal parameters give
 * equal models and a change of shift, width or page needs a new call. softKeyboardPageModel picks
 * a page builder, which assembles rows from the small key factories at the top. The letters and
 * symbols pages end in the shared bottomRow, while the numeric page lays out its own last row.
 * Widths are relative flexes, so the totals of a page's rows have to agree for its keys to line
 * up. Accent lookup is separate and uses only the word splitter.
 */
#include "application/widgets/keyboard/soft_keyboard_pages.h"

#include <map>
#include <sstream>

#include "application/core/keyboard/keyboard_text_rules.h"

namespace vantrel {

namespace {

std::string upper(const std::string& letter) {
  gchar* up = g_utf8_strup(letter.c_str(), static_cast<gssize>(letter.size()));
  // GLib returns a newly allocated string, so it is copied before g_free releases it.
  std::string s(up);
  g_free(up);
  return s;
}

SoftKeyModel character(const std::string& label, int flex = 2, bool functional = false) {
  return {.kind = SoftKeyKind::character, .label = label, .flex = flex, .functional = functional};
}
SoftKeyModel spacer(int flex) { return {.kind = SoftKeyKind::spacer, .flex = flex}; }
// Keys built here are both functional and elongated; a caller that wants another shape changes the
// returned model, as bottomRow does for emoji.
SoftKeyModel special(SoftKeyKind kind, int flex, std::string semantic) {
  return {.kind = kind, .flex = flex, .functional = true, .elongated = true, .semanticLabel = std::move(semantic)};
}
SoftKeyModel pageKey(const std::string& label, VantrelKeyboardPage target, int flex, bool elongated,
                     std::optional<std::string> semantic = std::nullopt) {
  return {.kind = SoftKeyKind::page, .label = label, .flex = flex, .functional = true, .elongated = elongated,
          .semanticLabel = std::move(semantic), .target = target};
}
// Caps lock changes only the spoken label here. Capital letters come from upperCase, so caps lock
// needs both flags set.
SoftKeyModel shiftKey(bool capsLock) { return special(SoftKeyKind::shift, 3, capsLock ? "Caps lock" : "Shift"); }
SoftKeyModel backspaceKey(int flex) { return special(SoftKeyKind::backspace, flex, "Backspace"); }
SoftKeyModel enterKey(int flex) {
  return {.kind = SoftKeyKind::enter, .flex = flex, .elongated = true, .semanticLabel = "Enter"};
}
SoftKeyModel xdKey(bool elongated) {
  return {.kind = SoftKeyKind::xd, .label = "xD", .flex = 2, .functional = true, .elongated = elongated,
          .semanticLabel = "xD. Long-press to insert"};
}

// Splits on whitespace and drops runs of it, so a blank can't be an entry; empty input gives an
// empty list.
std::vector<std::string> words(std::string_view spaced) {
  std::vector<std::string> out;
  std::istringstream in{std::string(spaced)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Letters (or the xD marker) as keys; `hintFrom` numbers the row's digit hints (0: none).
SoftKeyRow letterKeys(const InAppKeyboardRow& labels, const SoftKeyboardPageParams& p, int hintFrom) {
  SoftKeyRow row;
  int hint = hintFrom;
  for (const auto& label : labels) {
    // The marker is tested before any upper-casing, and the continue skips the counter, so an xD
    // key doesn't use up a digit hint.
    if (label == kInAppKeyboardXdMarker) {
      row.push_back(xdKey(false));
      continue;
    }
    // The label is also the text the key types, so the case is settled here.
    auto key = character(p.upperCase ? upper(label) : label);
    // The remainder turns the tenth key's hint into 0: starting from 1 a row shows 1 to 9 then 0,
    // and starting from 6 it shows 6, 7, 8, 9, 0.
    if (hintFrom > 0 && p.digitHints) key.hint = std::to_string(hint % 10);
    ++hint;
    row.push_back(std::move(key));
  }
  return row;
}

SoftKeyRow bottomRow(const SoftKeyboardPageParams& p) {
  const bool letters = p.page == VantrelKeyboardPage::letters;
  SoftKeyRow row;
  if (letters) {
    auto key = pageKey("?123", VantrelKeyboardPage::symbols, 3, true);
    // Depends on width and not on splitWanted, so the long press is offered in both the split and
    // the whole layout.
    if (p.wide) {
      key.splitToggle = true;
      key.semanticLabel = "Symbols. Long-press to toggle split keyboard";
    }
    row.push_back(std::move(key));
  } else {
    row.push_back(pageKey("ABC", VantrelKeyboardPage::letters, 3, true));
  }
  row.push_back(character(",", 2, true));
  if (letters) {
    row.push_back(special(SoftKeyKind::emoji, 2, "Emoji"));
    row.back().elongated = false;
  } else {
    row.push_back(pageKey("\u00B9\u00B2\u2083\u2084", VantrelKeyboardPage::numeric, 2, false, "Numeric keypad"));
  }
  const bool xd = letters && p.layout == InAppKeyboardLayout::qwerty && p.xdKey;
  // The space bar gives up exactly the xD key's flex of 2, which keeps the row at 20:
  // 3+2+2+6+2+2+3 with xD, 3+2+2+8+2+3 without.
  row.push_back({.kind = SoftKeyKind::space, .flex = xd ? 6 : 8, .elongated = true, .semanticLabel = "Space"});
  if (xd) row.push_back(xdKey(true));
  row.push_back(character(".", 2, true));
  row.push_back(enterKey(3));
  return row;
}

SoftKeyboardPageModel lettersPage(const SoftKeyboardPageParams& p) {
  SoftKeyboardPageModel m;
  // A wanted split takes effect only on a wide view; otherwise the whole-width rows below are
  // used.
  if (p.splitWanted && p.wide) {
    const auto halves = inAppKeyboardSplitLetterRows(p.layout, p.xdKey);
    m.split = true;
    // The loop is bounded by the left half, so the right half must have at least as many rows.
    for (std::size_t i = 0; i < halves.left.size(); ++i) {
      auto left = letterKeys(halves.left[i], p, i == 0 ? 1 : 0);
      // The right half's hints start at 6, carrying on from a left half of five letters.
      auto right = letterKeys(halves.right[i], p, i == 0 ? 6 : 0);
      if (i == 2) {
        left.insert(left.begin(), shiftKey(p.capsLock));
        right.push_back(backspaceKey(3));
      }
      m.left.push_back(std::move(left));
      m.right.push_back(std::move(right));
    }
    // The bottom row is never halved, so it is the only entry in rows when split.
    m.rows.push_back(bottomRow(p));
    return m;
  }
  const auto rows = inAppKeyboardLetterRows(p.layout, p.xdKey);
  m.rows.push_back(letterKeys(rows[0], p, 1));
  auto second = letterKeys(rows[1], p, 0);
  if (p.layout == InAppKeyboardLayout::qwerty) {
    // Half-key spacers centre a shorter row: nine letters of flex 2 plus 1+1 make 20, the width of
    // ten letters.
    second.insert(second.begin(), spacer(1));
    second.push_back(spacer(1));
  }
  m.rows.push_back(std::move(second));
  auto third = letterKeys(rows[2], p, 0);
  third.insert(third.begin(), shiftKey(p.capsLock));
  third.push_back(backspaceKey(3));
  m.rows.push_back(std::move(third));
  m.rows.push_back(bottomRow(p));
  return m;
}

SoftKeyboardPageModel symbolsPage(const SoftKeyboardPageParams& p) {
  const bool more = p.page == VantrelKeyboardPage::symbolsMore;
  // Ten symbols of flex 2 fill 20 in the first two rows. The third has seven, 14, and reaches 20
  // with the page key and backspace at 3 each.
  const std::vector<std::vector<std::string>> rows =
      more ? std::vector<std::vector<std::string>>{words("~ ` | \u2022 \u221A \u03C0 \u00F7 \u00D7 < >"),
                                                   words("\u00A3 \u00A2 \u20AC \u00A5 ^ \u00B0 = { } \\"),
                                                   words("% \u00A9 \u00AE \u2122 \u2713 [ ]")}
           : std::vector<std::vector<std::string>>{words("1 2 3 4 5 6 7 8 9 0"), words("@ # $ _ & - + ( ) /"),
                                                   words("* \" ' : ; ! ?")};
  SoftKeyboardPageModel m;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SoftKeyRow row;
    for (const auto& s : rows[i]) row.push_back(character(s));
    if (i == 2) {
      // This key switches between the two symbol pages; the way back to letters is ABC in the
      // bottom row.
      row.insert(row.begin(), more ? pageKey("?123", VantrelKeyboardPage::symbols, 3, true)
                                   : pageKey("=\\<", VantrelKeyboardPage::symbolsMore, 3, true));
      row.push_back(backspaceKey(3));
    }
    m.rows.push_back(std::move(row));
  }
  m.rows.push_back(bottomRow(p));
  return m;
}

SoftKeyboardPageModel numericPage() {
  auto f = [](const std::string& s) { return character(s, 2, true); };
  auto d = [](const std::string& s) { return character(s, 2, false); };
  SoftKeyboardPageModel m;
  m.rows.push_back({f("+"), d("1"), d("2"), d("3"), f("%")});
  m.rows.push_back({f("-"), d("4"), d("5"), d("6"), backspaceKey(2)});
  m.rows.push_back({f("*"), d("7"), d("8"), d("9"), f("/")});
  // Seven keys still total 10 like the five-key rows above (2+1+1+2+1+1+2), and the 0 starts at 4,
  // directly under the 8.
  m.rows.push_back({pageKey("ABC", VantrelKeyboardPage::letters, 2, false), character(",", 1, true),
                    pageKey("!?#", VantrelKeyboardPage::symbols, 1, false), d("0"), character("=", 1, true),
                    character(".", 1, true), enterKey(2)});
  return m;
}

}  // namespace

SoftKeyboardPageModel softKeyboardPageModel(const SoftKeyboardPageParams& params) {
  switch (params.page) {
    case VantrelKeyboardPage::letters: return lettersPage(params);
    case VantrelKeyboardPage::symbols:
    case VantrelKeyboardPage::symbolsMore: return symbolsPage(params);
    case VantrelKeyboardPage::numeric: return numericPage();
  }
  // Reached only for a value outside the enumeration, and gives a page with no rows.
  return {};
}

std::vector<std::string> softKeyboardAccentsFor(const std::string& lowerLetter) {
  static const std::map<std::string, std::string> kAccents = {
      {"a", "á à â ä ã å æ"}, {"c", "ç ć č"}, {"e", "é è ê ë"}, {"i", "í ì î ï"},     {"n", "ñ ń"},
      {"o", "ó ò ô ö õ ø œ"}, {"s", "ś š ß"}, {"u", "ú ù û ü"}, {"y", "ý ÿ"}, {"z", "ź ż ž"}};
  // The match is exact, so an upper-case letter finds nothing; callers pass the lower-case form
  // even while shift is on.
  auto it = kAccents.find(lowerLetter);
  return it == kAccents.end() ? std::vector<std::string>{} : words(it->second);
}

}  // namespace vantrel
