#pragma once
// Emptying a container. gtkmm 3's remove() hands a managed child back to the caller instead of
// freeing it, so a rebuild that only removes leaks every child it ever made; a member widget,
// on the other hand, must only be taken out. Managed children are freed on the next idle, as a
// rebuild often runs inside a signal of one of the children it replaces.
#include <glibmm/main.h>
#include <gtkmm/container.h>

namespace vantrel {

inline void discardChild(Gtk::Container& container, Gtk::Widget& child) {
  const bool managed = child.is_managed_();
  container.remove(child);
  if (managed) Glib::signal_idle().connect_once([w = &child] { delete w; });
}

inline void discardChildren(Gtk::Container& container) {
  for (auto* child : container.get_children()) discardChild(container, *child);
}

}  // namespace vantrel
