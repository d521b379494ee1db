#pragma once
// What the shared-media grid adds to the conversation's media listing: the new items of a page,
// the decode width of its thumbnails, and how each item can be shown on this device. The server
// lists an end-to-end message with the cleartext shell of its media (the URL of the encrypted
// blob, no key): the grid takes the key from this device's copy of the message, and an item it
// cannot open is shown as a placeholder, never handed to a picture decoder.
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/search/chat_search.h"
#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// Photos and videos; the listing's other media (voice notes, files) are not cells of the grid.
bool isChatMediaGridType(const std::string& type);
// The page's items whose message ids are not among `held` (nor earlier in the page), in order.
std::vector<MediaGridItem> uniqueSharedMediaPage(const std::vector<MediaGridItem>& held,
                                                 const std::vector<MediaGridItem>& page);
// Screen width ÷ 3 × the device pixel ratio, clamped to 120..400.
int chatMediaGridThumbPx(double screenWidth, double deviceRatio);

enum class GridMediaAccess {
  plain,    // an unencrypted file
  decrypt,  // an encrypted blob whose key and nonce the item carries
  sealed,   // encrypted, and this device holds no key for it
};
struct ResolvedGridItem {
  MediaGridItem item;
  GridMediaAccess access = GridMediaAccess::plain;
};
// `local`: this device's copy of the item's message (loaded or stored), when there is one.
ResolvedGridItem resolveChatMediaGridItem(const MediaGridItem& listed, const std::optional<Message>& local,
                                          bool e2eChat);
// The same for a page, with the copies from the conversation's loaded messages and the local
// database.
platform::Task<std::vector<ResolvedGridItem>> resolveChatMediaGridItems(platform::state::ProviderContainer& container,
                                                                        std::string conversationId,
                                                                        std::vector<MediaGridItem> items);

}  // namespace vantrel
