/*
 * Lists the issues logged on this device as cards that open on a tap and can be reported singly or
 * together. DeviceIssueLog holds the entries; the page keeps only view state, namely which cards
 * are open and which reports are running. Log changes and taps go through scheduleRebuild, which
 * puts off rebuild to an idle turn, and rebuild makes every card anew from the log and that state.
 * Reports and dialogs are coroutines tied to lifetime_, so they stop when the page goes. With the
 * feature flag off, just a dash is shown.
 */
#include "application/screens/diagnostics/issue_log_screen.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/diagnostics/device_issue_counts.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The classes issue-chip-0 to issue-chip-4 are picked by number in sourceColour; adding or
// removing one means changing the divisor there as well.
void installIssueLogStyles() {
  installStyleSheetOnce(R"css(
    .issue-card { background-color: alpha(@theme_fg_color, 0.045); border-radius: 18px; padding: 12px 14px; }
    .issue-banner { background-color: alpha(#7C6FF0, 0.12); border-radius: 18px; padding: 14px; }
    .issue-banner-title { font-weight: 600; }
    .issue-unreported { font-size: 12px; color: #7C6FF0; font-weight: 600; }
    .issue-chip { border-radius: 10px; padding: 2px 8px; font-size: 11px; font-weight: 700; color: #FFFFFF; }
    .issue-count { border-radius: 10px; padding: 2px 7px; font-size: 11px; font-weight: 700;
                   background-color: alpha(@theme_fg_color, 0.12); }
    .issue-time { font-size: 11px; color: alpha(@theme_fg_color, 0.6); }
    .issue-title { font-weight: 700; }
    .issue-mono { font-family: monospace; font-size: 12px; }
    .issue-stack { font-family: monospace; font-size: 10px; color: alpha(@theme_fg_color, 0.75); }
    .issue-meta { font-size: 11px; color: alpha(@theme_fg_color, 0.55); }
    .issue-reported { border-radius: 10px; padding: 2px 8px; font-size: 11px; font-weight: 700;
                      color: #2E7D32; background-color: alpha(#34C759, 0.18); }
    .issue-report-all { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border: none;
                        border-radius: 12px; padding: 6px 14px; font-weight: 600; }
    .issue-report-all:disabled { background-color: alpha(#7C6FF0, 0.45); }
    .issue-empty { color: alpha(@theme_fg_color, 0.6); }
    .issue-chip-0 { background-color: #E5534B; }
    .issue-chip-1 { background-color: #2F81F7; }
    .issue-chip-2 { background-color: #8957E5; }
    .issue-chip-3 { background-color: #D18616; }
    .issue-chip-4 { background-color: #1A7F64; }
  )css");
}

// Wrapped labels may break inside a word, which long paths in a stack trace need, and the limit of
// 1 character keeps them from asking for their full text width. They take the width their parent
// gives.
Gtk::Label* label(const std::string& text, const char* cls = nullptr, bool wrap = false) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  if (cls) l->get_style_context()->add_class(cls);
  if (wrap) {
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_max_width_chars(1);
  }
  return l;
}

std::string firstLine(const std::string& s) {
  const auto nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

std::string localeCode(bool hu) { return hu ? "hu" : "en"; }

std::string cardTime(Timestamp t, bool hu) {
  return formatDatePattern(t, "MMM d", localeCode(hu)) + " " + formatDatePattern(t, "Hm", localeCode(hu));
}

// Joins the telemetry parts that are non-empty strings, in this fixed order. The dot goes only
// before a part that follows another, so version "2.1", no platform and route "/home" give "2.1 ·
// /home".
std::string metaLine(const IssueLogEntry& e) {
  std::string out;
  for (const char* key : {"appVersion", "platform", "route"}) {
    const auto it = e.telemetry.find(key);
    if (it == e.telemetry.end() || !it->is_string() || it->get<std::string>().empty()) continue;
    if (!out.empty()) out += " \u00b7 ";
    out += it->get<std::string>();
  }
  return out;
}

// The list, the unreported count and "Report all" share this filter, so entries left out of the
// list are not counted or sent either. The result holds copies, which stay as they are when the
// log changes later.
std::vector<IssueLogEntry> actionableEntries() {
  std::vector<IssueLogEntry> out;
  for (const auto& e : DeviceIssueLog::instance().entries())
    if (deviceIssueIsActionable(e)) out.push_back(e);
  return out;
}

// A button whose icon gives way to a small loader while its report runs.
Gtk::Button* reportButton(bool hu, bool busy) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  if (busy) {
    row->pack_start(*Gtk::make_managed<AppLoader>(14), Gtk::PACK_SHRINK);
  } else {
    row->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
  }
  row->pack_start(*Gtk::make_managed<Gtk::Label>(tr(hu, "Report", "Jelentés")), Gtk::PACK_SHRINK);
  b->add(*row);
  // A running report makes its button insensitive, so the same card cannot send a second one
  // meanwhile.
  b->set_sensitive(!busy);
  return b;
}

}  // namespace

std::string IssueLogScreen::sourceColour(const std::string& source) {
  // One of five by the text's hash, the same for a source on every run.
  const guint h = g_str_hash(source.c_str());
  // The hash is unsigned, so the remainder is always 0 to 4: a hash of 12 gives issue-chip-2.
  // Different sources may share a colour.
  return "issue-chip-" + std::to_string(h % 5);
}

IssueLogScreen::IssueLogScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installIssueLogStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  // The flag is read once, here; a page that is already open does not follow a later change.
  enabled_ = scope_.read(appFeatureFlagsProvider).issuesUiEnabled;
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Issue log", "Hibanapló"), body_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // The early return leaves the page without a log listener, a foreground watch or a first
  // rebuild.
  if (!enabled_) {
    auto* dash = Gtk::make_managed<Gtk::Label>("\u2014");
    body_.add(*dash, "off");
    show_all();
    return;
  }

  clear_.set_relief(Gtk::RELIEF_NONE);
  clear_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  clear_.set_tooltip_text(tr(hu, "Clear log", "Napló törlése"));
  // The click handler cannot wait for the dialog, so the task is detached and runs on by itself.
  clear_.signal_clicked().connect([this] { confirmClear().detach(); });
  scaffold->addBarAction(clear_);

  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  empty->set_valign(Gtk::ALIGN_CENTER);
  empty->set_halign(Gtk::ALIGN_CENTER);
  auto* check = Gtk::make_managed<Gtk::Image>("emblem-ok-symbolic", Gtk::ICON_SIZE_DIALOG);
  check->set_opacity(0.4);
  empty->pack_start(*check, Gtk::PACK_SHRINK);
  auto* emptyText = label(tr(hu, "No issues logged yet. Errors and API failures will appear here automatically.",
                             "Még nincs naplózott hiba. A hibák és API-hibák automatikusan megjelennek itt."),
                          "issue-empty", true);
  emptyText->set_justify(Gtk::JUSTIFY_CENTER);
  emptyText->set_xalign(0.5);
  // A wrapped label asks for very little width, and this box is centred rather than stretched, so
  // without a fixed request the text would collapse into a narrow column.
  emptyText->set_size_request(320, -1);
  empty->pack_start(*emptyText, Gtk::PACK_SHRINK);
  body_.add(*empty, "empty");

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no sideways scrolling the cards are held to the page's width, which is what makes the
  // wrapped labels break.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(12);
  list_.set_margin_bottom(32);
  scroller->add(list_);
  body_.add(*scroller, "list");

  // The summary banner's parts are kept; the cards are made anew from the log.
  reportAll_.get_style_context()->add_class("issue-report-all");
  // Both faces stay in the button, and rebuild switches between them by these names.
  reportAllFace_.add(*Gtk::make_managed<Gtk::Label>(tr(hu, "Report all", "Összes jelentése")), "label");
  reportAllFace_.add(*Gtk::make_managed<AppLoader>(16, std::string("#FFFFFF")), "busy");
  reportAll_.add(reportAllFace_);
  reportAll_.set_valign(Gtk::ALIGN_CENTER);
  reportAll_.signal_clicked().connect([this] { reportAll().detach(); });
  unreported_.get_style_context()->add_class("issue-unreported");
  unreported_.set_xalign(0);

  // The listener is given the deferred form, never rebuild itself. Its id is kept because the
  // destructor has to take it off again.
  listener_ = DeviceIssueLog::instance().addChangeListener([this] { scheduleRebuild(); });
  // Coming back to the foreground reads the stored log again, as it may have been written to while
  // the app was in the background.
  scope_.watch(appInForegroundProvider, [](const bool& foreground) {
    if (foreground) DeviceIssueLog::instance().reloadFromStorage();
  });
  // This has to come before rebuild. A stack switches only to a child that is visible, and a later
  // show_all would bring back what rebuild hides, such as the clear button of an empty log.
  show_all();
  rebuild();
  // Once after the first frame: another instance may have written the stored log meanwhile.
  auto alive = lifetime_.token();
  // The second function tells whether the page still lives, through a token that does not keep it
  // alive.
  platform::state::addPostFrameCallback([] { DeviceIssueLog::instance().reloadFromStorage(); },
                                        [alive] { return !alive.expired(); });
}

// The waiting idle call and the log's listener both hold a bare pointer to this page, so both must
// be taken off before its members go.
IssueLogScreen::~IssueLogScreen() {
  pendingRebuild_.disconnect();
  if (listener_ != 0) DeviceIssueLog::instance().removeChangeListener(listener_);
}

void IssueLogScreen::scheduleRebuild() {
  // A change may come in the middle of another widget's work: the cards follow on the next turn.
  if (pendingRebuild_.connected()) return;
  // While one call is waiting, further changes return above: three changes in one turn lead to one
  // rebuild, which reads the log only when it runs and so sees all three.
  pendingRebuild_ = Glib::signal_idle().connect([this] {
    rebuild();
    // False ends the idle source. The connection then counts as closed, and the next change can
    // schedule again.
    return false;
  });
}

// Makes the whole list anew from the log and the view state, and is cheap to reason about for
// that: no card is ever updated in place. It must not run while a list walk or a card's event
// handler still needs the old widgets.
void IssueLogScreen::rebuild() {
  const bool hu = hu_;
  const auto entries = actionableEntries();
  // The banner's kept parts leave it first; everything else of the list is made anew.
  if (auto* p = unreported_.get_parent()) static_cast<Gtk::Container*>(p)->remove(unreported_);
  // The button is a member of the page, while the banner around it is deleted below, so it has to
  // be taken out first.
  if (auto* p = reportAll_.get_parent()) static_cast<Gtk::Container*>(p)->remove(reportAll_);
  // get_children returns a separate list, so removing from the container during the loop does not
  // disturb it.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // These are bare pointers to the widgets just deleted, so they must go before anything reads
  // them.
  cards_.clear();
  clear_.set_visible(!entries.empty());
  body_.set_visible_child(entries.empty() ? "empty" : "list");
  // An empty log needs neither banner nor cards; the stack already shows the empty face.
  if (entries.empty()) return;

  int unreportedCount = 0;
  for (const auto& e : entries)
    if (!e.reportedAt) ++unreportedCount;

  // Summary banner.
  auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  banner->get_style_context()->add_class("issue-banner");
  banner->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR),
                     Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->pack_start(*label(tr(hu, "Captured errors and stack traces from this device",
                              "Rögzített hibák és stack trace-ek erről az eszközről"),
                           "issue-banner-title", true),
                    Gtk::PACK_SHRINK);
  // The count covers listed entries without a report time: five cards of which two are reported
  // read "3 unreported".
  unreported_.set_text(std::to_string(unreportedCount) + (hu ? " még nem jelentett" : " unreported"));
  texts->pack_start(unreported_, Gtk::PACK_SHRINK);
  unreported_.set_visible(unreportedCount > 0);
  banner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  banner->pack_start(reportAll_, Gtk::PACK_SHRINK);
  reportAll_.set_visible(unreportedCount > 0);
  // The running state lives in a member, so a rebuild in the middle of a report still shows the
  // loader and keeps the button off.
  reportAll_.set_sensitive(!reportingAll_);
  reportAllFace_.set_visible_child(reportingAll_ ? "busy" : "label");
  list_.pack_start(*banner, Gtk::PACK_SHRINK);
  banner->show_all();
  // show_all has just shown both kept parts again, so their visibility is set once more. When
  // everything is reported the count is 0 and both disappear.
  unreported_.set_visible(unreportedCount > 0);
  reportAll_.set_visible(unreportedCount > 0);

  for (const auto& e : entries) {
    auto* card = makeCard(e);
    cards_.push_back(card);
    list_.pack_start(*card, Gtk::PACK_SHRINK);
  }
}

// Builds one card from an entry. The entry is only borrowed from rebuild's local list, so handlers
// that run later must hold copies of what they need.
Gtk::Widget* IssueLogScreen::makeCard(const IssueLogEntry& e) {
  const bool hu = hu_;
  // Open cards are remembered by entry id, which is how they stay open when the widgets are
  // replaced.
  const bool open = expanded_.count(e.id) > 0;
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("issue-card");
  card->set_name("issue-card-" + e.id);

  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* chip = label(e.source, "issue-chip");
  chip->get_style_context()->add_class(sourceColour(e.source));
  head->pack_start(*chip, Gtk::PACK_SHRINK);
  // The repeat badge starts at 2; a single occurrence shows none.
  if (e.count > 1) head->pack_start(*label("\u00d7" + std::to_string(e.count), "issue-count"), Gtk::PACK_SHRINK);
  head->pack_end(*label(cardTime(e.lastAt, hu), "issue-time"), Gtk::PACK_SHRINK);
  card->pack_start(*head, Gtk::PACK_SHRINK);

  // The message's first line; a tap opens the whole text and the stack.
  auto* toggle = Gtk::make_managed<Gtk::EventBox>();
  toggle->set_name("issue-toggle");
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = label(firstLine(e.message), "issue-title", true);
  if (!open) {
    // The line limit works only together with wrapping and the ellipsis. An open card leaves both
    // out and shows the full first line.
    title->set_lines(4);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  titleRow->pack_start(*Gtk::make_managed<Gtk::Image>(open ? "pan-up-symbolic" : "pan-down-symbolic",
                                                      Gtk::ICON_SIZE_MENU),
                       Gtk::PACK_SHRINK);
  toggle->add(*titleRow);
  toggle->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  toggle->signal_button_release_event().connect([this, id = e.id](GdkEventButton* ev) {
    // Other buttons are passed on unhandled; only the primary one toggles.
    if (ev->button != 1) return false;
    // erase returns how many ids it removed: 1 means the card was open and is now closed, 0 means
    // it was closed and is added.
    if (!expanded_.erase(id)) expanded_.insert(id);
    // A direct rebuild would delete this very event box while its handler is still running.
    scheduleRebuild();
    return true;
  });
  card->pack_start(*toggle, Gtk::PACK_SHRINK);

  if (open) {
    // A message of one line is already complete in the title, so it is repeated here only when
    // more lines follow.
    if (e.message.find('\n') != std::string::npos) {
      auto* whole = label(e.message, "issue-mono", true);
      whole->set_selectable(true);
      card->pack_start(*whole, Gtk::PACK_SHRINK);
    }
    if (!e.stack.empty()) {
      auto* stack = label(e.stack, "issue-stack", true);
      stack->set_selectable(true);
      card->pack_start(*stack, Gtk::PACK_SHRINK);
    }
  }

  const std::string meta = metaLine(e);
  card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  auto* foot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* metaLabel = label(meta, "issue-meta");
  metaLabel->set_ellipsize(Pango::ELLIPSIZE_END);
  foot->pack_start(*metaLabel, Gtk::PACK_EXPAND_WIDGET);
  // A reported entry gets a badge in place of the button, so it cannot be sent again from its
  // card.
  if (e.reportedAt) {
    auto* chipBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chipBox->get_style_context()->add_class("issue-reported");
    chipBox->pack_start(*Gtk::make_managed<Gtk::Image>("object-select-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
    chipBox->pack_start(*Gtk::make_managed<Gtk::Label>(tr(hu, "Reported", "Jelentve")), Gtk::PACK_SHRINK);
    chipBox->set_name("issue-reported");
    foot->pack_end(*chipBox, Gtk::PACK_SHRINK);
  } else {
    auto* report = reportButton(hu, isReporting(e.id));
    report->set_name("issue-report");
    // The entry is copied into the handler, as the borrowed one is gone by the time of the click.
    // A list of one takes the single-report path.
    report->signal_clicked().connect([this, entry = e] { reportEntries({entry}).detach(); });
    foot->pack_end(*report, Gtk::PACK_SHRINK);
  }
  card->pack_start(*foot, Gtk::PACK_SHRINK);
  card->show_all();
  return card;
}

// The list is taken by value because the coroutine outlives its caller's expression and reads it
// again after waiting.
platform::Task<void> IssueLogScreen::reportEntries(std::vector<IssueLogEntry> entries) {
  if (entries.empty()) co_return;
  std::set<std::string> ids;
  for (const auto& e : entries) ids.insert(e.id);
  // The number of entries decides where the loader shows. "Report all" with just one open issue
  // counts as a single report, so the card's button turns busy and not the banner's.
  const bool all = entries.size() > 1;
  if (all) {
    reportingAll_ = true;
  } else {
    reportingIds_.insert(entries.front().id);
  }
  // Shows the busy state before the request starts; the last rebuild below takes it away.
  rebuild();
  std::vector<nlohmann::json> items;
  // Each payload goes through its text form and is parsed into a plain nlohmann::json value.
  for (const auto& e : entries) items.push_back(nlohmann::json::parse(e.toReportPayload().dump()));
  bool failed = false;
  try {
    auto& tickets = platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider);
    co_await platform::guarded(lifetime_, tickets.createFromDebug(std::move(items)));
    // Entries are marked only once the ticket call has come back without an error. After a failure
    // they stay unreported and can be sent again.
    DeviceIssueLog::instance().markReported(ids);
  } catch (const platform::OperationCancelled&) {
    // Cancellation is passed on and not treated as a failure: the page may be gone, so nothing
    // below, which uses its members, may run.
    throw;
  } catch (...) {
    failed = true;
  }
  if (failed) AppToast::error(this, tr(hu_, "Could not create bug report", "Nem sikerült hibajelentést készíteni"));
  // Success and failure both end here, so no button is left busy. Erasing an id that is not in the
  // set does nothing, which covers the report of many.
  if (all) reportingAll_ = false;
  for (const auto& id : ids) reportingIds_.erase(id);
  rebuild();
}

// The entries are gathered before the question is asked, so the number in the message is the
// number sent; an issue logged while the dialog is open waits for the next report.
platform::Task<void> IssueLogScreen::reportAll() {
  std::vector<IssueLogEntry> open;
  for (const auto& e : actionableEntries())
    if (!e.reportedAt) open.push_back(e);
  // Nothing to send, or a joint report still running, ends it without a dialog.
  if (open.empty() || reportingAll_) co_return;
  const bool hu = hu_;
  const std::string n = std::to_string(open.size());
  const std::string message =
      hu ? "Egy összesített hibajelentés " + n + " még nem jelentett hibával. Orlaine formázza fejlesztői áttekintésre."
         : "Submit one consolidated bug report with " + n +
               " unreported issues. Orlaine will format it for developer review.";
  // If the page closes while the dialog is open, the guard ends the coroutine here and the report
  // is not started.
  const auto ok = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, tr(hu, "Report all issues?", "Minden hiba jelentése?"),
                                      tr(hu, "Report all", "Összes jelentése"), message, std::nullopt, false,
                                      "dialog-warning-symbolic"));
  // Only an explicit yes goes on; a no and a missing answer both stop.
  if (ok != std::optional<bool>(true)) co_return;
  co_await platform::guarded(lifetime_, reportEntries(std::move(open)));
}

platform::Task<void> IssueLogScreen::confirmClear() {
  const bool hu = hu_;
  const auto ok = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, tr(hu, "Clear log", "Napló törlése"), tr(hu, "Clear log", "Napló törlése"),
                                      tr(hu, "Remove all issue log entries from this device.",
                                         "Törli az összes hibanapló-bejegyzést erről az eszközről."),
                                      std::nullopt, true, "user-trash-symbolic"));
  // The list is not rebuilt from here; that is left to the log's change listener.
  if (ok == std::optional<bool>(true)) DeviceIssueLog::instance().clear();
}

}  // namespace vantrel
