/*
 * Pins the text and numbers by which the app describes itself: version labels, build numbers,
 * device labels, screen sizes and memory figures. Most cases pass plain values to pure functions,
 * so they need neither a display nor a particular machine. Detection is the exception: launch work
 * must first install the session test, and the environment then decides which platform is
 * reported. Expected values contain the current version, so they change with each release.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "application/core/transport/app_version.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/shell_feature.h"
#include "application/core/transport/device_info.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

TEST(AppVersion, LabelsAndNumbers) {
  EXPECT_EQ(appVersion(), "2.8.2");
  EXPECT_EQ(appVersionLabel(), "v2.8.2-260930");
  EXPECT_EQ(cachedAppVersionLabel(), "v2.8.2-260930");
  // Computed as major × 10000 + minor × 100 + patch: 2.8.2 gives 20000 + 800 + 2. A missing part
  // makes the whole result 0, whereas an unreadable part counts as 0 by itself. Minor 100 carries
  // over into the major's digits, so 2.100.0 gives the same number as 3.0.0.
  EXPECT_EQ(appBuildNumber(), 20802);
  EXPECT_EQ(appBuildNumberFromSemver("2.9"), 0);
  EXPECT_EQ(appBuildNumberFromSemver("2.x.1"), 20001);
  EXPECT_EQ(appBuildNumberFromSemver("2.100.0"), 30000);

  EXPECT_EQ(formatResolvedVersionLabel("  v2.9.0-260930 "), "v2.9.0-260930");
  // Exactly six digits are taken as a build stamp and joined to the app's own version; the five
  // digits below pass through unchanged.
  EXPECT_EQ(formatResolvedVersionLabel("260930"), "v2.8.2-260930");
  EXPECT_EQ(formatResolvedVersionLabel("2.9.0"), "2.9.0");
  EXPECT_EQ(formatResolvedVersionLabel("v2.9.0"), "v2.9.0");
  EXPECT_EQ(formatResolvedVersionLabel("12345"), "12345");

  EXPECT_EQ(bumpSemver("2.8.2"), "2.8.3");
  // Each part runs from 0 to 9 and then carries into the next one; text without three parts comes
  // back as it was.
  EXPECT_EQ(bumpSemver("2.8.9"), "2.9.0");
  EXPECT_EQ(bumpSemver("2.9.9"), "3.0.0");
  EXPECT_EQ(bumpSemver("2.9"), "2.9");
  EXPECT_EQ(bumpSemver(), "2.8.3");

  std::tm tm{};
  tm.tm_year = 2027 - 1900;
  // Months count from 0 in std::tm, so 2 is March. mktime reads local time, and noon keeps a
  // daylight-saving shift of an hour from moving the date.
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 12;
  EXPECT_EQ(todayBuildStamp(std::mktime(&tm)), "270305");
  EXPECT_EQ(kessoryNativeListingUri(), "kessory://app/vantrel");
  EXPECT_EQ(kessoryHttpsListingUri().rfind("https://", 0), 0u);
  EXPECT_NE(kessoryHttpsListingUri().find("/app/vantrel"), std::string::npos);
}

TEST(DeviceIdentity, Labels) {
  EXPECT_EQ(DeviceInfo::labelFor("linux", std::string("laptop.local")), "laptop (Linux)");
  EXPECT_EQ(DeviceInfo::labelFor("linux", std::string("a.local.local")), "a (Linux)");
  EXPECT_EQ(DeviceInfo::labelFor("ubuntouch", std::string("phone")), "phone (Ubuntu Touch)");
  EXPECT_EQ(DeviceInfo::labelFor("linux", std::nullopt), "Linux PC");
  EXPECT_EQ(DeviceInfo::labelFor("ubuntouch", std::nullopt), "Ubuntu Touch");
  // On Windows the third argument wins over the host name.
  EXPECT_EQ(DeviceInfo::labelFor("windows", std::string("h"), std::string("BOX")), "BOX (Windows)");
  EXPECT_EQ(DeviceInfo::labelFor("plan9", std::string("h")), "Unknown device");
}

TEST(DeviceIdentity, ClientLabelAndResolution) {
  EXPECT_EQ(DeviceInfo::buildClientLabel("v2.8.2-260930", "linux", ""), "v2.8.2-260930-linux");
  EXPECT_EQ(DeviceInfo::buildClientLabel("v2.8.2-260930", "ubuntouch", "1440×2560@2"),
            "v2.8.2-260930-ubitouch · 1440×2560@2");
  // 64 characters fit, 65 do not (the × and · count as one character each).
  const std::string base = "v2.8.2-260930-linux";      // 19 characters, then " · " (3)
  // Counted in UTF-8 bytes this label would be 66 long, since × and · take two bytes each, so a
  // byte limit of 64 would wrongly drop the resolution.
  const std::string res42 = std::string(40, '1') + "×2";  // 42 characters: 64 in all
  const std::string res43 = std::string(41, '1') + "×2";  // 65 in all
  EXPECT_EQ(DeviceInfo::buildClientLabel("v2.8.2-260930", "linux", res42), base + " · " + res42);
  // A resolution that does not fit is left out whole, never cut short.
  EXPECT_EQ(DeviceInfo::buildClientLabel("v2.8.2-260930", "linux", res43), base);

  EXPECT_EQ(DeviceInfo::screenResolution(1440, 2560, 2), "1440×2560@2");
  // The detail adds the logical size, physical pixels divided by the scale: 1440 / 2 = 720 and
  // 2560 / 2 = 1280.
  EXPECT_EQ(DeviceInfo::screenResolutionDetail(1440, 2560, 2), "1440×2560 (720×1280 @2×)");
  EXPECT_EQ(DeviceInfo::screenResolution(0, 2560, 2), "");
  EXPECT_EQ(DeviceInfo::formatDpr(1.0), "1");
  EXPECT_EQ(DeviceInfo::formatDpr(1.50), "1.5");
  EXPECT_EQ(DeviceInfo::formatDpr(1.25), "1.25");
  EXPECT_EQ(DeviceInfo::formatDpr(4.0 / 3.0), "1.33");
  // No display in this test program: no window, no resolution.
  EXPECT_EQ(DeviceInfo::screenResolutionSync(), "");
}

// The platform comes from the session test the shell installs at launch, as in production.
TEST(DeviceIdentity, PayloadAndDetection) {
  FeatureRegistry features;
  registerShellFeature(features);
  features.runLaunchWork(LaunchPhase::first, LaunchContext{});
  {
    // Both scopes name the same session variables, but only this one sets FORM_FACTOR, which turns
    // the answer to Ubuntu Touch. The block ends before the desktop scope starts, so the two never
    // overlap.
    testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
    auto ut = DeviceInfo::detectSync();
    EXPECT_EQ(ut.platform, "ubuntouch");
    EXPECT_EQ(ut.clientLabel, "v2.8.2-260930-ubitouch");
    EXPECT_EQ(ut.payload()[0], std::make_pair(std::string("platform"), std::string("ubuntouch")));
    EXPECT_NE(ut.payload()[1].second.find("Ubuntu Touch"), std::string::npos);
  }
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
  auto d = DeviceInfo::detectSync();
  // Fatal on purpose: the lines below index up to entry 2.
  ASSERT_EQ(d.payload().size(), 3u);
  EXPECT_EQ(d.payload()[0], std::make_pair(std::string("platform"), std::string("linux")));
  EXPECT_EQ(d.payload()[1].first, "deviceLabel");
  EXPECT_NE(d.payload()[1].second.find("(Linux)"), std::string::npos);
  EXPECT_EQ(d.payload()[2], std::make_pair(std::string("clientLabel"), std::string("v2.8.2-260930-linux")));
  // The setter is static, so an installed test would otherwise outlive this test's local registry.
  DeviceInfo::setUbuntuTouchSessionTest(nullptr);
}

TEST(DeviceIdentity, ByteCountAndMemory) {
  EXPECT_EQ(DeviceInfo::formatByteCount(1023), "1023 B");
  EXPECT_EQ(DeviceInfo::formatByteCount(1024), "1.0 KB");
  // The unit is chosen before rounding: 1048575 / 1024 is just under 1024, so it stays in KB and
  // prints as 1024.0.
  EXPECT_EQ(DeviceInfo::formatByteCount(1048575), "1024.0 KB");
  EXPECT_EQ(DeviceInfo::formatByteCount(1048576), "1.0 MB");
  auto rss = DeviceInfo::processMemoryRssBytes();
  ASSERT_TRUE(rss.has_value());
  EXPECT_GT(*rss, 0);
}

}  // namespace
}  // namespace vantrel
