/*
 * Carries out what a person does with a message in the chat: bubble menu choices, taps on media
 * and quotes, and picks made in the grid, gallery or search page. Most menu choices are reduced to
 * a message id, looked up again by runMessageAction, and passed to controller_ directly or to
 * actions_ as spawned work. Pages that answer with a choice are awaited in coroutines on tasks_.
 * Gallery and grid answers meet in onGalleryPick, while a search answer goes straight to the
 * controller.
 */
#include "application/screens/chat/chat_screen.h"

#include <any>
#include <utility>

#include "application/core/chat/hidden_messages.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/shell/app_navigation.h"
#include "application/screens/chat/chat_media_grid_screen.h"
#include "application/screens/chat/chat_reply_preview_popup.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/chat/forward_screen.h"
#include "application/screens/media_viewer/location_viewer_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

// B names the namespace-level enum, because an unqualified MessageAction is looked up in
// ChatScreen first. Ten cases cross over to runMessageAction by id. The last three hand over the
// message itself, so they do not depend on findMessage and never reach its not-found toast.
void ChatScreen::onBubbleAction(vantrel::MessageAction action, const Message& message) {
  using B = vantrel::MessageAction;
  switch (action) {
    case B::reply: runMessageAction(MessageAction::reply, message.id); break;
    case B::edit: runMessageAction(MessageAction::edit, message.id); break;
    case B::del: runMessageAction(MessageAction::del, message.id); break;
    case B::forward: runMessageAction(MessageAction::forward, message.id); break;
    case B::retry: runMessageAction(MessageAction::retry, message.id); break;
    case B::select: runMessageAction(MessageAction::select, message.id); break;
    case B::transcribe: runMessageAction(MessageAction::transcribe, message.id); break;
    case B::translate: runMessageAction(MessageAction::translate, message.id); break;
    case B::pin: runMessageAction(MessageAction::pin, message.id); break;
    case B::unpin: runMessageAction(MessageAction::unpin, message.id); break;
    case B::changeSize: tasks_.spawn(actions_.changeStickerSize(message)); break;
    case B::addAnimation: tasks_.spawn(actions_.changeBubbleEffect(message)); break;
    case B::save: tasks_.spawn(actions_.saveMedia(message)); break;
  }
}

void ChatScreen::runMessageAction(MessageAction action, const std::string& messageId) {
  const Message* found = findMessage(messageId);
  if (!found) {
    AppToast::show(this, chatScreenText(ChatScreenText::originalNotFound, hungarian_));
    return;
  }
  // The switch works on a copy, so it does not rely on the pointer from findMessage staying valid
  // while the controller changes state.
  const Message m = *found;
  switch (action) {
    case MessageAction::reply: controller_->setReplyTo(m); break;
    case MessageAction::edit: controller_->setEditing(m); break;
    case MessageAction::retry: tasks_.spawn(actions_.retry(m)); break;
    case MessageAction::transcribe: tasks_.spawn(actions_.transcribe(m)); break;
    case MessageAction::translate: tasks_.spawn(actions_.translate(m)); break;
    case MessageAction::select: controller_->selectMessage(m); break;
    case MessageAction::pin: tasks_.spawn(actions_.pin(m)); break;
    // The pin is dismissed without naming a message, yet this case is reached only if the id was
    // found above.
    case MessageAction::unpin: tasks_.spawn(actions_.dismissPin()); break;
    case MessageAction::forward: openForwardScreen({m}); break;
    case MessageAction::del: tasks_.spawn(actions_.deleteOne(m)); break;
  }
}

