/*
 * Derives the keyboard's height from the window's: a key takes a clamped share of it, scaled by
 * the size setting, and four rows plus a fixed frame and the safe area make the total.
 */
#include "application/widgets/keyboard/keyboard_metrics.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vantrel {

double vantrelKeyboardSizeFactor(InAppKeyboardSize size) {
  switch (size) {
    case InAppKeyboardSize::normal: return 1.0;
    case InAppKeyboardSize::compact: return 0.8;
    case InAppKeyboardSize::mini:
    case InAppKeyboardSize::miniRound: return 0.6;
  }
  return 1.0;
}

double vantrelKeyboardKeyHeightFor(InAppKeyboardSize size, double screenHeight) {
  // At a height of 700 the base is 52.5 and compact gives 42. At 400 the base is raised from 30 to
  // 42, and mini's 25.2 is raised to 28.
  const double base = std::clamp(0.075 * screenHeight, 42.0, 56.0);
  return std::clamp(base * vantrelKeyboardSizeFactor(size), 28.0, 56.0);
}

double vantrelSoftKeyboardEstimateHeightFor(InAppKeyboardSize size, double bottomSafeArea, double screenHeight) {
  return 4 * vantrelKeyboardKeyHeightFor(size, screenHeight) + kVantrelKeyboardFrameHeight + bottomSafeArea;
}

double vantrelKeyboardViewHeight(const Gtk::Widget& context) {
  const Gtk::Widget* top = const_cast<Gtk::Widget&>(context).get_toplevel();
  if (top && top->get_is_toplevel()) {
    const int h = top->get_allocated_height();
    // GTK reports 1 before the first layout, so the default height stands in until then.
    if (h > 1) return h;
    if (auto* window = dynamic_cast<const Gtk::Window*>(top)) {
      int w = 0, dh = 0;
      window->get_default_size(w, dh);
      if (dh > 0) return dh;
    }
  }
  // Zero still yields usable keys, since the base is clamped up to 42.
  return 0;
}

double vantrelKeyboardKeyHeight(const Gtk::Widget& context, InAppKeyboardSize size) {
  return vantrelKeyboardKeyHeightFor(size, vantrelKeyboardViewHeight(context));
}

// X11 windows have no system bars over them: the bottom safe area is empty.
double vantrelSoftKeyboardEstimateHeight(const Gtk::Widget& context, InAppKeyboardSize size) {
  return vantrelSoftKeyboardEstimateHeightFor(size, 0, vantrelKeyboardViewHeight(context));
}

}  // namespace vantrel
