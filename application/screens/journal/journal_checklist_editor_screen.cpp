/*
 * Edits one journal checklist and keeps it saved while newer copies of the same item may arrive. A
 * change to the entries replaces the item, redraws and asks for a save; typing in the title asks
 * for one through a timer. Saves run one at a time in a loop, and a newer copy is merged with the
 * editor's state by that loop or, when it is idle, by the change listener. The stamp and the two
 * base copies tell which stored copy the edits build on, and the flags keep saving, merging and
 * deletion from crossing.
 */
#include "application/screens/journal/journal_checklist_editor_screen.h"

#include <gtkmm/image.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/journal_texts.h"
#include "application/models/journal/journal_item_wire.h"
#include "application/models/journal/journal_merge.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_editor_menu.h"
#include "application/screens/journal/journal_text_fields.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

using T = JournalText;

// A free coroutine that owns all it needs: the notifier, the item and the stamp are held in its
// own frame, so it can finish after the screen has been destroyed. A member coroutine would go on
// using a dead object.
platform::Task<void> saveAfterClose(std::shared_ptr<JournalNotifier> journal, JournalItem item, int64_t base) {
  co_await journal->saveItem(std::move(item), base);
}

}  // namespace

ChecklistEntryRow::ChecklistEntryRow(const JournalChecklistEntry& entry, std::function<void()> toggle,
                                     std::function<bool()> remove)
    : checked_(entry.checked) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("journal-check-row");
  auto* box = Gtk::make_managed<Gtk::Image>();
  box->set_from_icon_name(entry.checked ? "checkbox-checked-symbolic" : "checkbox-symbolic", Gtk::ICON_SIZE_BUTTON);
  label_.set_text(entry.text);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.get_style_context()->add_class(entry.checked ? "journal-check-done" : "journal-check-open");
  row_.pack_start(*box, Gtk::PACK_SHRINK);
  row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(row_);
  signal_clicked().connect([this, toggle] {
    // A swipe that removed its entry sets swiped_, so a click coming from the same press is
    // swallowed once instead of toggling the entry.
    if (swiped_) swiped_ = false;
    else toggle();
  });
  // A swipe towards the leading edge over 40 % of the row removes the entry.
  swipe_ = Gtk::GestureDrag::create(*this);
  swipe_->signal_drag_end().connect([this, remove](double dx, double) {
    // dx is negative towards the left: on a row 300 wide the drag has to end more than 120 to the
    // left. The answer of remove() is kept, so a swipe that removed nothing leaves the next click
    // working.
    if (dx < -0.4 * get_allocated_width()) swiped_ = remove();
  });
}

