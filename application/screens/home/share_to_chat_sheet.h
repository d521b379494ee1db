#pragma once
// The sheet where the user picks the chat for a batch of shared items. It lists the names of
// the files to be sent above the chats, so nothing leaves unseen.
#include <vector>

#include "application/core/home/incoming_share.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}
namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// Returns when the sheet has closed (and the chosen chat has the items handed on).
platform::Task<void> showIncomingShareSheet(Gtk::Widget* context, platform::state::ProviderContainer& container,
                                            std::vector<IncomingShareFile> items);

}  // namespace vantrel