void ChatScreen::showReplyPreview(const std::string& messageId) {
  const Message* found = findMessage(messageId);
  // Not loaded: the jump loads older pages until it can reveal the message; no popup.
  if (!found) {
    // The lambda is passed uncalled. A coroutine lambda reads its captures from the closure
    // object, so that object has to outlive every suspension.
    tasks_.spawn([this, messageId]() -> platform::Task<void> { co_await controller_->scrollToMessage(messageId); });
    return;
  }
  // The message is copied into the closure because its id is needed again after the popup has been
  // awaited, when the list may have changed.
  tasks_.spawn([this, message = *found]() -> platform::Task<void> {
    auto shown = showChatReplyPreview(this, scope_.container(), message, bubbles_.images, hungarian_);
    const bool go = co_await std::move(shown);
    if (go) co_await controller_->scrollToMessage(message.id);
  });
}

// A picture or video opens the gallery over the chat's loaded media at that message; a file opens
// in its viewer.
void ChatScreen::openMessageMedia(const Message& m) {
  // A location's map opens its full page, which follows the message as a live share moves.
  if (m.type == "location" && m.location) {
    tasks_.spawn(openLocationViewer(*m.location, conversationId_, m.id));
    return;
  }
  // Locations have to be handled before this check, which would otherwise drop a location message
  // that carries no media.
  if (!m.media) return;
  auto& c = scope_.container();
  const auto me = c.read(signedInUserIdProvider);
  if (m.type == "image" || m.type == "video") {
    auto items = chatGalleryItems(list_->state().messages, c.read(hiddenMessagesProvider(conversationId_)), me);
    // The optional is tested, not the index, so a message at index 0 still opens the gallery.
    if (const auto at = galleryIndexOf(items, m.id)) {
      // Without mutable the captured items would be const, and the std::move below would copy the
      // list instead of moving it.
      tasks_.spawn([this, items = std::move(items), at = *at]() mutable -> platform::Task<void> {
        auto open = openChatMediaGalleryFromTile(std::move(items), at, conversationId_);
        const auto pick = co_await std::move(open);
        if (pick) onGalleryPick(*pick);
      });
    } else if (m.type == "video") {
      // A message absent from the gallery items is still shown, but alone and with no pick to
      // handle. The detached viewer task is not held by tasks_.
      openVideoPlayer(*m.media, m.id).detach();
    } else {
      openImageViewer(*m.media).detach();
    }
    return;
  }
  if (m.type != "file") return;
  // Only my own sends have a local copy; a peer's URL is never a path.
  std::optional<std::string> local;
  // The empty check matters before sign-in is known: an empty user id would equal an empty
  // senderId and pass for an own message.
  if (!me.empty() && m.senderId == me) local = SentMediaLocalRegistry::instance().lookup(m.media->url, m.id);
  openMediaFile(this, *m.media, m.id, std::move(local)).detach();
}

// A reply needs only the id, which the controller resolves. A forward goes through
// runMessageAction, so the message must be findable in the chat or the toast appears instead.
void ChatScreen::onGalleryPick(const SharedMediaPopResult& pick) {
  if (pick.reply) tasks_.spawn(controller_->handleSharedMediaAction(pick.messageId));
  else runMessageAction(MessageAction::forward, pick.messageId);
}

void ChatScreen::openMediaGrid() {
  // A reply chosen in the grid (or in the gallery opened from it) comes back as its result.
  tasks_.spawn([this]() -> platform::Task<void> {
    auto open = openChatMediaGrid(conversationId_);
    const auto pick = co_await std::move(open);
    if (pick) onGalleryPick(*pick);
  });
}

void ChatScreen::openSearch() {
  // The search page answers with the tapped message, which the list then jumps to.
  auto run = [this]() -> platform::Task<void> {
    auto pushed = pushAppPage(appNavigator(), AppPage{std::string(ChatSearchScreen::kPageType), conversationId_});
    const std::any result = co_await std::move(pushed);
    // The pointer form of any_cast gives null for an empty result or another type, so leaving the
    // search without a choice does not move the list.
    if (const auto* m = std::any_cast<Message>(&result)) co_await controller_->openSearchResult(*m, std::nullopt);
  };
  tasks_.spawn(run);
}

}  // namespace vantrel
