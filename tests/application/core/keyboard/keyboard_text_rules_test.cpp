// The keyboard's pure text rules: letter rows, return to letters, sentence start and the xD key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/core/keyboard/keyboard_text_rules.h"

using namespace vantrel;

namespace {

std::string joined(const InAppKeyboardRow& row) {
  std::string s;
  // The marker key begins with a control character, so it is spelled <xD> to keep expected rows
  // and failure output readable.
  for (const auto& key : row) s += (s.empty() ? "" : " ") + (key == kInAppKeyboardXdMarker ? std::string("<xD>") : key);
  return s;
}

std::vector<std::string> joined(const std::vector<InAppKeyboardRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(joined(r));
  return out;
}

}  // namespace

// The xD flag matters to azerty alone: its third row ends in the marker when the flag is on and in
// an apostrophe when it is off. Both qwerty cases expect the same rows.
TEST(KeyboardTextRules, LetterRowsOfBothLayouts) {
  struct Case {
    InAppKeyboardLayout layout;
    bool xd;
    std::vector<std::string> rows;
  } cases[] = {
      {InAppKeyboardLayout::qwerty, true, {"q w e r t y u i o p", "a s d f g h j k l", "z x c v b n m"}},
      {InAppKeyboardLayout::qwerty, false, {"q w e r t y u i o p", "a s d f g h j k l", "z x c v b n m"}},
      {InAppKeyboardLayout::azerty, true, {"a z e r t y u i o p", "q s d f g h j k l m", "w x c v b n <xD>"}},
      {InAppKeyboardLayout::azerty, false, {"a z e r t y u i o p", "q s d f g h j k l m", "w x c v b n '"}},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(inAppKeyboardLetterRows(c.layout, c.xd)), c.rows);
  // The hex escape stops at the x, which is no hex digit, so the marker is three characters: the
  // byte 1, then "xd".
  EXPECT_EQ(std::string(kInAppKeyboardXdMarker), std::string("\x01xd"));
}

// The g and v keys sit in the middle and appear in both halves, so either thumb reaches them. The
// top row is cut after t with no repeat.
TEST(KeyboardTextRules, SplitRowsRepeatGAndV) {
  struct Case {
    InAppKeyboardLayout layout;
    bool xd;
    std::vector<std::string> left, right;
  } cases[] = {
      {InAppKeyboardLayout::qwerty, true, {"q w e r t", "a s d f g", "z x c v"}, {"y u i o p", "g h j k l", "v b n m"}},
      {InAppKeyboardLayout::azerty, true, {"a z e r t", "q s d f g", "w x c v"}, {"y u i o p", "g h j k l m", "v b n <xD>"}},
      {InAppKeyboardLayout::azerty, false, {"a z e r t", "q s d f g", "w x c v"}, {"y u i o p", "g h j k l m", "v b n '"}},
  };
  for (const auto& c : cases) {
    const auto rows = inAppKeyboardSplitLetterRows(c.layout, c.xd);
    EXPECT_EQ(joined(rows.left), c.left);
    EXPECT_EQ(joined(rows.right), c.right);
  }
}

TEST(KeyboardTextRules, ReturnToLettersExactlyAfterTheTwentyFourSymbols) {
  for (const char* s : {"@", "\"", "'", "-", ";", "!", "?", "#", "~", "`", "|", "•", "÷", "×", "£", "¢", "€", "¥", "°",
                        "=", "%", "©", "®", "™"})
    EXPECT_TRUE(inAppKeyboardReturnsToLettersAfter(s)) << s;
  // The match is on the whole key text: "@" returns to letters but "@@" and the empty string do
  // not. The dollar sign stays on the symbols page, unlike the other currency signs above.
  for (const char* s : {"1", "(", ")", "$", "_", "&", "+", "/", "*", ":", "√", "π", "<", "^", "{", "\\", "✓", "[", "a", "",
                        "@@", " "})
    EXPECT_FALSE(inAppKeyboardReturnsToLettersAfter(s)) << s;
}

// A full stop alone is not enough: "Hi." gives no capital until whitespace follows. A line break
// needs no punctuation and still counts through later spaces, as in "a\n  ". Cursors outside the
// text are accepted: 99 in the four-character "Hi. " acts like 4.
TEST(KeyboardTextRules, SentenceStart) {
  struct Case {
    std::u16string text;
    int cursor;
    bool capital;
  } cases[] = {
      {u"", 0, true},          {u"Hi.", 3, false},      {u"Hi. ", 4, true},    {u"Hi.\t", 4, true},
      {u"Hi\n", 3, true},      {u"Hi", 2, false},       {u"   ", 3, true},     {u"Hi. ", 99, true},
      {u"Hi! ", 4, true},      {u"Hi? x", 5, false},    {u"Hi, ", 4, false},   {u"Hi.\r", 4, true},
      {u"a\n  ", 4, true},     {u"Hi. ", -3, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shouldAutoCapitalizeFirstLetter(c.text, c.cursor), c.capital)
        << std::string(c.text.begin(), c.text.end()) << " @" << c.cursor;
}

// An empty text sends whatever the selection says, even 5 to 9. Otherwise the character before the
// selection start decides on the space: "ok" at 2 gets " xD", while a selection from 0 to 2 has
// nothing before it and gets "xD". A start of 7 in "ok" behaves like 2.
TEST(KeyboardTextRules, XdKeySendsFromAnEmptyFieldElseInsertsWithASpaceWhenNeeded) {
  struct Case {
    std::u16string text;
    int start, end;
    InAppXdAction want;
  } cases[] = {
      {u"", 0, 0, {InAppXdActionKind::send, u"xD"}},
      {u"", 5, 9, {InAppXdActionKind::send, u"xD"}},
      {u"ok", 2, 2, {InAppXdActionKind::insert, u" xD"}},
      {u"ok ", 3, 3, {InAppXdActionKind::insert, u"xD"}},
      {u"ok\n", 3, 3, {InAppXdActionKind::insert, u"xD"}},
      {u"ok", 0, 0, {InAppXdActionKind::insert, u"xD"}},
      {u"ok", 0, 2, {InAppXdActionKind::insert, u"xD"}},
      {u"ok", 7, 7, {InAppXdActionKind::insert, u" xD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveInAppXdAction(c.text, c.start, c.end), c.want);
}
