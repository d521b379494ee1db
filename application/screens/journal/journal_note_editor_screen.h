#pragma once
// One note on a page of its own: read-only with tappable links when it has content, fields after
// the edit button (or at once for a blank note), saved 500 ms after the last change and once more
// on leaving. A newer copy from another device is merged in while the page is open, in place, so
// nothing the user typed is lost (journal_merge.h); when both changed the same stretch the user's
// text stays whole, is saved over it, and a toast says so. Both the
// reading and the editing view are text views, which lay a long note out as it scrolls into
// view; what the fields take is capped at what an item may hold.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/journal/journal_notifier.h"
#include "application/core/shell/app_page.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kJournalSaveDelay{500};
inline constexpr std::chrono::milliseconds kJournalTitleSaveDelay{400};

class JournalNoteEditorScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalNoteEditorScreen";
  explicit JournalNoteEditorScreen(const AppPage& page);
  ~JournalNoteEditorScreen() override;

  bool editing() const { return editing_; }
  bool deleted() const { return deleted_; }
  std::string viewTitle() const;
  std::string shownBody() const;
  // The texts the reading view shows as links.
  std::vector<std::string> shownLinks() const;
  Gtk::Entry& titleField() { return titleField_; }
  Gtk::TextView& bodyField() { return bodyField_; }
  Gtk::Button& editButton() { return edit_; }
  void enterEditMode();
  // The note as the fields show it: the trimmed title, the body as typed.
  JournalItem currentItem() const;
  void openMenu();

 private:
  void scheduleSave();
  platform::Task<void> save();
  // Merges another device's newer copy into the fields.
  void takeOver(const JournalItem& newer);
  void onJournalChanged();
  void showMode();
  std::string bodyText() const;

  std::shared_ptr<JournalNotifier> journal_;
  JournalItem opened_;
  // The copy the fields stand on: the stored one this page wrote or took over last.
  JournalItem base_;
  // The copy the fields were last filled from (opened or taken over): what another device's edit
  // most likely started from when it did not start from this page's last write.
  JournalItem origin_;
  JournalItem sent_;  // the copy of the save under way
  bool editing_ = false;
  bool deleted_ = false;
  bool saving_ = false;
  bool filling_ = false;  // the fields are being set from a copy, not typed
  platform::Timer saveTimer_;
  platform::Subscription changes_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Stack titleStack_;
  Gtk::Label titleLabel_;
  Gtk::Entry titleField_;
  Gtk::Button edit_, more_;
  Gtk::Stack bodyStack_;
  Gtk::ScrolledWindow viewScroll_, editScroll_;
  Gtk::TextView viewBody_;
  Glib::RefPtr<Gtk::TextTag> linkTag_;
  Glib::RefPtr<Gtk::GestureMultiPress> linkTap_;
  Gtk::TextView bodyField_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
