/*
 * Checks how pets and zones are read from JSON, which zone holds a position, which coordinates the
 * map shows, and how live shares are ordered and worded for the banner. The zone tests pass square
 * polygons and simple pets straight to the rules. Times are offsets from one fixed instant handed
 * in as the current time, so results do not depend on when the tests run. The last test asks the
 * zone lookup for more lists than its memo holds and edits one in place, which would expose an
 * answer kept for other content.
 */
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_zones.h"
#include "application/core/pets/live_location_banner.h"
#include "application/models/common/parse_error.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// A square zone of side 0.01 degrees around (lat, lng).
GeofenceZone square(std::string id, std::string type, double lat, double lng, double half = 0.005) {
  GeofenceZone z;
  z.id = id;
  // The name repeats the id so that a test can point to the same zone by either one, as the check
  // by zoneName does. The id is therefore copied above and not moved.
  z.name = id;
  z.type = std::move(type);
  // The corners run around the square in order. Swapping two of them would make the outline cross
  // itself and hold other points.
  z.polygon = {{lat - half, lng - half}, {lat - half, lng + half}, {lat + half, lng + half}, {lat + half, lng - half}};
  return z;
}

TractivePet petAt(std::string id, double lat, double lng) {
  // Neither a raw fix nor an update time is set; tests that need them add them afterwards.
  TractivePet p;
  p.id = std::move(id);
  p.lat = lat;
  p.lng = lng;
  return p;
}

