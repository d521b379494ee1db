// Links in message text: the split into runs, trailing punctuation and which links may open.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/message_text_links.h"
#include "application/core/chat/bubbles/render_guard.h"

using namespace vantrel;

TEST(MessageTextLinks, SplitsLinksTokensAndPlainText) {
  // The closing bracket and full stop are cut from the link and begin the next plain run, so no
  // character is lost there. An emoji token's text comes without its colons, and the scheme
  // matches in capitals too.
  const auto runs = splitMessageText("see (https://a.example/x). :smile: ok HTTP://B.example");
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "see (");
  EXPECT_EQ(runs[1].kind, TextRun::link);
  EXPECT_EQ(runs[1].text, "https://a.example/x");
  EXPECT_EQ(runs[2].text, "). ");
  EXPECT_EQ(runs[3].kind, TextRun::emojiToken);
  EXPECT_EQ(runs[3].text, "smile");
  EXPECT_EQ(runs[4].text, " ok ");
  EXPECT_EQ(runs[5].text, "HTTP://B.example");
  // An unknown token and a scheme without a host are not split off: the whole text stays one plain
  // run.
  const auto unknown = splitMessageText(":nope: http:// x");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].text, ":nope: http:// x");
  EXPECT_TRUE(splitMessageText("").empty());
  EXPECT_EQ(trimTrailingUrlPunctuation("https://a.b/c?!)]}>.,;:"), "https://a.b/c");
}

TEST(RenderGuard, FallsBackAndNamesTheStall) {
  // Throws in place of returning, so the guard has to answer with the fallback's 42; the working
  // callback below keeps its own 1.
  const std::function<int()> failing = []() -> int { throw ChatRenderStallException("ChatMessageText", 7, 9); };
  const std::function<int()> fallback = [] { return 42; };
  EXPECT_EQ(guardChatRender<int>("MessageBubble", failing, fallback), 42);
  const std::function<int()> fine = [] { return 1; };
  EXPECT_EQ(guardChatRender<int>("MessageBubble", fine, fallback), 1);
  EXPECT_STREQ(ChatRenderStallException("L", 3, 4).what(), "ChatRenderStallException(L cursor=3 len=4)");
}
