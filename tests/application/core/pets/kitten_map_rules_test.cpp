// The pet map's pure rules: zone merge after a load, grouping by spot, the one palette, the
// camera fits and the buttons' place above the panel.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_map_camera.h"
#include "application/core/pets/kitten_map_marker_rules.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/screens/pets/kitten_tracking_screen.h"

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

}  // namespace
}  // namespace vantrel
