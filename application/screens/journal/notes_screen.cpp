/*
 * Keeps the journal's main screen in step with the notifier's state. The constructor builds the
 * frame, the three section lists and the navigation, then each change notice runs rebuild(), which
 * picks the loading, failed or data page and refills the sections whose items differ. The fill
 * methods turn items into rows that refer to them by index and hand both to the section's list.
 * Taps, the add button and the item menu start tasks on the notifier or the navigator. Throughout,
 * index 0 means notes, 1 checklists and 2 tickets, also as the names of the stack's pages.
 */
#include "application/screens/journal/notes_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_editor_menu.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_share_sheet.h"
#include "application/widgets/journal/journal_icons.h"
#include "application/widgets/journal/journal_item_menu.h"
#include "application/widgets/journal/journal_quick_ref.h"
#include "application/widgets/journal/journal_sync_health_banner.h"
#include "application/widgets/journal/journal_tile_rules.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/mobile_glass_fab.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_loader.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

using T = JournalText;
// Colours are 0xAARRGGBB. The stylesheet below spells the accent out again as #D1348B, so a new
// accent has to be changed in both places.
constexpr uint32_t kAccent = 0xFFD1348B;
constexpr uint32_t kChecklistColour = 0xFF5CCBB4;
constexpr uint32_t kTicketColour = 0xFFFF9800;

