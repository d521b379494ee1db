#pragma once
// Removing a widget's frame-clock tick where the widget may already be gone.
#include <glib.h>
#include <gtkmm/widget.h>

namespace vantrel {

// Removes the tick `id` from `widget` and clears it. GTK drops a widget's ticks when it destroys
// the widget, and a managed widget's C++ destructor runs after that, with no C object left
// (gobj() is null): there the removal has nothing to do, and calling GTK would assert.
inline void removeTickCallback(Gtk::Widget& widget, guint& id) {
  if (id && widget.gobj()) widget.remove_tick_callback(id);
  id = 0;
}

}  // namespace vantrel
