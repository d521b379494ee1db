// The contact page's small rules: shown name, battery, client labels, the page's address, the media
// preview's tiles and the URLs its cache card measures.
#include "application/core/home/contact_info_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace vantrel;
using nlohmann::json;

namespace {

// Checks the contact page's rules as pure functions over small hand-made users, JSON documents and
// media items. The tables sit on the edges where a result changes, and damaged input is expected
// to give an empty result rather than an exception. Media items come from one helper, so a test
// states just the id and the two URLs it is about. For the shown name, an empty nickname counts as
// none and falls through to the display name.
TEST(ContactInfoRules, ShownNameTakesTheNicknameThenTheDisplayName) {
  AppUser two;
  two.displayName = "Demo Two";
  EXPECT_EQ(contactShownName(std::string("Twosie"), &two), "Twosie");
  EXPECT_EQ(contactShownName(std::nullopt, &two), "Demo Two");
  EXPECT_EQ(contactShownName(std::string(""), &two), "Demo Two");
  EXPECT_EQ(contactShownName(std::nullopt, nullptr), "...");
}

// The rows sit on both sides of the steps: 13 still alerts and 14 does not, and the colour changes
// again between 34 and 35. Values outside 0 to 100 take the end bands, so -5 looks like 13 and 140
// like 65.
TEST(ContactInfoRules, BatteryAlertAndColour) {
  struct Case {
    std::int64_t percent;
    bool alert;
    std::uint32_t colour;
  };
  const Case cases[] = {{13, true, 0xFFE53935}, {14, false, 0xFFFF5722}, {34, false, 0xFFFF5722},
                        {35, false, 0xFFFF9800}, {65, false, 0xFF4CAF50}, {140, false, 0xFF4CAF50},
                        {-5, true, 0xFFE53935}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(contactBatteryAlert(c.percent), c.alert);
    EXPECT_EQ(contactBatteryColour(c.percent), c.colour);
  }
}

TEST(ContactInfoRules, ClientLabelsDropBlanksAndUnknown) {
  // Labels are trimmed before they are judged, "unknown" is dropped in either case, and the
  // remaining ones keep their order.
  EXPECT_EQ(activeClientLabels(json{{"clients", {" Desktop ", "", "  ", "unknown", "UNKNOWN", "Phone"}}}),
            (std::vector<std::string>{"Desktop", "Phone"}));
  // A "clients" value that is not a list, or a document that is not an object, reads as no labels.
  EXPECT_TRUE(activeClientLabels(json{{"clients", "Desktop"}}).empty());
  EXPECT_TRUE(activeClientLabels(json::array()).empty());
  AppUser u;
  u.lastClientLabel = "  Laptop ";
  EXPECT_EQ(lastKnownClientLabel(u), std::optional<std::string>("Laptop"));
  u.lastClientLabel = "   ";
  EXPECT_FALSE(lastKnownClientLabel(u));
}

// The ids hold a slash and a colon to show that such characters survive the trip into the page and
// back.
TEST(ContactInfoRules, ThePageCarriesBothIds) {
  const auto page = contactInfoPage("u/1", "c:2");
  EXPECT_EQ(page.type, "ContactInfoScreen");
  const auto ids = contactInfoIdsOf(page);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->userId, "u/1");
  EXPECT_EQ(ids->conversationId, "c:2");
  EXPECT_FALSE(contactInfoIdsOf(AppPage{"ContactInfoScreen", "not json"}));
  // Both ids are required: valid JSON with just one of them gives no result at all.
  EXPECT_FALSE(contactInfoIdsOf(AppPage{"ContactInfoScreen", R"({"userId":"u"})"}));
}

// A missing thumbnail and an empty one are different inputs here; the cache test below uses both.
MediaGridItem mediaItem(std::string id, std::string url, std::optional<std::string> thumb = std::nullopt) {
  MediaGridItem item;
  item.messageId = std::move(id);
  item.type = "image";
  item.media.url = std::move(url);
  item.media.thumbUrl = std::move(thumb);
  return item;
}

// The side is the width less 8 for each gap, divided by the tiles shown: four tiles in 344 give
// (344 - 24) / 4 = 80. At width 10 the gaps alone need 24, so the side stops at 0. At most four
// tiles show, so 60 items leave 56 for the badge.
TEST(ContactInfoRules, PreviewShowsFourSquaresAndBadgesTheRest) {
  struct Case {
    std::size_t items;
    double width;
    std::size_t shown;
    std::size_t remaining;
    double side;
    const char* badge;
  } cases[] = {
      {0, 320, 0, 0, 0, ""},      {1, 320, 1, 0, 320, ""},  // one tile as wide as the row
      {2, 328, 2, 0, 160, ""},    {4, 344, 4, 0, 80, ""},   // 8 between tiles
      {5, 344, 4, 1, 80, "+1"},   {60, 344, 4, 56, 80, "+56"},
      {4, 10, 4, 0, 0, ""},  // narrower than the gaps: no negative side
  };
  for (const auto& c : cases) {
    const auto layout = contactMediaPreviewLayout(c.items, c.width);
    EXPECT_EQ(layout.shown, c.shown) << c.items;
    EXPECT_EQ(layout.remaining, c.remaining) << c.items;
    EXPECT_DOUBLE_EQ(layout.side, c.side) << c.items << " at " << c.width;
    EXPECT_EQ(contactMediaRemainingBadge(layout.remaining), c.badge) << c.items;
  }
}

TEST(ContactInfoRules, HiddenItemsLeaveThePreviewAndTheCacheMeasuresUrlThenThumbnail) {
  const std::vector<MediaGridItem> items = {mediaItem("m1", "/api/media/file/a", "/api/media/file/a-t"),
                                            mediaItem("m2", "/api/media/file/b"),
                                            mediaItem("m3", "/api/media/file/c", std::string()),
                                            mediaItem("m4", "", "/api/media/file/d-t")};
  const auto visible = visibleContactMedia(items, {"m2"});
  ASSERT_EQ(visible.size(), 3u);
  EXPECT_EQ(visible[0].messageId, "m1");
  EXPECT_EQ(visible[1].messageId, "m3");
  EXPECT_EQ(visible[2].messageId, "m4");
  EXPECT_TRUE(visibleContactMedia(items, {"m1", "m2", "m3", "m4"}).empty());
  // The cache list is built from all items, including the one hidden above. Empty strings are
  // skipped, so m3 adds just its URL and m4 just its thumbnail.
  EXPECT_EQ(contactMediaCacheUrls(items),
            (std::vector<std::string>{"/api/media/file/a", "/api/media/file/a-t", "/api/media/file/b",
                                      "/api/media/file/c", "/api/media/file/d-t"}));
}

}  // namespace
