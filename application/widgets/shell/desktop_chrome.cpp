/*
 * Fills the row once, in the constructor; with a null leftRail the child stands alone.
 */
#include "application/widgets/shell/desktop_chrome.h"

namespace vantrel {

DesktopChrome::DesktopChrome(Gtk::Widget& child, Gtk::Widget* leftRail) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  if (leftRail) pack_start(*leftRail, Gtk::PACK_SHRINK);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace vantrel
