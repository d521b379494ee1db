#pragma once
// One checklist on a page of its own: its name, the entries to tick, remove (swipe towards the
// leading edge) and add. Entry changes are saved at once, the name 400 ms after the last change,
// and once more on leaving; a newer copy from another device is merged into the editor's copy
// (journal_merge.h), so an entry added or ticked and a name typed here are never lost.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/levelbar.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string_view>
#include <vector>

#include "application/core/journal/journal_notifier.h"
#include "application/core/shell/app_page.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"

namespace vantrel {



// One entry: the box and the text; a tap toggles, a swipe towards the leading edge removes.
class ChecklistEntryRow : public Gtk::Button {
 public:
  ChecklistEntryRow(const JournalChecklistEntry& entry, std::function<void()> toggle, std::function<bool()> remove);
  std::string text() const { return label_.get_text(); }
  bool checked() const { return checked_; }

 private:
  bool checked_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label label_;
  Glib::RefPtr<Gtk::GestureDrag> swipe_;
  bool swiped_ = false;
};

class JournalChecklistEditorScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalChecklistEditorScreen";
  explicit JournalChecklistEditorScreen(const AppPage& page);
  ~JournalChecklistEditorScreen() override;

  const JournalItem& item() const { return item_; }
  Gtk::Entry& titleField() { return titleField_; }
  Gtk::Entry& addField() { return addField_; }
  std::vector<ChecklistEntryRow*> rows() const { return rows_; }
  std::string progressText() const { return progress_.get_text(); }
  bool progressShown() const { return progressBox_.get_visible(); }
  bool allDoneShown() const { return allDone_.get_visible(); }
  std::string emptyText() const { return empty_.get_visible() ? std::string(empty_.get_text()) : std::string(); }
  bool saving() const { return running_; }

  void addItem();
  void toggle(const std::string& entryId);
  bool removeItem(const std::string& entryId);
  void openMenu();
  // The checklist as shown: the editor's copy with the trimmed name.
  JournalItem currentItem() const;

 private:
  void scheduleSave();
  void enqueueSave();
  platform::Task<void> runSaves();
  void applyRemoteIfNewer();
  // Merges another device's newer copy into the editor's; true when the editor's own changes are
  // part of the result, which then needs saving.
  bool mergeRemote(const JournalItem& newer);
  void setEntries(std::vector<JournalChecklistEntry> entries);
  void redraw();

  std::shared_ptr<JournalNotifier> journal_;
  JournalItem item_;
  int64_t base_ = 0;  // the stamp of the stored copy this editor stands on
  JournalItem baseItem_;  // that copy
  // The copy the editor was last filled from (opened or merged in): what another device's edit
  // most likely started from when it did not start from this editor's last write.
  JournalItem origin_;
  JournalItem sent_;
  bool deleted_ = false, applying_ = false, running_ = false, again_ = false;
  platform::Timer titleTimer_;
  platform::Subscription changes_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Entry titleField_;
  Gtk::Button more_;
  Gtk::Box progressBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Box progressLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label progress_, allDone_;
  Gtk::LevelBar bar6_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label empty_;
  std::vector<ChecklistEntryRow*> rows_;
  Gtk::Box addBar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Entry addField_;
  Gtk::Button addButton_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
