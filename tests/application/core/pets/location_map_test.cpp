#include "application/core/pets/location_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel {
namespace {

TEST(LocationMap, CoordinatesAndPin) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(tryMapLatLng(nan, 19));
  EXPECT_FALSE(tryMapLatLng(47, inf));
  EXPECT_TRUE(tryMapLatLng(95, 200));  // no range test
  for (auto [width, pin] : {std::pair{100.0, 24.0}, {150.0, 33.0}, {182.0, 40.0}, {240.0, 40.0}}) {
    EXPECT_DOUBLE_EQ(staticMapPinSize(width), pin) << width;
  }
  const MapPoint tip = staticMapPinTopLeft(120, 70, 40);
  EXPECT_DOUBLE_EQ(tip.x, 100);
  EXPECT_DOUBLE_EQ(tip.y, 30);
}

TEST(LocationMap, TilesAroundThePoint) {
  // (0, 0) sits on the corner of four tiles at zoom 14.
  const auto centre = staticMapTiles({0, 0}, 240, 140, 14);
  const std::vector<StaticMapTile> want = {
      {8191, 8191, -136, -186}, {8191, 8192, -136, 70}, {8192, 8191, 120, -186}, {8192, 8192, 120, 70}};
  EXPECT_EQ(centre, want);

  // East of the last column the picture asks for column 0 and places it to the right.
  const auto east = staticMapTiles({10, 179.995}, 240, 140, 14);
  ASSERT_FALSE(east.empty());
  EXPECT_EQ(east.front().column, 16383);
  EXPECT_EQ(east.back().column, 0);
  EXPECT_GT(east.back().x, east.front().x);
  EXPECT_NEAR(east.back().x - east.front().x, 256, 1e-9);

  // Near the pole the rows above the world are left out.
  const auto north = staticMapTiles({85.0511, 19}, 240, 140, 14);
  ASSERT_FALSE(north.empty());
  for (const auto& t : north) EXPECT_EQ(t.row, 0);

  // Beyond the pole nothing but the background.
  EXPECT_TRUE(staticMapTiles({95, 19}, 240, 140, 14).empty());
}

TEST(LocationMap, TileUrls) {
  EXPECT_EQ(staticMapTileUrl("https://tile.openstreetmap.org", 14, 9044, 5748),
            "https://tile.openstreetmap.org/14/9044/5748.png");
  EXPECT_EQ(staticMapTileUrl("http://127.0.0.1:9/tiles/", 14, 0, 1), "http://127.0.0.1:9/tiles/14/0/1.png");
}

TEST(LocationMap, RemainingTimeAndTicks) {
  using namespace std::chrono;
  const Timestamp now = Timestamp{} + hours(24 * 400);
  struct Case {
    Timestamp::duration left;
    const char* text;
    milliseconds period;
  };
  const std::vector<Case> cases = {
      {hours(1) + minutes(5) + seconds(30), "1:05", milliseconds(30'000)},
      {hours(8), "8:00", milliseconds(30'000)},
      {minutes(2), "0:02", milliseconds(30'000)},
      {minutes(1) + seconds(59), "0:01", milliseconds(1'000)},
      {seconds(59), "0:00", milliseconds(1'000)},
      {milliseconds(999), "0:00", milliseconds(1'000)},
      {-seconds(5), "0:00", milliseconds(1'000)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLiveLocationRemaining(now + c.left, now), c.text);
    EXPECT_EQ(liveLocationTickPeriod(now + c.left, now), c.period);
  }
}

TEST(LocationMap, InteractiveMapTilesAndCamera) {
  // The satellite service names the row before the column; the street one the column first.
  EXPECT_EQ(satelliteMapTileUrl("http://sat.test/", 14, 9058, 5739),
            "http://sat.test/ArcGIS/rest/services/World_Imagery/MapServer/tile/14/5739/9058");
  EXPECT_EQ(staticMapTileUrl("http://osm.test", 14, 9058, 5739), "http://osm.test/14/9058/5739.png");
  // World pixels and back.
  for (const MapLatLng p : {MapLatLng{47.4979, 19.0402}, MapLatLng{-33.86, 151.21}, MapLatLng{0, 0}}) {
    const MapPoint w = mapWorldPixel(p, 15);
    const MapLatLng back = mapLatLngAtWorldPixel(w.x, w.y, 15);
    EXPECT_NEAR(back.lat, p.lat, 1e-9);
    EXPECT_NEAR(back.lng, p.lng, 1e-9);
  }
  EXPECT_DOUBLE_EQ(mapWorldPixel({0, 0}, 1).x, 256);
  // Two points 1 km apart fit at a deep zoom, centred between them; the same point at the deepest.
  const MapLatLng a{47.4979, 19.0402}, b{47.5069, 19.0402};
  const MapCamera cam = fitMapToPoints(a, b, 400, 600, 72, 3, 19);
  EXPECT_NEAR(cam.center.lat, (a.lat + b.lat) / 2, 1e-3);
  const double span = mapWorldPixel(b, cam.zoom).y - mapWorldPixel(a, cam.zoom).y;
  EXPECT_LE(std::abs(span), 600 - 144);
  EXPECT_GT(std::abs(span) * 2, 600 - 144) << "one zoom deeper would not fit";
  EXPECT_EQ(fitMapToPoints(a, a, 400, 600, 72, 3, 19).zoom, 19);
  // Opposite sides of the world: the shallowest zoom allowed.
  EXPECT_EQ(fitMapToPoints({60, -170}, {-60, 170}, 400, 600, 72, 3, 19).zoom, 3);
}

}  // namespace
}  // namespace vantrel