const Timestamp kNow = Timestamp(std::chrono::hours(500'000));

}  // namespace

TEST(KittenModels, ReadTheRelayedPetsAndZones) {
  // Without an "id" the pet takes "petId", and a null coordinate is accepted as absent.
  const auto p = TractivePet::fromJson({{"petId", "p1"}, {"lat", "47.1"}, {"lng", 19.0}, {"rawLat", nullptr}});
  EXPECT_EQ(p.id, "p1");
  EXPECT_EQ(p.name, "Pet");
  EXPECT_EQ(p.lat, std::nullopt);  // a string of digits is no coordinate
  EXPECT_EQ(p.lng, 19.0);
  EXPECT_EQ(p.activityState, "active");
  // An id or a flag of the wrong type throws, unlike a coordinate of the wrong type, which is
  // merely left empty.
  EXPECT_THROW(TractivePet::fromJson({{"id", 5}}), ParseError);
  EXPECT_THROW(TractivePet::fromJson({{"id", "x"}, {"liveActive", "yes"}}), ParseError);
  // No id is given, so the name serves as one. The middle corner has a null latitude and is
  // dropped, which leaves two of the three points.
  const auto z = GeofenceZone::fromJson(
      {{"name", "Garden"}, {"polygon", json::array({{{"lat", 1}, {"lng", 1}}, {{"lat", nullptr}, {"lng", 2}}, {{"lat", 3}, {"lng", 3}}})}});
  EXPECT_EQ(z.id, "Garden");
  EXPECT_EQ(z.type, "neutral");
  EXPECT_TRUE(z.enabled);
  EXPECT_EQ(z.polygon, (std::vector<GeoPoint>{{1, 1}, {3, 3}}));
  EXPECT_EQ(GeofenceZone::fromJson({{"_id", "a"}, {"id", "b"}}).id, "a");
}

TEST(KittenZoneRules, WhichZoneHoldsAPetAndWhetherItIsOutside) {
  // The squares share longitude 19.0 and differ in latitude: big covers 47.48 to 47.52, small
  // 47.498 to 47.502, road 47.506 to 47.514 and the house 47.504 to 47.520.
  const auto bigSafe = square("big", "safe", 47.5, 19.0, 0.02);
  const auto smallSafe = square("small", "safe", 47.5, 19.0, 0.002);
  const auto danger = square("road", "danger", 47.51, 19.0, 0.004);
  auto house = square("house:main", "neutral", 47.512, 19.0, 0.008);
  auto off = square("off", "danger", 47.5, 19.0);
  // This danger zone also covers 47.5. Were it enabled, it would win there over both safe zones,
  // so the lookup of "small" also proves that disabled zones are skipped.
  off.enabled = false;
  const std::vector<GeofenceZone> zones = {bigSafe, house, danger, smallSafe, off};
  EXPECT_EQ(resolveKittenZoneAt(zones, 47.5, 19.0)->id, "small");   // the smallest of one tier
  EXPECT_EQ(resolveKittenZoneAt(zones, 47.51, 19.0)->id, "road");   // danger wins over the house
  // At 47.517 the road has already ended, and the house is chosen over the big safe zone that
  // holds the point as well.
  EXPECT_EQ(resolveKittenZoneAt(zones, 47.517, 19.0)->id, "house:main");
  EXPECT_EQ(resolveKittenZoneAt(zones, 10, 10), std::nullopt);

  const KittenMapPositionPrefs prefs;
  struct Case {
    const char* name;
    TractivePet pet;
    std::vector<GeofenceZone> zones;
    // With zones present, a safe or a label zone counts as inside; a danger zone, an ordinary one
    // or none at all counts as outside. An empty list gives false, or each pet would be reported
    // outside before a zone is drawn.
    bool outside;
  } cases[] = {
      {"no zones: nothing to be outside of", petAt("a", 0, 0), {}, false},
      {"in a safe zone", petAt("a", 47.5, 19.0), zones, false},
      {"in a danger zone", petAt("a", 47.51, 19.0), zones, true},
      {"in no zone", petAt("a", 10, 10), zones, true},
      {"in a label zone", petAt("a", 1, 1), {square("shed", "label", 1, 1)}, false},
      {"in an ordinary zone", petAt("a", 1, 1), {square("field", "neutral", 1, 1)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(kittenPetOutsideSafeZone(c.pet, c.zones, prefs, kNow), c.outside) << c.name;
  // Without a position the server's zone name decides.
  TractivePet noFix;
  noFix.id = "n";
  // "small" is the name of a safe zone in the list, whereas "Outside zones" below matches none of
  // them.
  noFix.zoneName = "small";
  EXPECT_FALSE(kittenPetOutsideSafeZone(noFix, zones, prefs, kNow));
  noFix.zoneName = "Outside zones";
  EXPECT_TRUE(kittenPetOutsideSafeZone(noFix, zones, prefs, kNow));
}

TEST(KittenZoneRules, DisplayPositionFollowsTheRawFixWhenAsked) {
  auto pet = petAt("p", 47.5, 19.0);
  pet.rawLat = 47.5003;  // ~33 m away: no ghost snap
  pet.rawLng = 19.0;
  pet.lastUpdateAt = kNow - std::chrono::minutes(1);
  EXPECT_EQ(kittenMapDisplayCoords(pet, {}, kNow)->lat, 47.5);
  // Either setting alone is enough to show the raw fix: the flag with the default snap mode here,
  // or the mode "off" without the flag on the next check.
  EXPECT_EQ(kittenMapDisplayCoords(pet, {true, KittenMapHomeSnapMode::defaultSnap}, kNow)->lat, 47.5003);
  EXPECT_EQ(kittenMapDisplayCoords(pet, {false, KittenMapHomeSnapMode::off}, kNow)->lat, 47.5003);
  // Only when very stale does staleOnly snap to the smoothed position.
  EXPECT_EQ(kittenMapDisplayCoords(pet, {false, KittenMapHomeSnapMode::staleOnly}, kNow)->lat, 47.5003);
  // Only the age differs from the check before: one minute old shows the raw fix, 31 minutes old
  // the smoothed position.
  pet.lastUpdateAt = kNow - std::chrono::minutes(31);
  EXPECT_EQ(kittenMapDisplayCoords(pet, {false, KittenMapHomeSnapMode::staleOnly}, kNow)->lat, 47.5);
  // A raw fix 500 m off while the smoothed one sits at home: the raw fix is shown.
  pet.rawLat = 47.5045;
  pet.lastUpdateAt = kNow - std::chrono::minutes(1);
  EXPECT_TRUE(kittenMapGhostHomeSnapLikely(pet, kNow));
  // The same default preferences gave the smoothed 47.5 above; the distance of the raw fix, 0.0045
  // degrees of latitude or about 500 m, is what turns the choice.
  EXPECT_EQ(kittenMapDisplayCoords(pet, {}, kNow)->lat, 47.5045);
  pet.activityState = "sleeping";
  pet.lastUpdateAt = kNow - std::chrono::minutes(20);
  EXPECT_FALSE(kittenMapGhostHomeSnapLikely(pet, kNow));
  EXPECT_EQ(kittenHomeSnapModeFromWire(std::string("stale_only")), KittenMapHomeSnapMode::staleOnly);
  // An unknown word falls back to the default mode instead of failing.
  EXPECT_EQ(kittenHomeSnapModeFromWire(std::string("whatever")), KittenMapHomeSnapMode::defaultSnap);
}

TEST(LiveLocationBannerRules, OthersFirstThenTheLatestUpdate) {
  // Minutes are counted on a scale where 60 is kNow, so minute 50 lies ten minutes back. Without
  // updatedMinute the share has no update time at all.
  auto share = [](std::string id, std::string sender, int minute, std::optional<int> updatedMinute, bool live = true) {
    Message m;
    m.id = std::move(id);
    m.senderId = std::move(sender);
    m.type = "location";
    m.createdAt = kNow - std::chrono::minutes(60 - minute);
    LocationInfo l;
    l.isLive = live;
    l.expiresAt = kNow + std::chrono::hours(1);
    if (updatedMinute) l.updatedAt = kNow - std::chrono::minutes(60 - *updatedMinute);
    m.location = l;
    return m;
  };
  // "b" was never updated, so its creation at minute 30 counts and beats the update of "a" at
  // minute 20. "mine" has the latest update, minute 59, and still comes last because it is the
  // user's own. "ended" is not live and drops out.
  const std::vector<Message> messages = {share("mine", "me", 50, 59), share("a", "ann", 10, 20), share("b", "bob", 30, std::nullopt),
                                         share("ended", "ann", 40, 40, false)};
  std::vector<std::string> ids;
  for (const auto& m : activeLiveLocationMessages(messages, "me", kNow)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "mine"}));
  EXPECT_EQ(activeLiveLocationMessages({messages[0]}, "me", kNow).size(), 1u);
  EXPECT_EQ(liveLocationBannerTitle(true, std::nullopt, false), "You're sharing live location");
  EXPECT_EQ(liveLocationBannerTitle(false, std::string("Ann"), true), "Ann megosztja az élő helyzetét");
  EXPECT_EQ(liveLocationBannerTitle(false, std::nullopt, false), "Someone is sharing live location");
  // The remaining-time line, as the bubble's caption words it.
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[0].location, kNow, false), "Live until 1:00");
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[0].location, kNow, true), "Élő még 1:00");
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[0].location, kNow + std::chrono::minutes(59), false), "Live until 0:01");
  // After 3541 of 3600 seconds 59 remain; the rest is cut to whole minutes, hence 0:00 while the
  // share still runs.
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[0].location, kNow + std::chrono::seconds(3541), false), "Live until 0:00");
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[0].location, kNow + std::chrono::hours(2), false), "Live location ended");
  // The ended share gets the plain caption although its expiry is still an hour ahead, so the live
  // flag is looked at as well as the time.
  EXPECT_EQ(liveLocationBannerSubtitle(*messages[3].location, kNow, true), "Élő helyzet");
}

