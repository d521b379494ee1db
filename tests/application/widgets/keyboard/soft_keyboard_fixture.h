#pragma once
// A window with a real text field (GtkTextView or GtkEntry) above the built-in keyboard, and
// pointer events sent to the keys' own windows as the display delivers them.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "application/widgets/keyboard/keyboard_haptics.h"
#include "application/widgets/keyboard/keyboard_text_target.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"
#include "support/gui_helpers.h"

namespace keyboardtest {

enum class Field { textView, entry };

class SoftKeyboardGuiTest : public testsupport::GuiTest {
 protected:
  // Shows the field and the keyboard in a window of width x height; the field has focus.
  void show(vantrel::VantrelSoftKeyboardInputs inputs = {}, int width = 420, int height = 800,
            Field field = Field::textView) {
    window_->set_default_size(width, height);
    view_ = nullptr;
    entry_ = nullptr;
    dismissRequests_ = sendRequests_ = 0;
    box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    if (field == Field::entry) {
      entry_ = Gtk::make_managed<Gtk::Entry>();
      box_->pack_start(*entry_, Gtk::PACK_SHRINK);
      target_ = std::make_unique<vantrel::EntryTextTarget>(*entry_);
    } else {
      view_ = Gtk::make_managed<Gtk::TextView>();
      view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
      box_->pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
      target_ = std::make_unique<vantrel::TextViewTextTarget>(*view_);
    }
    if (field == Field::entry) box_->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
    inputs.target = target_.get();
    if (!inputs.onDismissRequest) inputs.onDismissRequest = [this] { ++dismissRequests_; };
    if (!inputs.onSendRequest) inputs.onSendRequest = [this] { ++sendRequests_; };
    keyboard_ = Gtk::make_managed<vantrel::VantrelSoftKeyboard>(inputs);
    box_->pack_end(*keyboard_, Gtk::PACK_SHRINK);
    window_->add(*box_);
    window_->show_all();
    target_->requestFocus();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*keyboard_));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }

  void TearDown() override {
    if (countingHaptics_) vantrel::setKeyboardHapticSinkForTesting(nullptr);
    countingHaptics_ = false;
    keyboard_ = nullptr;
    if (window_) window_->remove();
    target_.reset();
    GuiTest::TearDown();
  }

  // Inputs without automatic capitals and split halves, at `speed`.
  static vantrel::VantrelSoftKeyboardInputs plain(
      vantrel::InAppKeyboardResponseSpeed speed = vantrel::InAppKeyboardResponseSpeed::normal) {
    vantrel::VantrelSoftKeyboardInputs in;
    in.autoCapitalize = false;
    in.splitView = false;
    in.responseSpeed = speed;
    return in;
  }

  // Counts the keyboard's selection clicks from now on.
  const int& countHaptics() {
    hapticClicks_ = 0;
    countingHaptics_ = true;
    vantrel::setKeyboardHapticSinkForTesting([this] { ++hapticClicks_; });
    return hapticClicks_;
  }

  // The key shown now whose accessible name (or label) is `name`; a letter in either case.
  vantrel::VantrelKeyboardKey* key(const std::string& name) {
    for (auto* k : keyboard_->keys())
      if (k->accessibleName() == name) return k;
    for (auto* k : keyboard_->keys())
      if (g_utf8_strlen(name.c_str(), -1) == 1 && g_ascii_strcasecmp(k->accessibleName().c_str(), name.c_str()) == 0)
        return k;
    return nullptr;
  }

  // Mouse events (press, motion with the button held, release) at (dx, dy) from the key's centre.
  void pointer(vantrel::VantrelKeyboardKey& k, GdkEventType type, double dx = 0, double dy = 0) {
    send(k, type, dx, dy, [type](GdkEvent* e, double x, double y, double xr, double yr) {
      if (type == GDK_MOTION_NOTIFY) {
        e->motion.x = x, e->motion.y = y, e->motion.x_root = xr, e->motion.y_root = yr;
        e->motion.state = GDK_BUTTON1_MASK, e->motion.time = GDK_CURRENT_TIME;
      } else {
        e->button.button = 1;
        e->button.x = x, e->button.y = y, e->button.x_root = xr, e->button.y_root = yr;
        e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        e->button.time = GDK_CURRENT_TIME;
      }
    });
  }

  // A touch event of finger `finger` (1, 2, ...).
  void touch(vantrel::VantrelKeyboardKey& k, GdkEventType type, int finger, double dx = 0, double dy = 0) {
    send(k, type, dx, dy, [finger](GdkEvent* e, double x, double y, double xr, double yr) {
      e->touch.sequence = reinterpret_cast<GdkEventSequence*>(static_cast<std::intptr_t>(finger));
      e->touch.x = x, e->touch.y = y, e->touch.x_root = xr, e->touch.y_root = yr;
      e->touch.time = GDK_CURRENT_TIME;
    });
  }

  // An event on the key's own window, as the display delivers it; `fill` sets its position.
  void send(vantrel::VantrelKeyboardKey& k, GdkEventType type, double dx, double dy,
            const std::function<void(GdkEvent*, double, double, double, double)>& fill) {
    // A key just built is placed and shown with the next frame.
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return k.get_mapped() && k.get_allocated_width() > 1; }));
    GdkWindow* window = k.get_window()->gobj();
    const double x = k.get_allocated_width() / 2.0 + dx, y = k.get_allocated_height() / 2.0 + dy;
    int ox = 0, oy = 0;
    gdk_window_get_origin(window, &ox, &oy);
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(window));
    fill(e, x, y, ox + x, oy + y);
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
  }

  // Press and release on the key named `name`, then let the keyboard redraw.
  void tap(const std::string& name) {
    auto* k = key(name);
    ASSERT_TRUE(k) << "no key " << name;
    pointer(*k, GDK_BUTTON_PRESS);
    pointer(*k, GDK_BUTTON_RELEASE);
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
  void type(const std::string& keys) {
    for (char c : keys) tap(c == ' ' ? std::string("Space") : std::string(1, c));
  }
  // Holds the key past the long-press delay on the fake clock.
  vantrel::VantrelKeyboardKey& hold(const std::string& name) {
    auto* k = key(name);
    EXPECT_TRUE(k) << "no key " << name;
    pointer(*k, GDK_BUTTON_PRESS);
    advanceInFrames(std::chrono::milliseconds(vantrel::VantrelKeyboardKey::kLongPressMs));
    return *k;
  }

  // Moves the fake clock in 16 ms steps, letting each step's redraws happen as frames would.
  void advanceInFrames(std::chrono::milliseconds total) {
    for (auto left = total; left.count() > 0; left -= std::chrono::milliseconds(16)) {
      EXPECT_TRUE(testsupport::pumpUntilIdle());
      clock_.advance(std::min(left, std::chrono::milliseconds(16)));
    }
    EXPECT_TRUE(testsupport::pumpUntilIdle());
  }

  std::string text() const { return vantrel::keyboardUtf8(target_->value().text); }
  int caret() const { return target_->value().selectionExtent; }
  void setText(const std::u16string& text, int caret) {
    target_->setValue(vantrel::KeyboardTextValue::collapsed(text, caret));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }

  Gtk::Box* box_ = nullptr;
  Gtk::TextView* view_ = nullptr;
  Gtk::Entry* entry_ = nullptr;
  std::unique_ptr<vantrel::KeyboardTextTarget> target_;
  vantrel::VantrelSoftKeyboard* keyboard_ = nullptr;
  int dismissRequests_ = 0;
  int sendRequests_ = 0;
  int hapticClicks_ = 0;
  bool countingHaptics_ = false;
};

}  // namespace keyboardtest
