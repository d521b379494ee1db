// The one UTF-8 code point reader: well-formed sequences decode, anything else is one U+FFFD byte.
#include <gtest/gtest.h>

#include <string>

#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/previews/preview_text.h"
#include "application/models/common/utf8_text.h"

namespace vantrel {
namespace {

struct CharCase {
  const char* name;
  std::string text;
  std::size_t pos;
  Utf8Char expected;
};

TEST(Utf8CharAt, DecodesWellFormedAndRefusesTheRestOneByteAtATime) {
  const CharCase cases[] = {
      {"ascii", "a", 0, {U'a', 1}},
      {"two bytes", "\xC3\xA9", 0, {U'\u00E9', 2}},
      {"three bytes", "x\xE2\x82\xAC", 1, {U'\u20AC', 3}},
      {"four bytes", "\xF0\x9F\x98\x80", 0, {U'\U0001F600', 4}},
      {"stray continuation", "\x80" "a", 0, {U'\uFFFD', 1}},
      {"overlong", "\xC0\x80", 0, {U'\uFFFD', 1}},
      {"surrogate", "\xED\xA0\x80", 0, {U'\uFFFD', 1}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, {U'\uFFFD', 1}},
      {"no lead byte", "\xF8\x88\x80\x80\x80", 0, {U'\uFFFD', 1}},
      {"cut off by the end", "\xE2\x82", 0, {U'\uFFFD', 1}},
      {"bad second byte", "\xE2" "ab", 0, {U'\uFFFD', 1}},
      {"position past the end", "a", 1, {U'\uFFFD', 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8CharAt(c.text, c.pos), c.expected);
  }
}

TEST(Utf8CharAt, ItsUsersStopAtTheEndOfCutOffText) {
  // The start of a four-byte emoji with nothing after it: no reader may look past the end.
  for (const std::string cut : {"\xF0", "\xF0\x9F", "\xF0\x9F\x98", "a\xF0\x9F\x98"}) {
    EXPECT_EQ(unicodeEmojiLengthAt(cut, 0), 0u);
    EXPECT_EQ(previewTrim(cut), cut);
    EXPECT_EQ(cutToUtf16Units(cut, 100), cut);
  }
  EXPECT_EQ(unicodeEmojiLengthAt("\xF0\x9F\x98\x80\xEF\xB8", 0), 4u);  // a cut-off U+FE0F is not taken
}

}  // namespace
}  // namespace vantrel
