// When the server's snapshot counts as applied here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/settings_sync/settings_sync_cloud.h"

using namespace vantrel;
using nlohmann::json;
using std::chrono::microseconds;

TEST(SettingsSyncCloudState, ASnapshotCountsAsAppliedUpToTheMarkItself) {
  const Timestamp at = *parseIsoTime("2026-12-18T10:30:00.000001Z");
  // Builds a state in which either time can be absent. Both must be present for a snapshot to
  // count as applied, and then the snapshot must not be later than the mark.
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
  // The start time ends in .000001, so one microsecond less is .000000 and one more is .000002:
  // the boundary is tested at microsecond steps on both sides.
  EXPECT_TRUE(state(at - microseconds(1), at).alreadyApplied());
  EXPECT_FALSE(state(at + microseconds(1), at).alreadyApplied()) << "one microsecond newer";
}
