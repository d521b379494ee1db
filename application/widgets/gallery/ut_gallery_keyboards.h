#pragma once
// "Select more" and "Select multiple" first take the on-screen keyboards down, so the whole
// gallery stays in view while the user picks.
namespace Gtk {
class Widget;
}

namespace vantrel {

// Unfocuses what holds the focus in `context`'s window (the system keyboard goes with it) and
// asks the in-app keyboard host to drop its keyboard.
void dismissOnScreenKeyboards(Gtk::Widget& context);

}  // namespace vantrel
