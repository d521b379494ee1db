#pragma once
// The look of the account screens, installed once beside the application theme.

namespace vantrel {

void ensureAccountStyle();

}  // namespace vantrel

#include <string>

namespace Gtk {
class Box;
class Widget;
}  // namespace Gtk

namespace vantrel {

// A page's bar: back button, title and an optional trailing control.
Gtk::Box* makeAccountAppBar(const std::string& title, Gtk::Widget* trailing = nullptr);

}  // namespace vantrel
