#pragma once
// The one menu of a journal item (the journal screen's tiles and every editor): copy, share,
// share to chat and delete, and the question a deletion asks first.
#include <functional>
#include <memory>

#include "application/models/journal/journal_models.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

struct JournalItemMenuActions {
  std::function<void()> share;  // none: "Share" copies the text
  std::function<void()> shareToChat;
  std::function<void()> del;  // runs the deletion's own question first
};

// Opens the menu at (x, y) in `anchor`'s coordinates. The copy toast is shown only while
// `alive` still stands.
void showJournalItemMenu(Gtk::Widget& anchor, double x, double y, const JournalItem& item, std::weak_ptr<void> alive,
                         JournalItemMenuActions actions);

// True only for an explicit confirmation; cancel and a tap outside give false.
platform::Task<bool> confirmJournalDelete(Gtk::Widget* context, JournalKind kind);

// Puts the text on the clipboard, then the success toast while `alive` stands.
platform::Task<void> copyJournalText(Gtk::Widget* context, std::string text, std::weak_ptr<void> alive);

}  // namespace vantrel
