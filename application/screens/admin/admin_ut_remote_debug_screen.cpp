/*
 * Shows the remote debug sessions to an admin, opens one as JSON and deletes one after asking. The
 * list page keeps a stack of three faces, loader, failure text and list, and rebuild() picks one
 * from the admin provider's state each time that changes. A tap on a card fetches the session's
 * detail and pushes the second page, handing it the finished JSON text; that page makes no
 * requests and only displays or copies it. Waits inside open() and remove() are tied to the list
 * page's lifetime, and a cancelled wait is passed on without a toast.
 */
#include "application/screens/admin/admin_ut_remote_debug_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/device_logs/ut_remote_debug_admin.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/async/main_context.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

void installUtDebugStyles() {
  installStyleSheetOnce(R"css(
    .utdebug-banner { font-size: 12px; padding: 10px 16px; }
    .utdebug-on { background-color: alpha(#FF9F0A, 0.16); }
    .utdebug-off { background-color: alpha(@theme_fg_color, 0.06); }
    .utdebug-card { background-color: alpha(@theme_fg_color, 0.045); border-radius: 14px; padding: 10px 12px; }
    .utdebug-id { font-family: monospace; font-size: 13px; font-weight: 600; }
    .utdebug-sub { font-size: 11px; color: alpha(@theme_fg_color, 0.6); }
    .utdebug-json { font-family: monospace; font-size: 11px; }
  )css");
}

// False when nobody is signed in, because the user is tested before the role.
bool signedInAdmin(platform::state::ProviderContainer& c) {
  const auto& me = c.read(sessionProvider).me;
  return me && me->role == "admin";
}

// Looked up on each call, so the button and refresh handlers need no stored reference and no
// captures.
UtRemoteDebugAdminNotifier& admin() { return platform::state::notifierOf(appProviderContainer(), utRemoteDebugAdminProvider); }

}  // namespace

AdminUtRemoteDebugScreen::AdminUtRemoteDebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installUtDebugStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  admin_ = signedInAdmin(appProviderContainer());
  // Returns before the provider is read or watched, so for anyone but an admin this page neither
  // loads sessions nor runs rebuild().
  if (!admin_) {
    pack_start(*Gtk::make_managed<SettingsPageScaffold>("UT remote debug", *Gtk::make_managed<Gtk::Label>("\u2014")),
               Gtk::PACK_EXPAND_WIDGET);
    back_ = std::make_unique<DesktopBack>(*this);
    show_all();
    return;
  }
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  // The names "loading", "failed" and "list" are the ones rebuild() switches to, so they have to
  // change in both places together.
  body_.add(*loader, "loading");
  failure_.set_justify(Gtk::JUSTIFY_CENTER);
  failure_.set_line_wrap(true);
  body_.add(failure_, "failed");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  banner_.set_xalign(0);
  banner_.set_line_wrap(true);
  // With wrapping on, a tiny maximum keeps the label's natural width small. It then wraps at
  // whatever width the page gives it, instead of asking for room for the whole sentence on one
  // line.
  banner_.set_max_width_chars(1);
  banner_.get_style_context()->add_class("utdebug-banner");
  column->pack_start(banner_, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  list_.set_margin_top(10);
  list_.set_margin_bottom(16);
  scroller->add(list_);
  // The indicator is handed the refresh task itself, while the bar button below starts the same
  // refresh and detaches it.
  column->pack_start(*Gtk::make_managed<VantrelRefreshIndicator>([] { return admin().refresh(); }, *scroller),
                     Gtk::PACK_EXPAND_WIDGET);
  body_.add(*column, "list");
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>("UT remote debug", body_);
  auto* refresh = Gtk::make_managed<Gtk::Button>();
  refresh->set_relief(Gtk::RELIEF_NONE);
  refresh->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh->set_tooltip_text("Refresh");
  refresh->signal_clicked().connect([] { admin().refresh().detach(); });
  scaffold->addBarAction(*refresh);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // Has to come before the first rebuild(): a GtkStack switches only to a child that is itself
  // visible, so choosing a face earlier would have no effect.
  show_all();
  scope_.watch(utRemoteDebugAdminProvider, [this](const auto&) { rebuild(); });
  rebuild();
}

AdminUtRemoteDebugScreen::~AdminUtRemoteDebugScreen() = default;

// A linear search over the cards in list order. It gives null for an id that is not shown, which
// includes every id while the loader or the failure text is up, as rebuild() empties the cards
// first.
Gtk::Widget* AdminUtRemoteDebugScreen::cardOf(const std::string& id) const {
  for (const auto& [sid, w] : cards_)
    if (sid == id) return w.first;
  return nullptr;
}

Gtk::Button* AdminUtRemoteDebugScreen::deleteOf(const std::string& id) const {
  for (const auto& [sid, w] : cards_)
    if (sid == id) return w.second;
  return nullptr;
}

// Redraws everything from the current state. The old cards are deleted and both lists of ids
// emptied before a face is chosen, so no pointer to a deleted card remains on the early returns
// either.
void AdminUtRemoteDebugScreen::rebuild() {
  const auto& state = scope_.read(utRemoteDebugAdminProvider);
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  shown_.clear();
  cards_.clear();
  // Loading is tested first, so a reload shows the loader even if the state still carries an
  // earlier value or error. A state with neither value nor error counts as loading too.
  if (state.isLoading() || (!state.hasValue() && !state.hasError())) return body_.set_visible_child("loading");
  // Tested before the value is used: a state with an error shows the failure text even if it also
  // holds older sessions.
  if (state.hasError()) {
    failure_.set_text("Could not load sessions.\n" + platform::describeException(state.errorOrNull()));
    return body_.set_visible_child("failed");
  }
  body_.set_visible_child("list");
  // The returns above leave only a state with a value, so the pointer is not null here. front() in
  // turn needs that value to hold at least one element.
  const auto& s = state.valueOrNull()->front();
  auto ctx = banner_.get_style_context();
  // The banner outlives each rebuild, so both classes are taken off first; otherwise switching
  // from on to off would leave it with the two backgrounds at once.
  ctx->remove_class("utdebug-on");
  ctx->remove_class("utdebug-off");
  ctx->add_class(s.enabled ? "utdebug-on" : "utdebug-off");
  banner_.set_text(s.enabled ? "Ingest ON \u2014 kill with server UT_REMOTE_DEBUG=0. Open the app once on the phone "
                               "under test; no login is needed."
                             : "Ingest OFF (UT_REMOTE_DEBUG=0). Existing sessions still readable.");
  // The list face is used for an empty result as well, with this line in place of cards; the loop
  // below then has nothing to do.
  if (s.sessions.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>("No UT debug sessions yet.");
    none->set_margin_top(80);
    list_.pack_start(*none, Gtk::PACK_SHRINK);
  }
  for (const auto& session : s.sessions) {
    // A plain Gtk::Box has no window of its own to receive clicks, so the event box around the row
    // catches the taps.
    auto* box = Gtk::make_managed<Gtk::EventBox>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("utdebug-card");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* id = Gtk::make_managed<Gtk::Label>(session.sessionId);
    id->get_style_context()->add_class("utdebug-id");
    id->set_xalign(0);
    id->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*id, Gtk::PACK_SHRINK);
    auto* sub = Gtk::make_managed<Gtk::Label>(session.subtitle());
    sub->get_style_context()->add_class("utdebug-sub");
    sub->set_xalign(0);
    sub->set_line_wrap(true);
    sub->set_max_width_chars(1);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* del = Gtk::make_managed<Gtk::Button>();
    del->set_relief(Gtk::RELIEF_NONE);
    del->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    del->set_valign(Gtk::ALIGN_CENTER);
    // The id is copied into the handler, since the session it comes from belongs to the provider's
    // state, which can be replaced while the card still exists.
    del->signal_clicked().connect([this, sid = session.sessionId] { remove(sid).detach(); });
    row->pack_end(*del, Gtk::PACK_SHRINK);
    box->add(*row);
    box->signal_button_release_event().connect([this, del, sid = session.sessionId](GdkEventButton* e) {
      // Only the primary button opens a card; false lets other clicks travel on.
      if (e->button != 1) return false;
      // The delete button's own release comes up here too: it is not a tap on the card.
      GtkWidget* target = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(e));
      // Both tests are needed, as the event may belong to the button itself or to a widget inside
      // it, such as its icon.
      if (target && (target == GTK_WIDGET(del->gobj()) || gtk_widget_is_ancestor(target, GTK_WIDGET(del->gobj()))))
        return false;
      open(sid).detach();
      return true;
    });
    // Both pointers are borrowed from the widget tree and hold until the next rebuild() deletes
    // the cards.
    cards_.push_back({session.sessionId, {box, del}});
    shown_.push_back(session.sessionId);
    list_.pack_start(*box, Gtk::PACK_SHRINK);
  }
  list_.show_all();
}

