#pragma once
// "Empty chat" and "Delete chat" on this device: confirm, tell the server first, then purge the
// local copies (messages, their cached media, outbox, draft, hidden-media list, the open
// controller's list) and say so in a toast. The work goes on when the calling view closes
// meanwhile; only the view's own steps (dialogs, toasts, the result) end with it.
#include <memory>
#include <string>
#include <vector>

#include "application/models/chat/message.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}
namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

platform::Task<bool> confirmEmptyChat(Gtk::Widget* context);
// Two dialogs; true only when both are confirmed.
platform::Task<bool> confirmDeleteConversation(Gtk::Widget* context);

// `view` is the calling view's lifetime token.
platform::Task<bool> emptyChatOnDevice(Gtk::Widget* context, std::weak_ptr<void> view, std::string conversationId,
                                       platform::state::ProviderContainer& container);
platform::Task<bool> deleteConversationOnDevice(Gtk::Widget* context, std::weak_ptr<void> view,
                                                std::string conversationId,
                                                platform::state::ProviderContainer& container);

// The local part: the media of its messages (the controller's and the stored ones) through the
// media cache's evictor (files, HQ originals, stickers, the sender's kept copies), the database
// rows of the conversation, its hidden-media list and the controller's messages.
platform::Task<void> purgeConversationLocally(platform::state::ProviderContainer& container,
                                              std::string conversationId, std::vector<Message> messages);

}  // namespace vantrel
