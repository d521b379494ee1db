// The yard labels among the zones: which zones are labels, the points a fit takes and where a
// label's name sits.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_label_zones.h"
#include "application/core/pets/kitten_map_camera.h"

using namespace vantrel;

namespace {

GeofenceZone labelZonesTestZone(const std::string& id, const std::string& type, std::vector<GeoPoint> polygon, bool enabled = true) {
  GeofenceZone z;
  z.id = id;
  z.name = id;
  z.type = type;
  z.polygon = std::move(polygon);
  z.enabled = enabled;
  return z;
}

TEST(KittenLabelZones, LabelsAreTheZonesOfTypeLabelEnabledOrNotInOrder) {
  // "b" is disabled and must still be found, since only the type decides. The empty polygon of "c"
  // belongs to a zone that is left out anyway.
  const std::vector<GeofenceZone> zones{labelZonesTestZone("a", "safe", {{1, 1}}), labelZonesTestZone("b", "label", {{2, 2}}, false),
                                        labelZonesTestZone("c", "danger", {}), labelZonesTestZone("d", "label", {{3, 3}, {4, 4}})};
  const auto labels = kittenLabelGeofenceZones(zones);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].id, "b");
  EXPECT_EQ(labels[1].id, "d");
  // One corner from "b" and two from "d" make three points, in zone order, so index 2 is the last
  // corner of "d".
  const auto points = kittenLabelZoneMapPoints(labels);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].lat, 4);
  EXPECT_EQ(points[2].lng, 4);
}

TEST(KittenLabelZones, TheNameSitsOnTheMeanOfTheCorners) {
  struct Case {
    std::vector<GeoPoint> polygon;
    MapLatLng centre;
  };
  // Latitude and longitude are averaged separately. In the last case (10 + 20 + 30) / 3 is 20 and
  // (-4 + 2 + 5) / 3 is 1.
  const Case cases[] = {
      {{{47.5, 19.0}}, {47.5, 19.0}},
      {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {1, 1}},
      {{{10, -4}, {20, 2}, {30, 5}}, {20, 1}},
  };
  for (const auto& c : cases) {
    const auto at = kittenLabelZoneCentroid(c.polygon);
    EXPECT_DOUBLE_EQ(at.lat, c.centre.lat);
    EXPECT_DOUBLE_EQ(at.lng, c.centre.lng);
  }
  // No corners means no mean, as the count to divide by is zero, so the map's default centre is
  // the answer.
  const auto none = kittenLabelZoneCentroid({});
  EXPECT_DOUBLE_EQ(none.lat, kittenMapDefaultCenter().lat);
  EXPECT_DOUBLE_EQ(none.lng, kittenMapDefaultCenter().lng);
}

}  // namespace
