#pragma once
// The chat picker of a journal item: the user's chats; a tap closes it and sends the item's text
// (and the chosen files, each as a media message). Success is told only once the server has them.
#include <gtkmm/box.h>

#include <optional>
#include <string_view>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/models/journal/journal_models.h"
#include "application/widgets/home/chat_picker_list.h"
#include "platform/async/task.h"

namespace vantrel {

class JournalShareToChatScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalShareToChatScreen";
  explicit JournalShareToChatScreen(const AppPage& page);

  using Row = ChatPickerList::Row;
  const std::vector<Row>& rows() const { return list_->rows(); }

 private:
  std::string text_;
  std::vector<JournalAttachment> files_;
  ChatPickerList* list_ = nullptr;
};

// Sends the text (trimmed; nothing when blank) and then each file to the conversation; the toast
// says "Shared with <name>" once the server has them all.
platform::Task<void> sendJournalShare(std::string conversationId, std::string name, std::string text,
                                      std::vector<JournalAttachment> files);

}  // namespace vantrel
