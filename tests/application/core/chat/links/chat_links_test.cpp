/*
 * Checks how web addresses in chat messages become a list of shared links, and what is then done
 * with that list. Links are extracted from message text and previews, merged with a known list,
 * filtered, and grouped by local day; host, path, letter and tint serve their display. Addresses
 * are compared without regard to letter case, yet the first spelling found is kept. The day tests
 * depend on a fixed time zone and a fake clock, which have to be set before local days are worked
 * out. The last test covers opening a single address from text.
 */
#include "application/core/chat/links/chat_links.h"

#include <gtest/gtest.h>

#include "application/core/chat/links/open_text_link.h"
#include "application/core/shell/time_format.h"
#include "application/models/common/parse_error.h"
#include "platform/async/clock.h"
#include "../screen/chat_screen_test_messages.h"

using namespace vantrel;
using testsupport::msg;

namespace {

std::vector<std::string> urls(const std::vector<ChatSharedLink>& links) {
  std::vector<std::string> out;
  for (const auto& l : links) out.push_back(l.url);
  return out;
}

// Takes its time from a message built for the same minute, so links with equal minutes tie exactly
// in the merge test.
ChatSharedLink link(std::string url, std::string messageId, int minute, std::string sender = "peer") {
  return {std::move(url), std::move(messageId), std::move(sender), msg("x", "x", minute).createdAt};
}

}  // namespace

TEST(ChatSharedLinks, Extraction) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* text;
    V found;
  } cases[] = {
      {"capital scheme", "see HTTPS://Example.com/Path now", {"HTTPS://Example.com/Path"}},
      {"mixed case", "Http://a.example", {"Http://a.example"}},
      {"same address twice, case and full stop", "HTTPS://X.EXAMPLE/A. then https://x.example/a", {"HTTPS://X.EXAMPLE/A"}},
      {"parentheses", "(https://a.example/x)", {"https://a.example/x"}},
      {"question mark, parenthesis, full stop", "really https://a.example?).", {"https://a.example"}},
      {"two addresses", "https://a.example https://b.example", {"https://a.example", "https://b.example"}},
      {"a scheme alone", "https:// and http://", {}},
      {"not a web scheme", "ftp://a.example mailto:x@y", {}},
  };
  for (const auto& c : cases) {
    auto m = msg("m1", "peer", 1, c.text);
    // The second argument holds the ids of hidden messages; here there are none.
    EXPECT_EQ(urls(extractChatSharedLinks({m}, {})), c.found) << c.name;
  }

  auto withPreview = msg("m2", "peer", 2, "https://a.example");
  withPreview.linkPreviews.push_back({});
  // The same address as in the text, in capitals: it must not add a second link, and the text's
  // spelling stays.
  withPreview.linkPreviews.back().url = "HTTPS://A.EXAMPLE";
  withPreview.linkPreviews.push_back({});
  withPreview.linkPreviews.back().url = "www.b.example";  // no scheme: no link
  withPreview.linkPreviews.push_back({});
  withPreview.linkPreviews.back().url = "https://c.example";
  EXPECT_EQ(urls(extractChatSharedLinks({withPreview}, {})), (V{"https://a.example", "https://c.example"}));

  auto deleted = msg("d", "peer", 3, "https://gone.example");
  deleted.deleted = true;
  const auto hidden = msg("h", "peer", 4, "https://hidden.example");
  const auto older = msg("o", "peer", 1, "https://a.example");
  const auto newer = msg("n", "peer", 5, "https://a.example");
  // Passed in mixed order with "h" hidden. The deleted and the hidden message contribute nothing,
  // and the newest message comes first in the result.
  const auto links = extractChatSharedLinks({older, deleted, hidden, newer}, {"h"});
  ASSERT_EQ(links.size(), 2u);  // the same address in two messages is two links
  EXPECT_EQ(links[0].messageId, "n");
  EXPECT_EQ(links[1].messageId, "o");
}

TEST(ChatSharedLinks, HostAndPath) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
  } cases[] = {
      {"https://www.Example.COM/a/b?x=1#top", "example.com", "/a/b?x=1#top"},
      {"https://example.com/", "example.com", ""},
      {"https://example.com", "example.com", ""},
      {"https://example.com/?", "example.com", "/?"},
      {"http://[not-a-host", "http://[not-a-host", ""},
  };
  for (const auto& c : cases) {
    const ChatSharedLink l{c.url, "m", "u", {}};
    EXPECT_EQ(l.host(), c.host) << c.url;
    EXPECT_EQ(l.pathPreview(), c.path) << c.url;
  }
  EXPECT_EQ(hostBadgeLetter(ChatSharedLink{"http://[not-a-host", "m", "u", {}}.host()), "H");
  EXPECT_EQ(hostBadgeLetter(""), "?");
  // The letter is a whole character, not a byte: the accented é takes two bytes in UTF-8 and is
  // still capitalised.
  EXPECT_EQ(hostBadgeLetter("élet.hu"), "É");
}

TEST(ChatSharedLinks, HostTint) {
  EXPECT_EQ(hostTint("a"), 0xFFFDEAF2u);   // 97 % 5 = 2
  EXPECT_EQ(hostTint("ab"), 0xFFEDE9FFu);  // 97 * 31 + 98 = 3105, % 5 = 0
  // An empty host hashes to 0 and takes the first colour, the same one as "ab".
  EXPECT_EQ(hostTint(""), 0xFFEDE9FFu);
  // The hash keeps 31 bits, so long hosts stay in the table.
  const std::string longHost(200, 'z');
  const unsigned t = hostTint(longHost);
  EXPECT_TRUE(t == 0xFFEDE9FF || t == 0xFFE6F7F2 || t == 0xFFFDEAF2 || t == 0xFFFFF3E0 || t == 0xFFE8F2FE);
}

