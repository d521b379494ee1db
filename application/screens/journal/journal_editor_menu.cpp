/*
 * Builds the item menu of an open editor page and carries out the deletion chosen from it. Each
 * choice first checks the page's lifetime token and reads the item only then, so it works on the
 * text now in the fields. Deletion runs as a task in the editor's scope: question, stop of the
 * editor's saving, deletion, closing of the page.
 */
#include "application/screens/journal/journal_editor_menu.h"

#include <gtkmm/widget.h>

#include "application/core/shell/app_navigator.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_share_sheet.h"
#include "application/widgets/journal/journal_item_menu.h"

namespace vantrel {

void openJournalEditorMenu(JournalEditorMenu menu, const platform::Lifetime& life, platform::TaskScope& tasks) {
  Gtk::Widget& page = menu.page;
  const int w = page.get_allocated_width(), h = page.get_allocated_height();
  JournalItemMenuActions actions;
  // The menu may outlive the page (a sign-out behind it): its choices then do nothing.
  actions.share = [current = menu.current, &page, token = life.token()] {
    if (!token.expired()) openJournalShareSheet(&page, current()).detach();
  };
  actions.shareToChat = [current = menu.current, token = life.token()] {
    if (token.expired()) return;
    const JournalItem item = current();
    shareJournalFilesToChat(item, item.attachments, false).detach();
  };
  actions.del = [menu, token = life.token(), &tasks] {
    if (token.expired()) return;
    // Both references point into the editor; the flag keeps its closing save from writing the
    // deleted item back.
    auto stopSaving = [&deleted = menu.deleted, &timer = menu.saveTimer] {
      deleted = true;
      timer.cancel();
    };
    tasks.spawn(deleteJournalItemAsked(&menu.page, menu.current(), menu.journal, token, stopSaving, true));
  };
  // GTK reports a size of 1 before the first layout, so 0 is used then; a width of 400 gives 200.
  showJournalItemMenu(page, w > 1 ? w / 2.0 : 0, h > 1 ? h / 2.0 : 0, menu.current(), life.token(), std::move(actions));
}

platform::Task<void> deleteJournalItemAsked(Gtk::Widget* page, JournalItem item, std::shared_ptr<JournalNotifier> journal,
                                            std::weak_ptr<void> life, std::function<void()> deleting, bool closePage) {
  auto ask = confirmJournalDelete(page, item.kind);
  const bool yes = co_await platform::guarded(life, std::move(ask));
  if (!yes) co_return;
  if (deleting) deleting();
  auto del = journal->deleteItem(item.localId);
  co_await platform::guarded(life, std::move(del));
  if (!closePage) co_return;
  auto& nav = appNavigator();
  // Another page may have come on top meanwhile, and pop() would close that one.
  if (nav.top() && nav.top()->widget == page) nav.pop();
}

}  // namespace vantrel