namespace {

TEST(KittenZoneRules, ThePolygonMemoFollowsTheZonesContentAndStaysBounded) {
  // More lists than the memo keeps, each a zone moved a little further east: every answer is
  // that list's own, also for a list asked again after it left the memo.
  const std::size_t lists = kittenZonePolygonMemoCapacity() * 2 + 3;
  // The centres lie 0.02 degrees apart and each square is 0.01 wide, so neighbours never overlap
  // and a point at the centre of list i + 1 is outside list i.
  auto listAt = [](std::size_t i) { return std::vector<GeofenceZone>{square("z", "safe", 47.5, 19.0 + 0.02 * i)}; };
  // By the second pass the early lists have been pushed out by later ones, so they have to be
  // worked out anew.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < lists; ++i) {
      const auto zones = listAt(i);
      EXPECT_TRUE(resolveKittenZoneAt(zones, 47.5, 19.0 + 0.02 * i).has_value()) << i;
      EXPECT_FALSE(resolveKittenZoneAt(zones, 47.5, 19.0 + 0.02 * (i + 1)).has_value()) << i;
    }
  // The same list edited in place (one corner moved, then the zone switched off) is a new list.
  auto zones = listAt(0);
  ASSERT_TRUE(resolveKittenZoneAt(zones, 47.5, 19.0).has_value());
  // Shifts the square one degree east within the same vector: 19.0 is now outside and 20.0 is its
  // centre. A memo that went by the address or the zone id would still give the old answer.
  for (auto& p : zones[0].polygon) p.lng += 1;
  EXPECT_FALSE(resolveKittenZoneAt(zones, 47.5, 19.0).has_value());
  EXPECT_TRUE(resolveKittenZoneAt(zones, 47.5, 20.0).has_value());
  zones[0].enabled = false;
  EXPECT_FALSE(resolveKittenZoneAt(zones, 47.5, 20.0).has_value());
}

}  // namespace
