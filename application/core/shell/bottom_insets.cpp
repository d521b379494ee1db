/*
 * Builds the bottom distances on top of each other: mobileBottomChromeInset adds the system strip
 * to a base, homeBottomNavOverlayInset adds the text-scaled bar height, and the page-specific
 * functions add their own gaps. A change to either of the first two therefore moves the others.
 */
#include "application/core/shell/bottom_insets.h"

#include <algorithm>
#include <cmath>

#include "application/core/shell/layout_mode.h"
#include "platform/state/provider_container.h"

namespace vantrel {

bool usesCompactLayoutInsets(double width, platform::state::ProviderContainer* container) {
  auto pref = AppLayoutPreference::auto_;
  if (container) pref = container->read(appLayoutPreferenceProvider);
  return isCompactLayout(width, pref);
}

InsetContext insetContextOf(double width, platform::state::ProviderContainer* container,
                            double systemBottomPadding, double viewBottomInset, double textScale) {
  return {.compact = usesCompactLayoutInsets(width, container),
          .systemBottomPadding = systemBottomPadding,
          .viewBottomInset = viewBottomInset,
          .textScale = textScale};
}

namespace {
double journalBase(const InsetContext& c, bool over) {
  return over ? homeBottomNavOverlayInset(c) : mobileBottomChromeInset(c, 12);
}
}  // namespace

double mobileBottomChromeInset(const InsetContext& c, double base) {
  // Any nonzero inset counts as a keyboard, and the system strip is then left out.
  const bool keyboardShown = !std::isnan(c.viewBottomInset) && c.viewBottomInset != 0;
  return c.compact && !keyboardShown ? base + c.systemBottomPadding : base;
}

double homeBottomNavOverlayInset(const InsetContext& c) {
  // With a compact layout, no keyboard, a strip of 20 and text scale 1 this is 42 + 16 + 28 = 86.
  // The clamp caps the scaled part at 42 * 1.35 = 56.7.
  return 42 * std::clamp(c.textScale, 1.0, 1.35) + 16 + mobileBottomChromeInset(c, 8);
}
double homeBottomNavScrollPadding(const InsetContext& c) { return mobileBottomChromeInset(c, 8) + 34; }
double homeTabBottomScrollPadding(const InsetContext& c) { return homeBottomNavScrollPadding(c) + 25; }
double mediaBankQuickActionsBottom(const InsetContext& c) { return homeBottomNavOverlayInset(c) + 28; }
double mediaBankBottomScrollPadding(const InsetContext& c) { return homeBottomNavOverlayInset(c) + 28 + 52 + 12; }

FabMargin journalAddFabMargin(const InsetContext& c, bool over) {
  // With that same 86, the bottom margin over the navigation is 170; otherwise it is 32 + 84 =
  // 116.
  return {0, 0, 14, journalBase(c, over) + 12 + 56 + 16};
}
// Stays 54 above the button's bottom margin for either value of over; change the two sums
// together.
double journalBottomScrollPadding(const InsetContext& c, bool over) { return journalBase(c, over) + 12 + 56 + 56 + 14; }
double journalSectionNavBottomPadding(const InsetContext& c, bool over) {
  return over ? homeBottomNavOverlayInset(c) + 20 : mobileBottomChromeInset(c, 4);
}

}  // namespace vantrel
