// The shared map projection: fractional zoom, rotation both ways, the Mercator limit, and the
// tiles a view needs (enlarged past a layer's deepest zoom).
#include <gtest/gtest.h>

#include <cmath>

#include "application/core/pets/map_projection.h"

namespace vantrel {
namespace {

TEST(MapProjection, ScreenAndGeoRoundTripAtAnyZoomAndRotation) {
  for (double rotation : {0.0, 30.0, -135.0, 270.0})
    for (double zoom : {3.0, 15.5, 21.25, 23.0}) {
      const MapViewport v{{47.5, 19.04}, zoom, rotation, 800, 600};
      const MapLatLng p{47.5002, 19.0397};
      const MapPoint s = v.toScreen(p);
      const MapLatLng back = v.toGeo(s);
      EXPECT_NEAR(back.lat, p.lat, 1e-9) << zoom << " " << rotation;
      EXPECT_NEAR(back.lng, p.lng, 1e-9) << zoom << " " << rotation;
      const MapPoint mid = v.toScreen(v.center);
      EXPECT_NEAR(mid.x, 400, 1e-6);
      EXPECT_NEAR(mid.y, 300, 1e-6);
    }
  // A quarter turn clockwise puts what was east of the centre below it.
  const MapViewport turned{{0, 0}, 10, 90, 400, 400};
  const MapPoint east = turned.toScreen({0, 0.1});
  EXPECT_NEAR(east.x, 200, 1e-6);
  EXPECT_GT(east.y, 200);
}

TEST(MapProjection, LatitudesPastTheMercatorLimitSitOnTheEdge) {
  for (double lat : {85.06, 89.999, 90.0, 120.0}) {
    const MapPoint w = mapWorldPixelAt({lat, 0}, 2);
    EXPECT_TRUE(std::isfinite(w.y)) << lat;
    EXPECT_NEAR(w.y, 0, 1e-6) << lat;
    EXPECT_NEAR(mapWorldPixelAt({-lat, 0}, 2).y, mapWorldSize(2), 1e-6) << lat;
    EXPECT_TRUE(std::isfinite(mapWorldPixel({lat, 0}, 2).y)) << lat;
  }
  EXPECT_FALSE(mapViewTiles({{90, 0}, 3, 0, 256, 256}, 18, 0).empty());
}

TEST(MapProjection, TilesAreEnlargedPastTheLayersDeepestZoom) {
  const MapViewport v{{47.5, 19.04}, 21.0, 0, 512, 512};
  const auto tiles = mapViewTiles(v, 18, 0);
  ASSERT_FALSE(tiles.empty());
  for (const auto& t : tiles) {
    EXPECT_EQ(t.zoom, 18);
    EXPECT_DOUBLE_EQ(t.size, 2048);
  }
  // The tile nearest the centre comes first; a buffer adds rings around.
  EXPECT_LE(tiles.front().x, 256);
  EXPECT_GE(tiles.front().x + tiles.front().size, 256);
  const auto buffered = mapViewTiles({{47.5, 19.04}, 16.0, 0, 512, 512}, 18, 2);
  EXPECT_GE(buffered.size(), mapViewTiles({{47.5, 19.04}, 16.0, 0, 512, 512}, 18, 0).size() + 16);
  // Fractional zooms take the level below, a rounding hair under a level takes that level.
  EXPECT_EQ(mapTileZoomFor(16.7, 18), 16);
  EXPECT_EQ(mapTileZoomFor(16.9999999, 18), 17);
  EXPECT_EQ(mapTileZoomFor(23, 20), 20);
  // A turned view covers its corners.
  EXPECT_GT(mapViewTiles({{47.5, 19.04}, 16, 45, 512, 512}, 18, 0).size(),
            mapViewTiles({{47.5, 19.04}, 16, 0, 512, 512}, 18, 0).size());
}

}  // namespace
}  // namespace vantrel
