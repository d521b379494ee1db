#pragma once
// The app-wide layers around the root navigator's pages. Each layer is a named slot (one of
// kRootLayerSlots) that a feature fills through its registration; it wraps the content and
// returns what takes its place. A slot nobody filled passes the content through unchanged (no
// extra widget), except the phone's keyboard dismiss scope, which the shell provides itself.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class GestureMultiPress;
}

namespace vantrel {

Gtk::Widget& applyAppRootLayer(const std::string& name, Gtk::Widget& content);

// On a Lomiri phone: a tap outside text fields takes the input focus away (the on-screen
// keyboard follows), unless the tap guard asks to keep it.
class KeyboardDismissScope : public Gtk::EventBox {
 public:
  explicit KeyboardDismissScope(Gtk::Widget& child);
  ~KeyboardDismissScope() override;
  static void setTapGuard(std::function<bool()> keepKeyboard);

 private:
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
};

// Everything between the root overlay and the page stack.
class AppPageWrapper : public Gtk::Box {
 public:
  struct Environment {
    bool lomiriMobile = false;      // the Lomiri phone layout
    bool ubuntuTouchSession = false;
  };
  AppPageWrapper(Gtk::Widget& content, Environment env);
  ~AppPageWrapper() override;
  // On a desktop the signed-out pages sit in the desktop frame.
  void setSignedIn(bool signedIn);
  bool inDesktopChrome() const { return chrome_ != nullptr; }
  // Hands the content back (its owner is going); the wrapper no longer touches it.
  void releaseContent();
  // Called from the destructor (the toolkit may destroy the wrapper before its owner).
  void setOnDestroyed(std::function<void()> fn) { onDestroyed_ = std::move(fn); }

 private:
  Gtk::Widget& content_;
  Environment env_;
  Gtk::Box desktopSlot_;
  Gtk::Widget* chrome_ = nullptr;
  bool released_ = false;
  std::function<void()> onDestroyed_;
};

}  // namespace vantrel
