#pragma once
// Bottom distances (logical px) that keep lists, buttons and quick actions clear of the floating
// navigation bar and the system's bottom strip in the compact layout.
namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// True when the layout at `width` (logical px) is compact, with the layout preference read from
// `container` without listening; the automatic preference when there is no container.
bool usesCompactLayoutInsets(double width, platform::state::ProviderContainer* container);

struct InsetContext {
  bool compact = false;         // usesCompactLayoutInsets
  double systemBottomPadding = 0;
  double viewBottomInset = 0;   // on-screen keyboard; NaN counts as none
  double textScale = 1.0;
};

struct FabMargin {
  double left, top, right, bottom;
};

// The context of a view: `compact` from usesCompactLayoutInsets, so every caller agrees on it.
InsetContext insetContextOf(double width, platform::state::ProviderContainer* container,
                            double systemBottomPadding, double viewBottomInset, double textScale);

double mobileBottomChromeInset(const InsetContext& c, double base);
double homeBottomNavOverlayInset(const InsetContext& c);
double homeBottomNavScrollPadding(const InsetContext& c);
double homeTabBottomScrollPadding(const InsetContext& c);
double mediaBankQuickActionsBottom(const InsetContext& c);
double mediaBankBottomScrollPadding(const InsetContext& c);
FabMargin journalAddFabMargin(const InsetContext& c, bool overNavigation);
double journalBottomScrollPadding(const InsetContext& c, bool overNavigation);
double journalSectionNavBottomPadding(const InsetContext& c, bool overNavigation);

}  // namespace vantrel
