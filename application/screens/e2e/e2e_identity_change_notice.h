#pragma once
// The chat's notice that the partner's published key changed since the user accepted one: the
// safety number is new. It stays until the user looks at the number (the contact's page) or
// dismisses it; meanwhile the chat's lock badge is off.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct E2eIdentityChangeTexts {
  static std::string body(bool hungarian);
  static std::string view(bool hungarian);
  static std::string dismiss(bool hungarian);
};

// Whether the chat's lock badge may show: not while a key change waits to be looked at.
bool e2eLockBadgeAllowed(platform::state::ProviderContainer& container, const std::string& conversationId);

class E2eIdentityChangeNotice : public Gtk::Box {
 public:
  struct Actions {
    std::function<void()> openSafetyNumber;         // the contact's page, which shows the number
    std::function<platform::Task<void>()> dismiss;  // none: the service accepts the new key
  };
  E2eIdentityChangeNotice(platform::state::ProviderContainer& container, std::string conversationId, Actions actions);

  bool shown() const { return strip_.get_visible(); }
  const Gtk::Label& text() const { return text_; }
  Gtk::Button& viewButton() { return view_; }
  Gtk::Button& dismissButton() { return dismiss_; }

 private:
  void apply(bool pending);

  platform::state::WatchScope watch_;
  std::string conversationId_;
  Actions actions_;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label text_;
  Gtk::Button view_, dismiss_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
