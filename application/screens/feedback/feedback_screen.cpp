/*
 * Lays out the ticket list page once, then refills its list from the shared tickets state whenever
 * that state changes. A stack holds the loading, failed, empty and list faces, and rebuild() picks
 * one. Tiles and the resolved header are recreated on each rebuild, so the ids and widget pointers
 * kept beside them hold only until the next one. Other pages are opened by detached tasks tied to
 * the lifetime, and a return from them can start a reload.
 */
#include "application/screens/feedback/feedback_screen.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/feedback/feedback_widgets.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

Gtk::Label* text(const std::string& s, const char* cls = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

// An absent summary and one of whitespace only count alike, so both get the placeholder line on
// the tile.
bool blank(const std::optional<std::string>& s) {
  return !s || s->find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

FeedbackScreen::FeedbackScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installFeedbackStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* loading = Gtk::make_managed<AppLoader>(36);
  loading->set_halign(Gtk::ALIGN_CENTER);
  loading->set_valign(Gtk::ALIGN_CENTER);
  // The names given to the stack's children are the ones rebuild() switches by, so a renamed child
  // must be changed there too.
  body_.add(*loading, "loading");
  auto* failed = Gtk::make_managed<Gtk::Label>(tr(hu, "Could not load tickets", "Nem sikerült betölteni"));
  body_.add(*failed, "failed");
  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  empty->set_valign(Gtk::ALIGN_CENTER);
  auto* bug = Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_DIALOG);
  bug->get_style_context()->add_class("fb-card");
  bug->set_halign(Gtk::ALIGN_CENTER);
  empty->pack_start(*bug, Gtk::PACK_SHRINK);
  auto* emptyText = Gtk::make_managed<Gtk::Label>(tr(hu, "No tickets yet. Tap + to report a bug or request a feature.",
                                                     "Még nincs jegy. Nyomd a + gombot hiba vagy ötlet beküldéséhez."));
  emptyText->set_line_wrap(true);
  emptyText->set_justify(Gtk::JUSTIFY_CENTER);
  emptyText->set_max_width_chars(36);
  empty->pack_start(*emptyText, Gtk::PACK_SHRINK);
  body_.add(*empty, "empty");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(12);
  list_.set_margin_bottom(16);
  scroller->add(list_);
  // The notifier is looked up at each pull, and its task is returned so that the indicator can
  // follow the reload.
  auto* refresh = Gtk::make_managed<VantrelRefreshIndicator>(
      [] { return platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider).refresh(); }, *scroller);
  body_.add(*refresh, "list");
  column->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  bar->set_margin_start(16);
  bar->set_margin_end(16);
  bar->set_margin_bottom(16);
  bar->set_margin_top(8);
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  face->pack_start(*Gtk::make_managed<Gtk::Image>("list-add-symbolic", Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
  face->pack_start(*Gtk::make_managed<Gtk::Label>(tr(hu, "New ticket", "Új jegy")), Gtk::PACK_SHRINK);
  face->set_halign(Gtk::ALIGN_CENTER);
  newTicket_.add(*face);
  newTicket_.get_style_context()->add_class("fb-primary");
  newTicket_.signal_clicked().connect([this] { openNew().detach(); });
  bar->pack_start(newTicket_, Gtk::PACK_EXPAND_WIDGET);
  column->pack_end(*bar, Gtk::PACK_SHRINK);

  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Bugs & feature requests", "Hibák és funkciókérések"), *column),
             Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // Must come before rebuild(), because a GtkStack does not switch to a child that is still
  // hidden.
  show_all();
  // The watch serves later changes; the direct call after it draws the state that is already
  // there.
  scope_.watch(feedbackTicketsProvider, [this](const auto&) { rebuild(); });
  rebuild();
}

// Defined here, where DesktopBack is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
FeedbackScreen::~FeedbackScreen() = default;

// Null when the ticket has no tile at the moment, which includes a resolved ticket while its
// section is folded.
Gtk::Widget* FeedbackScreen::tileOf(const std::string& id) const {
  for (const auto& [tid, w] : tiles_)
    if (tid == id) return w;
  return nullptr;
}

void FeedbackScreen::rebuild() {
  const bool hu = hu_;
  const auto& state = scope_.read(feedbackTicketsProvider);
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // Cleared before the early returns below, so that the loading, failed and empty faces leave no
  // pointers to removed tiles.
  shownIds_.clear();
  tiles_.clear();
  resolvedHeader_ = nullptr;
  // The value is looked at before the error: a list that is there stays on show, and "failed"
  // appears only when there is none.
  const auto* tickets = state.valueOrNull();
  if (!tickets) {
    body_.set_visible_child(state.hasError() ? "failed" : "loading");
    return;
  }
  if (tickets->empty()) {
    body_.set_visible_child("empty");
    return;
  }
  body_.set_visible_child("list");
  std::vector<FeedbackTicket> open, resolved;
  for (const auto& t : *tickets) (t.isOpen() ? open : resolved).push_back(t);
  // Newest first: tickets created at 10:00, 12:00 and 11:00 come out as 12:00, 11:00, 10:00. The
  // stable sort keeps the incoming order for equal times.
  auto newest = [](const FeedbackTicket& a, const FeedbackTicket& b) { return a.createdAt > b.createdAt; };
  std::stable_sort(open.begin(), open.end(), newest);
  std::stable_sort(resolved.begin(), resolved.end(), newest);

  // Makes one tile and enters it in tiles_, shownIds_ and list_ together, so the three keep the
  // same order.
  auto tile = [&](const FeedbackTicket& t, bool resolvedStyle) {
    // A plain Gtk::Box has no window of its own to receive button events, hence the event box
    // around the card.
    auto* box = Gtk::make_managed<Gtk::EventBox>();
    box->set_name("fb-ticket-" + t.id);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("fb-ticket");
    if (resolvedStyle) card->get_style_context()->add_class("resolved");
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chips->pack_start(*feedbackKindChip(t.isBug(), hu), Gtk::PACK_SHRINK);
    chips->pack_end(*feedbackStatusChip(t.isOpen(), hu), Gtk::PACK_SHRINK);
    card->pack_start(*chips, Gtk::PACK_SHRINK);
    auto* title = text(feedbackDisplayTitle(t), "fb-ticket-title");
    title->set_line_wrap(true);
    // The limit of two lines works only with wrapping and ellipsizing both on.
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // A tiny natural width keeps a long title from widening the page; the label still fills the
    // width the card gives it.
    title->set_max_width_chars(1);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    if (blank(t.summary)) card->pack_start(*text(tr(hu, "Summarizing…", "Összefoglalás…"), "fb-muted"), Gtk::PACK_SHRINK);
    auto* who = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    who->pack_start(*Gtk::make_managed<Gtk::Image>("avatar-default-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
    auto* author = text(t.authorName, "fb-muted");
    author->set_ellipsize(Pango::ELLIPSIZE_END);
    who->pack_start(*author, Gtk::PACK_EXPAND_WIDGET);
    who->pack_end(*text(feedbackTime(t.createdAt, hu, false), "fb-muted"), Gtk::PACK_SHRINK);
    card->pack_start(*who, Gtk::PACK_SHRINK);
    if (const auto line = feedbackResolvedLine(t, hu); !line.empty())
      card->pack_start(*text(line, "fb-resolved-line"), Gtk::PACK_SHRINK);
    box->add(*card);
    // The id is copied into the handler because the ticket vectors end with this call, while the
    // tile lives on.
    box->signal_button_release_event().connect([this, id = t.id](GdkEventButton* e) {
      if (e->button != 1) return false;
      openTicket(id).detach();
      return true;
    });
    tiles_.emplace_back(t.id, box);
    shownIds_.push_back(t.id);
    list_.pack_start(*box, Gtk::PACK_SHRINK);
  };

  if (!open.empty()) {
    list_.pack_start(*feedbackSectionLabel(tr(hu, "Open", "Nyitott")), Gtk::PACK_SHRINK);
    for (const auto& t : open) tile(t, false);
  }
  if (!resolved.empty()) {
    // The gap is wanted only between two sections. With the list's spacing of 10 on either side,
    // its 12 pixels make 32 in all.
    if (!open.empty()) {
      auto* gap = Gtk::make_managed<Gtk::Box>();
      gap->set_size_request(-1, 12);
      list_.pack_start(*gap, Gtk::PACK_SHRINK);
    }
    auto* header = Gtk::make_managed<Gtk::EventBox>();
    header->set_name("fb-resolved-header");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    gchar* up = g_utf8_strup(tr(hu, "Resolved", "Megoldva").c_str(), -1);
    // The count covers all resolved tickets, folded or not: three of them give "RESOLVED (3)". The
    // text is copied into a std::string before the buffer is freed.
    auto* caption = feedbackSectionLabel(std::string(up) + " (" + std::to_string(resolved.size()) + ")");
    g_free(up);
    row->pack_start(*caption, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Image>(resolvedOpen_ ? "pan-up-symbolic" : "pan-down-symbolic",
                                                   Gtk::ICON_SIZE_MENU),
                    Gtk::PACK_SHRINK);
    header->add(*row);
    header->signal_button_release_event().connect([this](GdkEventButton* e) {
      if (e->button != 1) return false;
      // Kept in the page and not in the header, so the section stays unfolded when a live change
      // rebuilds the list.
      resolvedOpen_ = !resolvedOpen_;
      // A rebuild destroys the very header whose signal is running, so it waits for the idle loop.
      // The page may be gone by then, which the token tells.
      Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (!alive.expired()) rebuild();
      });
      return true;
    });
    resolvedHeader_ = header;
    list_.pack_start(*header, Gtk::PACK_SHRINK);
    if (resolvedOpen_)
      for (const auto& t : resolved) tile(t, true);
  }
  list_.show_all();
}

// Waits until the form closes. The pointer form of any_cast yields null for a result that is empty
// or not a bool, so leaving the form without submitting reloads nothing.
platform::Task<void> FeedbackScreen::openNew() {
  // A named page: GCC 12 destroys an aggregate temporary of a co_await expression twice.
  const AppPage page{"FeedbackNewScreen", {}};
  const auto result = co_await platform::guarded(lifetime_, pushAppPage(appNavigator(), page));
  const bool* submitted = std::any_cast<bool>(&result);
  if (submitted && *submitted) {
    // The callback captures nothing of the page, so the reload runs even if the page is closed
    // first.
    Glib::signal_idle().connect_once(
        [] { platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider).refresh().detach(); });
  }
}

// The id is taken by value because the coroutine outlives the click that started it. The list is
// reloaded after every normal return from the detail, whatever result that page gave.
platform::Task<void> FeedbackScreen::openTicket(std::string id) {
  const AppPage page{"FeedbackDetailScreen", id};
  co_await platform::guarded(lifetime_, pushAppPage(appNavigator(), page));
  try {
    co_await platform::guarded(lifetime_,
                               platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider).refresh());
  } catch (const platform::OperationCancelled&) {
    // Cancellation has to travel on; without this clause the catch-all below would swallow it.
    throw;
  } catch (...) {
    // A failed reload leaves the list as it was.
  }
}

}  // namespace vantrel
