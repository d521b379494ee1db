// The library grid's rules: filters and their counts, the spotlight and the runs by local day
// (also across a daylight-saving change), the tile sizes by width, the load-more latch, and the
// shelf's selection.
#include "application/core/media/media_bank_selection.h"
#include "application/core/media/media_library.h"
#include "application/core/shell/time_format.h"

namespace vantrel {
namespace {

// The text must be a valid ISO time, because the parsed optional is dereferenced without a check.
Timestamp at(const char* iso) { return *parseIsoTime(iso); }
MediaLibraryEntry entry(std::string id, std::string type, const char* iso) { return {std::move(id), std::move(type), at(iso)}; }

std::vector<std::string> ids(const std::vector<MediaLibraryEntry>& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e.id);
  return out;
}

// Sets the local time zone for the rest of a test. The reset sits in the destructor so that it
// also runs when a failing ASSERT returns early; otherwise the zone would leak into the tests that
// follow.
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& id) { setLocalTimeZoneForTesting(id); }
  ~ZoneScope() { setLocalTimeZoneForTesting(""); }
};

// The counts are taken over the whole list, not over the filtered one, so they stay the same
// whichever filter is chosen. The file entry c belongs with the photos in both the count and the
// filter.
TEST(MediaLibraryRules, FiltersKeepOrderAndCountsCoverAllEntries) {
  const std::vector<MediaLibraryEntry> es = {entry("a", "image", "2026-05-03T10:00:00Z"),
                                             entry("b", "video", "2026-05-03T09:00:00Z"),
                                             entry("c", "file", "2026-05-02T10:00:00Z"),
                                             entry("d", "video", "2026-05-01T10:00:00Z")};
  const auto c = mediaLibraryCounts(es);
  EXPECT_EQ(c.total, 4u);
  EXPECT_EQ(c.photos, 2u) << "every non-video counts as a photo";
  EXPECT_EQ(c.videos, 2u);
  struct Case {
    MediaLibraryFilter filter;
    std::vector<std::string> want;
  };
  for (const auto& k : {Case{MediaLibraryFilter::all, {"a", "b", "c", "d"}}, Case{MediaLibraryFilter::photos, {"a", "c"}},
                        Case{MediaLibraryFilter::videos, {"b", "d"}}})
    EXPECT_EQ(ids(visibleMediaLibraryEntries(es, k.filter)), k.want);
  EXPECT_TRUE(visibleMediaLibraryEntries({es[0]}, MediaLibraryFilter::videos).empty());
}

