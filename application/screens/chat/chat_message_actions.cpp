#include "application/screens/chat/chat_message_actions.h"

#include <optional>
#include <utility>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/core/chat/screen/chat_selection.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/api_error_message.h"
#include "application/screens/media/media_save_context.h"
#include "application/services/media/saving/media_saver.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/stickers/sticker_size_panel.h"

namespace vantrel {

ChatMessageActions::ChatMessageActions(Gtk::Widget& anchor, platform::state::ProviderContainer& container,
                                       std::string conversationId, bool hungarian)
    : anchor_(anchor), container_(container), conversationId_(std::move(conversationId)), hungarian_(hungarian) {}

platform::Task<void> ChatMessageActions::pin(Message message) {
  auto pinning = pinChatMessage(container_, conversationId_, std::move(message));
  const auto error = co_await pinning;
  if (error) AppToast::error(&anchor_, *error);
}

platform::Task<void> ChatMessageActions::dismissPin() {
  auto dismissing = dismissPinnedMessage(container_, conversationId_);
  const auto error = co_await dismissing;
  if (error) AppToast::error(&anchor_, *error);
}

platform::Task<void> ChatMessageActions::deleteOne(Message message) {
  const auto me = container_.read(signedInUserIdProvider);
  const bool forMeOnly = !me.empty() && deletesMessageForMeOnly(message, me);
  const auto texts = deleteDialogTexts(hungarian_);
  auto ask = showAppConfirmDialog(&anchor_, texts.title, texts.confirm, singleDeleteMessage(forMeOnly, hungarian_),
                                  texts.cancel, true, "user-trash-symbolic");
  const auto ok = co_await ask;
  if (!ok || !*ok) co_return;
  auto deleting =
      request([id = message.id](ChatController& chat) { return chat.deleteMessage(id); }, ChatScreenText::deleteFailed);
  co_await std::move(deleting);
}

platform::Task<void> ChatMessageActions::retry(Message message) {
  return request([id = message.id](ChatController& chat) { return chat.retrySend(id); }, ChatScreenText::retryFailed);
}

// The sheet's answer goes to the server through the chat, which shows it at once.
platform::Task<void> ChatMessageActions::changeStickerSize(Message message) {
  if (!message.sticker) co_return;
  auto sheet =
      showStickerSizePanel(&anchor_, StickerSizePanelMode::apply, *message.sticker, message.effectiveStickerSize());
  const std::optional<StickerRef> chosen = co_await std::move(sheet);
  if (!chosen || !chosen->size) co_return;
  auto setting =
      request([id = message.id, size = *chosen->size](ChatController& chat) { return chat.setStickerSize(id, size); });
  co_await std::move(setting);
}

platform::Task<void> ChatMessageActions::changeBubbleEffect(Message message) {
  auto sheet = showBubbleEffectPicker(&anchor_);
  const std::optional<BubbleEffect> chosen = co_await std::move(sheet);
  if (!chosen) co_return;
  auto setting = request([id = message.id, effect = std::string(bubbleEffectWireName(*chosen))](ChatController& chat) {
    return chat.setBubbleEffect(id, effect);
  });
  co_await std::move(setting);
}

platform::Task<void> ChatMessageActions::saveMedia(Message message) {
  auto api = container_.read(apiClientInputProvider);
  MediaSaveContext context = screenMediaSaveContext(&anchor_, life_.token(), api);
  if (message.type == "galleryAlbum" && message.galleryAlbum) {
    auto save = saveGalleryAlbumToDevice(std::move(context), *message.galleryAlbum);
    co_await std::move(save);
  } else if (message.media) {
    auto save = saveMediaToDevice(std::move(context), api, *message.media, message.type);
    co_await std::move(save);
  }
}

platform::Task<void> ChatMessageActions::transcribe(Message message) {
  return runTextRequest(ChatScreenText::transcribing, ChatScreenText::transcribeEmpty, ChatScreenText::transcribeTimedOut,
                        [this, id = message.id] {
                          return platform::state::notifierOf(container_, chatProvider(conversationId_)).transcribe(id);
                        });
}

platform::Task<void> ChatMessageActions::translate(Message message) {
  return runTextRequest(ChatScreenText::translating, ChatScreenText::translateEmpty, ChatScreenText::translateTimedOut,
                        [this, id = message.id] {
    return platform::state::notifierOf(container_, chatProvider(conversationId_)).translate(id, hungarian_ ? "hu" : "en");
  });
}

platform::Task<void> ChatMessageActions::request(std::function<platform::Task<void>(ChatController&)> call,
                                                 std::optional<ChatScreenText> failed) {
  auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId_));
  try {
    auto calling = call(chat);
    co_await platform::guarded(life_, std::move(calling));
  } catch (const std::exception& e) {
    AppToast::error(&anchor_, failed ? chatScreenText(*failed, hungarian_) : apiErrorMessage(e));
  }
}

platform::Task<void> ChatMessageActions::runTextRequest(ChatScreenText busy, ChatScreenText empty, ChatScreenText timedOut,
                                                        std::function<platform::Task<std::string>()> work) {
  AppToast::info(&anchor_, chatScreenText(busy, hungarian_));
  std::string text;
  try {
    auto asking = work();
    text = co_await std::move(asking);
  } catch (const std::exception& e) {
    AppToast::hide();
    // The model may still be working on a request that ran out of time; the user is told so.
    const auto* failure = dynamic_cast<const ApiException*>(&e);
    const bool late = failure && (failure->kind == platform::http::FailureKind::receiveTimeout ||
                                  failure->kind == platform::http::FailureKind::sendTimeout);
    AppToast::error(&anchor_, late ? chatScreenText(timedOut, hungarian_) : apiErrorMessage(e));
    co_return;
  }
  AppToast::hide();
  if (text.empty()) AppToast::error(&anchor_, chatScreenText(empty, hungarian_));
}

}  // namespace vantrel
