// The tracker's writes against the development server: snooze, settings changes (kept only once
// the server took them), the house zone, drawn zones with ids that hold ":", and the founder
// rule the server enforces.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntilIdle;

// Each test seeds the development server for one account, signs in, calls the tracker notifier and
// then checks two sides: the state the app shows and the log of writes the server received. The
// start helper must run first, since it fills email_, which the log and failure helpers send
// along. Failures are switched on at the server with failWrites and stay on until it is called
// with null, so the order of those calls decides which writes are refused.
json prefsZone(const std::string& id, const std::string& type = "safe") {
  return {{"id", id}, {"name", id}, {"type", type}, {"enabled", true},
          {"polygon", json::array({{{"lat", 47.5}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.1}}})}};
}
// The longitude alternates with i % 2, so the corners zigzag and do not fall on one line: three
// corners have longitudes 18.97, 18.971 and 18.97.
std::vector<GeoPoint> prefsCorners(std::size_t n) {
  std::vector<GeoPoint> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({47.51 + 0.001 * i, 18.97 + 0.001 * (i % 2)});
  return out;
}

class KittenTrackingPrefsTest : public testsupport::SharedStateTest {
 protected:
  void start(const std::string& email) {
    server_->call("POST", "/api/dev/tractive",
                  {{"email", email}, {"enabled", true}, {"access", true}, {"resetReports", true},
                   {"settings", {{"mapHomeSnapMode", "default"}, {"mapUseRawGps", false}, {"alertSnoozeUntil", nullptr}}},
                   {"pets", json::array({{{"id", "p1"}, {"trackerId", "T1"}, {"name", "Borak"}, {"lat", 47.5}, {"lng", 19.0}}})},
                   {"zones", {prefsZone("tractive:a"), prefsZone("house:main"), prefsZone("zone:x:1", "neutral")}}});
    // Clears a failure left switched on and empties the write log, so that writes()[0] is the
    // first write of the test itself.
    server_->call("POST", "/api/dev/tractive/writes", {{"email", email}, {"fail", nullptr}, {"reset", true}});
    email_ = email;
    signIn(email);
    // The refresh has to finish before a test starts, because the tests rely on the seeded zones
    // and settings being in the state.
    platform::blockOn(tracker().refresh(), 30s);
    ASSERT_TRUE(pumpUntilIdle());
  }
  KittenTrackingNotifier& tracker() { return platform::state::notifierOf(*container_, kittenTrackingProvider); }
  const KittenTrackingState& state() { return container_->read(kittenTrackingProvider); }
  json writes() { return server_->call("GET", "/api/dev/tractive/writes?email=" + email_)["writes"]; }
  void failWrites(json status) { server_->call("POST", "/api/dev/tractive/writes", {{"email", email_}, {"fail", status}}); }
  std::vector<std::string> zoneIds() {
    std::vector<std::string> ids;
    for (const auto& z : state().geofences) ids.push_back(z.id);
    return ids;
  }
  std::string email_;
};

TEST_F(KittenTrackingPrefsTest, SnoozeSendsWhatWasAskedAndTheAnswerSetsOrClearsIt) {
  start("demo1@example.com");
  platform::blockOn(tracker().snooze(30), 30s);
  ASSERT_TRUE(state().alertSnoozeUntil.has_value());
  // With no minutes and the flag set, the request carries the word "today" in place of a number.
  platform::blockOn(tracker().snooze(std::nullopt, true), 30s);
  auto w = writes();
  ASSERT_EQ(w.size(), 2u) << w.dump();
  EXPECT_EQ(w[0]["body"], (json{{"minutes", 30}}));
  EXPECT_EQ(w[1]["body"], (json{{"until", "today"}}));  // only `until`
  // A failed snooze keeps the one known.
  failWrites(500);
  // A copy, not a reference, so the comparison holds the value from before the failed call.
  const auto before = state().alertSnoozeUntil;
  platform::blockOn(tracker().snooze(5), 30s);
  EXPECT_EQ(state().alertSnoozeUntil, before);
}

