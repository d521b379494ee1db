#pragma once
// The keyboard host stands over the pages of an Ubuntu Touch session and decides, for the text
// field that has focus, which keyboard serves it: the built-in keyboard laid over the bottom of
// the window, or the system input method, for which it keeps an empty slot of the expected
// height (with a fallback hint when the system keyboard seems not to come), or nothing. Either
// way the pages below are laid out above the room the keyboard takes, and that room is published
// through keyboardViewInsetProvider.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "application/core/keyboard/keyboard_prefs_types.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/widgets/keyboard/soft_keyboard_pages.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace Gtk {
class CssProvider;
}

namespace vantrel {

class FeatureRegistry;
class KeyboardTextTarget;
class VantrelSoftKeyboard;

// The numeric page for phone and number fields, letters for everything else.
VantrelKeyboardPage vantrelKeyboardPageFor(std::optional<KeyboardType> type);

// The toolkit's text-input service as the host uses it: show or hide the system on-screen
// keyboard for the focused field (on GTK 3 the input method follows the field's
// inhibit-on-screen-keyboard hint). Counts its requests for tests.
struct SystemKeyboardRequests {
  int shows = 0;
  int hides = 0;
};
const SystemKeyboardRequests& systemKeyboardRequests();
void resetSystemKeyboardRequestsForTesting();

// The empty area kept under a system keyboard, with the fallback hint bar above it.
class LomiriKeyboardSlot : public Gtk::Box {
 public:
  LomiriKeyboardSlot();
  void configure(double reserveHeight, bool hintShown, std::function<void()> fallback);
  bool hintShown() const { return hintShown_; }
  Gtk::EventBox& hintBar() { return hintBar_; }
  Gtk::EventBox& reserveArea() { return reserve_; }

 private:
  Gtk::EventBox hintBar_;
  Gtk::Label hintLabel_;
  Gtk::EventBox reserve_;
  bool hintShown_ = false;
  std::function<void()> fallback_;
  Glib::RefPtr<Gtk::CssProvider> hintStyle_;
  std::string hintCss_;
};

class VantrelKeyboardHost : public Gtk::Overlay {
 public:
  explicit VantrelKeyboardHost(Gtk::Widget& child);
  ~VantrelKeyboardHost() override;

  // The application's lifecycle by state name ("resumed", "inactive", "paused", ...).
  void onLifecycle(const std::string& state);
  // The bottom inset the platform reports for its own keyboard (none on X11: the runner's
  // Lomiri adaptation may set it); above 80 a system keyboard counts as visible.
  void setPlatformBottomInset(double inset);

  // What the host shows, for tests and screenshots.
  bool bound() const { return target_ != nullptr && boundWidget_ != nullptr; }
  Gtk::Widget* boundField() const { return boundWidget_; }
  bool showsSoftKeyboard() const;
  bool showsLomiriSlot() const;
  bool fallbackHintShown() const { return hintShown_; }
  bool fallbackPending() const { return fallbackTimer_.isActive(); }
  bool systemKeyboardRequested() const { return systemRequested_; }
  double bottomInset() const { return inset_; }
  VantrelSoftKeyboard* softKeyboard() const { return keyboard_; }
  LomiriKeyboardSlot& lomiriSlot() { return slot_; }
  Gtk::Widget& content() { return frame_; }

  // The bridge's dismiss request.
  void forceDismissHostKeyboard();
  // Binding for whatever field has focus (focus changes, the bridge's rebind, resume).
  void onFocusChange();

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void bindTarget(Gtk::Widget* field);
  void bindController(std::unique_ptr<KeyboardTextTarget> target);
  void bindSticky(Gtk::Widget* field);
  void onTypedText();
  void onStickyFocusNode();
  void dismiss(bool hideSystemKeyboard = true);
  void unbind();
  void setHostBound(bool bound);
  void syncSystemIme();
  void showSystemIme();
  void hideSystemIme();
  void fallBackToInAppKeyboard();
  platform::Task<void> runFallback();
  void recoverBindingAfterPointerUp();
  void update();
  void updateKeyboardInputs();
  bool keyboardWanted() const;
  bool servesField(Gtk::Widget& focus) const;
  std::pair<Gtk::Overlay*, Gtk::Widget*> overlayLayerOf(Gtk::Widget* field) const;
  static void moveSurface(Gtk::Widget& surface, Gtk::Overlay& to);
  void setLayerInset(Gtk::Widget* layer, double inset);

  // What the keyboard was last given, less its callbacks.
  struct InputsSeen {
    KeyboardTextTarget* target = nullptr;
    InAppKeyboardLayout layout{};
    bool haptics = false, splitView = false, autoCapitalize = false, returnToLetters = false;
    InAppKeyboardResponseSpeed speed{};
    VantrelKeyboardPage firstPage{};
    InAppKeyboardAppearance appearance{};
    InAppKeyboardSize size{};
    bool digitHints = false, xdKey = false;
    InAppKeyboardBorderSettings border;
    bool submits = false;
    bool operator==(const InputsSeen&) const = default;
  };

  platform::Lifetime lifetime_;
  platform::state::WatchScope scope_;
  Gtk::EventBox frame_;
  LomiriKeyboardSlot slot_;
  VantrelSoftKeyboard* keyboard_ = nullptr;  // managed, an overlay child once built
  Glib::RefPtr<Gtk::GestureMultiPress> pointerUps_;

  std::unique_ptr<KeyboardTextTarget> target_;
  Gtk::Widget* boundWidget_ = nullptr;
  sigc::connection typed_, sticky_, boundGone_, toplevelFocus_;
  bool pointerOnKeyboard_ = false;
  bool hintShown_ = false;
  platform::Timer fallbackTimer_;
  bool systemRequested_ = false;
  double platformInset_ = 0;
  double inset_ = 0;
  double framedInset_ = 0;
  Gtk::Widget* insetLayer_ = nullptr;  // the dialog content given the keyboard's room
  int insetLayerMargin_ = 0;
  int lastWidth_ = -1, lastHeight_ = -1;
  InputsSeen inputsSeen_;
};

// Places the host over the pages on an Ubuntu Touch session and tells it the lifecycle.
void registerKeyboardHostFeature(FeatureRegistry& registry);

}  // namespace vantrel
