#pragma once
// Key and keyboard heights. H is the height of the view the keyboard spans (the toplevel
// window's logical height): a key is 0.075 H clamped to 42..56, times the size factor (1.0, 0.8,
// 0.6, 0.6), clamped to 28..56. The keyboard is four rows of keys plus 29 px of insets and gaps,
// plus the bottom safe area (none on X11), on every page.
#include "application/core/keyboard/keyboard_prefs_types.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

double vantrelKeyboardSizeFactor(InAppKeyboardSize size);
double vantrelKeyboardKeyHeightFor(InAppKeyboardSize size, double screenHeight);
double vantrelSoftKeyboardEstimateHeightFor(InAppKeyboardSize size, double bottomSafeArea, double screenHeight);

// The same for the view `context` lives in (its toplevel's height; 0 safe area on X11).
double vantrelKeyboardViewHeight(const Gtk::Widget& context);
double vantrelKeyboardKeyHeight(const Gtk::Widget& context, InAppKeyboardSize size);
double vantrelSoftKeyboardEstimateHeight(const Gtk::Widget& context, InAppKeyboardSize size);

// The vertical insets (7 above and below) and the three 5 px gaps under the upper rows.
inline constexpr double kVantrelKeyboardFrameHeight = 29;

}  // namespace vantrel
