// The server's settings snapshot and another device's bundle, read without trusting them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/models/settings_sync/settings_sync_records.h"

using namespace vantrel;
using nlohmann::json;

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

TEST(SettingsSyncSnapshot, ALongOrBrokenDeviceLabelIsCutAtACharacter) {
  // 70 two-byte letters: 63 of them and the ellipsis, never half a letter.
  std::string label;
  for (int i = 0; i < 70; ++i) label += "\u0151";
  const auto shown = SettingsSyncSnapshot::fromJson({{"sourceDeviceLabel", label}}).sourceDeviceLabel;
  EXPECT_EQ(shown, label.substr(0, 63 * 2) + "\u2026");
  // A NUL inside the label (a JSON escape) does not end the text early or let the cut read past it.
  const auto withNul = SettingsSyncSnapshot::fromJson({{"sourceDeviceLabel", std::string("tab\0let", 7)}});
  EXPECT_EQ(withNul.sourceDeviceLabel, "tab\uFFFDlet");
}

TEST(SettingsSyncBundleValues, EachValueIsTakenOnlyInTheTypeItsSettingTakes) {
  const json d = {{"on", true}, {"name", "dark"}, {"size", 1.5}, {"long", std::string(257, 'x')},
                  {"edge", std::string(256, 'y')}, {"flag", "true"}, {"count", "3"}};
  EXPECT_EQ(settingsSyncBoolAt(d, "on"), true);
  EXPECT_EQ(settingsSyncBoolAt(d, "flag"), std::nullopt);
  EXPECT_EQ(settingsSyncTextAt(d, "name"), "dark");
  EXPECT_EQ(settingsSyncTextAt(d, "long"), std::nullopt) << "over the name limit";
  EXPECT_EQ(settingsSyncTextAt(d, "edge")->size(), 256u);
  EXPECT_EQ(settingsSyncNumberAt(d, "size"), 1.5);
  EXPECT_EQ(settingsSyncNumberAt(d, "count"), std::nullopt);
  EXPECT_EQ(settingsSyncTextAt(d, "missing"), std::nullopt);
}
