/*
 * Converts clipboard content to the chat's plain text markup and compares it with exact strings.
 * HTML is turned into markers and list lines, plain text gets uniform line ends and bullets, and
 * wrongly decoded UTF-8 is repaired where possible. The choice tests run these steps together to
 * settle whether the HTML or the plain text is used.
 */
#include <gtest/gtest.h>

#include "application/core/chat/composer/rich_paste.h"

namespace vantrel {
namespace {

struct HtmlCase {
  const char* name;
  std::string html;
  std::string want;
};

TEST(RichPasteHtml, TagTable) {
  // In the nested list the inner list restarts the shared counter, and the outer one goes on from
  // where it stopped, so "b" gets 3. "&amp;lt;" becomes "&lt;" and is not decoded again, and the
  // malformed "&#xZZ;" stays as written.
  const std::vector<HtmlCase> cases = {
      {"fragment markers", "<html><body>before<!--StartFragment--><b>in</b><!--EndFragment-->after</body></html>", "*in*"},
      {"bold plain italic", "<p><b>one</b> middle <i>two</i></p>", "*one* middle _two_"},
      {"strike and code", "<s>x</s> <del>y</del> <code>z</code>", "~x~ ~y~ `z`"},
      {"ordered list", "<ol><li>a</li><li>b</li></ol>", "1. a\n2. b"},
      {"unordered list", "<ul><li>a</li><li>b</li></ul>", "\u2022 a\n\u2022 b"},
      {"nested ordered shares one counter", "<ol><li>a<ol><li>x</li><li>y</li></ol></li><li>b</li></ol>",
       "1. a\n1. x\n2. y\n3. b"},
      {"four br collapse to one blank line", "one<br><br><br><br>two", "one\n\ntwo"},
      {"whitespace collapses", "<div>a \n\t  b</div><div>c</div>", "a b\nc"},
      {"whitespace-only run adds a space", "<b>a</b> <i>b</i>", "*a* _b_"},
      {"entities decoded once", "<p>&amp;lt; &#233; &#xZZ; &#x41;</p>", "&lt; \u00e9 &#xZZ; A"},
      {"script and style removed", "<div><script>bad()</script><style>p{}</style>ok<!-- c --></div>", "ok"},
      {"stray lt dropped", "<p>a < b</p>", "a  b"},
      {"headings end lines", "<h1>T</h1>body", "T\nbody"},
      {"empty", "   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlClipboardToChatText(c.html), c.want) << c.name;
}

TEST(RichPasteNormalize, Table) {
  // Indents before bullets are kept. In the last row four line feeds shrink to two and the blanks
  // at the end go.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a\r\nb\rc", "a\nb\nc"},
      {"- one\n  * two\n\u00b7 three\n\u2013 four", "\u2022 one\n  \u2022 two\n\u2022 three\n\u2022 four"},
      {"-no bullet", "-no bullet"},
      {"a\n\n\n\nb  \n ", "a\n\nb"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalizePastedChatText(in), want) << in;
}

TEST(RichPasteRepair, Mojibake) {
  // "é" is the bytes C3 A9 in UTF-8. Read one byte per character they become U+00C3 and U+00A9,
  // and the repair turns those two back into bytes and decodes them as one character.
  EXPECT_EQ(tryRepairUtf8Mojibake("caf\u00c3\u00a9"), std::optional<std::string>("caf\u00e9"));
  EXPECT_EQ(tryRepairUtf8Mojibake("\u0151 caf\u00c3\u00a9"), std::nullopt);  // above U+00FF: never re-decoded
  EXPECT_EQ(tryRepairUtf8Mojibake("plain"), std::nullopt);
  EXPECT_EQ(tryRepairUtf8Mojibake(""), std::nullopt);
  EXPECT_TRUE(pastedTextLooksCorrupted("caf\u00c3\u00a9"));
  // A control character such as U+0085 counts as corruption even without a broken UTF-8 pair.
  EXPECT_TRUE(pastedTextLooksCorrupted("x\u0085y"));
  EXPECT_FALSE(pastedTextLooksCorrupted("caf\u00e9"));
  EXPECT_FALSE(pastedTextLooksCorrupted(""));
}

TEST(RichPasteChoice, Table) {
  using O = std::optional<std::string>;
  EXPECT_EQ(clipboardToChatPasteText(O("<b>x</b> y"), O("x y")), "*x* y");
  EXPECT_EQ(clipboardToChatPasteText(O("<p>caf\u00c3\u00a9</p>"), O("ignored")), "caf\u00e9");  // repaired html
  EXPECT_EQ(clipboardToChatPasteText(std::nullopt, O("caf\u00c3\u00a9")), "caf\u00e9");
  // Converted HTML that stays corrupted and cannot be repaired: clean plain text wins.
  EXPECT_EQ(clipboardToChatPasteText(O("<p>\u0151 \u00c3\u00a9</p>"), O("clean")), "clean");
  // HTML without tags has no formatting to offer, so the plain text is used and its hyphens become
  // bullets.
  EXPECT_EQ(clipboardToChatPasteText(O("no tags"), O("- a\n- b")), "\u2022 a\n\u2022 b");
  EXPECT_EQ(clipboardToChatPasteText(std::nullopt, std::nullopt), "");
}

TEST(RichPasteStructure, LooksStructured) {
  EXPECT_TRUE(looksLikeStructuredPaste("a\nb"));
  EXPECT_TRUE(looksLikeStructuredPaste("- a"));
  EXPECT_TRUE(looksLikeStructuredPaste("x\n 2. y"));
  // A bullet counts on its own, without text behind it or a line feed.
  EXPECT_TRUE(looksLikeStructuredPaste("\u2022"));
  EXPECT_FALSE(looksLikeStructuredPaste("word"));
}

}  // namespace
}  // namespace vantrel