// The first three entries of the list go to the spotlight. The rest are cut into runs of
// neighbours that share a local day, without sorting: e falls on the 29th like b and c, but d
// stands between them, so it opens a section of its own.
TEST(MediaLibraryRules, SpotlightTakesThreeAndTheRestRunByLocalDay) {
  ZoneScope zone("Europe/Budapest");
  // The clocks go forward at 01:00 UTC on 29 March 2026 (UTC+1 to UTC+2).
  const std::vector<MediaLibraryEntry> es = {
      entry("s1", "image", "2026-03-31T10:00:00Z"), entry("s2", "image", "2026-03-31T09:00:00Z"),
      entry("s3", "image", "2026-03-31T08:00:00Z"),
      entry("a", "image", "2026-03-29T22:30:00Z"),  // 00:30 on the 30th (summer time)
      entry("b", "image", "2026-03-29T21:30:00Z"),  // 23:30 on the 29th
      entry("c", "image", "2026-03-28T23:30:00Z"),  // 00:30 on the 29th (winter time)
      entry("d", "image", "2026-03-28T22:30:00Z"),  // 23:30 on the 28th
      entry("e", "image", "2026-03-29T10:00:00Z"),  // the 29th again, after another day
  };
  const auto s = buildMediaLibrarySections(es);
  EXPECT_EQ(ids(s.spotlight), (std::vector<std::string>{"s1", "s2", "s3"}));
  ASSERT_EQ(s.days.size(), 4u);
  EXPECT_EQ(ids(s.days[0].entries), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ids(s.days[1].entries), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(ids(s.days[2].entries), (std::vector<std::string>{"d"}));
  EXPECT_EQ(ids(s.days[3].entries), (std::vector<std::string>{"e"}));
  EXPECT_EQ(s.days[1].day, s.days[3].day) << "one day split by another gives two sections of one title";
  // A section's day is its local midnight as a point in time. Midnight of the 29th is 23:00 UTC
  // the day before at UTC+1, but midnight of the 30th is 22:00 UTC at UTC+2. That day has only 23
  // hours, so stepping by 24 hours would miss the boundary.
  EXPECT_EQ(s.days[1].day, at("2026-03-28T23:00:00Z"));
  EXPECT_EQ(s.days[0].day, at("2026-03-29T22:00:00Z"));

  // This scope takes over while the first still exists; both are undone in reverse order at the
  // end of the test.
  ZoneScope east("Etc/GMT-2");  // two hours ahead of UTC
  const auto late = buildMediaLibrarySections({es[0], es[1], es[2], entry("x", "image", "2026-06-01T23:30:00Z")});
  ASSERT_EQ(late.days.size(), 1u);
  // 23:30 UTC on 1 June is 01:30 on the 2nd in this zone, whose midnight is 22:00 UTC on the 1st.
  EXPECT_EQ(late.days[0].day, at("2026-06-01T22:00:00Z")) << "23:30 UTC is the next local day";

  // With fewer entries than the spotlight holds, no day section is made at all.
  const auto one = buildMediaLibrarySections({es[0]});
  EXPECT_EQ(one.spotlight.size(), 1u);
  EXPECT_TRUE(one.days.empty());
  EXPECT_TRUE(buildMediaLibrarySections({}).spotlight.empty());
}

TEST(MediaLibraryRules, TileSizesFollowTheWidth) {
  struct Case {
    double width;
    int extent;
  };
  // The widths sit on both sides of the steps at 600 and 900, where the extent changes.
  for (const auto& c : {Case{320, 150}, Case{599, 150}, Case{600, 170}, Case{899, 170}, Case{900, 190}, Case{1400, 190}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(mediaLibraryTileExtent(c.width), c.extent);
    // The extent is an upper limit, and tiles shrink below it to fill the row. At width 320 two
    // columns would be (320 - 10) / 2 = 155 wide, over the limit of 150, so a third is needed and
    // the side becomes 100.
    EXPECT_LE(mediaLibraryTileSide(c.width), c.extent);
    const int cols = mediaLibraryColumns(c.width);
    // The tiles and the 10 wide gaps between them must add up to the full width, with no gap at
    // the outer edges.
    EXPECT_NEAR(cols * mediaLibraryTileSide(c.width) + 10 * (cols - 1), c.width, 1e-6);
  }
  // The result is the tile extent times the pixel ratio, 150 * 2 = 300. The next two would be 190
  // * 3 = 570 and 150 * 0.5 = 75, so the limits of 520 and 120 apply.
  EXPECT_EQ(mediaLibraryGridCacheWidth(599, 2), 300);
  EXPECT_EQ(mediaLibraryGridCacheWidth(900, 3), 520) << "clamped above";
  EXPECT_EQ(mediaLibraryGridCacheWidth(400, 0.5), 120) << "clamped below";
  EXPECT_EQ(mediaLibrarySpotlightHeight(200), 154);
  EXPECT_EQ(mediaLibrarySpotlightHeight(424), 208);
  EXPECT_EQ(mediaLibrarySpotlightHeight(2000), 260);
}

// The latch holds one request back from being repeated while the user keeps scrolling. It opens
// again when the entry count grows or when loading goes from true to false, so a load that brought
// nothing can be tried once more. onUpdate takes the count and the loading state; onScroll takes
// whether more can be loaded, whether a load is running, and the distance to the end.
TEST(MediaLibraryRules, LoadMoreAsksOncePerGrowthOrEndedLoad) {
  MediaLibraryLoadMoreLatch latch;
  latch.onUpdate(60, false);
  EXPECT_FALSE(latch.onScroll(true, false, 900)) << "far from the end";
  EXPECT_TRUE(latch.onScroll(true, false, 500));
  EXPECT_FALSE(latch.onScroll(true, false, 100)) << "latched";
  latch.onUpdate(60, true);
  EXPECT_FALSE(latch.onScroll(true, true, 100));
  latch.onUpdate(60, false);  // the load ended with nothing new
  EXPECT_TRUE(latch.onScroll(true, false, 100));
  latch.onUpdate(120, false);  // the list grew
  EXPECT_FALSE(latch.requested());
  EXPECT_FALSE(latch.onScroll(false, false, 0)) << "no paging without a load-more action";
  EXPECT_FALSE(latch.onScroll(true, true, 0)) << "none while loading";
}

TEST(MediaBankSelectionRules, ScopesOfTheSelection) {
  MediaBankSelection s;
  // Leaving a selection that was never started does nothing.
  s.exit();
  EXPECT_FALSE(s.active());
  s.enter();
  EXPECT_TRUE(s.active());
  EXPECT_TRUE(s.ids().empty());
  s.toggle("a");
  s.toggle("b");
  // A second toggle takes the id out again, leaving only b.
  s.toggle("a");
  EXPECT_EQ(s.ids(), (std::set<std::string>{"b"}));
  s.exit();
  EXPECT_FALSE(s.active());
  EXPECT_TRUE(s.ids().empty());
  s.enter("m");
  EXPECT_EQ(s.ids(), (std::set<std::string>{"m"}));
  s.exit();
  // Selecting many starts the selection by itself, and a further call adds to the set instead of
  // replacing it; y is in both calls and appears once.
  s.selectMany({"x", "y"});
  EXPECT_TRUE(s.active());
  s.selectMany({"y", "z"});
  EXPECT_EQ(s.ids(), (std::set<std::string>{"x", "y", "z"}));

  auto item = [](std::string id, std::string type, std::optional<std::string> mime) {
    MediaBankItem i;
    i.id = std::move(id);
    i.type = std::move(type);
    i.media.mimeType = std::move(mime);
    return i;
  };
  const std::vector<MediaBankItem> loaded = {item("x", "image", "image/png"), item("p", "file", "application/pdf"),
                                             item("z", "video", "video/mp4")};
  std::vector<std::string> got;
  // The loaded list is walked, not the id set, so the result follows the order on screen. The id
  // gone matches nothing and is left out without an error.
  for (const auto& i : mediaBankItemsWithIds(loaded, {"z", "gone", "x"})) got.push_back(i.id);
  EXPECT_EQ(got, (std::vector<std::string>{"x", "z"})) << "loaded order; ids no longer loaded drop out";
  EXPECT_TRUE(mediaBankItemsWithIds(loaded, {"gone"}).empty());

  EXPECT_EQ(mediaBankTileKind(loaded[0]), MediaBankTileKind::picture);
  EXPECT_EQ(mediaBankTileKind(loaded[1]), MediaBankTileKind::file);
  EXPECT_EQ(mediaBankTileKind(loaded[2]), MediaBankTileKind::video);
  // The MIME type outranks the stored type: an image entry that holds a PDF gets the file tile.
  EXPECT_EQ(mediaBankTileKind(item("q", "image", "application/pdf")), MediaBankTileKind::file);
  EXPECT_EQ(mediaBankTileKind(item("r", "audio", "audio/ogg")), MediaBankTileKind::file);
}

}  // namespace
}  // namespace vantrel
