/*
 * Tables check both directions of the chat's inline markers: the reader splits marked text into
 * styled segments, and the writer puts markers into the composer's text or takes them out. Reader
 * rows go from a string to the expected segments. Writer rows go from a text with its selection to
 * a new text with its new selection, so a wrong caret fails as surely as a wrong character. The
 * word and wrapping helpers are also tested directly, on UTF-32 strings with a position per code
 * point.
 */
#include <gtest/gtest.h>

#include "application/core/chat/composer/chat_text_format.h"

namespace vantrel {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's own
// namespace and outside the unnamed one. A failed row then prints like "a b" [1,1].
void PrintTo(const ComposerTextValue& v, std::ostream* os) { *os << '"' << v.text << "\" [" << v.base << "," << v.extent << "]"; }

namespace {

using Segs = std::vector<FormattedSegment>;
// The flags after the text stand in the order bold, italic, strike, mono, and those left out are
// false.
FormattedSegment plain(std::string t) { return {std::move(t)}; }
FormattedSegment b(std::string t) { return {std::move(t), true}; }

struct ReaderCase {
  const char* name;
  std::string text;
  Segs want;
};

TEST(ChatTextFormatReader, Table) {
  // A marker opens only when no letter or digit stands before it and no space after it; it closes
  // only when no space stands before it and no letter after it. In "**word**" the inner stars form
  // the pair and the outer ones stay visible. Between backticks other markers are plain text.
  const std::vector<ReaderCase> cases = {
      {"empty", "", {}},
      {"bold word", "a *bold* b", {plain("a "), b("bold"), plain(" b")}},
      {"doubled marker keeps one visible star each side", "**word**", {plain("*"), b("word"), plain("*")}},
      {"after a letter never opens", "snake_case_names", {plain("snake_case_names")}},
      {"digits", "2*3*4", {plain("2*3*4")}},
      {"space after opener", "* no*", {plain("* no*")}},
      {"space before closer", "*no *", {plain("*no *")}},
      {"single character", "*x*", {b("x")}},
      {"backtick literal", "`*a* _b_`", {{"*a* _b_", false, false, false, true}}},
      {"mono inside bold", "*a `c` d*", {b("a "), {"c", true, false, false, true}, b(" d")}},
      {"bold inside italic", "_*x*_", {{"x", true, true}}},
      {"unmatched stays", "*open", {plain("*open")}},
      {"strike", "~gone~", {{"gone", false, false, true}}},
      {"closer before letter does not close", "*a*b", {plain("*a*b")}},
      {"accented letters are letters", "é*x*", {plain("é*x*")}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseChatFormatting(c.text), c.want) << c.name;
}

TEST(ChatTextFormatReader, HasFormatting) {
  EXPECT_FALSE(textHasChatFormatting("*"));
  EXPECT_FALSE(textHasChatFormatting("plain text"));
  EXPECT_FALSE(textHasChatFormatting("snake_case_names"));
  EXPECT_TRUE(textHasChatFormatting("*x*"));
  EXPECT_EQ(formattedChatMarkup("a *b<* c"), "a <b>b&lt;</b> c");
}

struct WriterCase {
  const char* name;
  ComposerTextValue in;
  ChatFormatKind kind;
  ComposerTextValue want;
};

TEST(ChatTextFormatWriter, Table) {
  // Positions are caret offsets. With the caret at 6 in "say hello, you" the word is 4 to 10,
  // comma included, and the caret ends at 11, just before the closing star. Unwrapping selects the
  // bare word instead, here 4 to 9. A selection of -1 is taken as the end of the text, and a
  // reversed one is put in order first.
  const std::vector<WriterCase> cases = {
      {"empty composer", {"", 0, 0}, ChatFormatKind::bold, {"**", 1, 1}},
      {"caret in word wraps the word", {"say hello, you", 6, 6}, ChatFormatKind::bold, {"say *hello,* you", 11, 11}},
      {"again unwraps and selects", {"say *hello* you", 10, 10}, ChatFormatKind::bold, {"say hello you", 4, 9}},
      {"caret after punctuation is no word", {"say *hi,* you", 8, 8}, ChatFormatKind::bold, {"say *hi,*** you", 9, 9}},
      {"selection with markers inside", {"a _x_ b", 2, 5}, ChatFormatKind::italic, {"a x b", 2, 3}},
      {"selection without markers outside", {"a _x_ b", 3, 4}, ChatFormatKind::italic, {"a x b", 2, 3}},
      {"invalid selection acts at the end", {"hi ", -1, -1}, ChatFormatKind::mono, {"hi ``", 4, 4}},
      {"reversed selection", {"abc", 3, 0}, ChatFormatKind::strike, {"~abc~", 4, 4}},
      {"caret between spaces", {"a  b", 2, 2}, ChatFormatKind::bold, {"a ** b", 3, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(applyChatFormatToComposer(c.in, c.kind), c.want) << c.name;
}

TEST(ChatTextFormatWriter, WordRangeAndWrapped) {
  EXPECT_EQ(wordRangeAtCursor(U"", 3), std::make_pair(0, 0));
  EXPECT_EQ(wordRangeAtCursor(U"ab cd", 5), std::make_pair(3, 5));
  EXPECT_EQ(wordRangeAtCursor(U"(ab) x", 1), std::make_pair(1, 4));  // no letter before: starts at the caret
  // With "b" before the caret the word extends both ways to white space or an end of the text, so
  // the brackets belong to it.
  EXPECT_EQ(wordRangeAtCursor(U"(ab) x", 3), std::make_pair(0, 4));
  EXPECT_EQ(wordRangeAtCursor(U"a\tb", 1), std::make_pair(0, 1));
  EXPECT_FALSE(isWrappedWith(U"**", 0, 2, U'*'));  // nothing between the pair
  // The range may include the markers, 0 to 3, or lie just inside them, 1 to 2.
  EXPECT_TRUE(isWrappedWith(U"*a*", 0, 3, U'*'));
  EXPECT_TRUE(isWrappedWith(U"*a*", 1, 2, U'*'));
}

}  // namespace
}  // namespace vantrel
