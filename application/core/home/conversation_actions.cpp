/*
 * Empties or deletes a conversation for this user once the dialogs have been answered with yes.
 * Both public actions run through runAction(), which asks, calls serverThenPurge() and shows a
 * notice of the result. serverThenPurge() has the conversations notifier act first and starts
 * purgeConversationLocally() only if that did not throw, so a failed request does not reach the
 * local purge. The purge itself collects media URLs, evicts them, and only then deletes the stored
 * messages that name them.
 */
#include "application/core/home/conversation_actions.h"

#include <glib.h>

#include <iterator>
#include <limits>
#include <optional>
#include <set>

#include "application/core/chat/chat_controller.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_notices.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string t(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

enum class Action { empty, remove };

// The id is the task's own copy, but the container is held by reference and must outlive the task.
platform::Task<void> serverThenPurge(platform::state::ProviderContainer& container, std::string id, Action action) {
  auto& chat = platform::state::notifierOf(container, chatProvider(id));
  // Copied before the first wait, because the chat's state may change while the request runs and
  // the purge still needs the media URLs of these messages.
  std::vector<Message> copy;
  for (const auto& m : chat.state().messages) copy.push_back(m);
  auto& conversations = platform::state::notifierOf(container, conversationsProvider);
  if (action == Action::empty)
    co_await conversations.clearChat(id);
  else
    co_await conversations.deleteForMe(id);
  co_await purgeConversationLocally(container, id, std::move(copy));
  // Invalidated last, so that a value built from the state before the purge is not kept.
  container.invalidate(conversationMeStateProvider(id));
}

platform::Task<bool> runAction(Gtk::Widget* context, std::weak_ptr<void> view, std::string id,
                               platform::state::ProviderContainer& container, Action action) {
  bool confirmed = false;
  if (action == Action::empty)
    confirmed = co_await platform::guarded(view, confirmEmptyChat(context));
  else
    confirmed = co_await platform::guarded(view, confirmDeleteConversation(context));
  // A refusal ends the action quietly, with no notice and nothing changed.
  if (!confirmed) co_return false;
  try {
    co_await platform::guarded(view, serverThenPurge(container, id, action));
  } catch (const platform::OwnerGone&) {
    // The view is gone, so no notice may be put on its widget. This handler stands before the
    // general one, which would report a failure there.
    throw;
  } catch (const std::exception& e) {
    g_message("conversation action on %s failed: %s", id.c_str(), e.what());
    showAppNotice(context,
                  action == Action::empty ? t("Could not empty the chat", "Nem sikerült üríteni a csevegést")
                                          : t("Could not delete the conversation", "Nem sikerült törölni a csevegést"),
                  AppNoticeKind::error);
    // The caller gets false for a refusal and for a failure alike; only the error notice tells
    // them apart.
    co_return false;
  }
  showAppNotice(context,
                action == Action::empty ? t("Chat emptied on your device", "Csevegés ürítve a te eszközödről")
                                        : t("Conversation deleted on your device", "Csevegés törölve a te eszközödről"),
                AppNoticeKind::success);
  co_return true;
}

}  // namespace

platform::Task<bool> confirmEmptyChat(Gtk::Widget* context) {
  auto ask = askAppConfirm(
      context,
      {.title = t("Empty this chat?", "Üríted ezt a csevegést?"),
       .confirmLabel = t("Empty chat", "Csevegés ürítése"),
       .message = t("All messages and media will be removed from this chat on your device only. The conversation "
                    "stays in your chat list. Other participants are not affected.",
                    "Minden üzenet és média törlődik erről az eszközről. A csevegés megmarad a listában. A többi "
                    "résztvevőt nem érinti."),
       .cancelLabel = t("Cancel", "Mégse"),
       .destructive = true,
       .iconName = "user-trash-symbolic"});
  auto answer = co_await std::move(ask);
  // A dialog that ends without an answer counts as a no.
  co_return answer.value_or(false);
}

