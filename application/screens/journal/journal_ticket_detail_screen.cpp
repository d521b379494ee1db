/*
 * Edits one journal ticket: title, category, date and attachments. The constructor shows the
 * journal's local copy at once, then refreshFromSync() may bring in another ticket time. item_ is
 * the working copy: an action changes it, calls redraw() to bring the widgets in line, and most
 * then save through saveCurrent(). The title is the exception, living in its text field until
 * currentItem() joins it to item_; it is saved by a timer and, if changed, once more on closing.
 * Button actions run as coroutines in tasks_ and pass their waits through platform::guarded with
 * life_.
 */
#include "application/screens/journal/journal_ticket_detail_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/spinbutton.h>

#include <any>
#include <ctime>
#include <filesystem>

#include "application/core/common/app_provider_container.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/core/common/text_trim.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/models/journal/journal_item_wire.h"
#include "application/screens/journal/journal_attachment_viewer.h"
#include "application/screens/journal/journal_editor_menu.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_text_fields.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "application/widgets/journal/journal_icons.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_dialog.h"

namespace vantrel {

namespace {

using T = JournalText;

// One set shared by the whole process: the testing setter below replaces it, and pickDate() and
// pickAttachment() read it at each call. An empty member means the real dialog is used.
JournalTicketPickers& testPickers() {
  static JournalTicketPickers p;
  return p;
}


std::string css(uint32_t argb) { return journalCssColour(argb); }

// The answer travels through std::any: OK closes the dialog with a JournalPickedDay, Cancel with
// no value, so the cast fails and the caller gets nullopt. Both ends of the range may be picked.
platform::Task<std::optional<JournalPickedDay>> dayDialog(Gtk::Widget* context, JournalPickedDay initial,
                                                          JournalPickedDay first, JournalPickedDay last) {
  auto* calendar = Gtk::make_managed<Gtk::Calendar>();
  // Gtk::Calendar counts months from 0 and JournalPickedDay from 1: July goes in as 6 and comes
  // back through m + 1 as 7.
  calendar->select_month(initial.month - 1, initial.year);
  calendar->select_day(initial.day);
  auto inRange = [first, last](int y, int m, int d) {
    // Packs a day into one number that sorts by date: 7 March 2025 becomes 20250307, below
    // 20250401 for 1 April.
    const int v = y * 10000 + m * 100 + d;
    return v >= first.year * 10000 + first.month * 100 + first.day && v <= last.year * 10000 + last.month * 100 + last.day;
  };
  calendar->show();
  AppDialogSpec spec;
  spec.title = journalText(T::dateTime);
  spec.iconName = "x-office-calendar-symbolic";
  spec.content = calendar;
  spec.actions.push_back({journalText(T::cancel), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({"OK",
                          [calendar, inRange] {
                            guint y = 0, m = 0, d = 0;
                            calendar->get_date(y, m, d);
                            // A day outside the range leaves the dialog open, so the user can
                            // choose again or cancel.
                            if (inRange(y, m + 1, d)) closeAppDialog(JournalPickedDay{int(y), int(m) + 1, int(d)});
                          },
                          AppDialogActionStyle::primary});
  std::any result = co_await showAppDialog(context, std::move(spec));
  if (auto* d = std::any_cast<JournalPickedDay>(&result)) co_return *d;
  co_return std::nullopt;
}

platform::Task<std::optional<JournalPickedTime>> timeDialog(Gtk::Widget* context, JournalPickedTime initial) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // The upper bounds can be reached because the last argument, the page size, is 0. With wrapping
  // on, a step up from 59 minutes gives 0 and leaves the hour as it was.
  auto* hour = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(initial.hour, 0, 23, 1, 1, 0));
  auto* minute = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(initial.minute, 0, 59, 1, 5, 0));
  hour->set_wrap(true);
  minute->set_wrap(true);
  hour->set_numeric(true);
  minute->set_numeric(true);
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*hour, Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(":"), Gtk::PACK_SHRINK);
  row->pack_start(*minute, Gtk::PACK_SHRINK);
  row->show_all();
  AppDialogSpec spec;
  spec.title = journalText(T::dateTime);
  spec.iconName = "preferences-system-time-symbolic";
  spec.content = row;
  spec.actions.push_back({journalText(T::cancel), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({"OK",
                          [hour, minute] {
                            // What was typed counts only once the field takes it in: OK does that
                            // first, as Enter or leaving the field would.
                            hour->update();
                            minute->update();
                            closeAppDialog(JournalPickedTime{hour->get_value_as_int(), minute->get_value_as_int()});
                          },
                          AppDialogActionStyle::primary});
  std::any result = co_await showAppDialog(context, std::move(spec));
  if (auto* t = std::any_cast<JournalPickedTime>(&result)) co_return *t;
  co_return std::nullopt;
}

platform::Task<std::optional<std::string>> fileDialog(Gtk::Widget* context) {
  const std::string title = journalText(T::attach);
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, title, journalText(T::cancel));
  auto filter = Gtk::FileFilter::create();
  filter->set_name(AppLocalizations::of().isHungarian() ? "Képek és PDF-ek" : "Pictures and PDFs");
  // Each ending goes in twice, as *.jpg and *.JPG. The loop variable is a copy, so it can be
  // turned to upper case in place; the unsigned char cast keeps toupper() within the values it
  // accepts.
  for (std::string ext : {"jpg", "jpeg", "png", "webp", "pdf", "heic"}) {
    filter->add_pattern("*." + ext);
    for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    filter->add_pattern("*." + ext);
  }
  chooser->add_filter(filter);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

// std::tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 6 is July 2025.
// journalLocalMs() takes the same offsets off again.
JournalPickedDay dayOf(const std::tm& tm) { return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}; }

// Gives the wall-clock parts in the machine's time zone. The division drops the part below a
// second, which the pickers do not offer.
std::tm localTm(int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

// Stands apart from the screen: the coroutine's frame holds the journal and the item itself, so
// the destructor can start it and the save still finishes once the page is gone.
platform::Task<void> saveAfterClose(std::shared_ptr<JournalNotifier> journal, JournalItem item) {
  co_await journal->saveItem(std::move(item));
}

}  // namespace

void setJournalTicketPickersForTesting(JournalTicketPickers pickers) { testPickers() = std::move(pickers); }

int64_t journalLocalMs(JournalPickedDay day, JournalPickedTime time) {
  std::tm tm{};
  tm.tm_year = day.year - 1900;
  tm.tm_mon = day.month - 1;
  tm.tm_mday = day.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  // -1 lets mktime() work out whether summer time applies on that day. With the zeroed tm a wrong
  // hour could come out for half the year, since 0 claims standard time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

// The ending is lowered before the lookup, so Scan.PDF gives application/pdf. A path with no
// ending, or one not in the table, gives the general binary type. The table covers the same
// endings as the filter in fileDialog().
std::string journalMimeTypeOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::map<std::string, std::string> types{
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},
      {".webp", "image/webp"}, {".heic", "image/heic"}, {".pdf", "application/pdf"}};
  const auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

JournalTicketDetailScreen::JournalTicketDetailScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), journal_(appProviderContainer().read(journalProvider)) {
  // The category's own colours are not in this sheet, as they change with the ticket: redraw()
  // paints them on the widgets.
  installStyleSheetOnce(R"css(
    .journal-ticket { background-color: @app_surface; }
    .journal-ticket entry.journal-editor-title { border: none; box-shadow: none; background: none;
      font-weight: bold; font-size: 18px; }
    .journal-ticket-badge { border-radius: 8px; min-width: 30px; min-height: 30px; color: #FFFFFF; }
    .journal-pill { border-radius: 18px; padding: 6px 12px; transition: all 220ms; }
    .journal-section-label { font-weight: bold; color: alpha(currentColor, 0.7); }
    .journal-date-row { border-radius: 14px; padding: 10px; }
    .journal-count-badge { border-radius: 10px; padding: 2px 8px; font-size: 11px; }
    .journal-attach-bar { border-radius: 14px; padding: 10px; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("journal-ticket");
  // page.arg is the item's local id. The item is copied, since the page edits its own version; if
  // the journal has no such item, the page starts an empty ticket under that id.
  if (const auto* found = journal_->state().view ? journal_->state().view->find(page.arg) : nullptr) item_ = *found;
  else item_.localId = page.arg, item_.kind = JournalKind::ticket;
  openingTitle_ = item_.title;

  bar_.get_style_context()->add_class("app-bar");
  bar_.set_margin_start(6);
  bar_.set_margin_end(6);
  bar_.pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  badge_.get_style_context()->add_class("journal-ticket-badge");
  bar_.pack_start(badge_, Gtk::PACK_SHRINK);
  titleField_.set_has_frame(false);
  titleField_.get_style_context()->add_class("journal-editor-title");
  titleField_.set_placeholder_text(journalText(T::ticketNameHint));
  titleField_.set_text(item_.title);
  // Connected after the stored title is set, so a title already longer than the cap is shown
  // whole. No typing test is passed, so from here on the cap holds for text set by code as well.
  capTypedText(titleField_, kJournalMaxTitleBytes);
  prepareEditableField(titleField_);
  bar_.pack_start(titleField_, Gtk::PACK_EXPAND_WIDGET);
  more_.set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
  more_.set_relief(Gtk::RELIEF_NONE);
  bar_.pack_end(more_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);

  body_.set_margin_start(16);
  body_.set_margin_end(16);
  body_.set_margin_top(8);
  body_.set_margin_bottom(16);
  auto label = [this](T text) {
    auto* l = Gtk::make_managed<Gtk::Label>(journalText(text));
    l->set_xalign(0);
    l->get_style_context()->add_class("journal-section-label");
    return l;
  };
  body_.pack_start(*label(T::category), Gtk::PACK_SHRINK);
  pills_.set_selection_mode(Gtk::SELECTION_NONE);
  pills_.set_column_spacing(8);
  pills_.set_row_spacing(8);
  pills_.set_max_children_per_line(4);
  const bool hu = AppLocalizations::of().isHungarian();
  // The index ties button i to category i of kTicketCategoryOrder, and redraw() relies on the same
  // pairing to mark the chosen pill. The slots must be filled before redraw() runs, as it
  // dereferences them all.
  for (std::size_t i = 0; i < kTicketCategoryOrder.size(); ++i) {
    const TicketCategory c = kTicketCategoryOrder[i];
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(ticketCategoryIcon(c), Gtk::ICON_SIZE_BUTTON);
    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    inner->pack_start(*Gtk::make_managed<Gtk::Label>(ticketCategoryLabel(c, hu)), Gtk::PACK_SHRINK);
    b->add(*inner);
    b->get_style_context()->add_class("journal-pill");
    b->signal_clicked().connect([this, c] { tasks_.spawn(setCategory(c)); });
    pillButtons_[i] = b;
    pills_.add(*b);
  }
  body_.pack_start(pills_, Gtk::PACK_SHRINK);

  body_.pack_start(*label(T::dateTime), Gtk::PACK_SHRINK);
  auto* calendarIcon = Gtk::make_managed<Gtk::Image>();
  calendarIcon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_BUTTON);
  dateLabel_.set_xalign(0);
  clearDate_.set_image_from_icon_name("edit-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
  clearDate_.set_relief(Gtk::RELIEF_NONE);
  clearDate_.set_tooltip_text(journalText(T::clear));
  clearDate_.signal_clicked().connect([this] { tasks_.spawn(clearDate()); });
  plus_.set_text("+");
  dateBox_.pack_start(*calendarIcon, Gtk::PACK_SHRINK);
  dateBox_.pack_start(dateLabel_, Gtk::PACK_EXPAND_WIDGET);
  dateBox_.pack_end(plus_, Gtk::PACK_SHRINK);
  dateBox_.pack_end(clearDate_, Gtk::PACK_SHRINK);
  dateRow_.add(dateBox_);
  dateRow_.set_relief(Gtk::RELIEF_NONE);
  dateRow_.get_style_context()->add_class("journal-date-row");
  dateRow_.signal_clicked().connect([this] { tasks_.spawn(pickDate()); });
  body_.pack_start(dateRow_, Gtk::PACK_SHRINK);

  auto* attachHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  attachHead->pack_start(*label(T::attachments), Gtk::PACK_SHRINK);
  count_.get_style_context()->add_class("journal-count-badge");
  attachHead->pack_start(count_, Gtk::PACK_SHRINK);
  body_.pack_start(*attachHead, Gtk::PACK_SHRINK);
  empty_.set_text(journalText(T::noAttachments));
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_margin_top(16);
  empty_.set_margin_bottom(16);
  body_.pack_start(empty_, Gtk::PACK_SHRINK);
  grid_.set_selection_mode(Gtk::SELECTION_NONE);
  grid_.set_homogeneous(true);
  grid_.set_min_children_per_line(2);
  // The same minimum and maximum fix the grid at two columns.
  grid_.set_max_children_per_line(2);
  grid_.set_column_spacing(12);
  grid_.set_row_spacing(12);
  body_.pack_start(grid_, Gtk::PACK_SHRINK);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(body_);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);

  auto* attachInner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* clip = Gtk::make_managed<Gtk::Image>();
  clip->set_from_icon_name("mail-attachment-symbolic", Gtk::ICON_SIZE_BUTTON);
  attachInner->pack_start(*clip, Gtk::PACK_SHRINK);
  attachInner->pack_start(*Gtk::make_managed<Gtk::Label>(journalText(T::attach)), Gtk::PACK_EXPAND_WIDGET);
  attachInner->pack_end(*Gtk::make_managed<Gtk::Label>("+"), Gtk::PACK_SHRINK);
  attach_.add(*attachInner);
  attach_.get_style_context()->add_class("journal-attach-bar");
  attach_.set_margin_start(12);
  attach_.set_margin_end(12);
  attach_.set_margin_bottom(10);
  attach_.signal_clicked().connect([this] { tasks_.spawn(pickAttachment()); });
  // Packed into the page and not into the scrolled body, so the attach bar stays in view however
  // long the ticket grows.
  pack_end(attach_, Gtk::PACK_SHRINK);

  // Connected after the first set_text(), so filling the field does not count as an edit. deleted_
  // is tested when the timer fires, not when it is set, so a ticket deleted during the delay is
  // not written again.
  titleField_.signal_changed().connect([this] {
    titleTimer_ = platform::Timer::once(kJournalTitleSaveDelay, [this] {
      if (!deleted_) tasks_.spawn(saveCurrent());
    });
  });
  more_.signal_clicked().connect([this] { openMenu(); });
  // Must come before redraw(): show_all() makes everything visible, and redraw() then hides what
  // does not apply, such as the clear button of a ticket without a date.
  show_all();
  redraw();
  tasks_.spawn(refreshFromSync());
}

// The timer is cancelled first because its callback uses this screen. Only the title can still be
// unsaved in the usual flow, as category and date changes start their save at once. The item is
// built here, while the text field still exists, and handed to a save that does not need the page.
JournalTicketDetailScreen::~JournalTicketDetailScreen() {
  titleTimer_.cancel();
  if (deleted_ || trimmedText(titleField_.get_text()) == openingTitle_) return;
  saveAfterClose(journal_, currentItem()).detach();
}

// item_ does not follow the typing, so a save that took item_ directly would write the old title
// back. Surrounding blanks are trimmed in the result only, not in the field.
JournalItem JournalTicketDetailScreen::currentItem() const {
  return item_.copyWith({.title = trimmedText(titleField_.get_text())});
}

platform::Task<void> JournalTicketDetailScreen::saveCurrent() {
  if (deleted_) co_return;
  auto save = journal_->saveItem(currentItem());
  co_await platform::guarded(life_, std::move(save));
}

platform::Task<void> JournalTicketDetailScreen::refreshFromSync() {
  auto refresh = journal_->refresh();
  co_await platform::guarded(life_, std::move(refresh));
  // Looked up after the refresh, since that may have changed the view. Only the time is taken
  // over: title, category and attachments stay as the page has them.
  const auto* found = journal_->state().view ? journal_->state().view->find(item_.localId) : nullptr;
  // Only a newer ticket time is taken over; a copy without one never clears the shown time.
  if (found && found->ticketDateMs && found->ticketDateMs != item_.ticketDateMs) {
    item_ = item_.copyWith({.ticketDateMs = found->ticketDateMs});
    redraw();
  }
}

// Brings the widgets in line with item_ and has to follow a change to it. The title field is left
// alone, so a redraw does not disturb the user's typing or cursor.
void JournalTicketDetailScreen::redraw() {
  const auto& style = ticketCategoryStyle(item_.ticketCategory);
  badge_.set_from_icon_name(ticketCategoryIcon(item_.ticketCategory), Gtk::ICON_SIZE_BUTTON);
  paintJournalWidget(badge_, "background-image: linear-gradient(135deg, " + css(style.gradient[0]) + ", " + css(style.gradient[1]) +
                    ", " + css(style.gradient[2]) + ");");
  for (std::size_t i = 0; i < pillButtons_.size(); ++i) {
    const bool selected = kTicketCategoryOrder[i] == item_.ticketCategory;
    paintJournalWidget(*pillButtons_[i], selected ? "background: " + css(style.soft) + "; border: 2px solid " + css(style.accent) +
                                           "; color: " + css(style.deep) + "; font-weight: bold;"
                                     : "background: @app_surface_low; border: 1px solid @app_divider; font-weight: normal;");
  }
  const bool dated = item_.ticketDateMs.has_value();
  // Both texts are escaped because set_markup() parses them: a bare & or < would make the markup
  // invalid.
  dateLabel_.set_markup(dated ? "<b>" + Glib::Markup::escape_text(formatTicketDate(*item_.ticketDateMs)) + "</b>"
                              : Glib::Markup::escape_text(journalText(T::noDate)));
  clearDate_.set_visible(dated);
  plus_.set_visible(!dated);
  paintJournalWidget(dateRow_, dated ? "background: " + css(style.soft) + "; color: " + css(style.deep) + ";"
                        : "background: @app_surface_low;");
  count_.set_text(std::to_string(item_.attachments.size()) + journalText(T::filesSuffix));
  paintJournalWidget(count_, "background: " + css(style.soft) + "; color: " + css(style.deep) + ";");
  paintJournalWidget(attach_, "background: " + css(style.soft) + "; color: " + css(style.deep) + ";");
  // The thumbs are managed by the grid and thumbs_ holds plain pointers to them, so the two are
  // emptied together; otherwise the list would point at removed widgets.
  discardChildren(grid_);
  thumbs_.clear();
  empty_.set_visible(item_.attachments.empty());
  for (const auto& a : item_.attachments) {
    // The attachment is captured by value, as the loop's reference would not last until the tap.
    // The full list is read from item_ at the tap itself.
    auto* thumb = Gtk::make_managed<JournalAttachmentThumb>(a, [this, a] {
      openJournalAttachmentViewer(this, item_.attachments, a).detach();
    });
    grid_.add(*thumb);
    thumbs_.push_back(thumb);
  }
  // Newly added children start hidden. Showing the grid alone, not the page, keeps the visibility
  // set above for the date buttons and the empty notice.
  grid_.show_all();
}

// A tap on the category already chosen writes nothing. Otherwise the new colours appear before the
// save is waited for.
platform::Task<void> JournalTicketDetailScreen::setCategory(TicketCategory category) {
  if (category == item_.ticketCategory) co_return;
  item_ = item_.copyWith({.ticketCategory = category});
  redraw();
  co_await saveCurrent();
}

platform::Task<void> JournalTicketDetailScreen::pickDate() {
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const std::tm nowTm = localTm(now);
  const std::tm initial = localTm(item_.ticketDateMs.value_or(now));
  // Runs from 1 January of last year to 1 January five years ahead: during 2025 that is 2024-01-01
  // to 2030-01-01.
  const JournalPickedDay first{nowTm.tm_year + 1900 - 1, 1, 1}, last{nowTm.tm_year + 1900 + 5, 1, 1};
  auto& pickers = testPickers();
  auto askDay = pickers.day ? pickers.day(this, dayOf(initial), first, last) : dayDialog(this, dayOf(initial), first, last);
  const auto day = co_await platform::guarded(life_, std::move(askDay));
  // Cancelling the day ends the whole change, and no time is asked for.
  if (!day) co_return;
  const JournalPickedTime at{initial.tm_hour, initial.tm_min};
  auto askTime = pickers.time ? pickers.time(this, at) : timeDialog(this, at);
  const auto time = co_await platform::guarded(life_, std::move(askTime));
  // Cancelling the time still keeps the chosen day, at 00:00. item_ is read only now, after both
  // dialogs, so a change made to it while they were open is kept.
  item_ = item_.copyWith({.ticketDateMs = journalLocalMs(*day, time.value_or(JournalPickedTime{0, 0}))});
  redraw();
  co_await saveCurrent();
}

platform::Task<void> JournalTicketDetailScreen::clearDate() {
  // copyWith() keeps a field that is left out, so taking the date away needs a flag of its own.
  item_ = item_.copyWith({.clearTicketDate = true});
  redraw();
  co_await saveCurrent();
}

// Unlike the other edits this one does not call saveCurrent(): the file goes to the journal
// through addAttachment() under the ticket's local id, and the page adds the attachment it returns
// to item_.
platform::Task<void> JournalTicketDetailScreen::pickAttachment() {
  auto& pickers = testPickers();
  auto ask = pickers.file ? pickers.file(this) : fileDialog(this);
  const auto path = co_await platform::guarded(life_, std::move(ask));
  if (!path || path->empty()) co_return;
  auto add = journal_->addAttachment(std::filesystem::path(*path).filename().string(), item_.localId,
                                     journalMimeTypeOf(*path), *path);
  JournalAttachment added = co_await platform::guarded(life_, std::move(add));
  // Read after the wait, so an attachment added meanwhile is not lost. copyWith() replaces the
  // whole list, hence the copy with one more at the end.
  auto attachments = item_.attachments;
  attachments.push_back(std::move(added));
  item_ = item_.copyWith({.attachments = std::move(attachments)});
  redraw();
}

void JournalTicketDetailScreen::openMenu() {
  // The menu gets a function and not a ready item, so it can ask for the title as it stands at the
  // moment of use.
  openJournalEditorMenu({*this, journal_, [this] { return currentItem(); }, deleted_, titleTimer_}, life_, tasks_);
}

}  // namespace vantrel
