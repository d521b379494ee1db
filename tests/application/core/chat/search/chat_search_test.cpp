/*
 * Covers in-chat search and the media listing that feeds the grid. Search first decides whether a
 * message matches a filter and query, then derives what a result row needs: a richness score, a
 * label, a kind with badge and tile colour, and the ranges to highlight. The listing half parses
 * items from JSON, turns one into a message for forwarding, and groups a list into runs by local
 * day.
 */
#include "application/core/chat/search/chat_search.h"

#include <gtest/gtest.h>

#include "application/core/shell/time_format.h"
#include "application/models/common/parse_error.h"
#include "../screen/chat_screen_test_messages.h"

using namespace vantrel;
using testsupport::msg;

namespace {

// Replaces the builder's default text, so passing nullopt leaves a message that can match only
// through its other fields.
Message typed(std::string type, std::optional<std::string> text) {
  Message m = msg("m", "peer");
  m.type = std::move(type);
  m.text = std::move(text);
  return m;
}

}  // namespace

// A message has to pass two tests: its kind must suit the filter, and the trimmed, case-folded
// query must occur in one of its searchable fields. Rows with an empty query isolate the first
// test, since a blank query matches whatever passes it.
TEST(ChatSearchRules, FilterAndQuery) {
  Message image = typed("image", std::nullopt);
  image.media = MediaInfo{};
  image.media->name = "Holiday.JPG";
  Message located = typed("location", std::nullopt);
  located.location = LocationInfo{};
  located.location->label = "Budapest Keleti";
  Message voice = typed("audio", std::nullopt);
  voice.transcript = "meet me at noon";
  Message preview = typed("text", "look");
  preview.linkPreviews.push_back({});
  // This url stands only in the preview and not in the text "look", which is why the links filter
  // refuses the message although it has a link preview.
  preview.linkPreviews.back().url = "https://x.example";
  preview.linkPreviews.back().title = "Rust release notes";
  preview.linkPreviews.back().description = "A new Édition";
  Message deleted = typed("text", "hello");
  // The text would match, and neither the filter nor the query is restrictive, so deletion alone
  // causes the refusal.
  deleted.deleted = true;
  struct Case {
    const char* name;
    Message m;
    ChatSearchFilter filter;
    const char* query;
    bool match;
  } cases[] = {
      {"blank query passes the kind test", typed("text", "x"), ChatSearchFilter::all, "   ", true},
      {"trimmed and case-blind", typed("text", "Hello World"), ChatSearchFilter::all, "  WORLD ", true},
      {"accented capitals", typed("text", "Árvíztűrő tükörfúrógép"), ChatSearchFilter::all, "ÁRVÍZ", true},
      {"no match", typed("text", "Hello"), ChatSearchFilter::all, "bye", false},
      {"deleted never", deleted, ChatSearchFilter::all, "", false},
      {"text takes code", typed("code", "int x"), ChatSearchFilter::text, "", true},
      {"text refuses images", image, ChatSearchFilter::text, "", false},
      {"media takes images", image, ChatSearchFilter::media, "holiday", true},
      {"media refuses files", typed("file", std::nullopt), ChatSearchFilter::media, "", false},
      {"media refuses stickers", typed("sticker", std::nullopt), ChatSearchFilter::media, "", false},
      {"links: https in capitals", typed("text", "see HTTPS://EXAMPLE.COM"), ChatSearchFilter::links, "", true},
      {"links: preview only does not pass", preview, ChatSearchFilter::links, "", false},
      {"links: code is not text", typed("code", "http://a.b"), ChatSearchFilter::links, "", false},
      {"location label", located, ChatSearchFilter::all, "keleti", true},
      {"transcript", voice, ChatSearchFilter::all, "NOON", true},
      {"preview title", preview, ChatSearchFilter::all, "release", true},
      {"preview description", preview, ChatSearchFilter::all, "édition", true},
  };
  for (const auto& c : cases) EXPECT_EQ(messageMatchesSearchFilter(c.m, c.filter, c.query), c.match) << c.name;
}

TEST(ChatSearchRules, RichnessLabelAndMeta) {
  Message full = typed("audio", " said ");
  full.media = MediaInfo{};
  full.media->name = "voice.m4a";
  full.location = LocationInfo{};
  full.location->label = "home";
  full.youtubePreviews.push_back({});
  full.linkPreviews.push_back({});
  full.transcript = "words";
  // Only the sum for a message with these fields filled is pinned here, not the weight of a single
  // field. Blank text adds nothing, as the next check shows.
  EXPECT_EQ(messageSearchRichness(full), 10);
  EXPECT_EQ(messageSearchRichness(typed("text", "  ")), 0);
  // Of two copies of a message, the one whose text is readable has to score higher than the one
  // without text.
  EXPECT_LT(messageSearchRichness(typed("text", std::nullopt)), messageSearchRichness(typed("text", "decrypted")));

  // The label comes from the first source present: the trimmed text, then a preview title with
  // YouTube ahead of generic links, then the media name, and last a word for the type.
  EXPECT_EQ(searchResultLabel(typed("text", "  hi  "), false), "hi");
  Message yt = typed("text", std::nullopt);
  yt.youtubePreviews.push_back({});
  yt.youtubePreviews.back().title = "";
  yt.linkPreviews.push_back({});
  yt.linkPreviews.back().title = "generic";
  EXPECT_EQ(searchResultLabel(yt, false), "");  // a present preview title shows even when empty
  Message named = typed("file", std::nullopt);
  named.media = MediaInfo{};
  named.media->name = "doc.pdf";
  EXPECT_EQ(searchResultLabel(named, false), "doc.pdf");
  EXPECT_EQ(searchResultLabel(typed("video", std::nullopt), true), "Média");
  EXPECT_EQ(searchResultLabel(typed("location", std::nullopt), false), "location");

  EXPECT_EQ(searchResultMeta(typed("image", std::nullopt), false).kind, ChatSearchResultKind::image);
  EXPECT_EQ(searchResultMeta(typed("text", "go to Http://x"), true).badge, std::optional<std::string>("Linkek"));
  // The order differs from the label's: for this same message the label comes from the YouTube
  // preview, while the kind comes from the generic one.
  EXPECT_EQ(searchResultMeta(yt, false).kind, ChatSearchResultKind::link);  // a generic preview wins over YouTube
  Message imdb = typed("text", "film");
  imdb.imdbPreviews.push_back({});
  EXPECT_EQ(searchResultMeta(imdb, false).kind, ChatSearchResultKind::play);
  EXPECT_EQ(searchResultMeta(typed("text", "plain"), false).tileRgb, 0xEDE9FFu);
}

