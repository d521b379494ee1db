/*
 * Turns key and mouse presses on the page's window into a pop of the root navigator. attach() ties
 * both handlers to whichever window holds the page and runs again when the page moves in the
 * widget tree; shownOnTop() gates both handlers.
 */
#include "application/widgets/shell/desktop_back.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "application/core/shell/app_navigation.h"

namespace vantrel {

namespace {

// X11 numbers the mouse's back button 8 (GDK names only the first three).
constexpr guint kMouseBackButton = 8;

}  // namespace

DesktopBack::DesktopBack(Gtk::Widget& page) : page_(page) {
  hierarchy_ = page_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
  attach();
}

DesktopBack::~DesktopBack() {
  hierarchy_.disconnect();
  keys_.disconnect();
  buttons_.disconnect();
}

void DesktopBack::attach() {
  // Drops the old window's handlers first, so one press is not handled twice after a move.
  keys_.disconnect();
  buttons_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(page_.get_toplevel());
  if (!window) return;
  keys_ = window->signal_key_press_event().connect(sigc::mem_fun(*this, &DesktopBack::onKey), true);
  buttons_ = window->signal_button_press_event().connect(sigc::mem_fun(*this, &DesktopBack::onButton), false);
}

bool DesktopBack::shownOnTop() const {
  const AppRoute* top = appNavigator().top();
  return page_.get_mapped() && top && top->widget == &page_;
}

bool DesktopBack::onKey(GdkEventKey* event) {
  // The mask drops lock keys such as Caps Lock, which would otherwise make mods nonzero and stop
  // Escape.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool back = (event->keyval == GDK_KEY_Escape && mods == 0) ||
                    ((event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left) && mods == GDK_MOD1_MASK);
  if (!back || !shownOnTop()) return false;
  popAppRoute(appNavigator());  // this binding may be gone from here on
  return true;
}

bool DesktopBack::onButton(GdkEventButton* event) {
  // GDK also sends a double-click event after the second press; the type check keeps it from going
  // back once more.
  if (event->type != GDK_BUTTON_PRESS || event->button != kMouseBackButton || !shownOnTop()) return false;
  popAppRoute(appNavigator());
  return true;
}

}  // namespace vantrel
