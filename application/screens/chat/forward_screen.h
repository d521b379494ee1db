#pragma once
// The page that forwards copies of messages: one row per visible conversation; a tap sends the
// copies there, oldest first, tells what happened and closes the page when everything went.
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/shell/app_page.h"
#include "application/models/chat/message.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ForwardScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ForwardScreen";
  // The page's argument names the messages handed to openForwardScreen.
  explicit ForwardScreen(const AppPage& page);
  explicit ForwardScreen(std::vector<Message> messages);

  const std::vector<Message>& messages() const { return messages_; }
  std::string title() const { return title_.get_text(); }
  // The rows as listed: conversation id and title.
  const std::vector<std::pair<std::string, std::string>>& targets() const { return targets_; }
  // What a tap on a row does.
  void forwardTo(const std::string& conversationId);
  bool forwarding() const { return forwarding_; }

 private:
  void rebuildRows();
  platform::Task<void> run(std::string conversationId, std::string title);

  std::vector<Message> messages_;
  platform::state::WatchScope scope_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroll_;
  Gtk::ListBox rows_;
  std::vector<std::pair<std::string, std::string>> targets_;
  bool forwarding_ = false;
  platform::TaskScope tasks_;
};

// Pushes the forward screen for these messages.
void openForwardScreen(std::vector<Message> messages);

}  // namespace vantrel
