/*
 * Builds the four entries of a journal item's menu, sends each choice to a caller's callback or to
 * the clipboard, and asks before a deletion. showJournalItemMenu gives the menu a lambda with its
 * own copies of the share text, the callbacks and the `alive` token, so it needs nothing from the
 * call that opened the menu except the anchor pointer. Copying runs as a detached task that tests
 * `alive` again before its toast. The delete entry just calls actions.del; confirmJournalDelete is
 * a separate step.
 */
#include "application/widgets/journal/journal_item_menu.h"

#include <gtkmm/widget.h>

#include "application/core/common/platform_channels.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/models/chat/message.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {
constexpr uint32_t kMenuColour = 0xFF6B6390;
constexpr uint32_t kDeleteColour = 0xFFE05252;
}  // namespace

platform::Task<void> copyJournalText(Gtk::Widget* context, std::string text, std::weak_ptr<void> alive) {
  co_await setClipboardText(std::move(text));
  // The widget may go away during the clipboard write, so `alive` is tested after the co_await and
  // before `context` is used.
  if (!alive.expired()) AppToast::success(context, journalText(JournalText::copied));
}

void showJournalItemMenu(Gtk::Widget& anchor, double x, double y, const JournalItem& item, std::weak_ptr<void> alive,
                         JournalItemMenuActions actions) {
  using T = JournalText;
  const bool hu = AppLocalizations::of().isHungarian();
  // The share text is built from the item as it stands when the menu opens.
  const std::string text = item.shareText();
  const std::vector<MessageMenuEntry> entries{
      {MenuChoice::copyText, journalText(T::menuCopy, hu), MenuIcon::copy, kMenuColour, false, std::nullopt},
      {MenuChoice::save, journalText(T::menuShare, hu), MenuIcon::forward, kMenuColour, false, std::nullopt},
      {MenuChoice::forward, journalText(T::menuShareToChat, hu), MenuIcon::reply, kMenuColour, false, std::nullopt},
      {MenuChoice::del, journalText(T::menuDelete, hu), MenuIcon::trash, kDeleteColour, true, std::nullopt},
  };
  Gtk::Widget* context = &anchor;
  showMessageActionMenu(
      anchor, x, y, Message{}, entries, "", hu,
      [text, alive, actions, context](const MessageMenuEntry& e) {
        switch (e.choice) {
          case MenuChoice::save:
            if (actions.share) {
              actions.share();
              break;
            }
            // Without a share callback the choice becomes a copy. The break inside the if keeps a
            // real share from copying as well.
            [[fallthrough]];
          case MenuChoice::copyText:
            // `context` is a raw pointer, so an expired token turns it into null. The text is
            // still copied then; only the toast is dropped.
            copyJournalText(alive.expired() ? nullptr : context, text, alive).detach();
            break;
          case MenuChoice::forward:
            if (actions.shareToChat) actions.shareToChat();
            break;
          case MenuChoice::del:
            if (actions.del) actions.del();
            break;
          default:
            break;
        }
      },
      nullptr);
}

platform::Task<bool> confirmJournalDelete(Gtk::Widget* context, JournalKind kind) {
  using T = JournalText;
  const T title = kind == JournalKind::note        ? T::deleteNoteTitle
                  : kind == JournalKind::checklist ? T::deleteChecklistTitle
                                                   : T::deleteTicketTitle;
  auto ask = showAppConfirmDialog(context, journalText(title), journalText(T::menuDelete), journalText(T::cannotBeUndone),
                                  journalText(T::cancel), true, "user-trash-symbolic");
  const auto answer = co_await std::move(ask);
  co_return answer.value_or(false);
}

}  // namespace vantrel
