/*
 * Table tests for the choice between a compact and an expanded layout. Every case hands its
 * variables over as a value, so the process's own environment is left alone. The first test runs
 * the whole decision from preference, variables and width; the other two cover the session tests
 * and the reading of a stored preference.
 */
#include "application/core/shell/layout_mode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel;

TEST(LayoutMode, ResolvesFromPreferenceEnvironmentAndWidth) {
  using P = AppLayoutPreference;
  using M = AppLayoutMode;
  // Under auto_ the limit is inclusive: 900 gives expanded, 899.5 compact. NAN, which is neither
  // above nor below any limit, has to end as compact.
  struct Case {
    Environment env;
    P pref;
    double width;
    M expected;
  } cases[] = {
      {{}, P::auto_, 900, M::expanded},
      {{}, P::auto_, 899.5, M::compact},
      {{}, P::auto_, NAN, M::compact},
      {{}, P::desktop, 300, M::expanded},
      {{}, P::mobile, 2000, M::compact},
      {{{"FORM_FACTOR", "  HandSet "}}, P::auto_, 2000, M::compact},
      {{{"FORM_FACTOR", "handset"}}, P::desktop, 2000, M::compact},  // a phone session always wins
      {{{"FORM_FACTOR", "desktop"}}, P::auto_, 300, M::expanded},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"XDG_SESSION_DESKTOP", "ubuntu-touch"}}, P::desktop, 2000, M::compact},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}}, P::auto_, 1000, M::expanded},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}}, P::auto_, 500, M::compact},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveAppLayoutMode(c.width, c.pref, c.env), c.expected)
        << "width " << c.width << " pref " << appLayoutPreferenceName(c.pref);
}

TEST(LayoutMode, UbuntuTouchSessionTests) {
  // Both flags may be false, but no row has both true. An empty GRID_UNIT_PX counts as missing:
  // with it, Lomiri is mobile only if XDG_SESSION_DESKTOP says so.
  struct Case {
    Environment env;
    bool mobile, convergence;
  } cases[] = {
      {{}, false, false},
      {{{"FORM_FACTOR", "desktop"}}, false, true},
      {{{"FORM_FACTOR", " Laptop"}, {"GRID_UNIT_PX", "18"}}, false, true},
      {{{"FORM_FACTOR", "tablet"}}, true, false},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", ""}, {"XDG_SESSION_DESKTOP", "ubuntu-touch"}}, true, false},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", ""}, {"XDG_SESSION_DESKTOP", ""}}, false, false},
      {{{"XDG_CURRENT_DESKTOP", "Unity"}, {"GRID_UNIT_PX", "18"}}, true, false},
      {{{"GRID_UNIT_PX", "18"}}, false, false},  // no Lomiri shell
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isUbuntuTouchMobileEnvironment(c.env), c.mobile);
    EXPECT_EQ(isUbuntuTouchConvergenceEnvironment(c.env), c.convergence);
  }
}

TEST(LayoutMode, StoredPreferenceParsing) {
  EXPECT_EQ(parseAppLayoutPreference("mobile"), AppLayoutPreference::mobile);
  EXPECT_EQ(parseAppLayoutPreference("desktop"), AppLayoutPreference::desktop);
  // Matching is exact, so "Desktop" with a capital is treated like unknown text.
  for (const char* other : {"auto", "tablet", "", "Desktop"})
    EXPECT_EQ(parseAppLayoutPreference(other), AppLayoutPreference::auto_) << other;
}
