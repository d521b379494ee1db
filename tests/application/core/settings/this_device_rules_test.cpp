/*
 * Checks how the JSON that describes clients and sessions turns into the labels, icon kinds and
 * text lines of a device list. The clients list and the sessions list are read by separate
 * functions, and both give plain strings of the kind the icon rule matches by text. Unusable
 * entries are left out one by one instead of failing the whole list.
 */
#include "application/core/settings/this_device_rules.h"

#include "application/core/home/contact_info_rules.h"

#include <gtest/gtest.h>

#include "application/core/transport/device_info.h"

using namespace vantrel;
using json = nlohmann::json;

TEST(ThisDeviceRules, ClientLabelsDropBlanksAndUnknownButKeepOrderAndDuplicates) {
  // Labels are trimmed before they are judged, so " unknown " is dropped whatever its letter case,
  // while "Unknown kiosk" stays because only a whole-label match counts.
  EXPECT_EQ(activeClientLabels(json{{"clients", {" v2.8.2-linux ", "", "UNKNOWN", " unknown ", "Unknown kiosk",
                                                 "v2.8.2-linux", "v2.8.2-ubitouch"}}}),
            (std::vector<std::string>{"v2.8.2-linux", "Unknown kiosk", "v2.8.2-linux", "v2.8.2-ubitouch"}));
  EXPECT_TRUE(activeClientLabels(json{{"clients", "v2.8.2-linux"}}).empty()) << "not a list";
  EXPECT_TRUE(activeClientLabels(json::object()).empty());
}

TEST(ThisDeviceRules, TheSessionsFallbackNamesDeviceAndPlatformWithoutAClientLabel) {
  const json body = {{"sessions",
                      {{{"id", "s1"}, {"clientLabel", " v2.8.2-linux "}, {"lastSeenAt", "2026-09-30T10:00:00Z"}, {"createdAt", "2026-09-01T10:00:00Z"}},
                       {{"id", "s2"}, {"deviceLabel", "pad (Ubuntu Touch)"}, {"platform", "ubuntouch"},
                        {"lastSeenAt", "2026-09-30T10:00:00Z"}, {"createdAt", "2026-09-01T10:00:00Z"}},
                       {{"id", "s3"}, {"lastSeenAt", "2026-09-30T10:00:00Z"}, {"createdAt", "2026-09-01T10:00:00Z"}},
                       "not a session"}}};
  // s1 gives its trimmed clientLabel alone, s2 has none and joins device and platform, and s3 has
  // neither, so each half gets its own fallback word.
  EXPECT_EQ(sessionClientLabels(body), (std::vector<std::string>{"v2.8.2-linux", "pad (Ubuntu Touch) · ubuntouch",
                                                                 "Unknown device · unknown"}));
  EXPECT_TRUE(sessionClientLabels(json::object()).empty());
}

TEST(ThisDeviceRules, IconsByLabelAndThePrimaryLine) {
  const std::pair<const char*, const char*> kinds[] = {
      {"v2.8.2-windows", "windows"}, {"v2.8.2-ubitouch · 720×1520@2", "phone"}, {"Ubuntu desktop", "phone"},
      {"v2.8.2-Android", "android"}, {"v2.8.2-ios", "ios"},                 {"Kiosk at the door", "ios"},
      {"v2.8.2-linux", "devices"}};
  // The match is by substring and ignores case: "Kiosk at the door" is ios because those letters
  // sit inside "Kiosk".
  for (auto [label, kind] : kinds) EXPECT_EQ(clientLabelKind(label), kind) << label;
  EXPECT_EQ(primaryClientLine("v2.8.2-260930", "ubuntouch", "720×1520@2"), "v2.8.2-260930-ubitouch · 720×1520@2");
  EXPECT_EQ(primaryClientLine("v2.8.2-260930", "linux", ""), "v2.8.2-260930-linux");
  // Units step at 1024 and plain bytes carry no decimal; 1048576 is 1024 × 1024, hence 1.0 MB.
  EXPECT_EQ(DeviceInfo::formatByteCount(1023), "1023 B");
  EXPECT_EQ(DeviceInfo::formatByteCount(1024), "1.0 KB");
  EXPECT_EQ(DeviceInfo::formatByteCount(1048576), "1.0 MB");
}
