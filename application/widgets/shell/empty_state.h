#pragma once
// Placeholder of an empty list or search: an emblem with the icon, a bold title and an optional
// message, centred.
#include <gtkmm/box.h>
#include <string>

namespace vantrel {

class EmptyState : public Gtk::Box {
 public:
  EmptyState(const std::string& iconName, const std::string& title, const std::string& message = {},
             const std::string& badgeIconName = {});
};

}  // namespace vantrel