// Fetches the detail first and pushes the page only once it has arrived, so a failed fetch leaves
// the user on the list with a toast. The id is a value because the coroutine outlives the tap.
platform::Task<void> AdminUtRemoteDebugScreen::open(std::string sessionId) {
  try {
    auto fetching = admin().fetchDetail(sessionId);
    const auto detail = co_await platform::guarded(lifetime_, std::move(fetching));
    const AppPage page{"UtDebugDetailScreen", detail.prettyJson()};
    pushAppPage(appNavigator(), page).detach();
  } catch (const platform::OperationCancelled&) {
    // Rethrown so that the catch-all below does not report a cancelled wait as a load error
    // through this page.
    throw;
  } catch (...) {
    AppToast::error(this, "Could not load UT debug session");
  }
}

// Asks first, with the session id as the dialog's text, and deletes only on a clear yes: an answer
// of false and no answer at all both differ from optional(true) and end it here.
platform::Task<void> AdminUtRemoteDebugScreen::remove(std::string sessionId) {
  auto asking = showAppConfirmDialog(this, "Delete UT debug session?", "Delete", sessionId, std::nullopt, true,
                                     "dialog-warning-symbolic");
  const auto ok = co_await platform::guarded(lifetime_, std::move(asking));
  if (ok != std::optional<bool>(true)) co_return;
  bool done = false;
  try {
    auto deleting = admin().deleteSession(sessionId);
    co_await platform::guarded(lifetime_, std::move(deleting));
    // Reached only if the delete came through without throwing. Any error but a cancellation is
    // swallowed and leaves the flag false, which picks the toast below.
    done = true;
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
  }
  if (done) AppToast::success(this, "Deleted");
  else AppToast::error(this, "Delete failed");
}

