#pragma once
// The item menu of an open journal editor (note, checklist, ticket) and the deletion it offers:
// asked first, then the item goes and the editor's page closes.
#include <functional>
#include <memory>

#include "application/core/journal/journal_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/guarded.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

// What an editor gives its menu: its page, its item as shown (read when used), and what a
// confirmed deletion stops: the flag its closing save reads and the timer of its next save.
struct JournalEditorMenu {
  Gtk::Widget& page;
  std::shared_ptr<JournalNotifier> journal;
  std::function<JournalItem()> current;
  bool& deleted;
  platform::Timer& saveTimer;
};

// Opens the menu centred on the page. Its tasks run in `tasks` and resume only while `life` stands.
void openJournalEditorMenu(JournalEditorMenu menu, const platform::Lifetime& life, platform::TaskScope& tasks);

// The confirmation, then the deletion of `item`; with `closePage`, `page` closes when it is the
// navigator's top page. `deleting` runs once confirmed, before the deletion.
platform::Task<void> deleteJournalItemAsked(Gtk::Widget* page, JournalItem item, std::shared_ptr<JournalNotifier> journal,
                                            std::weak_ptr<void> life, std::function<void()> deleting, bool closePage);

}  // namespace vantrel
