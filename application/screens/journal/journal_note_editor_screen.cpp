/*
 * Shows one note in a reading or an editing view and keeps its fields in step with the stored
 * copy. A change in the fields restarts a timer, whose save writes them against the stamp of
 * base_, the stored copy they stand on. A newer copy, found by the change listener or after a
 * save, goes through takeOver, which merges it into the fields and schedules another save if the
 * user's text is still part of the result. The destructor writes what the timer had not yet saved.
 * The flags saving_, filling_ and deleted_ keep these paths from setting each other off.
 */
#include "application/screens/journal/journal_note_editor_screen.h"

#include <glibmm/regex.h>
#include <gtkmm/image.h>

#include "application/core/chat/links/open_text_link.h"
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
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

namespace {

using T = JournalText;

// Where the body's web links are (http and https only), as character offsets.
std::vector<std::pair<int, int>> linkRanges(const std::string& text) {
  static const auto links = Glib::Regex::create("https?://[^\\s<>\"]+");
  std::vector<std::pair<int, int>> out;
  Glib::MatchInfo match;
  int bytesSeen = 0, charsSeen = 0;
  const auto charsAt = [&](int byte) {
    charsSeen += static_cast<int>(g_utf8_strlen(text.data() + bytesSeen, byte - bytesSeen));
    bytesSeen = byte;
    return charsSeen;
  };
  const Glib::ustring subject = text;  // outlives the match
  for (links->match(subject, match); match.matches(); match.next()) {
    int start = 0, end = 0;
    match.fetch_pos(0, start, end);
    // Kept as a statement of its own: charsAt moves its counters, and the evaluation order of two
    // calls within one argument list is not fixed.
    const int from = charsAt(start);
    out.emplace_back(from, charsAt(end));
  }
  return out;
}

// The closing save outlives the page; the notifier stays until it is written.
platform::Task<void> saveAfterClose(std::shared_ptr<JournalNotifier> journal, JournalItem item, int64_t base) {
  // The parameters are values, so the coroutine owns them and needs nothing of the destroyed page.
  co_await journal->saveItem(std::move(item), base);
}

}  // namespace

