#pragma once
// The popup a tap on a reply quote opens: the quoted message's sender, thumbnail and text (or its
// kind), with a button that goes to the message in the list.
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;

class ChatReplyPreviewPopup : public Gtk::Box {
 public:
  ChatReplyPreviewPopup(platform::state::ProviderContainer& container, const Message& message,
                        std::shared_ptr<BubbleImageStore> images, double screenWidth, double screenHeight, bool hungarian);
  ~ChatReplyPreviewPopup() override;
  Gtk::Button& goToButton() { return goTo_; }
  std::string senderShown() const;
  // The popup showing now (tests drive it).
  static ChatReplyPreviewPopup* current();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  Gtk::Button goTo_;
};

// Shows the popup over the app; true when the user chose to go to the message.
platform::Task<bool> showChatReplyPreview(Gtk::Widget* context, platform::state::ProviderContainer& container,
                                          Message message, std::shared_ptr<BubbleImageStore> images, bool hungarian);

}  // namespace vantrel