TEST_F(KittenTrackingPrefsTest, SettingsChangeShowsOnlyWhatTheServerTook) {
  start("demo1@example.com");
  platform::blockOn(tracker().patchSettings({{"mapHomeSnapMode", "stale_only"}}), 30s);
  EXPECT_EQ(state().mapHomeSnapMode, KittenMapHomeSnapMode::staleOnly);
  EXPECT_EQ(writes().back()["body"], (json{{"mapHomeSnapMode", "stale_only"}}));
  // Refused: the refresh brings back the server's value.
  failWrites(500);
  platform::blockOn(tracker().patchSettings({{"mapHomeSnapMode", "off"}}), 30s);
  // The value is the one accepted by the first patch, neither the refused "off" nor the seeded
  // "default".
  EXPECT_EQ(state().mapHomeSnapMode, KittenMapHomeSnapMode::staleOnly);
  // Without this the next patch would be refused as well, since the failure stays on.
  failWrites(nullptr);
  platform::blockOn(tracker().patchSettings({{"geofenceAlertsEnabled", false}}), 30s);
  EXPECT_FALSE(state().geofenceAlertsEnabled);
}

TEST_F(KittenTrackingPrefsTest, HouseZoneNeedsThreeCornersAndTheReturnedZoneGoesLast) {
  start("demo1@example.com");
  // Two corners are turned down before any request goes out, which the empty write log shows.
  EXPECT_FALSE(platform::blockOn(tracker().saveHouseGeofence(prefsCorners(2)), 30s));
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(platform::blockOn(tracker().saveHouseGeofence(prefsCorners(3)), 30s));
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_FALSE(state().geofences.empty());
  // The house zone was seeded between the two others, so finding it at the back shows that the
  // returned zone is moved there and not replaced in place.
  EXPECT_EQ(state().geofences.back().id, "house:main");
  EXPECT_EQ(state().geofences.back().polygon.size(), 3u);
  EXPECT_EQ(writes()[0]["body"]["polygon"].size(), 3u);

  EXPECT_TRUE(platform::blockOn(tracker().clearHouseGeofence(), 30s));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(zoneIds(), (std::vector<std::string>{"tractive:a", "zone:x:1"}));
  failWrites(500);
  // Four corners pass the corner check, so false here comes from the server's refusal.
  EXPECT_FALSE(platform::blockOn(tracker().saveHouseGeofence(prefsCorners(4)), 30s));
}

TEST_F(KittenTrackingPrefsTest, ZoneWritesKeepTheIdOneSegmentAndTheBodyInOrder) {
  start("demo1@example.com");
  platform::blockOn(tracker().createZone("Yard", "label", prefsCorners(4), "#FFC107"), 30s);
  platform::blockOn(tracker().patchZone("zone:x:1", {{"name", "Shed"}}), 30s);
  platform::blockOn(tracker().deleteZone("zone:x:1"), 30s);
  const auto w = writes();
  ASSERT_EQ(w.size(), 3u) << w.dump();
  // A nlohmann::json object sorts its keys, so the parsed body cannot show the order sent; the
  // server reports that separately as an array.
  EXPECT_EQ(w[0]["bodyKeys"], json::array({"name", "type", "color", "polygon", "enabled"}));
  EXPECT_EQ(w[0]["body"]["color"], "#FFC107");
  EXPECT_EQ(w[0]["body"]["enabled"], true);
  EXPECT_EQ(w[1]["params"]["zoneId"], "zone:x:1");
  EXPECT_EQ(w[1]["status"], 200);
  // The colons travel as %3A, which keeps the id one path segment, and the server decodes them
  // back to "zone:x:1", as the patch above shows.
  EXPECT_EQ(w[2]["path"], "/api/tractive/geofences/zone%3Ax%3A1");
  EXPECT_EQ(w[2]["status"], 200);
}

TEST_F(KittenTrackingPrefsTest, EveryoneButFoundersIsRefusedByTheServer) {
  start("demo2@example.com");
  // Creating and deleting a zone report a refusal by throwing, while saving the house zone returns
  // false; callers have to handle both forms.
  EXPECT_THROW(platform::blockOn(tracker().createZone("Yard", "neutral", prefsCorners(4)), 30s), std::exception);
  EXPECT_FALSE(platform::blockOn(tracker().saveHouseGeofence(prefsCorners(3)), 30s));
  EXPECT_THROW(platform::blockOn(tracker().deleteZone("zone:x:1"), 30s), std::exception);
  for (const auto& w : writes()) EXPECT_EQ(w["status"], 403) << w.dump();
  // All three attempts reached the server, so the rule is not applied in the app, and the loop
  // above did not pass on an empty log.
  EXPECT_EQ(writes().size(), 3u);
  // The user's own settings are theirs.
  platform::blockOn(tracker().patchSettings({{"mapUseRawGps", true}}), 30s);
  EXPECT_TRUE(state().mapUseRawGps);
}

}  // namespace
}  // namespace vantrel
