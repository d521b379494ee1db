#include "application/screens/journal/notes_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_pages.h"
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
constexpr uint32_t kAccent = 0xFFD1348B;
constexpr uint32_t kChecklistColour = 0xFF5CCBB4;
constexpr uint32_t kTicketColour = 0xFFFF9800;

void installJournalCss() {
  installStyleSheetOnce(R"css(
    .journal-page { background-color: #FFFFFF; }
    .journal-title { font-weight: bold; font-size: 18px; }
    .journal-badge { background-image: linear-gradient(135deg, #F06BAE, #D1348B, #9B59D4); border-radius: 18px;
      color: #FFFFFF; min-width: 36px; min-height: 36px; }
    .journal-tile { border-radius: 18px; padding: 12px; border: none; box-shadow: 0 2px 6px alpha(#D1348B, 0.18); }
    .journal-tile-title { font-weight: bold; }
    .journal-tile-chip { background-color: alpha(#FFFFFF, 0.7); border-radius: 8px; padding: 2px 6px; font-size: 11px; }
    .journal-row { border-radius: 14px; padding: 10px; background-color: #FFFFFF; border: 1px solid #EDEAF6; }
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

std::string rgba(uint32_t argb, double alpha) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.2f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha);
  return buf;
}


uint32_t lighten(uint32_t argb, double towardsWhite) {
  auto ch = [&](int shift) {
    const unsigned v = (argb >> shift) & 0xFF;
    return static_cast<uint32_t>(v + (255 - v) * towardsWhite + 0.5) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Right clicks open the menu only in the expanded layout.
bool notesDesktopMenu(Gtk::Widget& w) {
  try {
    const auto pref = appProviderContainer().read(appLayoutPreferenceProvider);
    auto* top = w.get_toplevel();
    return isExpandedLayout(top ? top->get_allocated_width() : 0, pref);
  } catch (...) {
    return true;
  }
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

}  // namespace

JournalTile::JournalTile(JournalItem item, double aspect) : item_(std::move(item)), aspect_(aspect) {
  set_relief(Gtk::RELIEF_NONE);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("journal-tile-title");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  add(content_);
  // A long press opens the menu; the click that ends it does not open the item.
  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->set_touch_only(false);
  longPress_->signal_pressed().connect([this](double x, double y) {
    longPressed_ = true;
    menu_.emit(x, y);
  });
  secondary_ = Gtk::GestureMultiPress::create(*this);
  secondary_->set_button(GDK_BUTTON_SECONDARY);
  secondary_->signal_pressed().connect([this](int, double x, double y) {
    if (notesDesktopMenu(*this)) menu_.emit(x, y);
  });
  signal_button_press_event().connect([this](GdkEventButton*) { return longPressed_ = false, false; }, false);
  signal_clicked().connect([this] {
    if (longPressed_) longPressed_ = false;
  }, false);
}

Gtk::SizeRequestMode JournalTile::get_request_mode_vfunc() const {
  return aspect_ > 0 ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::Button::get_request_mode_vfunc();
}

void JournalTile::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (aspect_ <= 0) return Gtk::Button::get_preferred_height_for_width_vfunc(width, minimum, natural);
  int m = 0, n = 0;
  Gtk::Button::get_preferred_height_for_width_vfunc(width, m, n);
  minimum = natural = std::max(m, static_cast<int>(width / aspect_));
}

NotesScreen::NotesScreen()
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

  banner_ = Gtk::make_managed<JournalSyncHealthBanner>(
      scope_.container(), [j = journal_] { return j->refresh(); },
      []() -> platform::Task<void> {
        auto push = pushAppPage(appNavigator(), AppPage{AppRoutes::kLinkDeviceType, ""});
        co_await std::move(push);
      });
  column_.pack_start(*banner_, Gtk::PACK_SHRINK);
  column_.pack_start(quickRefSlot_, Gtk::PACK_SHRINK);
  for (int s = 0; s < 3; ++s) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    sectionBoxes_[s] = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    sectionBoxes_[s]->set_margin_start(12);
    sectionBoxes_[s]->set_margin_end(12);
    sectionBoxes_[s]->set_margin_top(8);
    sectionBoxes_[s]->set_margin_bottom(96);  // clear of the add button
    scroll->add(*sectionBoxes_[s]);
    sections_.add(*scroll, std::to_string(s));
  }
  column_.pack_start(sections_, Gtk::PACK_EXPAND_WIDGET);

  nav_.get_style_context()->add_class("journal-nav");
  nav_.set_homogeneous(true);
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
  show_all();
  selectSection(0);
  rebuild();
}

NotesScreen::~NotesScreen() = default;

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
    columns_ = columns;
    // Rebuilt after this allocation: the grid's tile shapes follow the columns.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this));
  }
}

void NotesScreen::rebuild(bool all) {
  const auto& st = journal_->state();
  barLoader_->set_visible(st.loading);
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
  static constexpr std::array<void (NotesScreen::*)(const JournalViewState&), 3> kFill{
      &NotesScreen::fillNotes, &NotesScreen::fillChecklists, &NotesScreen::fillTickets};
  for (int s = 0; s < 3; ++s) {
    auto items = st.view->itemsOfKind(kKinds[s]);
    if (!all && shownItems_[s] == items) continue;
    discardChildren(*sectionBoxes_[s]);
    tiles_[s].clear();
    emptyTexts_[s].clear();
    if (s == 2) ticketHeaders_.clear();
    (this->*kFill[s])(*st.view);
    sectionBoxes_[s]->show_all();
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

Gtk::Widget* NotesScreen::emptyState(int section, const char* icon, uint32_t colour, std::string text) {
  emptyTexts_[section] = text;
  auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_margin_top(80);
  auto* circle = Gtk::make_managed<Gtk::Image>();
  circle->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
  circle->set_halign(Gtk::ALIGN_CENTER);
  circle->get_style_context()->add_class("journal-empty-circle");
  paintJournalListWidget(*circle, "background-color: " + rgba(colour, 0.14) + "; color: " + journalCssColour(colour) + ";");
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*circle, Gtk::PACK_SHRINK);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  return box;
}

JournalTile* NotesScreen::addTile(int section, Gtk::Container& into, const JournalItem& item, double aspect) {
  auto* tile = Gtk::make_managed<JournalTile>(item, aspect);
  tile->signal_clicked().connect([this, tile] { tasks_.spawn(openItem(tile->item())); });
  tile->signalMenu().connect([this, tile](double x, double y) { showItemMenu(*tile, x, y); });
  into.add(*tile);
  tiles_[section].push_back(tile);
  return tile;
}

void NotesScreen::fillNotes(const JournalViewState& view) {
  const auto notes = view.itemsOfKind(JournalKind::note);
  auto& box = *sectionBoxes_[0];
  if (notes.empty()) {
    box.pack_start(*Gtk::manage(emptyState(0, "accessories-text-editor-symbolic", kAccent, journalText(T::notesEmpty))),
                   Gtk::PACK_SHRINK);
    return;
  }
  auto* grid = Gtk::make_managed<Gtk::FlowBox>();
  grid->set_selection_mode(Gtk::SELECTION_NONE);
  grid->set_homogeneous(true);
  grid->set_min_children_per_line(columns_);
  grid->set_max_children_per_line(columns_);
  grid->set_column_spacing(12);
  grid->set_row_spacing(12);
  grid->set_valign(Gtk::ALIGN_START);
  const double aspect = columns_ == 3 ? 0.88 : 1.02;
  for (const auto& note : notes) {
    auto* tile = addTile(0, *grid, note, aspect);
    const std::string title = noteCardTitle(note, journalText(T::untitled));
    const std::string subtitle = noteCardSubtitle(note);
    const uint32_t tint = noteTint(title);
    tile->get_style_context()->add_class("journal-tile");
    paintJournalListWidget(*tile, "background-image: linear-gradient(135deg, " + journalCssColour(lighten(tint, 0.15)) + ", " +
                           journalCssColour(tint) + ");");
    tile->titleLabel().set_text(title);
    tile->titleLabel().set_lines(subtitle.empty() ? 6 : 2);
    tile->subtitleLabel().set_text(subtitle);
    tile->subtitleLabel().set_lines(4);
    auto& c = tile->content();
    c.pack_start(tile->titleLabel(), Gtk::PACK_SHRINK);
    if (!subtitle.empty()) c.pack_start(tile->subtitleLabel(), Gtk::PACK_SHRINK);
    auto* foot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* chip = Gtk::make_managed<Gtk::Label>(formatMessageTime(Timestamp(std::chrono::milliseconds(note.updatedAtMs))));
    chip->get_style_context()->add_class("journal-tile-chip");
    foot->pack_start(*chip, Gtk::PACK_SHRINK);
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name("accessories-text-editor-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    mark->set_opacity(0.12);
    foot->pack_end(*mark, Gtk::PACK_SHRINK);
    c.pack_end(*foot, Gtk::PACK_SHRINK);
  }
  box.pack_start(*grid, Gtk::PACK_SHRINK);
}

namespace {

// The row of a checklist or ticket: icon square, title, subtitle, chevron.
void fillRow(JournalTile& tile, const char* icon, uint32_t colour, const std::string& title, const std::string& subtitle) {
  tile.get_style_context()->add_class("journal-row");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* square = Gtk::make_managed<Gtk::Image>();
  square->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  square->get_style_context()->add_class("journal-row-icon");
  paintJournalListWidget(*square, "background-color: " + journalCssColour(colour) + ";");
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  tile.titleLabel().set_text(title);
  tile.titleLabel().set_line_wrap(false);
  tile.subtitleLabel().set_text(subtitle);
  tile.subtitleLabel().set_line_wrap(false);
  tile.subtitleLabel().get_style_context()->add_class("dim-label");
  texts->pack_start(tile.titleLabel(), Gtk::PACK_SHRINK);
  texts->pack_start(tile.subtitleLabel(), Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  row->pack_start(*square, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  row->pack_end(*chevron, Gtk::PACK_SHRINK);
  tile.content().pack_start(*row, Gtk::PACK_SHRINK);
}

std::string titleOrUntitled(const JournalItem& item) {
  return item.title.empty() ? journalText(T::untitled) : item.title;
}

std::string upper(const std::string& s) { return Glib::ustring(s).uppercase(); }

}  // namespace

void NotesScreen::fillChecklists(const JournalViewState& view) {
  const auto lists = view.itemsOfKind(JournalKind::checklist);
  auto& box = *sectionBoxes_[1];
  if (lists.empty()) {
    box.pack_start(*Gtk::manage(emptyState(1, "checkbox-checked-symbolic", kChecklistColour,
                                           journalText(T::checklistsEmpty))),
                   Gtk::PACK_SHRINK);
    return;
  }
  for (const auto& list : lists) {
    auto* tile = addTile(1, box, list, 0);
    fillRow(*tile, "checkbox-checked-symbolic", kChecklistColour, titleOrUntitled(list),
            checklistProgressText(list, journalText(T::noItemsYet)));
  }
}

void NotesScreen::fillTickets(const JournalViewState& view) {
  auto& box = *sectionBoxes_[2];
  const auto groups = groupTickets(view.itemsOfKind(JournalKind::ticket), nowMs());
  if (groups.upcoming.empty() && groups.past.empty()) {
    box.pack_start(*Gtk::manage(emptyState(2, "emblem-documents-symbolic", kTicketColour, journalText(T::ticketsEmpty))),
                   Gtk::PACK_SHRINK);
    return;
  }
  const bool hu = AppLocalizations::of().isHungarian();
  auto header = [&](T text) {
    const std::string shown = upper(journalText(text));
    ticketHeaders_.push_back(shown);
    auto* label = Gtk::make_managed<Gtk::Label>(shown);
    label->set_xalign(0);
    label->get_style_context()->add_class("journal-header");
    box.pack_start(*label, Gtk::PACK_SHRINK);
  };
  auto rows = [&](const std::vector<JournalItem>& tickets) {
    for (const auto& t : tickets) {
      auto* tile = addTile(2, box, t, 0);
      std::string subtitle = ticketCategoryLabel(t.ticketCategory, hu);
      if (t.ticketDateMs) subtitle += " · " + formatTicketDate(*t.ticketDateMs);
      fillRow(*tile, ticketCategoryIcon(t.ticketCategory), ticketCategoryStyle(t.ticketCategory).accent,
              titleOrUntitled(t), subtitle);
    }
  };
  if (!groups.upcoming.empty() && !groups.past.empty()) header(T::upcoming);
  rows(groups.upcoming);
  if (!groups.past.empty()) {
    header(T::past);
    rows(groups.past);
  }
}

platform::Task<void> NotesScreen::createNew() {
  const JournalKind kind = section_ == 0 ? JournalKind::note : section_ == 1 ? JournalKind::checklist : JournalKind::ticket;
  auto create = journal_->createItem(kind);
  JournalItem item = co_await platform::guarded(life_, std::move(create));
  co_await openItem(std::move(item));
}

platform::Task<void> NotesScreen::openItem(JournalItem item) {
  auto push = pushAppPage(appNavigator(), journalEditorPage(item));
  co_await platform::guarded(life_, std::move(push));
}

void NotesScreen::showItemMenu(JournalTile& tile, double x, double y) {
  const JournalItem item = tile.item();
  JournalItemMenuActions actions;
  actions.shareToChat = [item] { shareJournalItemToChat(item).detach(); };
  actions.del = [this, item] { tasks_.spawn(deleteAsked(item)); };
  showJournalItemMenu(tile, x, y, item, life_.token(), std::move(actions));
}

platform::Task<void> NotesScreen::deleteAsked(JournalItem item) {
  auto ask = confirmJournalDelete(this, item.kind);
  const bool yes = co_await platform::guarded(life_, std::move(ask));
  if (!yes) co_return;
  auto del = journal_->deleteItem(item.localId);
  co_await platform::guarded(life_, std::move(del));
}

}  // namespace vantrel
