#pragma once
// The one dialog frame: accent icon tile, centred title, optional message and content, and a row
// or column of large rounded buttons. Shown over the root overlay behind a 42 % black barrier.
#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

enum class AppDialogActionStyle { cancel, primary, destructive, text };

struct AppDialogAction {
  std::string label;
  std::function<void()> callback;  // none: the button is disabled
  AppDialogActionStyle style = AppDialogActionStyle::primary;
  std::string iconName;
};

struct AppDialogSpec {
  std::string title;
  Gtk::Widget* titleLeading = nullptr;
  Gtk::Widget* titleTrailing = nullptr;
  std::string message;
  Gtk::Widget* content = nullptr;
  std::string iconName;
  std::optional<std::string> accent;  // "#RRGGBB"
  std::vector<AppDialogAction> actions;
  bool destructive = false;
};

class AppDialog : public Gtk::Box {
 public:
  explicit AppDialog(AppDialogSpec spec);
  // The card width for a screen width: screen - 56, clamped to 260..420.
  static int cardWidthFor(int screenWidth);
  const std::string& accent() const { return accent_; }
  bool hasMessage() const { return hasMessage_; }
  std::string messageText() const { return message_ ? std::string(message_->get_text()) : std::string{}; }
  int actionCount() const { return actionCount_; }
  // Re-reads the message every `interval` while the dialog lives (a countdown, say); a blank
  // text hides it. Only a dialog opened with a message has one to follow.
  void followMessage(std::function<std::string()> read, std::chrono::milliseconds interval);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string accent_;
  bool hasMessage_ = false;
  Gtk::Label* message_ = nullptr;
  platform::Timer messageTimer_;
  int actionCount_ = 0;
};

// Shows a dialog; the result is what an action closes it with, or empty (barrier, Escape).
// Actions close the dialog through closeAppDialog(value).
platform::Task<std::any> showAppDialog(Gtk::Widget* context, AppDialogSpec spec, bool barrierDismissible = true);
void closeAppDialog(std::any value = {});

// A yes/no question: true only for the confirm button; false for cancel; none for the barrier.
platform::Task<std::optional<bool>> showAppConfirmDialog(Gtk::Widget* context, const std::string& title,
                                                         const std::string& confirmLabel,
                                                         const std::string& message = {},
                                                         std::optional<std::string> cancelLabel = std::nullopt,
                                                         bool destructive = false, std::string iconName = {},
                                                         std::optional<std::string> accent = std::nullopt);

}  // namespace vantrel
