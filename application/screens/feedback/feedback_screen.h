#pragma once
// "Bugs & feature requests": the shared ticket list, open tickets first and the resolved ones
// behind a header that unfolds them, live through `feedback:changed`; a ticket opens its detail,
// "New ticket" the form. Reached from the settings home and the home's footer and rail.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

class FeedbackScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "FeedbackScreen";
  FeedbackScreen();
  ~FeedbackScreen() override;

  Gtk::Button& newTicketButton() { return newTicket_; }
  // The ticket ids of the shown tiles, in order; the resolved header when there is one.
  const std::vector<std::string>& shownIds() const { return shownIds_; }
  Gtk::Widget* tileOf(const std::string& id) const;
  Gtk::Widget* resolvedHeader() const { return resolvedHeader_; }

 private:
  void rebuild();
  platform::Task<void> openNew();
  platform::Task<void> openTicket(std::string id);

  platform::state::WatchScope scope_;
  bool hu_ = false;
  bool resolvedOpen_ = false;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Button newTicket_;
  std::vector<std::string> shownIds_;
  std::vector<std::pair<std::string, Gtk::Widget*>> tiles_;
  Gtk::Widget* resolvedHeader_ = nullptr;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
