// What the shell installs at launch: the device identity names the platform by the shell's full
// Ubuntu Touch session test, not by a guess of its own.
#include "application/core/shell/shell_feature.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "application/core/shell/feature_registry.h"
#include "application/core/transport/device_info.h"
#include "support/test_env.h"

using namespace vantrel;

TEST(ShellFeature, LaunchInstallsTheUbuntuTouchSessionTestOfTheDeviceIdentity) {
  FeatureRegistry r;
  registerShellFeature(r);
  r.runLaunchWork(LaunchPhase::first, LaunchContext{});
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* platform;
  } cases[] = {
      {"an Ubuntu Unity desktop", {{"XDG_CURRENT_DESKTOP", "ubuntu:Unity"}}, "linux"},
      {"only a handset form factor", {{"FORM_FACTOR", "handset"}}, "ubuntouch"},
      {"a convergent desktop", {{"FORM_FACTOR", " Desktop "}}, "ubuntouch"},
      {"Lomiri on a phone", {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"XDG_SESSION_DESKTOP", "ubuntu-touch"}}, "ubuntouch"},
      {"Unity with a grid unit", {{"XDG_CURRENT_DESKTOP", "Unity"}, {"GRID_UNIT_PX", "18"}}, "ubuntouch"},
      {"a plain desktop", {}, "linux"},
  };
  for (const auto& c : cases) {
    testsupport::ScopedEnvironment env(testsupport::ubuntuTouchSessionVariables(), c.env);
    EXPECT_EQ(DeviceInfo::detectSync().platform, c.platform) << c.name;
  }
  DeviceInfo::setUbuntuTouchSessionTest(nullptr);
}
