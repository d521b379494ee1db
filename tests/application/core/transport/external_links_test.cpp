/*
 * Runs the link-opening functions against a fake launcher and checks which addresses and launch
 * modes are tried, and in what order. The fixture installs the fake before each of its tests and
 * withdraws it afterwards, while each test sets the accept rule that decides which attempts
 * succeed. A separate test at the end covers the version label and the device details.
 */
#include "application/core/transport/external_links.h"

#include <gtest/gtest.h>

#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "platform/async/async.h"

namespace vantrel {
namespace {

// Records every attempt; accepts only the schemes and modes it is told to.
class FakeLauncher : public UrlLauncher {
 public:
  std::vector<std::pair<std::string, LaunchMode>> calls;
  std::function<bool(const std::string&, LaunchMode)> accept = [](const std::string&, LaunchMode) { return false; };
  platform::Task<bool> launch(std::string uri, LaunchMode mode) override {
    // Recorded before the throw below, so a failing attempt is counted too.
    calls.emplace_back(uri, mode);
    if (uri.find("throw") != std::string::npos) throw std::runtime_error("no handler");
    return platform::readyTask(accept(uri, mode));
  }
};

class ExternalLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { setUrlLauncher(launcher); }
  void TearDown() override { setUrlLauncher(nullptr); }
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
};

TEST_F(ExternalLinksTest, ExternalModeThenDefaultMode) {
  launcher->accept = [](const std::string&, LaunchMode m) { return m == LaunchMode::platformDefault; };
  EXPECT_TRUE(platform::blockOn(launchExternalUrl("https://example.org/a")));
  ASSERT_EQ(launcher->calls.size(), 2u);
  EXPECT_EQ(launcher->calls[0].second, LaunchMode::externalApplication);
  EXPECT_EQ(launcher->calls[1].second, LaunchMode::platformDefault);

  launcher->calls.clear();
  launcher->accept = [](const std::string&, LaunchMode) { return false; };
  // The address contains "throw", so the fake throws in both modes and accept is never asked; two
  // recorded calls show that the first exception did not stop the second attempt.
  EXPECT_FALSE(platform::blockOn(launchExternalUrl("mailto:someone@example.org?throw")));
  EXPECT_EQ(launcher->calls.size(), 2u);  // a throwing launcher counts as a refusal
}

TEST_F(ExternalLinksTest, OnlyWebMailAndPhoneLinksLeaveTheApp) {
  // The fake accepts everything here, so a false result can only come from the scheme check,
  // before the launcher is reached.
  launcher->accept = [](const std::string&, LaunchMode) { return true; };
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "vantrel://x", "no scheme",
                          ""}) {
    EXPECT_FALSE(platform::blockOn(launchExternalUrl(bad))) << bad;
  }
  EXPECT_TRUE(launcher->calls.empty());
  // The upper-case HTTPS shows that the scheme is matched without regard to case.
  for (const char* good : {"http://a.example", "HTTPS://a.example", "mailto:a@b.c", "tel:+3612345"}) {
    EXPECT_TRUE(platform::blockOn(launchExternalUrl(good))) << good;
  }
}

TEST_F(ExternalLinksTest, PortalListingFallsBackToTheWeb) {
  launcher->accept = [](const std::string& uri, LaunchMode) { return uri.rfind("https://", 0) == 0; };
  EXPECT_TRUE(platform::blockOn(openKessoryVantrelListing()));
  ASSERT_EQ(launcher->calls.size(), 2u);
  EXPECT_EQ(launcher->calls[0].first, "kessory://app/vantrel");
  EXPECT_EQ(launcher->calls[1].first, kessoryHttpsListingUri());
  launcher->accept = [](const std::string&, LaunchMode) { return false; };
  EXPECT_FALSE(platform::blockOn(openKessoryVantrelListing()));
}

TEST(AsyncIdentity, ResolvedLabelAndDetection) {
  // The label is spelled out in full, so this expectation has to change along with the app's
  // version.
  EXPECT_EQ(platform::blockOn(resolveAppVersionLabel()), "v2.8.2-260930");
  EXPECT_EQ(platform::blockOn(DeviceInfo::detect()).payload().size(), 3u);
}

}  // namespace
}  // namespace vantrel
