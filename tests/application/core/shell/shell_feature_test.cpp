// What the shell installs at launch: the device identity names the platform by the shell's full
// Ubuntu Touch session test, not by a guess of its own.
#include "application/core/shell/shell_feature.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "application/core/shell/feature_registry.h"
#include "application/core/transport/device_info.h"

using namespace vantrel;

namespace {

constexpr const char* kSessionVariables[] = {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX"};

// Sets exactly the given session variables for its lifetime and puts the old values back after.
class ScopedSessionEnvironment {
 public:
  explicit ScopedSessionEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kSessionVariables) {
      const char* old = g_getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (auto it = values.find(name); it != values.end())
        g_setenv(name, it->second.c_str(), TRUE);
      else
        g_unsetenv(name);
    }
  }
  ~ScopedSessionEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value)
        g_setenv(name.c_str(), value->c_str(), TRUE);
      else
        g_unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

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
    ScopedSessionEnvironment env(c.env);
    EXPECT_EQ(DeviceInfo::detectSync().platform, c.platform) << c.name;
  }
  DeviceInfo::setUbuntuTouchSessionTest(nullptr);
}
