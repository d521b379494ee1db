#pragma once
// Bottom distances (logical px) that keep lists, buttons and quick actions clear of the floating
// navigation bar and the system's bottom strip in the compact layout.
namespace vantrel {

struct InsetContext {
  bool compact = false;         // usesCompactLayoutInsets
  double systemBottomPadding = 0;
  double viewBottomInset = 0;   // on-screen keyboard; NaN counts as none
  double textScale = 1.0;
};

struct FabMargin {
  double left, top, right, bottom;
};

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
