#pragma once
// The chat picker of a journal item: the user's chats; a tap closes it and sends the item's text
// (and the chosen attachment as a media message). Success is told only once the server has the
// message.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string_view>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/models/journal/journal_models.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class JournalShareToChatScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalShareToChatScreen";
  explicit JournalShareToChatScreen(const AppPage& page);

  struct Row {
    std::string conversationId;
    std::string title;
    Gtk::Button* button;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  void rebuild();

  platform::state::WatchScope scope_;
  std::string text_;
  std::optional<JournalAttachment> attachment_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 4};
  std::vector<Row> rows_;
};

// Sends the text (trimmed; nothing when blank) and then the file to the conversation; the toast
// says "Shared with <name>" once the server has them.
platform::Task<void> sendJournalShare(std::string conversationId, std::string name, std::string text,
                                      std::optional<JournalAttachment> attachment);

}  // namespace vantrel