// The parameter is moved into the member, so everything below has to read json_; json itself no
// longer holds the text.
UtDebugDetailScreen::UtDebugDetailScreen(std::string json) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), json_(std::move(json)) {
  installUtDebugStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // The label does not wrap, so long JSON lines keep their layout and the scroller moves sideways
  // as well as down.
  auto* text = Gtk::make_managed<Gtk::Label>(json_);
  text->get_style_context()->add_class("utdebug-json");
  text->set_selectable(true);
  // Both alignments at 0 hold a short text in the top left corner instead of the middle of the
  // page.
  text->set_xalign(0);
  text->set_yalign(0);
  text->set_margin_start(12);
  text->set_margin_end(12);
  text->set_margin_top(12);
  text->set_margin_bottom(12);
  scroller->add(*text);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>("UT debug detail", *scroller);
  copy_.set_relief(Gtk::RELIEF_NONE);
  copy_.set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  copy_.set_tooltip_text("Copy JSON");
  copy_.signal_clicked().connect([this] {
    // Copies the whole stored text, whatever part of the label is selected.
    Gtk::Clipboard::get()->set_text(json_);
    AppToast::success(this, "Copied");
  });
  scaffold->addBarAction(copy_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
}

UtDebugDetailScreen::~UtDebugDetailScreen() = default;

}  // namespace vantrel
