// The server's snapshot as the cloud state reads it, and when a snapshot counts as applied here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/settings_sync/settings_sync_cloud.h"

using namespace vantrel;
using nlohmann::json;
using std::chrono::microseconds;

TEST(SettingsSyncSnapshot, ReadsTheServersSnapshotWithItsFallbacks) {
  const auto s = SettingsSyncSnapshot::fromJson(
      {{"updatedAt", "2026-12-18T10:30:00.123456Z"}, {"sourceDeviceLabel", "  phone  "}, {"payload", {{"a", 1}}}});
  EXPECT_EQ(formatIsoTime(s.updatedAt), "2026-12-18T10:30:00.123456Z");
  EXPECT_EQ(s.sourceDeviceLabel, "phone");
  EXPECT_EQ(s.payload, (json{{"a", 1}}));

  // Missing or unreadable times are the moment of reading: newer than anything applied before.
  const Timestamp before = nowTimestamp();
  for (const json& at : {json(), json(5), json("yesterday")}) {
    json j = {{"payload", json::object()}};
    if (!at.is_null()) j["updatedAt"] = at;
    EXPECT_GE(SettingsSyncSnapshot::fromJson(j).updatedAt, before) << at.dump();
  }
  for (const json& label : {json(nullptr), json("   ")})
    EXPECT_EQ(SettingsSyncSnapshot::fromJson({{"sourceDeviceLabel", label}}).sourceDeviceLabel, "Unknown device");
  EXPECT_EQ(SettingsSyncSnapshot::fromJson({{"payload", json::array({1})}}).payload, json::object());
  EXPECT_EQ(SettingsSyncSnapshot::fromJson(json::object()).payload, json::object());
  EXPECT_NO_THROW(SettingsSyncSnapshot::fromJson({{"schemaVersion", nullptr}}));
  // A version that is no number, or a label that is no text, makes the answer unreadable.
  EXPECT_THROW(SettingsSyncSnapshot::fromJson({{"schemaVersion", "1"}}), std::invalid_argument);
  EXPECT_THROW(SettingsSyncSnapshot::fromJson({{"sourceDeviceLabel", 7}}), std::invalid_argument);
}

TEST(SettingsSyncCloudState, ASnapshotCountsAsAppliedUpToTheMarkItself) {
  const Timestamp at = *parseIsoTime("2026-12-18T10:30:00.000001Z");
  const auto state = [&](std::optional<Timestamp> snapshot, std::optional<Timestamp> mark) {
    SettingsSyncCloudState s;
    if (snapshot) s.snapshot = SettingsSyncSnapshot{*snapshot, "phone", json::object()};
    s.lastAppliedUpdatedAt = mark;
    return s;
  };
  EXPECT_FALSE(state(std::nullopt, std::nullopt).alreadyApplied());
  EXPECT_FALSE(state(at, std::nullopt).alreadyApplied()) << "nothing applied yet";
  EXPECT_FALSE(state(std::nullopt, at).alreadyApplied()) << "no snapshot";
  EXPECT_TRUE(state(at, at).alreadyApplied()) << "equal counts as applied";
  EXPECT_TRUE(state(at - microseconds(1), at).alreadyApplied());
  EXPECT_FALSE(state(at + microseconds(1), at).alreadyApplied()) << "one microsecond newer";
}
