#include "application/core/home/incoming_share_dispatch.h"

#include <glib.h>

#include "application/core/chat/chat_controller.h"
#include "platform/state/state.h"

namespace vantrel {

bool ShareBatchCounter::done(bool sent) {
  if (remaining_ == 0) return false;
  if (sent) ++sent_;
  --remaining_;
  return remaining_ == 0 && sent_ > 0;
}

platform::Task<void> dispatchIncomingShareToConversation(platform::state::ProviderContainer& container,
                                                         std::vector<IncomingShareFile> items, Conversation conversation,
                                                         std::function<void()> onBatchSent) {
  if (items.empty()) co_return;
  auto batch = std::make_shared<ShareBatchCounter>(items.size());
  auto& chat = platform::state::notifierOf(container, chatProvider(conversation.id));
  for (const auto& item : items) {
    bool sent = false;
    try {
      if (item.type == "text") {
        nlohmann::json payload = {{"type", "text"}, {"text", item.path}};
        // A send that answers false failed (it stays in the outbox for a retry): not sent.
        sent = co_await chat.send(std::move(payload));
      } else if (item.type == "galleryAlbum") {
        sent = false;  // albums need the shared-album client, which this build does not have
      } else {
        OfflineMediaOptions options;
        options.mimeType = item.mimeType;
        options.appName = item.appName;
        options.appVersion = item.appVersion;
        options.thumbPath = item.iconPath;
        options.startUpload = true;
        sent = co_await chat.queueOfflineMedia(item.name, item.path, item.type, std::move(options));
      }
    } catch (const std::exception& e) {
      g_message("share to %s failed: %s", conversation.id.c_str(), e.what());
      sent = false;
    }
    if (batch->done(sent) && onBatchSent) onBatchSent();
  }
}

}  // namespace vantrel
