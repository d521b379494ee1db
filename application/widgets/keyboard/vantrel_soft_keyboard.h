#pragma once
// The built-in on-screen keyboard. The keyboard host places it at the bottom of the window while
// a text field is bound and passes its inputs on every rebuild (setInputs); the keyboard owns
// none of them. It edits the field only through the KeyboardTextTarget and never takes focus.
#include <gtkmm/eventbox.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/widgets/keyboard/keyboard_tween.h"
#include "application/widgets/keyboard/keyboard_palette.h"
#include "application/widgets/keyboard/keyboard_text_target.h"
#include "application/widgets/keyboard/soft_keyboard_pages.h"

namespace vantrel {

struct VantrelSoftKeyboardInputs {
  // The bound field (text controller and focus node in one); may be null while unbound.
  KeyboardTextTarget* target = nullptr;
  // After every edit the keyboard applies.
  std::function<void()> onChanged;
  InAppKeyboardLayout layout = InAppKeyboardLayout::qwerty;
  // Enter runs this when given (the field's action); without it Enter inserts a line feed.
  std::function<void()> onSubmit;
  // The emoji key: the host passes VantrelComposerBridge::requestEmojiAccessory.
  std::function<void()> onEmojiRequest;
  // The dismiss swipe: the host passes VantrelComposerBridge::requestDismissKeyboardHost.
  std::function<void()> onDismissRequest;
  // The xD key in an empty field: the host passes VantrelComposerBridge::requestSendComposerMessage.
  std::function<void()> onSendRequest;
  bool haptics = true;
  bool splitView = true;
  std::function<void(bool)> onSplitViewChanged;
  bool autoCapitalize = true;
  bool returnToLettersAfterSymbol = true;
  InAppKeyboardResponseSpeed responseSpeed = InAppKeyboardResponseSpeed::normal;
  VantrelKeyboardPage firstPage = VantrelKeyboardPage::letters;
  InAppKeyboardAppearance appearance = InAppKeyboardAppearance::purple;
  InAppKeyboardSize size = InAppKeyboardSize::normal;
  bool digitHints = true;
  bool xdKey = true;
  InAppKeyboardBorderSettings border;
};

enum class VantrelShiftMode { off, once, locked };

class VantrelKeyboardKey;
class SoftKeyboardBehaviour;

class VantrelSoftKeyboard : public Gtk::EventBox, public KeyboardPaletteScope {
 public:
  explicit VantrelSoftKeyboard(VantrelSoftKeyboardInputs inputs);
  ~VantrelSoftKeyboard() override;

  // The host's rebuild with new inputs (a new target, first page, split or capitals input).
  void setInputs(VantrelSoftKeyboardInputs inputs);
  const VantrelSoftKeyboardInputs& inputs() const { return inputs_; }

  // The keyboard's own state, for its host and tests.
  VantrelKeyboardPage page() const;
  VantrelShiftMode shiftMode() const;
  bool splitView() const;
  const std::vector<std::string>& accents() const;
  bool scrubActive() const;
  // The keys shown now (the accent strip's included), in row order.
  std::vector<VantrelKeyboardKey*> keys() const;
  // The tray or a key is still easing to a new colour.
  bool isAnimating() const;
  // Contact with the keyboard, by mouse or touch: down with the first contact, up (or cancelled:
  // a broken grab, a cancelled touch) when the last one ends. Handlers run last, so they may take
  // the keyboard down.
  sigc::signal<void()>& signal_pointer_down() { return pointerDown_; }
  sigc::signal<void()>& signal_pointer_up() { return pointerUp_; }
  sigc::signal<void()>& signal_pointer_cancel() { return pointerCancel_; }

  const KeyboardPalette& keyboardPalette() const override { return palette_; }
  const InAppKeyboardBorderSettings& keyboardBorder() const override { return inputs_.border; }
  bool keyboardCircularKeys() const override { return inputs_.size == InAppKeyboardSize::miniRound; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_style_updated() override;

 private:
  bool onTouch(GdkEventTouch* event);
  friend class SoftKeyboardBehaviour;
  void rebuild();
  // Redraws the keys from the current state at the next main-loop turn (one per turn).
  void queueRebuild();
  // Runs the dismiss swipe's unfocus and host request from the main loop.
  void queueDismiss();
  void refreshPalette();

  VantrelSoftKeyboardInputs inputs_;
  KeyboardPalette palette_;
  std::unique_ptr<SoftKeyboardBehaviour> behaviour_;
  struct View;
  std::unique_ptr<View> view_;
  bool wide_ = false;
  double keyHeight_ = 0;
  GdkEventSequence* swipeSequence_ = nullptr;  // the touch the swipe follows (none: the mouse)
  sigc::connection rebuildIdle_, dismissIdle_, firstFrameIdle_;
  sigc::signal<void()> pointerDown_, pointerUp_, pointerCancel_;
  std::set<GdkEventSequence*> contacts_;  // touches on the keyboard; nullptr stands for the mouse
  void contactBegins(GdkEventSequence* contact);
  void contactEnds(GdkEventSequence* contact, bool cancelled);
  KeyboardTween<Gdk::RGBA> tray_{GTK_WIDGET(gobj())};
};

}  // namespace vantrel
