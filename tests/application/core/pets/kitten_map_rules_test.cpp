// The pet map's pure rules: zone merge after a load, grouping by spot, the one palette, the
// camera fits and the buttons' place above the panel.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_map_camera.h"
#include "application/core/pets/kitten_map_marker_rules.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_map_tiles.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/widgets/pets/kitten_map_badge_motion.h"
#include "platform/prefs/preferences.h"

namespace vantrel {
namespace {

TractivePet rulesPet(const std::string& id, const std::string& name, std::optional<double> lat, std::optional<double> lng) {
  TractivePet p;
  p.id = id;
  p.name = name;
  p.lat = lat;
  p.lng = lng;
  return p;
}
GeofenceZone rulesZone(const std::string& id) {
  GeofenceZone z;
  z.id = id;
  z.name = id;
  z.type = "safe";
  z.polygon = {{47.50, 19.00}, {47.50, 19.01}, {47.51, 19.01}, {47.51, 19.00}};
  return z;
}
std::vector<std::string> rulesIds(const std::vector<GeofenceZone>& zones) {
  std::vector<std::string> out;
  for (const auto& z : zones) out.push_back(z.id);
  return out;
}

TEST(KittenMapRules, ZoneMergeAfterALoad) {
  struct Case {
    std::vector<std::string> loaded, current, expected;
  } cases[] = {
      {{}, {"tractive:a", "house:main"}, {"tractive:a", "house:main"}},
      {{"tractive:b", "label:x"}, {"tractive:a", "house:main"}, {"tractive:b", "label:x"}},
      {{"house:main"}, {"tractive:a", "user:1"}, {"tractive:a", "house:main"}},
      {{"tractive:a"}, {}, {"tractive:a"}},
  };
  for (const auto& c : cases) {
    std::vector<GeofenceZone> loaded, current;
    for (const auto& id : c.loaded) loaded.push_back(rulesZone(id));
    for (const auto& id : c.current) current.push_back(rulesZone(id));
    EXPECT_EQ(rulesIds(mergeKittenZonesAfterLoad(loaded, current)), c.expected);
  }
}

TEST(KittenMapRules, GroupsBySpotAndOnePaletteByName) {
  const std::vector<TractivePet> pets = {rulesPet("1", "Tessu", 47.5, 19.0), rulesPet("2", "Borak", 47.5, 19.0),
                                         rulesPet("3", "Cirmi", 47.500002, 19.0), rulesPet("4", "Nopos", std::nullopt, 19.0),
                                         rulesPet("5", "Zorro", NAN, 19.0)};
  const auto groups = groupKittenPetsByLocation(pets);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].name, "Borak");  // by name: the left half
  EXPECT_EQ(groups[1][0].name, "Cirmi");
  // Name order Borak, Cirmi, Nopos, Tessu, Zorro: grey, orange, blue, green, grey.
  EXPECT_EQ(kittenTrailColorForPet(pets, "2"), 0xFF9E9E9Eu);
  EXPECT_EQ(kittenTrailColorForPet(pets, "3"), 0xFFFF8C42u);
  EXPECT_EQ(kittenTrailColorForPet(pets, "1"), 0xFF4CAF50u);
  EXPECT_EQ(kittenTrailColorForPet(pets, "5"), 0xFF9E9E9Eu);
  EXPECT_EQ(kittenTrailColorForPet(pets, "missing"), 0xFF9E9E9Eu);
  EXPECT_EQ(kittenWalkPillColours(0xFF2196F3, 0).accent, 0xFFE65100u);
  EXPECT_EQ(kittenWalkPillColours(0xFF123456, 6).background, 0xFFE6F7F2u);
}

TEST(KittenMapRules, CameraFitsAndButtonPlace) {
  const std::vector<GeofenceZone> zones = {rulesZone("tractive:yard")};
  // Every pet inside the safe zone: the zone is fitted; one outside: the pets are.
  const auto inside = kittenMapTrackingView(zones, {{47.505, 19.005}}, 400, 800);
  EXPECT_NEAR(inside.center.lat, 47.505, 1e-3);
  const auto outside = kittenMapTrackingView(zones, {{47.6, 19.2}}, 400, 800);
  EXPECT_NEAR(outside.center.lat, 47.6, 1e-9);
  EXPECT_DOUBLE_EQ(outside.zoom, 18);
  // Far apart points stop at the floor of 17.
  const auto far = fitKittenMapToPoints({{47.5, 19.0}, {47.5, 19.07}}, 400, 800, 36, 17, 18);
  ASSERT_TRUE(far);
  EXPECT_DOUBLE_EQ(far->zoom, 17);
  EXPECT_FALSE(fitKittenMapToPoints({}, 400, 800));
  EXPECT_DOUBLE_EQ(kittenMapHomeView({}, 400, 800).zoom, 17);
  EXPECT_DOUBLE_EQ(kittenMapFabBottomInset(0), 70);
  EXPECT_DOUBLE_EQ(kittenMapFabBottomInset(3), 208);
}