TEST(ChatSearchRules, HighlightRanges) {
  using R = std::vector<std::pair<std::size_t, std::size_t>>;
  // Ranges are half-open byte offsets into the shown text, and the query is trimmed and
  // case-folded before the search. Both words match, at 0 to 5 and 6 to 11.
  EXPECT_EQ(searchHighlightRanges("Hello hello", "  HELLO "), (R{{0, 5}, {6, 11}}));
  EXPECT_EQ(searchHighlightRanges("aaaa", "aa"), (R{{0, 2}, {2, 4}}));  // no overlaps
  EXPECT_EQ(searchHighlightRanges("Hello", "   "), R{});
  // Accented letters: byte ranges stay on character boundaries of the shown text.
  const std::string shown = "Szép ÉJSZAKA";
  // "Szép " takes six bytes because é needs two, so the match covers bytes 6 to 11: two for É and
  // one each for J, S and Z.
  const auto r = searchHighlightRanges(shown, "éjsz");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(shown.substr(r[0].first, r[0].second - r[0].first), "ÉJSZ");
}

TEST(ChatMediaListing, ItemsAndDayGroups) {
  const nlohmann::json ok = {{"messageId", "m1"}, {"type", "image"}, {"media", {{"url", "/f/1"}}},
                             {"createdAt", "2025-03-12T10:00:00.000Z"}, {"senderId", nullptr}};
  const auto item = MediaGridItem::fromJson(ok);
  // A null sender is accepted when parsing and becomes an empty senderId in the forward message,
  // whose conversation id comes from the argument.
  EXPECT_FALSE(item.senderId);
  const Message fwd = item.toForwardMessage("c9");
  EXPECT_EQ(fwd.senderId, "");
  EXPECT_EQ(fwd.conversationId, "c9");
  EXPECT_FALSE(fwd.text);
  EXPECT_FALSE(fwd.forwarded);
  EXPECT_EQ(fwd.media->url, "/f/1");

  // Works on a copy of the valid object, so each rejected input differs from it in one key and
  // fails for that reason alone.
  auto without = [&](const char* key) {
    auto j = ok;
    j.erase(key);
    return j;
  };
  // EXPECT_THROW checks just the exception's type; the message text is pinned as well, so the
  // exception is caught by hand.
  try {
    MediaGridItem::fromJson(without("media"));
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_STREQ(e.what(), "Media item missing media payload");
  }
  // A value of the wrong JSON type must surface as ParseError too, not as the JSON library's own
  // exception.
  auto notObject = ok;
  notObject["media"] = "x";
  EXPECT_THROW(MediaGridItem::fromJson(notObject), ParseError);
  EXPECT_THROW(MediaGridItem::fromJson(without("messageId")), ParseError);
  auto badTime = ok;
  badTime["createdAt"] = "yesterday";
  EXPECT_THROW(MediaGridItem::fromJson(badTime), ParseError);

  // Has to precede the grouping, which takes its day boundaries from the local zone. At UTC+1 item
  // a falls at 00:01 on the 13th and item b at 23:59 on the 12th.
  setLocalTimeZoneForTesting("Europe/Budapest");
  auto at = [&](const char* iso, const char* id) {
    auto j = ok;
    j["createdAt"] = iso;
    j["messageId"] = id;
    return MediaGridItem::fromJson(j);
  };
  // Newest first; 00:01 and 23:59 Budapest time fall on two days; a day split by another day
  // gives two runs.
  const std::vector<MediaGridItem> items = {at("2025-03-12T23:01:00Z", "a"), at("2025-03-12T22:59:00Z", "b"),
                                            at("2025-03-10T09:00:00Z", "c"), at("2025-03-12T12:00:00Z", "d")};
  // A new group starts whenever the day differs from the item before, so b and d, both on the 12th
  // but parted by c, land in groups 1 and 3.
  const auto groups = groupMediaByDay(items);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].items.size(), 1u);
  EXPECT_EQ(groups[1].firstIndex, 1u);
  EXPECT_EQ(groups[1].items.front().messageId, "b");
  // firstIndex is the group's position in the flat list, which lets a tile in a group be traced
  // back to its item.
  EXPECT_EQ(groups[3].firstIndex, 3u);
  // Two groups can carry the same day, so the day alone does not identify a group.
  EXPECT_EQ(groups[1].day, groups[3].day);
  EXPECT_TRUE(groupMediaByDay({}).empty());
  setLocalTimeZoneForTesting("");
}