JournalChecklistEditorScreen::JournalChecklistEditorScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), journal_(appProviderContainer().read(journalProvider)) {
  installStyleSheetOnce(R"css(
    .journal-checklist { background-color: @app_surface; }
    .journal-checklist entry.journal-editor-title { border: none; box-shadow: none; background: none;
      font-weight: bold; font-size: 18px; }
    .journal-check-row { border-radius: 12px; padding: 10px; background-color: @app_surface_low; }
    .journal-check-done { text-decoration-line: line-through; color: alpha(currentColor, 0.5); }
    .journal-check-open { font-weight: 600; }
    .journal-progress-badge { background-color: #E6F7F2; color: #3BA894; border-radius: 10px; padding: 2px 8px;
      font-weight: bold; }
    .journal-checklist-icon { background-color: #5CCBB4; color: #FFFFFF; border-radius: 8px; min-width: 30px;
      min-height: 30px; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("journal-checklist");
  // The page argument is the item's local id. An item not found in the view starts as an empty
  // checklist under that id.
  if (const auto* found = journal_->state().view ? journal_->state().view->find(page.arg) : nullptr) item_ = *found;
  else item_.localId = page.arg, item_.kind = JournalKind::checklist;
  // base_ is the stamp a save is built on, and baseItem_ the copy that goes with it. origin_ is
  // the copy the editor was filled from: it stays put over the editor's own saves and moves only
  // with a merge. All three start from the same item.
  base_ = item_.updatedAtMs;
  baseItem_ = item_;
  origin_ = item_;

  bar_.get_style_context()->add_class("app-bar");
  bar_.set_margin_start(6);
  bar_.set_margin_end(6);
  bar_.pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("checkbox-checked-symbolic", Gtk::ICON_SIZE_BUTTON);
  icon->get_style_context()->add_class("journal-checklist-icon");
  bar_.pack_start(*icon, Gtk::PACK_SHRINK);
  titleField_.set_has_frame(false);
  titleField_.get_style_context()->add_class("journal-editor-title");
  titleField_.set_placeholder_text(journalText(T::checklistNameHint));
  titleField_.set_text(item_.title);
  prepareEditableField(titleField_);
  bar_.pack_start(titleField_, Gtk::PACK_EXPAND_WIDGET);
  more_.set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
  more_.set_relief(Gtk::RELIEF_NONE);
  bar_.pack_end(more_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);

  progress_.get_style_context()->add_class("journal-progress-badge");
  progressLine_.pack_start(progress_, Gtk::PACK_SHRINK);
  allDone_.set_text(journalText(T::allDone));
  progressLine_.pack_start(allDone_, Gtk::PACK_SHRINK);
  bar6_.set_size_request(-1, 6);
  bar6_.set_min_value(0);
  bar6_.set_max_value(1);
  progressBox_.pack_start(progressLine_, Gtk::PACK_SHRINK);
  progressBox_.pack_start(bar6_, Gtk::PACK_SHRINK);
  progressBox_.set_margin_start(16);
  progressBox_.set_margin_end(16);
  progressBox_.set_margin_top(8);
  pack_start(progressBox_, Gtk::PACK_SHRINK);

  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(8);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  empty_.set_text(journalText(T::noItemsYet));
  empty_.set_margin_top(60);
  holder->pack_start(empty_, Gtk::PACK_SHRINK);
  holder->pack_start(list_, Gtk::PACK_SHRINK);
  scroll_.add(*holder);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);

  addBar_.set_margin_start(12);
  addBar_.set_margin_end(12);
  addBar_.set_margin_bottom(10);
  addBar_.set_margin_top(6);
  auto* addIcon = Gtk::make_managed<Gtk::Image>();
  addIcon->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
  addField_.set_placeholder_text(journalText(T::addItemHint));
  prepareEditableField(addField_);
  addButton_.set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
  addBar_.pack_start(*addIcon, Gtk::PACK_SHRINK);
  addBar_.pack_start(addField_, Gtk::PACK_EXPAND_WIDGET);
  addBar_.pack_start(addButton_, Gtk::PACK_SHRINK);
  pack_end(addBar_, Gtk::PACK_SHRINK);

  // The condition is false while mergeRemote writes into the title, which sets that text apart
  // from typed text.
  capTypedText(titleField_, kJournalMaxTitleBytes, [this] { return !applying_; });
  capTypedText(addField_, kJournalMaxTitleBytes);
  // Connected after the title was filled in above, so opening the page does not itself schedule a
  // save.
  titleField_.signal_changed().connect([this] { scheduleSave(); });
  addField_.signal_activate().connect([this] { addItem(); });
  addButton_.signal_clicked().connect([this] { addItem(); });
  more_.signal_clicked().connect([this] { openMenu(); });
  changes_ = journal_->changes().listen([this](const JournalNotifier::State&) { applyRemoteIfNewer(); });
  show_all();
  // Has to follow show_all, which also reveals the empty text, the progress box and the all-done
  // label; redraw then hides those that do not apply.
  redraw();
}

JournalChecklistEditorScreen::~JournalChecklistEditorScreen() {
  // The timer and the listener are stopped first, so neither can call into a screen that is being
  // taken down.
  titleTimer_.cancel();
  changes_ = {};
  if (deleted_) return;
  // The closing save, even without changes; after one still under way it stands on that one's stamp.
  int64_t base = base_;
  // A save under way may have been stored without the loop having come back to move base_. If
  // base_ is 100 and the view holds exactly what was sent with the stamp 120, the closing save
  // builds on 120; if the view shows something else, it stays at 100.
  const auto* shown = journal_->state().view ? journal_->state().view->find(item_.localId) : nullptr;
  if (running_ && shown && shown->title == sent_.title && shown->checklistItems == sent_.checklistItems)
    base = shown->updatedAtMs;
  // currentItem() reads the title field, so it is called here, while the widgets still exist.
  saveAfterClose(journal_, currentItem(), base).detach();
}

// The typed title is not written back to item_ at each key, so savers and the menu take their copy
// from here. The entries come from item_, which is kept up to date.
JournalItem JournalChecklistEditorScreen::currentItem() const {
  return item_.copyWith({.title = trimmedText(titleField_.get_text()), .updatedAtMs = base_});
}

void JournalChecklistEditorScreen::redraw() {
  discardChildren(list_);
  // rows_ holds plain pointers to the children just discarded, so it is emptied in the same step.
  rows_.clear();
  const auto& entries = item_.checklistItems;
  std::size_t done = 0;
  for (const auto& e : entries) {
    if (e.checked) ++done;
    const std::string id = e.id;
    // The handlers carry the entry's id and not its place, because the entries are replaced with
    // every change and places shift when one is removed.
    auto* row = Gtk::make_managed<ChecklistEntryRow>(e, [this, id] { toggle(id); }, [this, id] { return removeItem(id); });
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    rows_.push_back(row);
  }
  list_.show_all();
  empty_.set_visible(entries.empty());
  progressBox_.set_visible(!entries.empty());
  progress_.set_text(std::to_string(done) + " / " + std::to_string(entries.size()));
  allDone_.set_visible(!entries.empty() && done == entries.size());
  // Two of three done shows "2 / 3" and fills the bar to 0.67; the empty list is handled apart to
  // avoid dividing by zero.
  bar6_.set_value(entries.empty() ? 0 : double(done) / entries.size());
}

// The way for the user's own changes: item, screen, then save. A merge does not pass here; it sets
// item_ itself and leaves the saving to its caller.
void JournalChecklistEditorScreen::setEntries(std::vector<JournalChecklistEntry> entries) {
  item_ = item_.copyWith({.checklistItems = std::move(entries)});
  redraw();
  enqueueSave();
}

void JournalChecklistEditorScreen::addItem() {
  const std::string text = trimmedText(addField_.get_text());
  if (text.empty() || deleted_) return;
  auto entries = item_.checklistItems;
  // The new id is what toggling and removing find the entry by, so two entries with the same text
  // stay apart.
  entries.push_back({newPersonalVaultLocalId(), text, false});
  addField_.set_text("");
  setEntries(std::move(entries));
  addField_.grab_focus();
}

void JournalChecklistEditorScreen::toggle(const std::string& entryId) {
  if (deleted_) return;
  auto entries = item_.checklistItems;
  for (auto& e : entries)
    if (e.id == entryId) {
      e = e.copyWith(!e.checked);
      // The list is moved away here while the loop still runs over it, so the return right after
      // is needed.
      setEntries(std::move(entries));
      return;
    }
}

// True only if an entry went away; the row uses this to swallow the click of the swipe. An unknown
// id changes nothing and asks for no save.
bool JournalChecklistEditorScreen::removeItem(const std::string& entryId) {
  if (deleted_) return false;
  auto entries = item_.checklistItems;
  const auto before = entries.size();
  std::erase_if(entries, [&](const JournalChecklistEntry& e) { return e.id == entryId; });
  if (entries.size() == before) return false;
  setEntries(std::move(entries));
  return true;
}

void JournalChecklistEditorScreen::scheduleSave() {
  // mergeRemote writes into the title field too, which fires the same signal; its caller decides
  // about saving, so such changes are passed over.
  if (deleted_ || applying_) return;
  titleTimer_ = platform::Timer::once(kJournalTitleSaveDelay, [this] { enqueueSave(); });
}

void JournalChecklistEditorScreen::enqueueSave() {
  if (deleted_) return;
  // Any save takes the title along, so a waiting title timer is no longer needed.
  titleTimer_.cancel();
  // One save at a time; a save asked for meanwhile runs after it with the copy as it then stands.
  if (running_) {
    again_ = true;
    return;
  }
  tasks_.spawn(runSaves());
}

platform::Task<void> JournalChecklistEditorScreen::runSaves() {
  running_ = true;
  do {
    // Cleared before the copy is taken: a change made while the save is out sets it again and gets
    // a round of its own.
    again_ = false;
    if (deleted_) break;
    // Kept as a member because the checks below and the destructor compare the stored copy with
    // exactly what was sent.
    sent_ = currentItem();
    bool written = false;
    try {
      auto write = journal_->saveItem(sent_, base_);
      written = co_await platform::guarded(life_, std::move(write));
    } catch (const platform::OwnerGone&) {
      // The screen is gone, so no member may be touched any more; rethrowing skips the loop's
      // condition and the lines after it.
      throw;
    } catch (...) {
      // In a do-while, continue goes to the condition, so there is another round only if one was
      // asked for meanwhile.
      continue;  // a failed step is dropped; the next one runs
    }
    const auto* stored = journal_->state().view ? journal_->state().view->find(item_.localId) : nullptr;
    if (!stored || deleted_) continue;
    if (written && stored->title == sent_.title && stored->checklistItems == sent_.checklistItems) {
      // The view holds just what was sent, so its stamp becomes the base of the next save. origin_
      // stays, as the editor was not refilled.
      base_ = stored->updatedAtMs;
      baseItem_ = *stored;
    } else if (written || stored->updatedAtMs > base_) {
      // Another device's newer copy came first, or replaced this write already: merged in, and
      // saved again when the editor's changes are part of it.
      if (written) baseItem_ = sent_;
      if (mergeRemote(*stored)) again_ = true;
    }
  } while (again_ && !deleted_);
  // Must be cleared before the call below, which returns at once while it is set.
  running_ = false;
  // A copy that came while the last save was out was not merged then.
  applyRemoteIfNewer();
}

void JournalChecklistEditorScreen::applyRemoteIfNewer() {
  // The editor's own saves come back through the view too: while one is queued or under way
  // nothing is merged (the save loop merges what refused it).
  if (deleted_ || applying_ || running_) return;
  const auto* now = journal_->state().view ? journal_->state().view->find(item_.localId) : nullptr;
  // A copy with the same stamp or an older one brings nothing new and is passed over.
  if (!now || now->updatedAtMs <= base_) return;
  if (mergeRemote(*now)) enqueueSave();
}

bool JournalChecklistEditorScreen::mergeRemote(const JournalItem& newer) {
  // Their edit started from the copy this editor was filled from, or from its own last write;
  // the one that gives no conflict is taken.
  JournalChecklistMerge entries = mergeJournalChecklist(origin_.checklistItems, item_.checklistItems, newer.checklistItems);
  // If both bases give a conflict, the result from origin_ is kept and the user is told at the
  // end.
  if (entries.conflict) {
    auto again = mergeJournalChecklist(baseItem_.checklistItems, item_.checklistItems, newer.checklistItems);
    if (!again.conflict) entries = std::move(again);
  }
  // Taken untrimmed, because the merged text is spliced into the field as it really stands.
  const std::string mineTitle = titleField_.get_text();
  JournalTextMerge title = mergeJournalText(origin_.title, mineTitle, newer.title);
  if (title.conflict) {
    auto again = mergeJournalText(baseItem_.title, mineTitle, newer.title);
    if (!again.conflict) title = std::move(again);
  }
  // Set while the fields are written, so the title's change signal schedules no save and the
  // listener starts no second merge.
  applying_ = true;
  // item_ takes the newer copy's title, while the merged title stays in the field, where
  // currentItem() reads it.
  item_ = newer.copyWith({.checklistItems = entries.entries});
  // Stamp and both bases move to the newer copy together; a save after this builds on it, and a
  // later merge starts from it.
  base_ = newer.updatedAtMs;
  baseItem_ = newer;
  origin_ = newer;
  if (title.theirsInMine) spliceTheirs(titleField_, mineTitle, *title.theirsInMine);
  redraw();
  applying_ = false;
  if (entries.conflict || title.conflict) AppToast::info(this, journalText(T::editedElsewhereToo));
  // True when the editor holds something the newer copy lacks. With merged entries A, B, C against
  // A, C in the newer copy, the caller saves again so that B is stored; if nothing differs, no
  // save goes out.
  return entries.entries != newer.checklistItems || trimmedText(title.text) != newer.title;
}

void JournalChecklistEditorScreen::openMenu() {
  // The current item is handed over as a function, so the menu can take the title and entries as
  // they stand when it needs them, not as they were when it opened.
  openJournalEditorMenu({*this, journal_, [this] { return currentItem(); }, deleted_, titleTimer_}, life_, tasks_);
}

}  // namespace vantrel
