#pragma once
// The toolkit-level fallback of toasts: a floating bar at the bottom of a window, for contexts
// that sit outside the root overlay. One at a time; gone after its lifetime.
#include <memory>
#include <string>

namespace Gtk {
class Window;
}

namespace vantrel {

class AppSnackBar {
 public:
  // Hides the bar showing now, then shows the plain text over the bottom of parent.
  static void show(Gtk::Window& parent, const std::string& text, int lifetimeMs);
  static void hide();
  // The bar's window and text while one shows (tests).
  static Gtk::Window* currentWindow();
  static std::string currentText();
};

}  // namespace vantrel