// The tile (column, row) of a point at a zoom.
std::pair<int, int> rulesTileOf(MapLatLng p, int zoom) {
  const MapPoint w = mapWorldPixelAt(p, zoom);
  return {static_cast<int>(w.x / 256), static_cast<int>(w.y / 256)};
}

TEST(KittenMapRules, GardenTilesOnlyInsideTheBoundsFromZoom15To23) {
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString(kKittenGardenTileBoundsKey, "47.5151,18.97855,47.5160,18.97995");
  const auto b = kittenGardenTileBounds();
  const MapLatLng inside{47.51538, 18.97905}, outside{47.5200, 18.9900};
  struct Case {
    MapLatLng at;
    int zoom;
    bool wanted;
  } cases[] = {{inside, 14, false}, {inside, 15, true}, {inside, 19, true}, {inside, 23, true}, {inside, 24, false},
               {outside, 18, false}, {outside, 23, false}};
  for (const auto& c : cases) {
    const auto [x, y] = rulesTileOf(c.at, c.zoom);
    EXPECT_EQ(kittenGardenTileWanted(b, c.zoom, x, y), c.wanted) << c.at.lat << " z" << c.zoom;
  }
  // The tile right of the garden's east edge at zoom 23 is not asked for; the one holding it is.
  const auto [ex, ey] = rulesTileOf({47.5155, 18.97995}, 23);
  EXPECT_TRUE(kittenGardenTileWanted(b, 23, ex, ey));
  EXPECT_FALSE(kittenGardenTileWanted(b, 23, ex + 1, ey));
  EXPECT_EQ(kittenGardenTileUrl("http://127.0.0.1:8787/", 19, 289784, 183299),
            "http://127.0.0.1:8787/garden_tiles/19/289784/183299.png?v=30m-orig");
  const auto layer = kittenGardenTileLayer();
  EXPECT_EQ(layer.id, "kitten-garden-drone-30m-orig");
  EXPECT_EQ(layer.buffer, 1);
  EXPECT_EQ(layer.debounceMs, 300);
  // An unreadable or inverted setting falls back to the built-in garden.
  for (const char* bad : {"garden", "47.5160,18.97855,47.5151,18.97995", "1,2,3", "nan,1,2,3"}) {
    prefs.setString(kKittenGardenTileBoundsKey, bad);
    EXPECT_DOUBLE_EQ(kittenGardenTileBounds().southWest.lat, 47.5151) << bad;
  }
  prefs.remove(kKittenGardenTileBoundsKey);
}

TEST(KittenMapRules, WaitingPillBreathesAndTheFrequentPillFades) {
  using std::chrono::milliseconds;
  struct Case {
    int ms;
    double opacity;
  } pulse[] = {{0, 1.0}, {600, 0.86}, {1200, 0.72}, {1800, 0.86}, {2400, 1.0}, {3600, 0.72}};
  for (const auto& c : pulse) EXPECT_NEAR(kittenWaitingBadgeOpacity(milliseconds(c.ms)), c.opacity, 1e-3) << c.ms;
  // Ease in and out: slow near the ends, so 300 ms in it has lost less than a quarter of the way.
  EXPECT_GT(kittenWaitingBadgeOpacity(milliseconds(300)), 1.0 - 0.28 / 4);

  KittenBadgeFade fade(kKittenFrequentFade);
  const KittenMotionTime t0{std::chrono::seconds(100)};
  EXPECT_DOUBLE_EQ(fade.valueAt(t0), 0);
  fade.setShown(true, t0);
  EXPECT_NEAR(fade.valueAt(t0 + milliseconds(90)), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(fade.valueAt(t0 + milliseconds(180)), 1);
  EXPECT_TRUE(fade.settledAt(t0 + milliseconds(200)));
  // Turned round half-way, it goes from where it stood, over the whole time again.
  fade.setShown(true, t0 + milliseconds(500));
  fade.setShown(false, t0 + milliseconds(500));
  fade.setShown(true, t0 + milliseconds(590));
  EXPECT_NEAR(fade.valueAt(t0 + milliseconds(590)), 0.5, 1e-9);
  EXPECT_NEAR(fade.valueAt(t0 + milliseconds(635)), 0.625, 1e-9) << "the whole 180 ms again, from 0.5";
}

}  // namespace
}  // namespace vantrel