JournalNoteEditorScreen::JournalNoteEditorScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), journal_(appProviderContainer().read(journalProvider)) {
  installStyleSheetOnce(R"css(
    .journal-editor { background-color: @app_surface; }
    .journal-editor-title, .journal-editor-title entry { font-weight: bold; font-size: 18px; }
    .journal-editor entry.journal-editor-title { border: none; box-shadow: none; background: none; }
    .journal-editor textview, .journal-editor textview text { background: none; font-size: 15px; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("journal-editor");
  // An id the view does not hold gives a blank note under that id.
  if (const auto* view = journal_->state().view ? journal_->state().view->find(page.arg) : nullptr) opened_ = *view;
  else opened_.localId = page.arg;
  base_ = opened_;
  origin_ = opened_;
  // Whitespace alone counts as blank. Once true, editing_ stays true for the life of the page.
  editing_ = trimmedText(opened_.title).empty() && trimmedText(opened_.body).empty();

  bar_.get_style_context()->add_class("app-bar");
  bar_.set_margin_start(6);
  bar_.set_margin_end(6);
  bar_.pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  titleLabel_.set_xalign(0);
  titleLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  titleLabel_.get_style_context()->add_class("journal-editor-title");
  titleField_.set_placeholder_text(journalText(T::noteTitleHint));
  titleField_.set_has_frame(false);
  titleField_.get_style_context()->add_class("journal-editor-title");
  prepareEditableField(titleField_);
  titleStack_.add(titleLabel_, "view");
  titleStack_.add(titleField_, "edit");
  bar_.pack_start(titleStack_, Gtk::PACK_EXPAND_WIDGET);
  more_.set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
  more_.set_relief(Gtk::RELIEF_NONE);
  edit_.set_image_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
  edit_.set_relief(Gtk::RELIEF_NONE);
  edit_.set_tooltip_text(journalText(T::edit));
  bar_.pack_end(more_, Gtk::PACK_SHRINK);
  bar_.pack_end(edit_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);

  viewBody_.set_editable(false);
  viewBody_.set_cursor_visible(false);
  viewBody_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  viewBody_.set_left_margin(16);
  viewBody_.set_right_margin(16);
  viewBody_.set_top_margin(8);
  viewBody_.set_bottom_margin(32);
  linkTag_ = viewBody_.get_buffer()->create_tag("link");
  linkTag_->property_foreground() = "#7C6FF0";
  // A tap on a link opens it; a drag that selects text does not.
  linkTap_ = Gtk::GestureMultiPress::create(viewBody_);
  linkTap_->signal_released().connect([this](int presses, double x, double y) {
    auto buffer = viewBody_.get_buffer();
    if (presses != 1 || buffer->get_has_selection()) return;
    int bx = 0, by = 0;
    // The tap comes in widget coordinates; the text may be scrolled, so they are converted before
    // the lookup.
    viewBody_.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, int(x), int(y), bx, by);
    Gtk::TextIter at;
    viewBody_.get_iter_at_location(at, bx, by);
    if (!at.has_tag(linkTag_)) return;
    Gtk::TextIter from = at, to = at;
    // On the first character of a link the iterator is already at its start; moving back from
    // there would land on the end of the previous link or at the start of the text.
    if (!from.starts_tag(linkTag_)) from.backward_to_tag_toggle(linkTag_);
    to.forward_to_tag_toggle(linkTag_);
    openTextLink(buffer->get_text(from, to));
  });
  viewScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  viewScroll_.add(viewBody_);
  bodyField_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  bodyField_.set_left_margin(16);
  bodyField_.set_right_margin(16);
  bodyField_.set_top_margin(8);
  bodyField_.set_bottom_margin(32);
  prepareEditableField(bodyField_);
  editScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  editScroll_.add(bodyField_);
  bodyStack_.add(viewScroll_, "view");
  bodyStack_.add(editScroll_, "edit");
  pack_start(bodyStack_, Gtk::PACK_EXPAND_WIDGET);

  filling_ = true;
  titleField_.set_text(opened_.title);
  bodyField_.get_buffer()->set_text(opened_.body);
  filling_ = false;
  // The predicate is false while takeOver splices text in, so the cap applies to typing and not to
  // a merged copy.
  capTypedText(titleField_, kJournalMaxTitleBytes, [this] { return !filling_; });
  capTypedText(bodyField_, kJournalMaxBodyBytes, [this] { return !filling_; });
  // Every change notification (typing, and cursor or selection moves) restarts the timer.
  titleField_.signal_changed().connect([this] { scheduleSave(); });
  titleField_.property_cursor_position().signal_changed().connect([this] { scheduleSave(); });
  bodyField_.get_buffer()->signal_changed().connect([this] { scheduleSave(); });
  bodyField_.get_buffer()->signal_mark_set().connect(
      [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
        // The signal also reports other marks, such as the selection bound; only the cursor's mark
        // counts.
        if (mark == bodyField_.get_buffer()->get_insert()) scheduleSave();
      });
  edit_.signal_clicked().connect([this] { enterEditMode(); });
  more_.signal_clicked().connect([this] { openMenu(); });
  changes_ = journal_->changes().listen([this](const JournalNotifier::State&) { onJournalChanged(); });
  show_all();
  // Must follow show_all, which would show the edit button again in editing mode; a Gtk::Stack
  // also switches only to a child that is itself visible.
  showMode();
  if (editing_) bodyField_.signal_map().connect_notify([this] { bodyField_.grab_focus(); }, true);
}

JournalNoteEditorScreen::~JournalNoteEditorScreen() {
  // The timer and the listener go first, so neither calls into a page that is being torn down.
  saveTimer_.cancel();
  changes_ = {};
  // The closing save: only what differs from the stored copy this page stands on.
  if (deleted_ || !editing_) return;
  // Titles are compared trimmed on both sides: a stored " A " left untouched reads "A" twice and
  // causes no write. Bodies are compared exactly.
  const JournalItem item = currentItem();
  if (item.title == trimmedText(base_.title) && item.body == base_.body) return;
  int64_t base = base_.updatedAtMs;
  // A timed save still under way stands on the same base; once it shows in the view, its stamp
  // is the base of this one (it is this page's own edit, not another device's).
  const auto* shown = journal_->state().view ? journal_->state().view->find(base_.localId) : nullptr;
  // Say base_ has stamp 100 and the timed save was stored with 200: if the view shows the text of
  // sent_, this save goes out on 200. On 100 it would seem to precede a foreign edit.
  if (saving_ && shown && shown->title == sent_.title && shown->body == sent_.body) base = shown->updatedAtMs;
  saveAfterClose(journal_, item, base).detach();
}

std::string JournalNoteEditorScreen::bodyText() const {
  auto buffer = const_cast<Gtk::TextView&>(bodyField_).get_buffer();
  return buffer->get_text();
}

JournalItem JournalNoteEditorScreen::currentItem() const {
  // What is not in the fields comes from base_, so after a takeover it is the newer copy's.
  return base_.copyWith({.title = trimmedText(titleField_.get_text()), .body = bodyText()});
}

std::string JournalNoteEditorScreen::viewTitle() const {
  const std::string title = trimmedText(titleField_.get_text());
  if (!title.empty()) return title;
  const std::string body = trimmedText(bodyText());
  // The body is trimmed before it is cut, so leading blank lines are skipped: with no title,
  // "\n\nMilk\nEggs" gives "Milk".
  const std::string line = trimmedText(body.substr(0, body.find('\n')));
  return line.empty() ? journalText(T::untitled) : line;
}

void JournalNoteEditorScreen::showMode() {
  titleStack_.set_visible_child(editing_ ? "edit" : "view");
  bodyStack_.set_visible_child(editing_ ? "edit" : "view");
  edit_.set_visible(!editing_);
  titleLabel_.set_text(viewTitle());
  // The reading view is filled only while it shows: the editing one already holds the text.
  auto shown = viewBody_.get_buffer();
  if (editing_) {
    shown->set_text("");
    return;
  }
  const std::string body = bodyText();
  if (trimmedText(body).empty()) {
    shown->set_text(journalText(T::noteBodyHint));
    viewBody_.get_style_context()->add_class("dim-label");
    return;
  }
  shown->set_text(body);
  viewBody_.get_style_context()->remove_class("dim-label");
  // The ranges are taken from the same untrimmed text the buffer was given, so the offsets fit.
  // Setting the text has already dropped the earlier tags.
  for (const auto& [from, to] : linkRanges(body))
    shown->apply_tag(linkTag_, shown->get_iter_at_offset(from), shown->get_iter_at_offset(to));
}

std::string JournalNoteEditorScreen::shownBody() const {
  return const_cast<Gtk::TextView&>(viewBody_).get_buffer()->get_text();
}

std::vector<std::string> JournalNoteEditorScreen::shownLinks() const {
  auto buffer = const_cast<Gtk::TextView&>(viewBody_).get_buffer();
  std::vector<std::string> out;
  // Links never touch (a space or a bracket ends each), so the toggles alternate: on, off, on...
  for (Gtk::TextIter at = buffer->begin(); at.starts_tag(linkTag_) || at.forward_to_tag_toggle(linkTag_);) {
    Gtk::TextIter end = at;
    end.forward_to_tag_toggle(linkTag_);
    out.push_back(buffer->get_text(at, end));
    at = end;
  }
  return out;
}

void JournalNoteEditorScreen::enterEditMode() {
  if (editing_) return;
  editing_ = true;
  showMode();
}

void JournalNoteEditorScreen::scheduleSave() {
  if (deleted_ || !editing_ || filling_) return;
  // The new timer takes the place of the pending one: changes at 0, 300 and 600 ms lead to one
  // save at 1100 ms.
  saveTimer_ = platform::Timer::once(kJournalSaveDelay, [this] { tasks_.spawn(save()); });
}

platform::Task<void> JournalNoteEditorScreen::save() {
  if (deleted_ || !editing_) co_return;
  // While this is set, onJournalChanged ignores changes, so the page does not merge its own write
  // as a foreign one. It has to be cleared on a throw too, or later copies would go unheard.
  saving_ = true;
  JournalItem item = currentItem();
  sent_ = item;
  bool written = false;
  try {
    auto write = journal_->saveItem(item, base_.updatedAtMs);
    written = co_await platform::guarded(life_, std::move(write));
  } catch (...) {
    saving_ = false;
    throw;
  }
  saving_ = false;
  // Looked up again after the wait, because changes announced during the save were skipped.
  const auto* stored = journal_->state().view ? journal_->state().view->find(item.localId) : nullptr;
  if (!written) {
    if (stored) takeOver(*stored);  // another device's newer edit came first
    co_return;
  }
  if (!stored || (stored->title == item.title && stored->body == item.body)) {
    // The stored copy brings the new stamp for the next save. The comparison is with what was
    // sent, not with the fields, which may have moved on and restarted the timer. origin_ stays as
    // it was, so takeOver can try both starting points.
    base_ = stored ? *stored : item;
    co_return;
  }
  // Written, and another device's newer copy replaced it already (changes heard meanwhile wait
  // for the save): this page's write is the base it merges on.
  base_ = item;
  takeOver(*stored);
}

void JournalNoteEditorScreen::takeOver(const JournalItem& newer) {
  // The raw field texts, not trimmed ones: the splices below are placed by them.
  const std::string mineTitle = titleField_.get_text();
  const std::string mineBody = bodyText();
  // Their edit started from the copy this page was filled from, or from this page's own last
  // write; the one that gives no conflict is taken.
  const auto merged = [&](std::string JournalItem::*field, const std::string& mine) {
    // Example: opened as "A", saved here as "A B", changed elsewhere to "A B C". Against origin_
    // both sides seem to have added text; against base_ only the other side changed. If both
    // attempts conflict, the first result is kept.
    JournalTextMerge m = mergeJournalText(origin_.*field, mine, newer.*field);
    if (m.conflict) {
      JournalTextMerge again = mergeJournalText(base_.*field, mine, newer.*field);
      if (!again.conflict) m = std::move(again);
    }
    return m;
  };
  const JournalTextMerge title = merged(&JournalItem::title, mineTitle);
  const JournalTextMerge body = merged(&JournalItem::body, mineBody);
  // Only after both merges, which still read the old base_ and origin_.
  base_ = newer;
  origin_ = newer;
  // The splices raise the same change signals as typing; the flag keeps them from scheduling a
  // save, which is decided below from the merged text.
  filling_ = true;
  if (title.theirsInMine) spliceTheirs(titleField_, mineTitle, *title.theirsInMine);
  if (body.theirsInMine) spliceTheirs(bodyField_, mineBody, *body.theirsInMine);
  filling_ = false;
  showMode();
  // What the user typed is part of the merged text: it is saved on top of the newer copy.
  if (trimmedText(title.text) != newer.title || body.text != newer.body)
    scheduleSave();
  else
    saveTimer_.cancel();
  if (title.conflict || body.conflict) AppToast::info(this, journalText(T::editedElsewhereToo));
}

void JournalNoteEditorScreen::onJournalChanged() {
  // A running save looks at the stored copy itself when it ends.
  if (saving_ || deleted_) return;
  const auto* now = journal_->state().view ? journal_->state().view->find(base_.localId) : nullptr;
  // Equal stamps are the copy already held: with base_ at 200, a notice with 200 is ignored and
  // one with 250 goes on.
  if (!now || now->updatedAtMs <= base_.updatedAtMs) return;
  // Same text under a newer stamp: the copy is adopted for its stamp and other fields, and the
  // user's typing stays untouched.
  if (now->title == base_.title && now->body == base_.body) {
    base_ = *now;
    return;
  }
  takeOver(*now);
}

void JournalNoteEditorScreen::openMenu() {
  // The flag and the timer are handed over by reference so that a confirmed deletion can stop the
  // saving here; the item is built on request and includes unsaved typing.
  openJournalEditorMenu({*this, journal_, [this] { return currentItem(); }, deleted_, saveTimer_}, life_, tasks_);
}

}  // namespace vantrel
