/*
 * Checks which keyboard serves a field, and that the two keyboard flags tell their listeners about
 * real changes only. The choice is held in static state of UbuntuTouchSystemKeyboard, fed by the
 * environment, the stored source and a forced fallback, so each case has to set it up afresh.
 */
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"

#include <gtest/gtest.h>

#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "platform/state/state.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

// Lists every variable the cases depend on, so that ScopedEnvironment controls the arming flag
// along with the session variables.
std::vector<std::string> probeVariables() {
  auto names = testsupport::ubuntuTouchSessionVariables();
  names.push_back("VANTREL_UT_MALIIT");
  return names;
}

}  // namespace

TEST(UbuntuTouchSystemKeyboardProbe, ArmedActiveAndTheBuiltInKeyboard) {
  struct Case {
    std::optional<std::string> maliit;
    bool ubuntuTouch;
    bool inAppSelected;
    bool forced;
    bool armed, active, usesVantrel;
  };
  // Only "1" arms; "true" and the empty string do not. Active means armed with the built-in
  // keyboard neither selected nor forced. The built-in one is used on Ubuntu Touch whenever the
  // system one is not active.
  const std::vector<Case> cases = {
      {std::nullopt, true, false, false, false, false, true},
      {"", true, false, false, false, false, true},
      {"true", true, false, false, false, false, true},
      {"1", true, false, false, true, true, false},   // stored source system
      {"1", true, true, false, true, false, true},    // stored source vantrel
      {"1", true, false, true, true, false, true},    // the fallback forced the built-in one
      {"1", false, false, false, true, true, false},  // a desktop never uses it
      {std::nullopt, false, true, false, false, false, false},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.maliit) env["VANTREL_UT_MALIIT"] = *c.maliit;
    if (c.ubuntuTouch) env["FORM_FACTOR"] = "handset";
    testsupport::ScopedEnvironment scoped(probeVariables(), env);
    // Has to come after the environment is in place and before the other two calls: it also clears
    // the selection and the forced flag, which would otherwise leak from one case into the next.
    // The checks follow without waiting, so its effect must be there once detach returns.
    UbuntuTouchSystemKeyboard::preload().detach();
    UbuntuTouchSystemKeyboard::applySource(c.inAppSelected);
    if (c.forced) UbuntuTouchSystemKeyboard::useInAppKeyboard().detach();
    const std::string label = c.maliit.value_or("<unset>") + (c.ubuntuTouch ? " ut" : " desktop") +
                              (c.inAppSelected ? " vantrel" : " system") + (c.forced ? " forced" : "");
    EXPECT_EQ(UbuntuTouchSystemKeyboard::isArmed(), c.armed) << label;
    EXPECT_EQ(UbuntuTouchSystemKeyboard::isActive(), c.active) << label;
    EXPECT_EQ(usesVantrelInAppKeyboard(), c.usesVantrel) << label;
    // While the built-in keyboard serves the field, the requested type is replaced by none.
    EXPECT_EQ(vantrelKeyboardType(KeyboardType::email), c.usesVantrel ? KeyboardType::none : KeyboardType::email)
        << label;
  }
  // Leaves the static state clear for later tests, since the last case selected the built-in
  // source.
  UbuntuTouchSystemKeyboard::preload().detach();
  EXPECT_FALSE(UbuntuTouchSystemKeyboard::forcedInAppKeyboard() || UbuntuTouchSystemKeyboard::inAppSourceSelected());
}

TEST(KeyboardFlags, SettersNotifyOnlyOnAChange) {
  platform::state::ProviderContainer c;
  int bound = 0, replaces = 0;
  auto a = c.listen(inAppKeyboardHostBoundProvider, [&](const bool*, const bool&) { ++bound; });
  auto b = c.listen(inAppComposerReplacesKeyboardProvider, [&](const bool*, const bool&) { ++replaces; });
  auto& host = platform::state::notifierOf(c, inAppKeyboardHostBoundProvider);
  auto& composer = platform::state::notifierOf(c, inAppComposerReplacesKeyboardProvider);
  // Both flags start out false, so setting false again is no change, and listening by itself
  // reports nothing.
  host.setBound(false);
  composer.setReplaces(false);
  EXPECT_EQ(bound + replaces, 0);
  host.setBound(true);
  // The repeated true must stay silent, which keeps the count at 1.
  host.setBound(true);
  composer.setReplaces(true);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(replaces, 1);
  EXPECT_TRUE(c.read(inAppKeyboardHostBoundProvider) && c.read(inAppComposerReplacesKeyboardProvider));
}
