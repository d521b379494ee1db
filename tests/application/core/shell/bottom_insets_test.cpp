/*
 * Checks the space kept free at the bottom of the screen for navigation, system padding and the
 * keyboard. An InsetContext carries the layout mode and the measured values, and the inset
 * functions are calculated from it alone. The second test builds that context from a width and a
 * container, whose layout preference outranks the width.
 */
#include "application/core/shell/bottom_insets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "application/core/shell/layout_mode.h"
#include "platform/state/state.h"

using namespace vantrel;

TEST(BottomInsets, CompactLayoutWithSystemPadding) {
  InsetContext c{.compact = true, .systemBottomPadding = 24};
  // 66 for the bar plus 24 of system padding; with the keyboard open below, only the 66 remains.
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 90);
  EXPECT_DOUBLE_EQ(mediaBankBottomScrollPadding(c), 182);
  EXPECT_DOUBLE_EQ(journalAddFabMargin(c, true).bottom, 174);
  EXPECT_DOUBLE_EQ(journalAddFabMargin(c, false).bottom, 36 + 84);
  c.viewBottomInset = 300;  // keyboard open: the system padding is not added
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 66);
  // A value that is not a number counts as no keyboard, so the padding returns and the result is
  // 90 again.
  c.viewBottomInset = NAN;
  EXPECT_DOUBLE_EQ(homeBottomNavOverlayInset(c), 90);
  c = {.compact = true, .textScale = 2.0};
  // Without a text scale the same remainder is 42 (66 less 16 and 8). At scale 2 it is 56.7, so it
  // grows by 1.35 and does not double.
  EXPECT_NEAR(homeBottomNavOverlayInset(c) - 16 - 8, 56.7, 1e-9);
  c = {.compact = false, .systemBottomPadding = 24};
  EXPECT_DOUBLE_EQ(mobileBottomChromeInset(c, 8), 8);
}

TEST(BottomInsets, CompactInsetsFollowTheLayoutPreferenceOfTheContainer) {
  // Without a container the automatic preference decides by width.
  EXPECT_TRUE(usesCompactLayoutInsets(500, nullptr));
  EXPECT_FALSE(usesCompactLayoutInsets(1200, nullptr));
  struct Case {
    AppLayoutPreference pref;
    double width;
    bool compact;
  } cases[] = {{AppLayoutPreference::auto_, 1200, false},
               {AppLayoutPreference::mobile, 1200, true},
               {AppLayoutPreference::desktop, 300, false}};
  for (const auto& k : cases) {
    preloadAppLayoutPreference(k.pref);  // what the container's preference starts from
    platform::state::ProviderContainer container;
    EXPECT_EQ(usesCompactLayoutInsets(k.width, &container), k.compact) << appLayoutPreferenceName(k.pref);
    const auto c = insetContextOf(k.width, &container, 24, 0, 1.0);
    EXPECT_EQ(c.compact, k.compact);
    EXPECT_DOUBLE_EQ(mobileBottomChromeInset(c, 8), k.compact ? 32 : 8);
    container.dispose();
  }
  // The preloaded preference outlives the containers, and the last row left it at desktop.
  preloadAppLayoutPreference(AppLayoutPreference::auto_);
}