// Asks twice, since deleting also takes the chat out of the list. The second dialog opens only
// after a yes to the first, and a no or a missing answer to either one yields false.
platform::Task<bool> confirmDeleteConversation(Gtk::Widget* context) {
  auto askFirst = askAppConfirm(
      context,
      {.title = t("Delete this conversation?", "Törlöd ezt a csevegést?"),
       .confirmLabel = t("Delete", "Törlés"),
       .message = t("This chat will be removed from your Chats list and all messages and media will be deleted on "
                    "your device only. You can still message this person from People. Other participants are not "
                    "affected.",
                    "A csevegés eltűnik a listából, és minden üzenet és média törlődik a te eszközödről. Az Emberek "
                    "menüből továbbra is írhatsz neki. A többi résztvevőt nem érinti."),
       .cancelLabel = t("Cancel", "Mégse"),
       .destructive = true,
       .iconName = "user-trash-symbolic"});
  auto first = co_await std::move(askFirst);
  if (!first.value_or(false)) co_return false;
  auto askSecond = askAppConfirm(
      context,
      {.title = t("Are you sure?", "Biztos vagy benne?"),
       .confirmLabel = t("Delete chat", "Csevegés törlése"),
       .message = t("This cannot be undone on your device. The chat will disappear from Chats until you message them "
                    "again or they message you.",
                    "A te eszközödről nem vonható vissza. A csevegés addig nem jelenik meg újra, amíg újra nem írsz "
                    "neki, vagy ő nem ír neked."),
       .cancelLabel = t("Cancel", "Mégse"),
       .destructive = true,
       .iconName = "dialog-warning-symbolic"});
  auto second = co_await std::move(askSecond);
  co_return second.value_or(false);
}

// Not a coroutine itself: it hands back the task of runAction(). The view is passed as a weak
// pointer, so a waiting action does not keep it alive.
platform::Task<bool> emptyChatOnDevice(Gtk::Widget* context, std::weak_ptr<void> view, std::string id,
                                       platform::state::ProviderContainer& container) {
  return runAction(context, std::move(view), std::move(id), container, Action::empty);
}

platform::Task<bool> deleteConversationOnDevice(Gtk::Widget* context, std::weak_ptr<void> view, std::string id,
                                                platform::state::ProviderContainer& container) {
  return runAction(context, std::move(view), std::move(id), container, Action::remove);
}

// Takes the messages the caller holds in memory and adds the stored ones to them. Failures of the
// two database calls are logged and not passed on, so the remaining steps still run. Without a
// database, only the media of the given messages are evicted.
platform::Task<void> purgeConversationLocally(platform::state::ProviderContainer& container, std::string id,
                                              std::vector<Message> messages) {
  auto db = container.read(localDbProvider);
  // The stored messages too: the open chat holds only its newest pages.
  if (db) {
    try {
      // The largest int stands for no limit, so the whole history is read. This has to happen
      // before the purge below, after which the URLs could no longer be looked up.
      auto stored = co_await db->loadMessageRecords(id, std::numeric_limits<int>::max());
      messages.insert(messages.end(), std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
    } catch (const std::exception& e) {
      // Eviction then goes on with the messages the caller passed in.
      g_message("stored messages of %s not read for the media cache: %s", id.c_str(), e.what());
    }
  }
  // Their pictures, videos and files leave the device with them: the cached files, the HQ
  // originals, the stickers and the copies kept for their sender.
  if (const auto& evict = container.read(mediaCacheEvictUrlInputProvider)) {
    // A message may be both in memory and in the store; the set makes sure each URL is evicted
    // once.
    std::set<std::string> urls;
    auto add = [&](const std::optional<std::string>& url) {
      if (url && !url->empty()) urls.insert(*url);
    };
    for (const auto& m : messages) {
      // Tested ahead of the media check, because a sticker message without media would otherwise
      // be skipped by the continue.
      if (m.sticker) add(m.sticker->url);
      if (!m.media) continue;
      add(m.media->url);
      add(m.media->thumbUrl);
      add(m.media->hqUrl);
    }
    for (const auto& url : urls) evict(url);
  }
  if (db) {
    try {
      co_await db->purgeConversation(id);
    } catch (const std::exception& e) {
      g_message("purge of %s failed: %s", id.c_str(), e.what());
    }
  }
  // The hidden marks refer to messages of the purged conversation, so they go too. This step and
  // the next run even when the database purge failed.
  ContactPrefs{}.unhideAllMedia(id);
  platform::state::notifierOf(container, chatProvider(id)).clearLocal();
}

}  // namespace vantrel