void installJournalCss() {
  installStyleSheetOnce(R"css(
    .journal-page { background-color: @app_surface; }
    .journal-title { font-weight: bold; font-size: 18px; }
    .journal-badge { background-image: linear-gradient(135deg, #F06BAE, #D1348B, #9B59D4); border-radius: 18px;
      color: #FFFFFF; min-width: 36px; min-height: 36px; }
    .journal-tile { border-radius: 18px; padding: 12px; border: none; box-shadow: 0 2px 6px alpha(#D1348B, 0.18); }
    .journal-tile-title { font-weight: bold; }
    /* The tints are light in both themes: their cards write in the light theme's ink. */
    .journal-tile label { color: #1A1430; }
    .journal-tile-chip { background-color: alpha(#FFFFFF, 0.7); border-radius: 8px; padding: 2px 6px; font-size: 11px; }
    .journal-row { border-radius: 14px; padding: 10px; background-color: @app_surface; border: 1px solid @app_divider; }
    .journal-row-icon { border-radius: 10px; min-width: 36px; min-height: 36px; color: #FFFFFF; }
    .journal-header { font-weight: bold; font-size: 12px; color: alpha(currentColor, 0.6); }
    .journal-nav { padding: 6px; }
    .journal-nav button { border-radius: 14px; border: none; background: none; box-shadow: none;
      transition: background-color 220ms, box-shadow 220ms; color: alpha(currentColor, 0.6); }
    .journal-nav button.selected { background-color: #FDEAF2; box-shadow: 0 1px 4px alpha(#000000, 0.12);
      color: #D1348B; font-weight: bold; }
    .journal-empty-circle { border-radius: 40px; min-width: 80px; min-height: 80px; }
  )css");
}

// Takes the colour channels from argb and the opacity from alpha; the top byte of argb is dropped.
// For 0xFFFF9800 the shifts give red 255, green 152 and blue 0.
std::string rgba(uint32_t argb, double alpha) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.2f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha);
  return buf;
}


std::string titleOrUntitled(const JournalItem& item) {
  return item.title.empty() ? journalText(T::untitled) : item.title;
}

// Goes through Glib::ustring because it upper-cases by Unicode character; a bytewise conversion
// would leave accented Hungarian letters small.
std::string upper(const std::string& s) { return Glib::ustring(s).uppercase(); }

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

}  // namespace

NotesScreen::NotesScreen(std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()),
      journal_(appProviderContainer().read(journalProvider)) {
  installJournalCss();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("journal-page");

  // App bar: the badge, the title and a loader while the view loads.
  bar_.get_style_context()->add_class("app-bar");
  bar_.set_margin_start(12);
  bar_.set_margin_end(12);
  bar_.set_margin_top(8);
  bar_.set_margin_bottom(4);
  auto* badge = Gtk::make_managed<Gtk::Image>();
  badge->set_from_icon_name("accessories-text-editor-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  badge->get_style_context()->add_class("journal-badge");
  // An empty function tests false, so the arrow is not made and back_ stays null. The test comes
  // before onBack is moved into the signal.
  if (onBack) {
    back_ = Gtk::make_managed<Gtk::Button>();
    back_->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back_->set_relief(Gtk::RELIEF_NONE);
    back_->set_tooltip_text(AppLocalizations::of().pick("Back", "Vissza"));
    back_->signal_clicked().connect(std::move(onBack));
    bar_.pack_start(*back_, Gtk::PACK_SHRINK);
  }
  title_.set_text(journalText(T::screenTitle));
  title_.get_style_context()->add_class("journal-title");
  title_.set_xalign(0);
  barLoader_ = Gtk::make_managed<AppLoader>(20);
  bar_.pack_start(*badge, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_end(*barLoader_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  bodyStack_.add(*loader, "loading");
  failed_.set_text(journalText(T::retry));
  bodyStack_.add(failed_, "failed");

  // The refresh callback holds its own share of the notifier instead of the screen, so it does not
  // depend on this object's lifetime.
  banner_ = Gtk::make_managed<JournalSyncHealthBanner>(
      scope_.container(), [j = journal_] { return j->refresh(); },
      []() -> platform::Task<void> {
        auto push = pushAppPage(appNavigator(), AppPage{AppRoutes::kLinkDeviceType, ""});
        co_await std::move(push);
      });
  column_.pack_start(*banner_, Gtk::PACK_SHRINK);
  column_.pack_start(quickRefSlot_, Gtk::PACK_SHRINK);
  // Each section lists its rows in a recycling list of its own (its scroll position stays while
  // another is shown); without items it shows its empty state.
  const bool hu = AppLocalizations::of().isHungarian();
  // Builds the callbacks of one section: opening and the item menu are the same for all three, and
  // only the way a row's tile is filled differs.
  auto actions = [this](std::function<void(JournalTile&, const JournalItem&)> bindItem) {
    return JournalSectionList::Actions{
        std::move(bindItem), [this](const JournalItem& item) { tasks_.spawn(openItem(item)); },
        [this](JournalTile& tile, double x, double y) { showItemMenu(tile, x, y); }};
  };
  // Notes pass no binder, as fillNotes() makes only rows of the notes kind and none of the item
  // kind that the other two sections bind.
  lists_[0] = Gtk::make_managed<JournalSectionList>(
      actions({}), 12, emptyState("accessories-text-editor-symbolic", kAccent, journalText(T::notesEmpty)));
  lists_[1] = Gtk::make_managed<JournalSectionList>(
      actions([](JournalTile& tile, const JournalItem& list) {
        tile.showRow(list, "checkbox-checked-symbolic", kChecklistColour, titleOrUntitled(list),
                     checklistProgressText(list, journalText(T::noItemsYet)));
      }),
      10, emptyState("checkbox-checked-symbolic", kChecklistColour, journalText(T::checklistsEmpty)));
  lists_[2] = Gtk::make_managed<JournalSectionList>(
      actions([hu](JournalTile& tile, const JournalItem& t) {
        // Gives the category alone, or the category, a dot and the date when one is set. The
        // language was captured when the screen was built.
        std::string subtitle = ticketCategoryLabel(t.ticketCategory, hu);
        if (t.ticketDateMs) subtitle += " · " + formatTicketDate(*t.ticketDateMs);
        tile.showRow(t, ticketCategoryIcon(t.ticketCategory), ticketCategoryStyle(t.ticketCategory).accent,
                     titleOrUntitled(t), subtitle);
      }),
      10, emptyState("emblem-documents-symbolic", kTicketColour, journalText(T::ticketsEmpty)));
  // The page names \"0\", \"1\" and \"2\" are what selectSection() asks for.
  for (int s = 0; s < 3; ++s) sections_.add(*lists_[s], std::to_string(s));
  column_.pack_start(sections_, Gtk::PACK_EXPAND_WIDGET);

  nav_.get_style_context()->add_class("journal-nav");
  nav_.set_homogeneous(true);
  // Same order as lists_: a button's position is the section it selects.
  const std::array<std::pair<T, const char*>, 3> navs{{{T::sectionNotes, "accessories-text-editor-symbolic"},
                                                       {T::sectionChecklists, "checkbox-checked-symbolic"},
                                                       {T::sectionTickets, "emblem-documents-symbolic"}}};
  for (int s = 0; s < 3; ++s) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(navs[s].second, Gtk::ICON_SIZE_BUTTON);
    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    inner->pack_start(*Gtk::make_managed<Gtk::Label>(journalText(navs[s].first)), Gtk::PACK_SHRINK);
    b->add(*inner);
    b->signal_clicked().connect([this, s] { selectSection(s); });
    navButtons_[s] = b;
    nav_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  }
  column_.pack_start(nav_, Gtk::PACK_SHRINK);

  overlay_.add(column_);
  MobileGlassFabOptions fab;
  fab.iconName = "list-add-symbolic";
  fab.tooltip = AppLocalizations::of().pick("New", "Új");
  fab.iconColour = Gdk::RGBA(journalCssColour(kAccent));
  fab.onPressed = [this] { tasks_.spawn(createNew()); };
  add_ = Gtk::make_managed<MobileGlassFab>(fab);
  add_->set_halign(Gtk::ALIGN_END);
  add_->set_valign(Gtk::ALIGN_END);
  add_->set_margin_end(16);
  add_->set_margin_bottom(84);
  overlay_.add_overlay(*add_);
  bodyStack_.add(overlay_, "data");
  pack_start(bodyStack_, Gtk::PACK_EXPAND_WIDGET);

  changes_ = journal_->changes().listen([this](const JournalNotifier::State&) { rebuild(false); });
  // These three steps depend on their order. A GtkStack only switches to a child that is visible,
  // so show_all() comes first; it also shows the quick reference slot and the bar loader, whose
  // real visibility selectSection() and rebuild() then set.
  show_all();
  selectSection(0);
  rebuild();
}

// Members are destroyed in reverse order of declaration, so tasks_ and life_ go before the
// widgets, the subscription and the notifier that the tasks use.
NotesScreen::~NotesScreen() = default;

// section must be 0, 1 or 2, as it is both a page name and an index. Nothing is refilled here:
// rebuild() keeps the hidden sections current too.
void NotesScreen::selectSection(int section) {
  section_ = section;
  sections_.set_visible_child(std::to_string(section));
  quickRefSlot_.set_visible(section == 0);
  for (int s = 0; s < 3; ++s) {
    auto ctx = navButtons_[s]->get_style_context();
    if (s == section) ctx->add_class("selected");
    else ctx->remove_class("selected");
  }
}

void NotesScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const int columns = notesGridColumns(allocation.get_width());
  if (columns != columns_) {
    // Stored before the rebuild is queued, so further allocations with the same column count queue
    // nothing more. track_obj ties the idle call to the screen: if the screen is destroyed first,
    // the call is dropped.
    columns_ = columns;
    // Rebuilt after this allocation: the grid's tile shapes follow the columns.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this));
  }
}

void NotesScreen::rebuild(bool all) {
  const auto& st = journal_->state();
  barLoader_->set_visible(st.loading);
  // Only a missing view replaces the page. While an existing view reloads, the data stays up and
  // just the bar's loader shows. The early return leaves shownItems_ alone, so a later view is
  // compared with what the lists still hold.
  if (!st.view) {
    body_ = st.loading ? Body::loading : Body::failed;
    bodyStack_.set_visible_child(st.loading ? "loading" : "failed");
    return;
  }
  body_ = Body::data;
  bodyStack_.set_visible_child("data");
  // A change of one item rebuilds its own section only: thousands of notes are not built again
  // for a ticked checklist entry or a pushed ticket.
  static constexpr std::array<JournalKind, 3> kKinds{JournalKind::note, JournalKind::checklist, JournalKind::ticket};
  // The three tables and lists_ are read with the same index, so their entries must stay in the
  // same order.
  static constexpr std::array<void (NotesScreen::*)(std::vector<JournalItem>), 3> kFill{
      &NotesScreen::fillNotes, &NotesScreen::fillChecklists, &NotesScreen::fillTickets};
  static constexpr std::array<T, 3> kEmpty{T::notesEmpty, T::checklistsEmpty, T::ticketsEmpty};
  for (int s = 0; s < 3; ++s) {
    auto items = st.view->itemsOfKind(kKinds[s]);
    // An unset optional equals no vector, not even an empty one. A section never filled therefore
    // always gets past this test, and an empty one gets its empty state.
    if (!all && shownItems_[s] == items) continue;
    // Cleared here and not in fillTickets(), which only appends and does not run when the last
    // ticket is gone.
    if (s == 2) ticketHeaders_.clear();
    if (items.empty()) {
      emptyTexts_[s] = journalText(kEmpty[s]);
      lists_[s]->showEmpty();
    } else {
      emptyTexts_[s].clear();
      (this->*kFill[s])(items);
    }
    // The fill method took its own copy, so the items are still whole and can be moved into the
    // record for the next comparison.
    shownItems_[s] = std::move(items);
  }
  // The quick reference follows the view's profile.
  if (all || !quickRef_ || shownProfile_ != st.view->profile) {
    if (quickRef_) discardChild(quickRefSlot_, *quickRef_);
    quickRef_ = Gtk::make_managed<JournalQuickRefHeader>(scope_.container(), st.view->profile,
                                                          [j = journal_](JournalProfile p) { return j->saveProfile(std::move(p)); });
    quickRefSlot_.pack_start(*quickRef_, Gtk::PACK_SHRINK);
    shownProfile_ = st.view->profile;
  }
}

Gtk::Widget& NotesScreen::emptyState(const char* icon, uint32_t colour, const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_margin_top(80);
  auto* circle = Gtk::make_managed<Gtk::Image>();
  circle->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
  // Centred so that the box does not stretch it: 80 px each way with a 40 px radius makes a
  // circle.
  circle->set_halign(Gtk::ALIGN_CENTER);
  circle->get_style_context()->add_class("journal-empty-circle");
  paintJournalListWidget(*circle, "background-color: " + rgba(colour, 0.14) + "; color: " + journalCssColour(colour) + ";");
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*circle, Gtk::PACK_SHRINK);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inner->set_margin_start(12);
  inner->set_margin_end(12);
  inner->set_margin_top(8);
  inner->set_margin_bottom(96);  // clear of the add button
  inner->pack_start(*box, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*inner);
  return *scroll;
}

// Cuts the notes into grid rows, each holding its first index and its count. Seven notes in three
// columns give rows starting at 0, 3 and 6 with 3, 3 and 1 notes. columns_ is the loop's step, so
// it must be above zero. The notes are moved only after their size was last read.
void NotesScreen::fillNotes(std::vector<JournalItem> notes) {
  std::vector<JournalSectionList::Row> rows;
  for (std::size_t i = 0; i < notes.size(); i += columns_)
    rows.push_back({JournalSectionList::Row::Kind::notes, "", i, std::min<std::size_t>(columns_, notes.size() - i)});
  lists_[0]->setRows(std::move(notes), std::move(rows), columns_);
}

// One row per checklist: its index and a count of 1, whatever the column count.
void NotesScreen::fillChecklists(std::vector<JournalItem> lists) {
  std::vector<JournalSectionList::Row> rows;
  for (std::size_t i = 0; i < lists.size(); ++i) rows.push_back({JournalSectionList::Row::Kind::item, "", i, 1});
  lists_[1]->setRows(std::move(lists), std::move(rows), columns_);
}

// Joins both groups into one list, upcoming first, and marks the border with headers. Two upcoming
// and three past tickets give: header, 0, 1, header, 2, 3, 4. With only past tickets the past
// header stands alone; with only upcoming ones there is no header.
void NotesScreen::fillTickets(std::vector<JournalItem> tickets) {
  auto groups = groupTickets(std::move(tickets), nowMs());
  std::vector<JournalItem> shown = std::move(groups.upcoming);
  const std::size_t upcoming = shown.size();
  shown.insert(shown.end(), std::make_move_iterator(groups.past.begin()), std::make_move_iterator(groups.past.end()));
  std::vector<JournalSectionList::Row> rows;
  auto header = [&](T text) {
    ticketHeaders_.push_back(upper(journalText(text)));
    // A header row covers no item, hence index and count 0.
    rows.push_back({JournalSectionList::Row::Kind::header, ticketHeaders_.back(), 0, 0});
  };
  if (upcoming > 0 && upcoming < shown.size()) header(T::upcoming);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Without past tickets, i stops one short of upcoming and this never matches.
    if (i == upcoming) header(T::past);
    rows.push_back({JournalSectionList::Row::Kind::item, "", i, 1});
  }
  lists_[2]->setRows(std::move(shown), std::move(rows), columns_);
}

platform::Task<void> NotesScreen::createNew() {
  // The kind is fixed before the first await, so switching sections while the item is being
  // created does not change it.
  const JournalKind kind = section_ == 0 ? JournalKind::note : section_ == 1 ? JournalKind::checklist : JournalKind::ticket;
  auto create = journal_->createItem(kind);
  JournalItem item = co_await platform::guarded(life_, std::move(create));
  co_await openItem(std::move(item));
}

// Takes the item by value: the coroutine may outlast the caller's reference, and its frame keeps
// this copy across the await.
platform::Task<void> NotesScreen::openItem(JournalItem item) {
  auto push = pushAppPage(appNavigator(), journalEditorPage(item));
  co_await platform::guarded(life_, std::move(push));
}

void NotesScreen::showItemMenu(JournalTile& tile, double x, double y) {
  // A copy, because tiles are recycled: by the time an entry is chosen, this one may show another
  // item.
  const JournalItem item = tile.item();
  JournalItemMenuActions actions;
  // The menu may outlive the screen (a sign-out behind it): its choice then does nothing.
  actions.share = [this, item, token = life_.token()] {
    if (!token.expired()) openJournalShareSheet(this, item).detach();
  };
  // Needs no expiry check, as it captures the item alone and not the screen.
  actions.shareToChat = [item] { shareJournalFilesToChat(item, item.attachments, false).detach(); };
  actions.del = [this, item, token = life_.token()] {
    if (!token.expired()) tasks_.spawn(deleteJournalItemAsked(this, item, journal_, token, {}, false));
  };
  showJournalItemMenu(tile, x, y, item, life_.token(), std::move(actions));
}

}  // namespace vantrel
