#include "application/core/chat/screen/chat_pins.h"

#include "application/core/chat/previews/chat_pin.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "platform/async/guarded.h"

namespace vantrel {

using platform::Task;

namespace {

Task<std::optional<std::string>> mergeAnswer(platform::state::ProviderContainer& container, Task<nlohmann::json> call) {
  // The answer is merged only while the list (and so its container) still lives: a sign-out
  // during the request disposes both.
  auto& conversations = platform::state::notifierOf(container, conversationsProvider);
  try {
    nlohmann::json conversation = co_await platform::guarded(conversations, std::move(call));
    if (conversation.is_object() && !conversation.empty()) {
      auto merge = conversations.mergeConversation(std::move(conversation));
      co_await std::move(merge);
    }
    co_return std::nullopt;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    co_return apiErrorMessage(e);
  }
}

bool typeHasThumb(const std::string& type) { return type == "image" || type == "video" || type == "sticker"; }

}  // namespace

Task<std::optional<std::string>> pinChatMessage(platform::state::ProviderContainer& container, std::string conversationId,
                                                Message message) {
  auto api = container.read(apiClientInputProvider);
  if (!api) co_return std::string("Not signed in");
  const PinSnapshot snap = pinSnapshotForMessage(message);
  auto call = api->pinConversationMessage(conversationId, message.id, snap.messageType, snap.preview, snap.thumbUrl);
  co_return co_await mergeAnswer(container, std::move(call));
}

Task<std::optional<std::string>> dismissPinnedMessage(platform::state::ProviderContainer& container,
                                                      std::string conversationId) {
  auto api = container.read(apiClientInputProvider);
  if (!api) co_return std::string("Not signed in");
  auto call = api->unpinConversationMessage(conversationId);
  co_return co_await mergeAnswer(container, std::move(call));
}

PinnedMessageTexts pinnedMessageTexts(bool hungarian) {
  if (hungarian) return {"Rögzített üzenet", "Elvetés", "Ugrás", "Mégse"};
  return {"Pinned message", "Dismiss", "Jump to", "Cancel"};
}

std::optional<PinnedBannerModel> pinnedBannerFor(const Conversation& c, const std::optional<std::string>& senderName,
                                                 bool hungarian) {
  if (!c.hasPinnedMessage()) return std::nullopt;
  PinnedBannerModel b;
  const ConversationPin& pin = *c.pin;
  b.messageId = *pin.messageId;
  const std::string preview = pin.preview ? trimmedText(*pin.preview) : std::string();
  b.previewText = preview.empty() ? pinnedMessageTexts(hungarian).label : preview;
  b.previewLine = senderName && !senderName->empty() ? *senderName + " · " + b.previewText : b.previewText;
  b.messageType = pin.messageType.value_or("text");
  if (typeHasThumb(b.messageType) && pin.thumbUrl && !pin.thumbUrl->empty()) b.thumbUrl = pin.thumbUrl;
  return b;
}

}  // namespace vantrel
