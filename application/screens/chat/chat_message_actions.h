#pragma once
// What the message menu's items do to one message of a chat, beyond the screen's own state:
// pin and unpin, delete (asked first), retry, the sticker's size, the bubble's effect, saving
// the media, transcribing and translating. Toasts and sheets stand over the anchor widget.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "application/models/chat/message.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class ChatController;

class ChatMessageActions {
 public:
  ChatMessageActions(Gtk::Widget& anchor, platform::state::ProviderContainer& container, std::string conversationId,
                     bool hungarian);

  platform::Task<void> pin(Message message);
  platform::Task<void> dismissPin();
  platform::Task<void> deleteOne(Message message);
  platform::Task<void> retry(Message message);
  // The size sheet opens at the sticker's current size.
  platform::Task<void> changeStickerSize(Message message);
  platform::Task<void> changeBubbleEffect(Message message);
  platform::Task<void> saveMedia(Message message);
  platform::Task<void> transcribe(Message message);
  platform::Task<void> translate(Message message);

 private:
  // `call` on the conversation's chat; its failure as the toast `failed`, else the server's message.
  platform::Task<void> request(std::function<platform::Task<void>(ChatController&)> call,
                               std::optional<ChatScreenText> failed = std::nullopt);
  // "Working" shown while `work` runs; its failure, or an empty answer, as an error toast (a
  // time-out as `timedOut`).
  platform::Task<void> runTextRequest(ChatScreenText busy, ChatScreenText empty, ChatScreenText timedOut,
                                      std::function<platform::Task<std::string>()> work);

  Gtk::Widget& anchor_;
  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  bool hungarian_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
