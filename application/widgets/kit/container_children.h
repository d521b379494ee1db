#pragma once
// Emptying a container. gtkmm 3's remove() hands a managed child back to the caller instead of
// freeing it, so a rebuild that only removes leaks every child it ever made; a member widget,
// on the other hand, must only be taken out. Managed children are freed on the next idle, as a
// rebuild often runs inside a signal of one of the children it replaces.
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vantrel {

inline void discardChild(Gtk::Container& container, Gtk::Widget& child) {
  const bool managed = child.is_managed_();
  container.remove(child);
  if (managed) Glib::signal_idle().connect_once([w = &child] { delete w; });
}

inline void discardChildren(Gtk::Container& container) {
  for (auto* child : container.get_children()) discardChild(container, *child);
}

// Shows exactly the children keyed by `next`, in its order: children of keys no longer there are
// discarded, new keys get `make(key)` (which may give nullptr for nothing to show), and those
// that stay are kept as they are and only moved.
template <class Key, class Make>
void syncKeyedChildren(Gtk::Box& box, std::map<Key, Gtk::Widget*>& shown, const std::vector<Key>& next, Make make) {
  for (auto it = shown.begin(); it != shown.end();) {
    if (std::find(next.begin(), next.end(), it->first) == next.end()) {
      if (it->second) discardChild(box, *it->second);
      it = shown.erase(it);
    } else {
      ++it;
    }
  }
  int position = 0;
  for (const Key& key : next) {
    auto [it, added] = shown.try_emplace(key, nullptr);
    if (added && (it->second = make(key))) {
      box.pack_start(*it->second, Gtk::PACK_SHRINK);
      it->second->show_all();
    }
    if (it->second) box.reorder_child(*it->second, position++);
  }
}

}  // namespace vantrel
