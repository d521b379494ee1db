// What the built-in keyboard shows, without a display: pages row by row, heights per size,
// palettes and the tray colour, the hard-line caret rule and the accent lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/keyboard_palette.h"
#include "application/widgets/keyboard/soft_keyboard_behaviour.h"
#include "application/widgets/keyboard/soft_keyboard_pages.h"
#include "application/widgets/kit/app_theme.h"

using namespace vantrel;

namespace {

// A key as a token: a character by its text (with its flex when not 2), the others in brackets.
std::string token(const SoftKeyModel& k) {
  // A flex of 2 is the ordinary key width and is left out, so an h reads as h but a wide shift key
  // as [shift:3].
  const std::string flex = k.flex == 2 ? "" : ":" + std::to_string(k.flex);
  switch (k.kind) {
    case SoftKeyKind::character: return k.label + flex + (k.hint ? "^" + *k.hint : "");
    // A spacer has no label, so its flex is written even when it is 2.
    case SoftKeyKind::spacer: return "_" + std::to_string(k.flex);
    case SoftKeyKind::shift: return "[shift" + flex + "]";
    case SoftKeyKind::backspace: return "[bksp" + flex + "]";
    case SoftKeyKind::page: return "[" + k.label + flex + (k.splitToggle ? " split" : "") + "]";
    case SoftKeyKind::emoji: return "[emoji" + flex + "]";
    case SoftKeyKind::space: return "[space" + flex + "]";
    case SoftKeyKind::xd: return "[xD" + flex + "]";
    case SoftKeyKind::enter: return "[enter" + flex + "]";
  }
  // Reached only by a value that is none of the kinds above.
  return "?";
}

std::vector<std::string> rows(const std::vector<SoftKeyRow>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) {
    std::string s;
    // Puts a space before each token but the first, so a row comes out as one readable string.
    for (const auto& k : r) s += (s.empty() ? "" : " ") + token(k);
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(SoftKeyboardPages, RowsOfEveryPage) {
  using P = VantrelKeyboardPage;
  using L = InAppKeyboardLayout;
  // The flexes add up to 20, the same as ten letter keys at 2 each, so the rows line up. Without
  // the xD key the space bar grows from 6 to 8 to keep that sum.
  const std::string qwertyBottom = "[?123:3] , [emoji] [space:6] [xD] . [enter:3]";
  // Parameters that a case leaves out keep their defaults. The first case shows these to include
  // digit hints, the xD key and lower case. The name is printed when a comparison fails.
  struct Case {
    const char* name;
    SoftKeyboardPageParams params;
    std::vector<std::string> want;
  } cases[] = {
      {"qwerty letters, hints",
       {.page = P::letters, .layout = L::qwerty},
       {"q^1 w^2 e^3 r^4 t^5 y^6 u^7 i^8 o^9 p^0", "_1 a s d f g h j k l _1", "[shift:3] z x c v b n m [bksp:3]",
        qwertyBottom}},
      {"qwerty letters, upper case, no hints, no xD",
       {.page = P::letters, .layout = L::qwerty, .xdKey = false, .digitHints = false, .upperCase = true},
       {"Q W E R T Y U I O P", "_1 A S D F G H J K L _1", "[shift:3] Z X C V B N M [bksp:3]",
        "[?123:3] , [emoji] [space:8] . [enter:3]"}},
      {"azerty letters carry the xD key in row 3",
       {.page = P::letters, .layout = L::azerty, .digitHints = false},
       {"a z e r t y u i o p", "q s d f g h j k l m", "[shift:3] w x c v b n [xD] [bksp:3]",
        "[?123:3] , [emoji] [space:8] . [enter:3]"}},
      {"azerty without xD ends row 3 with an apostrophe",
       {.page = P::letters, .layout = L::azerty, .xdKey = false, .digitHints = false},
       {"a z e r t y u i o p", "q s d f g h j k l m", "[shift:3] w x c v b n ' [bksp:3]",
        "[?123:3] , [emoji] [space:8] . [enter:3]"}},
      {"a wide view gives the page key its split toggle",
       {.page = P::letters, .layout = L::qwerty, .wide = true, .digitHints = false},
       {"q w e r t y u i o p", "_1 a s d f g h j k l _1", "[shift:3] z x c v b n m [bksp:3]",
        "[?123:3 split] , [emoji] [space:6] [xD] . [enter:3]"}},
      {"symbols",
       {.page = P::symbols, .layout = L::qwerty},
       {"1 2 3 4 5 6 7 8 9 0", "@ # $ _ & - + ( ) /", "[=\\<:3] * \" ' : ; ! ? [bksp:3]",
        "[ABC:3] , [¹²₃₄] [space:8] . [enter:3]"}},
      {"more symbols",
       {.page = P::symbolsMore, .layout = L::azerty, .wide = true},
       {"~ ` | • √ π ÷ × < >", "£ ¢ € ¥ ^ ° = { } \\", "[?123:3] % © ® ™ ✓ [ ] [bksp:3]",
        "[ABC:3] , [¹²₃₄] [space:8] . [enter:3]"}},
      {"numeric",
       {.page = P::numeric, .layout = L::qwerty},
       {"+ 1 2 3 %", "- 4 5 6 [bksp]", "* 7 8 9 /", "[ABC] ,:1 [!?#:1] 0 =:1 .:1 [enter]"}},
  };
  for (const auto& c : cases) {
    const auto m = softKeyboardPageModel(c.params);
    // On a page that is not split, all rows are in rows; left and right are used only for a split
    // one.
    EXPECT_FALSE(m.split) << c.name;
    EXPECT_EQ(rows(m.rows), c.want) << c.name;
  }
}

TEST(SoftKeyboardPages, SplitLettersOnlyWhenWideAndWanted) {
  using P = VantrelKeyboardPage;
  // Both the wish and the wide view are needed for a split; the loop at the end takes away one
  // condition at a time.
  SoftKeyboardPageParams p{.page = P::letters, .layout = InAppKeyboardLayout::qwerty, .splitWanted = true, .wide = true};
  auto m = softKeyboardPageModel(p);
  ASSERT_TRUE(m.split);
  EXPECT_EQ(rows(m.left), (std::vector<std::string>{"q^1 w^2 e^3 r^4 t^5", "a s d f g", "[shift:3] z x c v"}));
  // The right half begins its second row with g and its third with v, which also end the rows on
  // the left, so either hand can reach them.
  EXPECT_EQ(rows(m.right), (std::vector<std::string>{"y^6 u^7 i^8 o^9 p^0", "g h j k l", "v b n m [bksp:3]"}));
  // In a split page rows holds nothing but the bottom row, which runs across both halves.
  EXPECT_EQ(rows(m.rows), (std::vector<std::string>{"[?123:3 split] , [emoji] [space:6] [xD] . [enter:3]"}));

  p.layout = InAppKeyboardLayout::azerty;
  m = softKeyboardPageModel(p);
  ASSERT_TRUE(m.split);
  // In azerty the m belongs to the second row, so the xD key stands before backspace here.
  EXPECT_EQ(rows(m.right)[2], "v b n [xD] [bksp:3]");

  for (auto narrowOrUnwanted : {SoftKeyboardPageParams{.page = P::letters, .splitWanted = true, .wide = false},
                                SoftKeyboardPageParams{.page = P::letters, .splitWanted = false, .wide = true},
                                SoftKeyboardPageParams{.page = P::symbols, .splitWanted = true, .wide = true}})
    EXPECT_FALSE(softKeyboardPageModel(narrowOrUnwanted).split);
}

TEST(SoftKeyboardPages, AccessibleNamesOfSpecialKeys) {
  // No split is asked for, so the special keys are all found in rows. The wide view and caps lock
  // change the names of the page key and the shift key.
  const auto m = softKeyboardPageModel({.page = VantrelKeyboardPage::letters, .wide = true, .capsLock = true});
  std::vector<std::string> names;
  for (const auto& row : m.rows)
    for (const auto& k : row)
      if (k.semanticLabel) names.push_back(*k.semanticLabel);
  // Names come row by row from left to right, and characters are passed over because they have no
  // separate label.
  EXPECT_EQ(names, (std::vector<std::string>{"Caps lock", "Backspace", "Symbols. Long-press to toggle split keyboard",
                                             "Emoji", "Space", "xD. Long-press to insert", "Enter"}));
}

TEST(SoftKeyboardMetrics, KeyAndKeyboardHeights) {
  using S = InAppKeyboardSize;
  // The estimate is four key heights plus 29, so 56 gives 4 * 56 + 29 = 253. On the 1000 px screen
  // compact keys are 0.8 and mini keys 0.6 of the normal height. On the 400 px screen 0.6 of 42
  // would be 25.2, yet 28 is expected, so mini keys do not shrink in proportion there.
  struct Case {
    S size;
    double screen, key, estimate;
  } cases[] = {
      {S::normal, 400, 42, 4 * 42 + 29},   {S::mini, 400, 28, 4 * 28 + 29},
      {S::normal, 1000, 56, 253},          {S::compact, 1000, 44.8, 4 * 44.8 + 29},
      {S::mini, 1000, 33.6, 4 * 33.6 + 29}, {S::miniRound, 1000, 33.6, 4 * 33.6 + 29},
      {S::normal, 640, 48, 4 * 48 + 29},   {S::compact, 400, 33.6, 4 * 33.6 + 29},
  };
  for (const auto& c : cases) {
    // Compares with a few units of rounding tolerance, which factors such as 33.6 need because
    // they have no exact binary form.
    EXPECT_DOUBLE_EQ(vantrelKeyboardKeyHeightFor(c.size, c.screen), c.key) << c.screen;
    EXPECT_DOUBLE_EQ(vantrelSoftKeyboardEstimateHeightFor(c.size, 0, c.screen), c.estimate) << c.screen;
  }
  // The second argument is added to the height unchanged: 253 + 24 = 277.
  EXPECT_DOUBLE_EQ(vantrelSoftKeyboardEstimateHeightFor(S::normal, 24, 1000), 253 + 24);
}

TEST(SoftKeyboardPalette, FixedAppearancesAndTheTrayColour) {
  const AppColours theme = lightAppColours();
  // Writes a colour as alpha, red, green, blue in two hex digits each. Rounding matters because
  // the channels are fractions, and cutting off the decimals could make a value one too low.
  auto hex = [](const Gdk::RGBA& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", static_cast<int>(std::lround(c.get_alpha() * 255)),
                  static_cast<int>(std::lround(c.get_red() * 255)), static_cast<int>(std::lround(c.get_green() * 255)),
                  static_cast<int>(std::lround(c.get_blue() * 255)));
    return std::string(buf);
  };
  const auto gray = vantrelKeyboardPaletteFor(theme, InAppKeyboardAppearance::gray);
  EXPECT_EQ(hex(gray.tray), "FFD5D6DC");
  EXPECT_EQ(hex(gray.functionalKey), "FFBEC0C8");
  EXPECT_EQ(hex(gray.highlightedKey), "FFD2CBFF");
  const auto see = vantrelKeyboardPaletteFor(theme, InAppKeyboardAppearance::seeThrough);
  // An alpha of 29 hex is 41 of 255, so this tray is white at about 16 percent.
  EXPECT_EQ(hex(see.tray), "29FFFFFF");
  EXPECT_EQ(hex(see.key), "D6FFFFFF");
  EXPECT_EQ(hex(see.primaryKey), "F07C6FF0");
  // Translucent trays are composited onto 0xFFF2F2F7 for panels that take the keyboard's place.
  struct Case {
    InAppKeyboardAppearance appearance;
    std::string tray;
  } cases[] = {{InAppKeyboardAppearance::white, "FFFFFFFF"},
               {InAppKeyboardAppearance::gray, "FFD5D6DC"},
               {InAppKeyboardAppearance::seeThrough, "FFF4F4F8"},
               {InAppKeyboardAppearance::frostedWhite, "FFF7F7FA"}};
  // For the see-through tray, white at 41/255 over F2 gives 242 + 13 * 41/255, about 244 or F4.
  // Over F7 it gives about 248 or F8, hence FFF4F4F8.
  for (const auto& c : cases) EXPECT_EQ(hex(vantrelKeyboardTrayColorFor(theme, c.appearance)), c.tray);
  // The purple tray is the theme's highest surface tinted by a trace of primary: opaque.
  const auto purple = vantrelKeyboardTrayColorFor(theme, InAppKeyboardAppearance::purple);
  // Only the opacity is fixed here, since the colour itself is mixed from the theme.
  EXPECT_DOUBLE_EQ(purple.get_alpha(), 1.0);
  EXPECT_EQ(hex(vantrelKeyboardPaletteFor(theme, InAppKeyboardAppearance::purple).highlightedKey), "FF7C6FF0");
}

TEST(SoftKeyboardScrub, HardLineMoves) {
  // The second line starts at offset 3, so caret 5 is in column 2 and one line up lands on 2,
  // while caret 1 moves down to 3 + 1 = 4.
  const std::u16string text = u"ab\ncdef";
  struct Case {
    std::u16string text;
    int caret, lines, want;
  } cases[] = {
      {text, 5, -1, 2},  {text, 1, 1, 4},  {text, 1, -1, 1}, {text, 6, 1, 6},  {text, 0, 0, 0},
      {u"", 3, 1, 0},    {text, 99, -1, 2}, {u"abcd\nx\nabcd", 3, 2, 8}, {u"abcd\nx\nabcd", 3, 1, 6},
      {u"\n\nab", 4, -2, 0},
  };
  // A move past the first or last line leaves the caret where it is, and a caret beyond the text
  // counts as its end: 99 becomes 7, column 4, and is cut to 2 on the shorter line above. Lines
  // are taken one at a time and the column is not remembered. From 3 in abcd, the line x cuts it
  // to column 1, so the second step ends at 7 + 1 = 8 rather than 10.
  for (const auto& c : cases)
    EXPECT_EQ(SoftKeyboardBehaviour::spaceScrubMoveByHardLines(c.text, c.caret, c.lines), c.want)
        << c.caret << " by " << c.lines;
}

TEST(SoftKeyboardPages, AccentLists) {
  EXPECT_EQ(softKeyboardAccentsFor("e"), (std::vector<std::string>{"é", "è", "ê", "ë"}));
  EXPECT_EQ(softKeyboardAccentsFor("o").size(), 7u);
  EXPECT_EQ(softKeyboardAccentsFor("s"), (std::vector<std::string>{"ś", "š", "ß"}));
  // A letter without accents gives an empty list, not an error.
  EXPECT_TRUE(softKeyboardAccentsFor("b").empty());
  // The lists are keyed by lower-case letters, so a capital finds nothing here; upper-case accents
  // under shift have to be looked up by the small letter.
  EXPECT_TRUE(softKeyboardAccentsFor("E").empty());
}
