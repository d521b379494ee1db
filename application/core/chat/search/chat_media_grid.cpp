#include "application/core/chat/search/chat_media_grid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"

namespace vantrel {

bool isChatMediaGridType(const std::string& type) { return type == "image" || type == "video"; }

std::vector<MediaGridItem> uniqueSharedMediaPage(const std::vector<MediaGridItem>& held,
                                                 const std::vector<MediaGridItem>& page) {
  std::unordered_set<std::string> seen;
  for (const auto& i : held) seen.insert(i.messageId);
  std::vector<MediaGridItem> out;
  for (const auto& i : page)
    if (seen.insert(i.messageId).second) out.push_back(i);
  return out;
}

int chatMediaGridThumbPx(double screenWidth, double deviceRatio) {
  const double px = std::round(screenWidth / 3.0 * (deviceRatio > 0 ? deviceRatio : 1.0));
  return static_cast<int>(std::clamp(px, 120.0, 400.0));
}

ResolvedGridItem resolveChatMediaGridItem(const MediaGridItem& listed, const std::optional<Message>& local,
                                          bool e2eChat) {
  ResolvedGridItem out{listed, GridMediaAccess::plain};
  if (E2eMediaCrypto::mediaInfoNeedsFileDecrypt(listed.media)) {
    out.access = GridMediaAccess::decrypt;
    return out;
  }
  if (local && local->media && E2eMediaCrypto::mediaInfoNeedsFileDecrypt(*local->media)) {
    // The decrypted payload's descriptor: the key, the nonce and the cleartext facts (type,
    // size, name) that the shell leaves out.
    out.item.media = *local->media;
    out.access = GridMediaAccess::decrypt;
    return out;
  }
  // An envelope this device could not open, or an item of an end-to-end chat that it has never
  // seen: the URL may serve ciphertext.
  if ((local && local->encrypted) || (!local && e2eChat)) out.access = GridMediaAccess::sealed;
  return out;
}

platform::Task<std::vector<ResolvedGridItem>> resolveChatMediaGridItems(platform::state::ProviderContainer& container,
                                                                        std::string conversationId,
                                                                        std::vector<MediaGridItem> items) {
  const bool e2eChat = container.read(e2eEnabledForConversationProvider(conversationId));
  const MessageList loaded = container.read(chatProvider(conversationId)).messages;
  auto db = container.read(localDbInputProvider);
  std::vector<ResolvedGridItem> out;
  out.reserve(items.size());
  for (auto& item : items) {
    std::optional<Message> local;
    if (const auto at = loaded.indexOf(item.messageId)) local = loaded[*at];
    // The listing's media is complete for a plain message; only keyless items need the copy.
    if (!local && db && !E2eMediaCrypto::mediaInfoNeedsFileDecrypt(item.media)) {
      auto stored = db->loadMessageById(item.messageId);
      if (auto row = co_await std::move(stored)) {
        try {
          local = Message::fromJson(std::move(*row));
        } catch (const std::exception&) {
        }
      }
    }
    out.push_back(resolveChatMediaGridItem(item, local, e2eChat));
  }
  co_return out;
}

}  // namespace vantrel
