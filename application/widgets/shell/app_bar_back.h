#pragma once
// The two leading controls of page app bars: the back arrow, and back plus home.
#include <functional>
#include <string>

namespace Gtk {
class Button;
class Box;
}  // namespace Gtk

namespace vantrel {

// Managed. Pressing runs onPressed, else goes back on the root navigator.
Gtk::Button* appBarBackButton(std::function<void()> onPressed = {});
// Managed, as narrow as its content: the back button, then a home button (homeTooltip: "Home" /
// "Kezdőlap") that returns to the first page.
Gtk::Box* appBarBackAndHomeLeading(const std::string& homeTooltip);

}  // namespace vantrel
