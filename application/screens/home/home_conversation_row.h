#pragma once
// One conversation on the home list: avatar, name (with the "AI" badge and, while the people
// panel is hidden, the other user's presence), preview, time and unread badge. The list binds
// its fields; a rebind changes only what differs.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <utility>

#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/conversation_last_message_preview.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class HomeConversationRow : public Gtk::EventBox {
 public:
  explicit HomeConversationRow(platform::state::ProviderContainer& container);
  // The presence label beside the name; empty hides it. Online reads in teal and semi-bold.
  void showPresence(const std::string& text, bool online);

  AvatarView avatar_{22};
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box trailing_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label* name_ = label("", "home-row-title");
  Gtk::Label* bot_ = label("");
  Gtk::Label* presence_ = label("", "home-row-presence");
  ConversationLastMessagePreview preview_;
  Gtk::Label* time_ = label("", "home-row-time");
  Gtk::Label* badge_ = label("");
  std::string id;
  std::optional<std::pair<double, double>> press;  // where the button went down on this row
  Glib::RefPtr<Gtk::GestureLongPress> longPress;
  bool longPressed = false;  // the release that ends a long press opens nothing

 private:
  static Gtk::Label* label(const std::string& text, const char* cssClass = nullptr);
};

}  // namespace vantrel
