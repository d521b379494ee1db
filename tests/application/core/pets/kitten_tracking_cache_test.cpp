// The tracked-pet state kept for an offline start: what is (and is not) written, what a stored
// record seeds, and the damaged record.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/shell/preloaded_value.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Drives the save, load, clear and parse functions directly, with no server or provider container.
// Each test gets a temporary directory with preferences placed in it, so a test can compare the
// stored text itself or plant raw text under the cache key before loading. The prefs_ member takes
// its path from dir_, so dir_ has to be declared first; it is then also destroyed last.
class KittenTrackingCacheTest : public ::testing::Test {
 protected:
  void TearDown() override { resetPreloadsForTesting(); }
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// The refreshing flag is set here although a stored record must not bring it back, so that the
// read-back can show the difference.
KittenTrackingState withAccess() {
  KittenTrackingState s;
  s.serverEnabled = s.hasAccess = true;
  s.loaded = true;
  s.refreshing = true;
  s.homeCardEnabled = false;
  s.geofenceAlertsLiveOnly = true;
  s.mapHomeSnapMode = KittenMapHomeSnapMode::staleOnly;
  s.pets = {TractivePet::fromJson({{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}, {"batteryPercent", 12}})};
  s.geofences = {GeofenceZone::fromJson({{"id", "house:main"}, {"name", "House"}, {"type", "safe"}})};
  return s;
}

TEST_F(KittenTrackingCacheTest, OnlyAStateWithAccessAndPetsOrZonesIsKept) {
  saveKittenTrackingCache(withAccess());
  const auto stored = prefs_.prefs().getString(kKittenTrackingCacheKey);
  ASSERT_TRUE(stored);
  auto noAccess = withAccess();
  noAccess.hasAccess = false;
  auto empty = withAccess();
  empty.pets.clear();
  empty.geofences.clear();
  // Each state breaks one condition: noAccess still has its lists, and empty still has access.
  for (const auto& s : {noAccess, empty}) {
    saveKittenTrackingCache(s);
    EXPECT_EQ(prefs_.prefs().getString(kKittenTrackingCacheKey), stored);  // the earlier record stays
  }
  // Read back: loaded, not refreshing, the settings and lists as written.
  const auto seed = loadKittenTrackingCache();
  ASSERT_TRUE(seed);
  // Apart from refreshing, the whole state must survive the round trip, so a field left out of the
  // record fails here if its value differs from the default.
  auto expected = withAccess();
  expected.refreshing = false;
  EXPECT_EQ(*seed, expected);
  clearKittenTrackingCache();
  EXPECT_FALSE(loadKittenTrackingCache());
}

TEST_F(KittenTrackingCacheTest, RecordsAreReadByTheirRules) {
  struct Case {
    const char* what;
    json record;
    std::size_t pets, zones;
    KittenMapHomeSnapMode mode;
  } cases[] = {
      {"a pet without its tracker id is dropped",
       {{"hasAccess", true}, {"pets", {{{"id", "p1"}, {"trackerId", ""}}, {{"id", "p2"}, {"trackerId", "t2"}}}}},
       1, 0, KittenMapHomeSnapMode::defaultSnap},
      {"a zone without a name is dropped",
       {{"geofences", {{{"id", "z1"}}, {{"id", "z2"}, {"name", "Garden"}}}}, {"mapHomeSnapMode", "stale_only"}},
       0, 1, KittenMapHomeSnapMode::staleOnly},
      {"another mode word", {{"mapHomeSnapMode", "Off"}}, 0, 0, KittenMapHomeSnapMode::defaultSnap},
  };
  // A bad entry costs just itself: in the first case p1 has an empty trackerId and goes, p2 stays,
  // which gives 1 pet.
  for (const auto& c : cases) {
    const auto s = kittenTrackingStateFromCache(c.record);
    EXPECT_EQ(s.pets.size(), c.pets) << c.what;
    EXPECT_EQ(s.geofences.size(), c.zones) << c.what;
    EXPECT_EQ(s.mapHomeSnapMode, c.mode) << c.what;
    EXPECT_TRUE(s.loaded && !s.refreshing) << c.what;
  }
  // Missing keys do not all read as false: these four start off, the three below start on.
  const auto defaults = kittenTrackingStateFromCache(json::object());
  EXPECT_FALSE(defaults.serverEnabled || defaults.hasAccess || defaults.hideActivityCard || defaults.mapUseRawGps);
  EXPECT_TRUE(defaults.trackingEnabled && defaults.homeCardEnabled && defaults.geofenceAlertsEnabled);
  // Damage of any kind reads as no cache.
  for (const char* text : {"{not json", "[1]", R"({"hasAccess":"yes"})", R"({"pets":[{"id":5}]})", R"({"pets":{}})"}) {
    // The last three texts are valid JSON objects with one value of the wrong type, and that
    // rejects the whole record instead of dropping one entry.
    prefs_.prefs().setString(kKittenTrackingCacheKey, text);
    EXPECT_FALSE(loadKittenTrackingCache()) << text;
  }
}

}  // namespace
}  // namespace vantrel
