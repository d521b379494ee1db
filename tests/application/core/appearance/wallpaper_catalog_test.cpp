// The wallpaper catalog's reading: hostile names dropped, a body of the wrong shape refused,
// category names, new images and the lookup by id.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/appearance/wallpaper_catalog.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// Feeds hand-written bodies to the parser and checks what survives, with no server or provider
// involved. The parser's second argument is the baseline that newImages later measures against.
// Times are whole days after the epoch, so baseline, upload times and the present can be compared
// as small numbers.
Timestamp catalogDay(int d) { return Timestamp(std::chrono::hours(24 * d)); }

TEST(WallpaperCatalog, HostileImagesAreDroppedAndEmptyCategoriesListedOnlyAmongAll) {
  // Seven bad entries stand before the one good picture, so a parser that stopped at the first bad
  // one would find nothing. The good one has an unreadable time, which must not cost it its place.
  const json body = {{"categories",
                      {{{"id", "cats"},
                        {"images",
                         {{{"id", "photo:cats//etc/x"}, {"file", "/etc/x"}},
                          {{"id", "photo:cats/../x"}, {"file", "../x"}},
                          {{"id", "photo:cats/a\\b"}, {"file", "a\\b"}},
                          {{"id", "photo:cats/a\nb"}, {"file", "a\nb"}},
                          {{"id", "photo:dogs/ok.png"}, {"file", "ok.png"}},  // names another file
                          {{"id", ""}, {"file", "x.png"}},
                          "not an object",
                          {{"id", "photo:cats/ok.png"}, {"file", "ok.png"}, {"url", "/u"}, {"uploadedAt", "nonsense"}}}}},
                       {{"id", ".."}, {"images", {{{"id", "photo:../a.png"}, {"file", "a.png"}}}}},
                       {{"id", "kitten_face"}, {"images", json::array()}}}}};
  const auto c = parseChatBackgroundCatalog(body, catalogDay(0));
  // The category ".." loses its only picture and kitten_face never had one, so just "cats" is left
  // here.
  ASSERT_EQ(c.categories.size(), 1u);
  ASSERT_EQ(c.categories[0].images.size(), 1u);
  EXPECT_EQ(c.categories[0].images[0].id, "photo:cats/ok.png");
  EXPECT_EQ(c.categories[0].images[0].uploadedAt, Timestamp{}) << "unreadable: the start of the epoch";
  // The full list keeps all three in the body's order, which puts kitten_face at index 2.
  ASSERT_EQ(c.allCategories.size(), 3u);
  EXPECT_EQ(c.allCategories[2].displayName, "Kitten face");
  EXPECT_NE(c.findById(std::string("photo:cats/ok.png")), nullptr);
  EXPECT_EQ(c.findById(std::nullopt), nullptr);

  EXPECT_TRUE(parseChatBackgroundCatalog(json(), catalogDay(0)).categories.empty()) << "an empty body";
  EXPECT_TRUE(parseChatBackgroundCatalog(json::object(), catalogDay(0)).allCategories.empty());
  // A bare string among the pictures was merely skipped above, but a field of the wrong type
  // inside an object, such as the number 3 as "file", refuses the whole body.
  for (const json& bad : {json::array(), json{{"categories", "x"}}, json{{"categories", {{{"id", 5}}}}},
                         json{{"categories", {{{"id", "a"}, {"images", {{{"id", "photo:a/b"}, {"file", 3}}}}}}}}})
    EXPECT_THROW(parseChatBackgroundCatalog(bad, catalogDay(0)), std::runtime_error) << bad.dump();
}

TEST(WallpaperCatalog, NamesAndNewImages) {
  EXPECT_EQ(formatWallpaperCategoryName("kitten_face"), "Kitten face");
  EXPECT_EQ(formatWallpaperCategoryName("_winter_"), "Winter");
  // Trimming the underscores would leave nothing here, so the name is shown unchanged.
  EXPECT_EQ(formatWallpaperCategoryName("___"), "___");
  auto at = [](int d) { return formatIsoTime(catalogDay(d)); };
  const json body = {{"categories",
                      {{{"id", "a"},
                        {"images",
                         {{{"id", "photo:a/old.png"}, {"file", "old.png"}, {"uploadedAt", at(90)}},
                          {{"id", "photo:a/week.png"}, {"file", "week.png"}, {"uploadedAt", at(92)}},
                          {{"id", "photo:a/new.png"}, {"file", "new.png"}, {"uploadedAt", at(99)}},
                          {{"id", "photo:a/newer.png"}, {"file", "newer.png"}, {"uploadedAt", at(100)}}}}}}}};
  const auto c = parseChatBackgroundCatalog(body, catalogDay(91));
  // The present is day 100 plus one hour, so the week reaches back to day 93, 01:00. old.png (day
  // 90) is before the baseline of day 91; week.png (day 92) is after it but more than a week old;
  // days 99 and 100 pass both tests.
  const auto fresh = c.newImages(catalogDay(100) + std::chrono::hours(1));
  ASSERT_EQ(fresh.size(), 2u) << "after the baseline and within a week";
  // Newest first, although the body lists the oldest first.
  EXPECT_EQ(fresh[0].file, "newer.png");
  EXPECT_EQ(fresh[1].file, "new.png");
}

}  // namespace
