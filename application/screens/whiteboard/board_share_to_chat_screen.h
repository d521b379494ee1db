#pragma once
// Picks the conversation the exported board goes to. A tap closes the picker and hands the
// upload and the image message to the upload queue; the exported file goes once the job ends.
#include <gtkmm/box.h>

#include <string>
#include <string_view>
#include <vector>

#include "application/core/shell/app_page.h"
#include "platform/async/task.h"
#include "application/widgets/home/chat_picker_list.h"

namespace vantrel {

class BoardShareToChatScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "BoardShareToChatScreen";
  // The page's argument is the exported file's path.
  explicit BoardShareToChatScreen(const AppPage& page);
  ~BoardShareToChatScreen() override;

  using Row = ChatPickerList::Row;
  const std::vector<Row>& rows() const { return list_->rows(); }

 private:
  std::string path_;
  bool sent_ = false;
  ChatPickerList* list_ = nullptr;
};

// Uploads the PNG as "board.png" and sends it as an image message; removes the file afterwards.
platform::Task<void> sendBoardToChat(std::string conversationId, std::string title, std::string path);

}  // namespace vantrel
