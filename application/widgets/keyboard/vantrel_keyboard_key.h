#pragma once
// One key of the built-in keyboard (also used by panels that take the keyboard's place). It draws
// itself from the nearest KeyboardPaletteScope above it and reports raw pointer contact, taps and
// long presses. The description is immutable; setConfig() swaps it for a new one.
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

#include "application/widgets/keyboard/keyboard_tween.h"
#include "platform/async/timer.h"

namespace vantrel {

enum class VantrelKeyIcon { none, enter, backspace, shift, capsLock, emoji, close };

struct VantrelKeyboardKeyConfig {
  std::optional<std::string> label;
  std::optional<std::string> hint;      // top-right corner (the digit hint)
  VantrelKeyIcon icon = VantrelKeyIcon::none;  // drawn instead of the label when set
  std::optional<std::string> semanticLabel;  // accessible name; the label when absent
  std::optional<std::string> caption;   // lower-left corner (the space bar)
  double height = 42;

  std::function<void()> onTap;  // released without a long press
  std::function<void()> onLongPress;
  std::function<void()> onLongPressStart;
  std::function<void(double dx, double dy)> onLongPressMoveUpdate;  // offset from the press origin
  std::function<void()> onLongPressEnd;
  std::function<void()> onLongPressCancel;
  std::function<void()> onPointerDown;
  std::function<void()> onPointerUp;
  std::function<void()> onPointerCancel;

  bool functional = false;
  bool highlighted = false;
  bool primary = false;
  bool elongated = false;  // wide key; a stadium under circular keys
  std::optional<double> elevation;
};

class VantrelKeyboardKey : public Gtk::DrawingArea {
 public:
  // The toolkit's standard long-press delay and the movement that cancels a tap.
  static constexpr int kLongPressMs = 500;
  static constexpr double kTouchSlop = 18;

  explicit VantrelKeyboardKey(VantrelKeyboardKeyConfig config);
  ~VantrelKeyboardKey() override;

  const VantrelKeyboardKeyConfig& config() const { return config_; }
  void setConfig(VantrelKeyboardKeyConfig config);
  // The accessible name: the semantic label, else the label.
  std::string accessibleName() const;
  // A colour change is still easing in.
  bool isAnimating() const { return fill_.isRunning() || roundness_.isRunning(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  void on_unrealize() override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  bool onTouch(GdkEventTouch* event);
  void beginContact(double xRoot, double yRoot);
  void moveContact(double xRoot, double yRoot);
  void endContact();
  void cancelPointer();
  void applyAccessibleName();

  VantrelKeyboardKeyConfig config_;
  bool down_ = false;
  bool tapPossible_ = false;
  bool longPressActive_ = false;
  double originX_ = 0, originY_ = 0;
  // The touch that holds the key (none for the mouse); each finger holds its own key.
  GdkEventSequence* sequence_ = nullptr;
  platform::Timer longPressTimer_;
  KeyboardTween<Gdk::RGBA> fill_{GTK_WIDGET(gobj())};
  KeyboardTween<double> roundness_{GTK_WIDGET(gobj())};  // 0: rounded rectangle, 1: circle or stadium
};

}  // namespace vantrel
