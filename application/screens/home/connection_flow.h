#pragma once
// The one flow behind a tap on a person: a chat opens at once when the two may already talk;
// otherwise the server's link status leads to the request dialog, the request-sent note, the
// answer dialog for the person's own request, or the ask-again dialog after a decline. Also the
// sheet of incoming requests.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/models/social/app_user.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}
namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// Given: the expanded home selects the opened chat into its panel; absent: the chat page opens.
using ConversationOpened = std::function<void(const std::string& conversationId)>;

// The people as rows of a sheet; a tapped row closes the sheet and then runs the person flow with
// `context` and `view` (the row goes with the sheet). Completes when that flow has ended.
platform::Task<void> showStartConversationSheet(Gtk::Widget* context, std::weak_ptr<void> view,
                                                platform::state::ProviderContainer& container,
                                                ConversationOpened onConversationOpened = {});
platform::Task<void> handlePersonTap(Gtk::Widget* context, std::weak_ptr<void> view,
                                     platform::state::ProviderContainer& container, AppUser person,
                                     ConversationOpened onConversationOpened = {});
// Opens nothing when there is no pending incoming request.
platform::Task<void> showIncomingConnectionsSheet(Gtk::Widget* context, std::weak_ptr<void> view,
                                                  platform::state::ProviderContainer& container);

}  // namespace vantrel
