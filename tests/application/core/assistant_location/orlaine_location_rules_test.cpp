// The assistant's location-peek state: what a peek event, the settings answer and a sync answer
// change, and the badge's line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/assistant_location/orlaine_location_prefs.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// Checks the pure functions that turn an old state and a JSON payload into a new state, and the
// text built from it. The present is passed in as an argument, so no clock, server or container is
// needed. Values given as text are parsed without a check, so the literals here must be valid ISO
// times.
Timestamp at(const char* iso) { return *parseIsoTime(iso); }

TEST(OrlaineLocationPeekState, APeekEventSetsCheckingWithItsTimeAndPlace) {
  const Timestamp now = at("2026-05-01T10:00:00Z");
  // Starts with an earlier time and place, so each row shows whether a field was replaced or kept.
  // 09:00 is the old time, 09:59 the event's and 10:00 the present, so the source of the result is
  // plain.
  OrlaineLocationPeekState before;
  before.lastPeekAt = at("2026-05-01T09:00:00Z");
  before.lastPeekPlace = "Budapest";
  struct Case {
    const char* what;
    json payload;
    std::optional<Timestamp> lastPeekAt;
    std::optional<std::string> lastPeekPlace;
  };
  // A missing or null time means the peek is happening now, while a time that is present but
  // unreadable leaves the last one standing. The checking flag goes on in every row, whatever the
  // payload lacks.
  for (const Case& c : std::vector<Case>{
           {"time and place", {{"placeLabel", "Debrecen"}, {"peekedAt", "2026-05-01T09:59:00Z"}}, at("2026-05-01T09:59:00Z"), "Debrecen"},
           {"no time: now", {{"placeLabel", "Debrecen"}}, now, "Debrecen"},
           {"null time: now", {{"peekedAt", nullptr}}, now, "Budapest"},
           {"a broken time keeps the last", {{"peekedAt", "yesterday"}}, at("2026-05-01T09:00:00Z"), "Budapest"},
           {"a number time keeps the last", {{"peekedAt", 5}}, at("2026-05-01T09:00:00Z"), "Budapest"},
           {"no place keeps the last", json::object(), now, "Budapest"},
           {"other keys are ignored", {{"purpose", "avatar"}, {"lat", 47}}, now, "Budapest"}}) {
    SCOPED_TRACE(c.what);
    const auto next = withPeekEvent(before, c.payload, now);
    EXPECT_TRUE(next.checking);
    EXPECT_EQ(next.lastPeekAt, c.lastPeekAt);
    EXPECT_EQ(next.lastPeekPlace, c.lastPeekPlace);
  }
  auto off = before.copyWith({.enabled = false});
  // The whole state is compared, so the checking flag must stay off too.
  EXPECT_EQ(withPeekEvent(off, {{"placeLabel", "Debrecen"}}, now), off) << "switched off, a peek changes nothing";
  // A payload that is not an object is ignored entirely, unlike an empty object, which still
  // counts as a peek.
  EXPECT_EQ(withPeekEvent(before, json::array(), now), before);
}

TEST(OrlaineLocationPeekState, SettingsAndSyncAnswersKeepWhatTheyDoNotCarry) {
  const Timestamp now = at("2026-05-01T10:00:00Z");
  OrlaineLocationPeekState s;
  // Each step below works on the state the previous one left, so their order matters.
  s = withSettings(s, OrlaineLocationPeekSettings::fromJson(json{{"enabled", false}, {"placeLabel", "Budapest"}}));
  EXPECT_FALSE(s.enabled);
  EXPECT_TRUE(s.loaded);
  EXPECT_EQ(s.placeLabel, std::optional<std::string>("Budapest"));
  // The two fields treat absence differently: the switch goes back to on, although it was off a
  // moment ago, while the place stays.
  s = withSettings(s, OrlaineLocationPeekSettings::fromJson(json::object()));
  EXPECT_TRUE(s.enabled) << "absent means allowed";
  EXPECT_EQ(s.placeLabel, std::optional<std::string>("Budapest")) << "a field once set is never cleared";

  s = withSyncAnswer(s, {{"label", "Debrecen"}, {"syncedAt", "2026-05-01T09:30:00Z"}}, now);
  EXPECT_EQ(s.placeLabel, std::optional<std::string>("Debrecen"));
  EXPECT_EQ(s.lastSyncedAt, at("2026-05-01T09:30:00Z"));
  s = withSyncAnswer(s, {{"label", nullptr}}, now);
  EXPECT_EQ(s.placeLabel, std::optional<std::string>("Debrecen")) << "no label keeps the last";
  EXPECT_EQ(s.lastSyncedAt, now) << "no time stamps now";
  // An unreadable time counts as now here, where a peek event would keep the old one. The present
  // is moved to 11:00 so that a kept 10:00 would be noticed.
  s = withSyncAnswer(s, {{"syncedAt", "soon"}}, at("2026-05-01T11:00:00Z"));
  EXPECT_EQ(s.lastSyncedAt, at("2026-05-01T11:00:00Z"));
}

TEST(OrlaineLocationPeekState, TheBadgeShowsWhileCheckingAndAllowedAndNamesTheBestPlace) {
  OrlaineLocationPeekState s;
  EXPECT_FALSE(s.badgeVisible());
  // Checking alone is enough to show the badge, because a new state starts with the switch on.
  s = s.copyWith({.checking = true});
  EXPECT_TRUE(s.badgeVisible());
  EXPECT_FALSE(s.copyWith({.enabled = false}).badgeVisible());
  struct Case {
    std::optional<std::string> peekPlace, label;
    const char* en;
    const char* hu;
  };
  // The place of the last peek comes first, then the last synced one, then the line without a
  // place. Blank text counts as no place: "  " with "Budapest" gives Budapest, and two empty
  // strings give the general line.
  for (const Case& c : {Case{std::nullopt, std::nullopt, "Orlaine checking your location", "Orlaine ellenőrzi a helyedet"},
                        Case{std::nullopt, "Budapest", "Orlaine checking · Budapest", "Orlaine ellenőrzi · Budapest"},
                        Case{"Debrecen", "Budapest", "Orlaine checking · Debrecen", "Orlaine ellenőrzi · Debrecen"},
                        Case{"  ", "Budapest", "Orlaine checking · Budapest", "Orlaine ellenőrzi · Budapest"},
                        Case{"", "", "Orlaine checking your location", "Orlaine ellenőrzi a helyedet"}}) {
    OrlaineLocationPeekState t = s;
    t.lastPeekPlace = c.peekPlace;
    t.placeLabel = c.label;
    // The flag chooses the language: false gives the English line, true the Hungarian one.
    EXPECT_EQ(orlaineLocationPeekBadgeText(t, false), c.en);
    EXPECT_EQ(orlaineLocationPeekBadgeText(t, true), c.hu);
  }
}

}  // namespace
