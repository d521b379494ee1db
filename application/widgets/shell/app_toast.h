#pragma once
// Short outcomes: one toast at a time over the whole window; gone after 2.8 s or on a tap.
#include <string>

namespace Gtk {
class Widget;
}

namespace vantrel {

enum class AppToastKind { message, success, error, info };

class AppToastView;

class AppToast {
 public:
  static constexpr int kLifetimeMs = 2800, kSlideMs = 450;
  static void show(Gtk::Widget* context, const std::string& message, AppToastKind kind = AppToastKind::message,
                   bool preferTop = false);
  static void success(Gtk::Widget* context, const std::string& message, bool preferTop = false);
  static void error(Gtk::Widget* context, const std::string& message, bool preferTop = false);
  static void info(Gtk::Widget* context, const std::string& message, bool preferTop = false);
  static void hide();
  // The toast showing now (tests).
  static AppToastView* current();
};

}  // namespace vantrel
