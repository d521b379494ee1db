#pragma once
// The vault's PIN entry: a lock icon, a title and explanation, six boxes that fill as digits are
// entered, a keypad whose digit keys sit in an order drawn from the secure random source when the
// pad is made (kept for its life), and a submit button. Collects exactly six digits and hands
// them to the owner, which verifies them, shows errors and marks the pad busy. A hardware
// keyboard works as well. For a new order and an empty entry the owner makes a new pad.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// The ten digit texts "0".."9" in a uniformly shuffled order from the secure random source.
std::array<std::string, 10> shuffledPinPadDigits();
// Pads made from now on take this order instead (none: shuffled again); pictures of a pad in
// tests compare against a fixed order.
void setPinPadDigitOrderForTesting(std::optional<std::array<std::string, 10>> order);
// The width of one PIN box for a screen width: clamp((clamp(w - 128, 180, 296) - 40) / 6, 28, 46).
double pinPadBoxWidth(double screenWidth);

class PersonalVaultPinPad : public Gtk::ScrolledWindow {
 public:
  static constexpr std::size_t kPinLength = 6;
  struct Settings {
    std::string key;  // the owner's identity of this pad
    std::string title, subtitle, submitLabel;
    std::optional<std::string> errorText;
    bool busy = false;
    std::function<void(const std::string& pin)> onSubmit;
    std::function<void()> onChanged;
  };

  explicit PersonalVaultPinPad(Settings settings);
  ~PersonalVaultPinPad() override;
  // The owner's changes that keep this pad (texts, error, busy); the entry and order stay.
  void update(const std::string& title, const std::string& subtitle, const std::string& submitLabel,
              std::optional<std::string> errorText, bool busy);

  const std::string& key() const { return settings_.key; }
  const std::array<std::string, 10>& digits() const { return digits_; }
  std::size_t enteredCount() const { return entered_.size(); }
  bool busy() const { return settings_.busy; }
  std::string titleText() const { return title_.get_text(); }
  std::string subtitleText() const { return subtitle_.get_text(); }
  std::optional<std::string> shownError() const;
  // The key showing `digit` (0..9) and the others, as the user taps them.
  Gtk::Button& digitKey(int digit);
  Gtk::Button& backspaceKey() { return backspace_; }
  Gtk::Button& submitButton() { return submit_; }
  bool submitShowsSpinner() const { return submit_.get_child() == &spinner_; }
  // A hardware key as the window delivers it; true when the pad handled it.
  bool handleKey(guint keyval, GdkEventType type = GDK_KEY_PRESS);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class Dots;
  void append(const std::string& digit);
  void backspace();
  void submit();
  void refresh();

  Settings settings_;
  std::array<std::string, 10> digits_;
  std::string entered_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Image lock_;
  Gtk::Label title_, subtitle_, error_;
  Dots* dots_ = nullptr;
  Gtk::Grid keypad_;
  std::array<Gtk::Button*, 10> keys_{};  // by position in digits_
  Gtk::Button backspace_, submit_;
  Gtk::Label submitLabel_;
  Gtk::Spinner spinner_;
  sigc::connection resize_;
  double pendingBoxWidth_ = 0;
};

}  // namespace vantrel
