// The pet texts of the rows: zone label and colour, update and fix ages, battery colours, tracker
// status and tracker pictures, in both languages where they differ.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_l10n.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// A fixed present moment, from which the tests count ages back, so no result depends on the real
// clock.
const Timestamp kAt = Timestamp(std::chrono::hours(500'000));
// This colour differs from every zone colour expected below, so seeing it in a result shows that
// no zone decided the colour.
constexpr std::uint32_t kFallback = 0xFF8A7FC2;

// Builds a square of 0.01 degrees a side with the given point in its middle. The zones below lie a
// whole degree apart, so a pet placed on one centre is inside that square alone.
GeofenceZone namedSquare(std::string id, std::string type, double lat, double lng, std::optional<std::string> color = {}) {
  GeofenceZone z;
  z.id = id;
  // The house gets a stored name that no case expects, which proves that "House" and "Ház" come
  // from the id and the language.
  z.name = id == "house:main" ? "Home sweet home" : id;
  z.type = std::move(type);
  z.polygon = {{lat - 0.005, lng - 0.005}, {lat - 0.005, lng + 0.005}, {lat + 0.005, lng + 0.005}, {lat + 0.005, lng - 0.005}};
  z.color = std::move(color);
  return z;
}

TractivePet pet(std::optional<double> lat = {}, std::optional<double> lng = {}) {
  TractivePet p;
  p.id = "p1";
  p.lat = lat;
  p.lng = lng;
  return p;
}

TEST(KittenL10n, ZoneLabelColourAndFlags) {
  const auto danger = namedSquare("Road", "danger", 47.0, 19.0);
  const auto garden = namedSquare("Garden", "safe", 48.0, 19.0);
  // The colour here is present but empty. It has to count as no colour, which leaves the house its
  // built-in 0xFF1976D2.
  const auto house = namedSquare("house:main", "safe", 49.0, 19.0, "");
  // Same id but another type: the flags follow the type, so this house gets the pair true, false
  // where the safe one gets false, true. The lower-case hex text becomes the opaque 0xFF4CAF50.
  const auto tinted = namedSquare("house:main", "neutral", 49.0, 19.0, "#4caf50");
  const std::vector<GeofenceZone> all{danger, garden, house};
  auto named = pet();
  named.zoneName = "Kert";
  auto houseNamed = pet();
  houseNamed.zoneName = "In House";
  struct Case {
    const char* what;
    TractivePet pet;
    std::vector<GeofenceZone> zones;
    bool hungarian;
    KittenPetZoneUi ui;
  } cases[] = {
      {"in a danger zone", pet(47.0, 19.0), all, false, {"Road", 0xFFD32F2F, true, false}},
      {"in a safe zone", pet(48.0, 19.0), all, false, {"Garden", 0xFF2E7D32, false, true}},
      {"house without a colour", pet(49.0, 19.0), all, false, {"House", 0xFF1976D2, false, true}},
      {"house in Hungarian", pet(49.0, 19.0), all, true, {"Ház", 0xFF1976D2, false, true}},
      {"house with its own colour", pet(49.0, 19.0), {tinted}, false, {"House", 0xFF4CAF50, true, false}},
      {"outside every zone", pet(50.0, 19.0), all, false, {"Outside zones", 0xFFD32F2F, true, false}},
      {"outside, Hungarian", pet(50.0, 19.0), all, true, {"Zónán kívül", 0xFFD32F2F, true, false}},
      {"no zones, no position", pet(), {}, false, {"Outside zones", kFallback, false, false}},
      {"no zones, a server zone name", named, {}, false, {"Kert", kFallback, false, false}},
      {"no zones, the server's house name", houseNamed, {}, false, {"House", kFallback, false, false}},
  };
  // A position outside the known zones turns the row red. The last three cases have neither zones
  // nor a position: both flags stay false, the fallback colour is used, and the label comes from
  // the server's zone name if there is one. "In House" is turned into the app's own word, while
  // "Kert" is shown as it came.
  for (const auto& c : cases)
    EXPECT_EQ(kittenPetZoneUi(c.hungarian, c.pet, c.zones, kFallback, {}, kAt), c.ui) << c.what;
}

TEST(KittenL10n, ActivityAndAges) {
  EXPECT_EQ(kittenActivityLabel(false, "sleeping"), "Sleeping");
  EXPECT_EQ(kittenActivityLabel(true, "resting"), "Pihen");
  // An activity word the app doesn't know reads as active.
  EXPECT_EQ(kittenActivityLabel(false, "hunting"), "Active");
  EXPECT_EQ(kittenActivityLabel(true, "active"), "Aktív");
  struct Age {
    // An empty age stands for a position whose time is unknown, and a negative one for a time
    // ahead of the clock, which reads as just now. Units are cut, not rounded: 23 h 59 min is
    // still 23 hours, and 61 minutes is 1 hour.
    std::optional<std::chrono::seconds> age;
    const char* en;
    const char* hu;
  } updated[] = {
      {std::nullopt, "Updated: unknown", "Frissítve: ismeretlen"},
      {-30s, "Updated: just now", "Frissítve: épp most"},
      {30s, "Updated: just now", "Frissítve: épp most"},
      {60s, "Updated: 1 minute ago", "Frissítve: 1 perce"},
      {59min, "Updated: 59 minutes ago", "Frissítve: 59 perce"},
      {61min, "Updated: 1 hour ago", "Frissítve: 1 órája"},
      {23h + 59min, "Updated: 23 hours ago", "Frissítve: 23 órája"},
      {25h, "Updated: 1 day ago", "Frissítve: 1 napja"},
      {72h, "Updated: 3 days ago", "Frissítve: 3 napja"},
  };
  for (const auto& c : updated) {
    const auto at = c.age ? std::optional(kAt - *c.age) : std::nullopt;
    EXPECT_EQ(kittenPositionUpdatedLabel(false, at, kAt), c.en);
    EXPECT_EQ(kittenPositionUpdatedLabel(true, at, kAt), c.hu);
  }
  // The same phrase as above without its leading "Updated:", also when the time is unknown.
  EXPECT_EQ(kittenPositionUpdatedRelative(false, kAt - 5min, kAt), "5 minutes ago");
  EXPECT_EQ(kittenPositionUpdatedRelative(true, std::nullopt, kAt), "ismeretlen");

  // fixAge counts back from kAt, and syncAfterFix counts forward from the fix. The label starts at
  // a fix age of 90 s. A sync 10 s after the fix suppresses it even for a pin 5 minutes old, but
  // syncs 90 s or 3 minutes after the fix do not.
  struct Fix {
    std::chrono::seconds fixAge;
    std::optional<std::chrono::seconds> syncAfterFix;
    std::optional<std::string> en;
  } fixes[] = {
      {5min, 10s, std::nullopt},  // the tracker reported since: fresh enough
      {5min, std::nullopt, "pin 5 min old"},
      {90s, 90s, "pin 1 min old"},
      {89s, std::nullopt, std::nullopt},
      {2h, 3min, "pin 2 hr old"},
      {49h, std::nullopt, "pin 2 days old"},
  };
  for (const auto& c : fixes) {
    auto p = pet();
    p.lastUpdateAt = kAt - c.fixAge;
    // The sync time is built on the fix time, so the case with 90 s twice puts the sync exactly at
    // kAt.
    if (c.syncAfterFix) p.lastSyncedAt = *p.lastUpdateAt + *c.syncAfterFix;
    EXPECT_EQ(kittenPositionFixSinceLabel(false, p, kAt), c.en) << c.fixAge.count();
  }
  // Without a fix time there is no age to tell, so there is no label either.
  EXPECT_EQ(kittenPositionFixSinceLabel(false, pet(), kAt), std::nullopt);
  EXPECT_EQ(kittenPositionSinceLabel(true, kAt - 5min, kAt), "pin 5 perce");
  EXPECT_EQ(kittenPositionSinceLabel(false, kAt - 24h, kAt), "pin 1 day old");
}

TEST(KittenL10n, BatteryTrackerStatusAndPicture) {
  // The pairs 13 and 14, 34 and 35, 64 and 65 pin down where each colour begins. Values outside 0
  // to 100 take the colour of the nearer end.
  const std::pair<int, std::uint32_t> battery[] = {{-5, 0xFFE53935}, {13, 0xFFE53935}, {14, 0xFFE65100},
                                                   {34, 0xFFE65100}, {35, 0xFFFF9800}, {64, 0xFFFF9800},
                                                   {65, 0xFF43A047}, {250, 0xFF43A047}};
  for (const auto& [p, colour] : battery) EXPECT_EQ(kittenBatteryColor(p), colour) << p;

  auto status = [](std::optional<std::string> word, std::optional<bool> online) {
    auto p = pet();
    p.trackerStatus = std::move(word);
    p.trackerOnline = online;
    return kittenTrackerStatusForPet(p);
  };
  // The status word wins over the online flag, even when the two disagree.
  EXPECT_EQ(status("online", false), KittenTrackerStatus::online);
  EXPECT_EQ(status("Online", true), KittenTrackerStatus::unknown);  // exact words only
  EXPECT_EQ(status("inaccurate", std::nullopt), KittenTrackerStatus::inaccurate);
  // The flag decides only when there is no word. With "Online" above, the unrecognised word gave
  // unknown although the flag was true.
  EXPECT_EQ(status(std::nullopt, false), KittenTrackerStatus::offline);
  EXPECT_EQ(status(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(kittenTrackerStatusLook(true, KittenTrackerStatus::inaccurate).text, "Gyenge GPS");
  EXPECT_EQ(kittenTrackerStatusLook(false, KittenTrackerStatus::offline).foreground, 0xFFC62828u);

  using Opt = std::optional<std::string>;
  // The model picks the family: tg7, CAT-6 and CAT6 lead to the mini pictures, other models to the
  // cat5 ones. The edition picks the colour within it, and an unlisted one such as "red" falls
  // back to brown. An edition without a model still finds a picture; with both empty or absent
  // there is none.
  struct Picture {
    Opt edition, model, asset;
  } pictures[] = {
      {"lilac", "tg7xyz", "assets/trackers/cat-6-mini-lavender.png"},
      {"DB", "CAT-6 mini", "assets/trackers/cat-6-mini-black.png"},
      {"sand", "CAT6", "assets/trackers/cat-6-mini-brown.png"},
      {"mint", "", "assets/trackers/cat5-mint.png"},
      {"Dark blue", "TG4", "assets/trackers/cat5-dark-blue.png"},
      {"brown", "TG4", "assets/trackers/cat5-brown.png"},
      {"red", "TG4", "assets/trackers/cat5-brown.png"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : pictures) EXPECT_EQ(kittenTrackerDeviceAsset(c.edition, c.model), c.asset) << c.edition.value_or("-");
  // The pairs are compared exactly, with no tolerance, so the sizes in the code must be these same
  // literals.
  EXPECT_EQ(kittenTrackerDeviceDisplaySize(Opt("tg7")), (std::pair{34.68, 38.76}));
  EXPECT_EQ(kittenTrackerDeviceDisplaySize(std::nullopt), (std::pair{40.12, 25.16}));
  EXPECT_EQ(geofenceZoneColor("danger", "#e57373"), 0xFFE57373u);
  // "teal" is not a hex colour, so the zone type's own colour is used, while the readable
  // "#e57373" replaced the danger red. A type without a colour of its own gets the light blue
  // below.
  EXPECT_EQ(geofenceZoneColor("label", "teal"), 0xFFFFC107u);
  EXPECT_EQ(geofenceZoneColor("other", ""), 0xFF90CAF9u);
}

}  // namespace
}  // namespace vantrel
