#pragma once
// The home footer's "Allow one screenshot" button: nothing while capture protection is off;
// otherwise a tap grants the 43-second allowance with its toasts, and while it runs the button is
// faded, says so, and carries a badge counting the seconds left.
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class HomeFooterIconButton;

// The one action behind every control that grants the allowance: an info toast, the allowance,
// then (while `context` is still shown and protection is on) a success toast.
platform::Task<void> allowOneScreenshotWithFeedback(Gtk::Widget& context, platform::state::ProviderContainer& container);

class AllowOneScreenshotFooterButton : public Gtk::Box {
 public:
  explicit AllowOneScreenshotFooterButton(platform::state::ProviderContainer& container);
  // The button while protection is on (none while it is off).
  HomeFooterIconButton* button() const { return button_; }
  std::optional<int> badgeSeconds() const { return badgeSeconds_; }

 private:
  void update();
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  HomeFooterIconButton* button_ = nullptr;
  std::optional<int> badgeSeconds_;
  std::optional<std::pair<bool, std::optional<int>>> shown_;
};

}  // namespace vantrel