// Two links are the same when the message id matches and the addresses differ at most in letter
// case.
TEST(ChatSharedLinks, MergeAndSame) {
  const auto a1 = link("https://a.example", "m1", 1);
  const auto a1Later = link("HTTPS://A.EXAMPLE", "m1", 5);
  const auto a1Same = link("https://A.example", "m1", 1);
  const auto b = link("https://b.example", "m2", 3);
  // The copy from minute 5 replaces the one from minute 1 and so also moves ahead of b at minute
  // 3, as the result is newest first.
  auto merged = mergeChatSharedLinks({a1, b}, {a1Later});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].url, "HTTPS://A.EXAMPLE");  // the later time wins
  merged = mergeChatSharedLinks({a1}, {a1Same});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].url, "https://a.example");  // a tie keeps the first list's
  EXPECT_TRUE(sameLinkList({a1, b}, {a1, b}));
  EXPECT_FALSE(sameLinkList({a1}, {a1Same}));  // exact url, letter case included
  EXPECT_FALSE(sameLinkList({a1}, {a1, b}));
}

// A missing field and one of the wrong type both raise ParseError; neither is filled with a
// default.
TEST(ChatSharedLinks, Json) {
  const auto l = link("https://a.example", "m1", 1, "u1");
  EXPECT_EQ(ChatSharedLink::fromJson(l.toJson()), l);
  auto missing = l.toJson();
  missing.erase("senderId");
  EXPECT_THROW(ChatSharedLink::fromJson(missing), ParseError);
  auto wrongType = l.toJson();
  wrongType["messageId"] = 5;
  EXPECT_THROW(ChatSharedLink::fromJson(wrongType), ParseError);
  EXPECT_TRUE(l.toJson()["createdAt"].get<std::string>().ends_with("Z"));
}

TEST(ChatSharedLinks, FilterAndGroupByDay) {
  using namespace std::chrono;
  setLocalTimeZoneForTesting("Europe/Budapest");
  platform::ScopedFakeClock clock;
  // Turns a Budapest day and hour in March 2025 into UTC. The zone is one hour ahead until the end
  // of that month, so local(12, 10) is 09:00 UTC on the 12th; a date in summer time would need h -
  // 2.
  const auto local = [](int d, int h) {
    return time_point_cast<microseconds>(sys_days(year{2025} / 3 / d) + hours(h - 1));
  };
  clock.setWallNow(time_point_cast<system_clock::duration>(local(12, 10)));
  const ChatSharedLink today{"https://Docs.Example/guide", "m1", "peer", local(12, 9)};
  const ChatSharedLink mineToday{"https://mine.example", "m2", "me", local(12, 8)};
  const ChatSharedLink yesterday{"https://y.example/p", "m3", "peer", local(11, 20)};
  const ChatSharedLink older{"https://old.example", "m4", "peer", local(2, 20)};
  // Newest first, which is the order the filter cases expect to find preserved.
  const std::vector<ChatSharedLink> all{today, mineToday, yesterday, older};
  using V = std::vector<std::string>;
  // The two day flags add up: with both set, links of either day pass, and with neither set the
  // day is not checked. Clearing mine drops links sent by me, which has no effect when me is empty
  // because no sender can match. The query is trimmed and compared without letter case.
  struct Case {
    const char* name;
    bool today, yesterday, mine;
    std::optional<std::string> me;
    const char* query;
    V urls;
  } cases[] = {
      {"no day rule", false, false, true, "me", "", urls(all)},
      {"today", true, false, true, "me", "", {today.url, mineToday.url}},
      {"both days", true, true, true, "me", "", {today.url, mineToday.url, yesterday.url}},
      {"without mine", false, false, false, "me", "", {today.url, yesterday.url, older.url}},
      {"without mine, signed out", false, false, false, std::nullopt, "", urls(all)},
      {"query in the host, spaces and capitals", false, false, true, "me", "  DOCS.example ", {today.url}},
      {"query in the path", false, false, true, "me", "/p", {yesterday.url}},
      {"nothing matches", true, false, true, "me", "zzz", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(urls(filterChatSharedLinks(all, c.today, c.yesterday, c.mine, c.me, c.query)), c.urls) << c.name;

  // Given out of order on purpose: the groups and the links inside them must come out newest
  // first.
  const auto groups = groupChatSharedLinksByDay({older, today, yesterday, mineToday});
  ASSERT_EQ(groups.size(), 3u);
  // Each group is keyed by the local midnight that begins its day, not by the time of one of its
  // links.
  EXPECT_EQ(groups[0].first, localMidnightOf(local(12, 9)));
  EXPECT_EQ(urls(groups[0].second), (V{today.url, mineToday.url}));
  EXPECT_EQ(urls(groups[2].second), (V{older.url}));
  setLocalTimeZoneForTesting("");
}

TEST(OpenTextLink, OpensWebAddressesOnly) {
  struct Case {
    const char* raw;
    std::optional<std::string> opened;
  } cases[] = {
      {"  https://example.com/a).  ", "https://example.com/a"},
      {"HTTP://Example.com", "HTTP://Example.com"},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"vantrel://open?x", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"https://", std::nullopt},
      {"not a link", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(textLinkToOpen(c.raw), c.opened) << c.raw;
}
