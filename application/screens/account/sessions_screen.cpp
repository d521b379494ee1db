/*
 * Shows the devices where the account is signed in and signs them out. load() fetches the list and
 * then calls rebuild(), which redraws the body from loading_, error_ and sessions_. The buttons
 * made by rebuild() and makeRow() start the revoke coroutines, which ask first and then send a
 * DELETE request. Signing out one device or all others ends in another load(), while signing out
 * everywhere ends in a local logout. Apart from that logout, awaits go through platform::guarded
 * with life_, so a coroutine does not go on to use a page that is gone.
 */
#include "application/screens/account/sessions_screen.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <nlohmann/json.hpp>

#include "application/widgets/account/account_style.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/transport/api_provider.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/core/session/sign_out_notice.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/container_children.h"
#include "platform/async/clock.h"
#include "platform/http/request.h"

namespace vantrel {

namespace {

using platform::Task;

constexpr const char* kSignOutIcon = "system-log-out-symbolic";

std::string locale() { return AppLocalizations::of().localeName(); }

// Cuts the wall clock down to whole microseconds, so that it can be set against a session's
// lastSeenAt as the same type.
Timestamp nowTs() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
}

Gtk::Label* label(const std::string& text, const char* cls = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

// A dialog that ends without an answer gives an empty optional, which counts as no: only an
// explicit true lets a sign-out go ahead.
bool confirmed(const std::optional<bool>& answer) { return answer.value_or(false); }

}  // namespace

std::string sessionLastSeenText(Timestamp now, Timestamp lastSeen, const std::string& loc) {
  return formatRelativeAge(now, lastSeen, loc, "Active now", "m ago", "d ago");
}

// The match is exact and case-sensitive: "linux" finds its icon, while "Linux" falls through to
// the generic one.
std::string sessionPlatformIcon(const std::string& platform) {
  if (platform == "windows") return "video-display-symbolic";
  if (platform == "macos") return "computer-symbolic";
  if (platform == "linux") return "computer-symbolic";
  if (platform == "android") return "phone-symbolic";
  if (platform == "ios") return "phone-apple-iphone-symbolic";
  return "multimedia-player-symbolic";
}

// A 32-bit FNV-1a hash, so a platform keeps its colour from run to run, which std::hash does not
// promise. For example "ios" hashes to 2162924518, the remainder by 5 is 3, and the tile gets
// "FFF3E0". makeRow() puts "bg-" before the result to form a style class, so a new colour here
// needs a matching class.
std::string sessionTileColour(const std::string& platform) {
  static const char* const kColours[] = {"EDE9FF", "E6F7F2", "FDEAF2", "FFF3E0", "E8F2FE"};
  std::uint32_t h = 2166136261u;
  // The unsigned char matters: a signed one would turn bytes above 127 into negative values and
  // change the hash. The multiplication is meant to wrap at 32 bits.
  for (unsigned char c : platform) h = (h ^ c) * 16777619u;
  return kColours[h % 5];
}

// Joins the parts that apply, in a fixed order. A current session with client label "Desktop" seen
// just now reads "Desktop · This device · Active now"; without a label and on another device only
// the time remains. The time is added without a condition, so there is at least one part.
std::string sessionSubtitle(const AuthSession& s, Timestamp now, const std::string& loc) {
  std::vector<std::string> parts;
  if (!s.clientLabel.empty()) parts.push_back(s.clientLabel);
  if (s.current) parts.push_back("This device");
  parts.push_back(sessionLastSeenText(now, s.lastSeenAt, loc));
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

std::string signOutOthersLabel(int count) { return "Sign out other devices (" + std::to_string(count) + ")"; }

// The app bar, refresh button and scroller are built once and last as long as the page; only the
// children of body_ are replaced later. The first load is started here, so whoever creates the
// page need not ask for it.
SessionsScreen::SessionsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  ensureAccountStyle();
  set_name("SessionsScreen");
  get_style_context()->add_class("app-page");
  refresh_.set_name("SessionsRefresh");
  refresh_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh_.set_tooltip_text(AppLocalizations::of().isHungarian() ? "Frissítés" : "Refresh");
  refresh_.get_style_context()->add_class("app-bar-icon");
  refresh_.signal_clicked().connect([this] { load().detach(); });
  pack_start(*makeAccountAppBar("Sessions", &refresh_), Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no sideways scrolling the content has to fit the page's width, which is why label() turns
  // line wrapping on.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  scroller->add(body_);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  load().detach();
}

SessionsScreen::~SessionsScreen() = default;

// Finds a button of the latest drawing. The result is null for the current device, which has no
// such button, for an unknown id, and while the loader or an error is shown. The pointer must not
// be kept across a rebuild().
Gtk::Button* SessionsScreen::revokeButtonFor(const std::string& sessionId) {
  for (auto& [id, b] : revokeButtons_)
    if (id == sessionId) return b;
  return nullptr;
}

// Draws twice: once with the loader, once with the outcome. A failure puts a message in error_ and
// leaves sessions_ holding the last good answer, though rebuild() shows the error in its place.
Task<void> SessionsScreen::load() {
  loading_ = true;
  error_.reset();
  rebuild();
  std::exception_ptr failure;
  // Entries are gathered here first, so one that cannot be parsed halfway through the answer does
  // not leave sessions_ half filled.
  std::vector<AuthSession> list;
  try {
    auto api = appProviderContainer().read(apiProvider);
    auto t = apiGet(*api, "/api/auth/sessions");
    auto answer = co_await platform::guarded(life_, std::move(t));
    for (const auto& item : requireList(answer.data, "sessions", "AuthSession")) list.push_back(AuthSession::fromJson(item));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    error_ = apiErrorMessage(failure);
  else
    sessions_ = std::move(list);
  loading_ = false;
  rebuild();
}

// Throws the body's content away and draws exactly one of loader, error or list, tested in that
// order. The button pointers are cleared together with the widgets they point to, so the accessors
// give null instead of a button from the previous drawing.
void SessionsScreen::rebuild() {
  discardChildren(body_);
  others_ = nullptr;
  all_ = nullptr;
  revokeButtons_.clear();
  // Off during a load, so the button cannot start a second one on top of it.
  refresh_.set_sensitive(!loading_);
  if (loading_) {
    auto* loader = Gtk::make_managed<AppLoader>(36);
    loader->set_halign(Gtk::ALIGN_CENTER);
    loader->set_valign(Gtk::ALIGN_CENTER);
    body_.pack_start(*loader, Gtk::PACK_EXPAND_WIDGET);
  } else if (error_) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->property_margin() = 24;
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* text = label(*error_);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_xalign(0.5);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
    retry->set_name("SessionsRetry");
    retry->get_style_context()->add_class("filled");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { load().detach(); });
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    body_.pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
  } else {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_margin_start(16);
    list->set_margin_end(16);
    list->set_margin_top(8);
    list->set_margin_bottom(32);
    auto* intro = label("Devices where you are logged in. Sign out any you do not recognize.", "account-muted");
    intro->set_margin_bottom(16);
    list->pack_start(*intro, Gtk::PACK_SHRINK);
    int others = 0;
    for (const auto& s : sessions_.value_or(std::vector<AuthSession>{})) {
      list->pack_start(*makeRow(s), Gtk::PACK_SHRINK);
      if (!s.current) ++others;
    }
    // With three sessions of which one is current, others is 2 and the button reads "Sign out
    // other devices (2)". With none it is left out and others_ stays null.
    if (others > 0) {
      others_ = Gtk::make_managed<Gtk::Button>(signOutOthersLabel(others));
      others_->set_name("SignOutOthers");
      others_->get_style_context()->add_class("account-tonal");
      others_->set_margin_top(20);
      others_->signal_clicked().connect([this] { revokeOthers().detach(); });
      list->pack_start(*others_, Gtk::PACK_SHRINK);
    }
    all_ = Gtk::make_managed<Gtk::Button>("Sign out all devices");
    all_->set_name("SignOutAll");
    all_->get_style_context()->add_class("account-outlined");
    all_->get_style_context()->add_class("danger");
    // The wider gap of 30 stands in for the missing button above; below that button 10 is enough.
    all_->set_margin_top(others > 0 ? 10 : 30);
    all_->signal_clicked().connect([this] { revokeAll().detach(); });
    list->pack_start(*all_, Gtk::PACK_SHRINK);
    body_.pack_start(*list, Gtk::PACK_SHRINK);
  }
  body_.show_all();
}

// Besides building the row it records the sign-out button in revokeButtons_, so it relies on
// rebuild() having emptied that list first.
Gtk::Widget* SessionsScreen::makeRow(const AuthSession& s) {
  // A Gtk::Box has no window of its own to receive pointer events; the event box makes the whole
  // row clickable.
  auto* events = Gtk::make_managed<Gtk::EventBox>();
  events->set_margin_bottom(10);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->get_style_context()->add_class("session-row");
  if (s.current) row->get_style_context()->add_class("current");
  auto* tile = Gtk::make_managed<Gtk::Image>();
  tile->set_from_icon_name(sessionPlatformIcon(s.platform), Gtk::ICON_SIZE_LARGE_TOOLBAR);
  tile->set_pixel_size(22);
  tile->set_size_request(40, 40);
  tile->set_valign(Gtk::ALIGN_CENTER);
  tile->get_style_context()->add_class("session-tile");
  tile->get_style_context()->add_class("bg-" + sessionTileColour(s.platform));
  row->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  texts->pack_start(*label(s.deviceLabel, "session-row-title"), Gtk::PACK_SHRINK);
  auto* subtitle = label(sessionSubtitle(s, nowTs(), locale()), "session-row-subtitle");
  if (!s.clientLabel.empty()) subtitle->get_style_context()->add_class("mono");
  texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (s.current) {
    auto* here = Gtk::make_managed<Gtk::Label>("Here");
    here->get_style_context()->add_class("session-here");
    here->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*here, Gtk::PACK_SHRINK);
  } else {
    auto* out = Gtk::make_managed<Gtk::Button>();
    out->set_image_from_icon_name(kSignOutIcon, Gtk::ICON_SIZE_BUTTON);
    out->set_tooltip_text("Sign out device");
    out->get_style_context()->add_class("account-icon");
    out->set_valign(Gtk::ALIGN_CENTER);
    // The session is captured by value because `s` refers to an element of a temporary list in
    // rebuild(), gone long before a click arrives.
    out->signal_clicked().connect([this, s] { revokeOne(s).detach(); });
    revokeButtons_.emplace_back(s.id, out);
    row->pack_end(*out, Gtk::PACK_SHRINK);
    events->signal_button_release_event().connect([this, s](GdkEventButton*) {
      // Returning true marks the release as handled, so it does not travel on to the widgets
      // around the row.
      revokeOne(s).detach();
      return true;
    });
  }
  events->add(*row);
  return events;
}

// Takes its own copy of the session, since the row and the handler that holds the other copy may
// be replaced while the dialog or the request is pending.
Task<void> SessionsScreen::revokeOne(AuthSession session) {
  const std::string message = "Sign out \"" + session.deviceLabel + "\" remotely?";
  auto ask = showAppConfirmDialog(this, "Sign out device?", "Sign out", message, std::nullopt, true, kSignOutIcon);
  auto answer = co_await platform::guarded(life_, std::move(ask));
  if (!confirmed(answer)) co_return;
  auto t = signOutAndReload("/api/auth/sessions/" + platform::http::pathSegment(session.id), "Device signed out");
  co_await platform::guarded(life_, std::move(t));
}

Task<void> SessionsScreen::revokeOthers() {
  auto ask = showAppConfirmDialog(this, "Sign out other devices?", "Sign out others",
                                  "Every other phone and computer will be signed out. This device stays logged in.",
                                  std::nullopt, true, "computer-symbolic");
  auto answer = co_await platform::guarded(life_, std::move(ask));
  if (!confirmed(answer)) co_return;
  // The query is all that separates this request from the one in revokeAll(): without
  // exceptCurrent=true the same path signs this device out too.
  auto t = signOutAndReload("/api/auth/sessions?exceptCurrent=true", "Other devices signed out");
  co_await platform::guarded(life_, std::move(t));
}

// The sign-out request, then the list again and the success toast; a refused request shows an
// error toast and leaves the list as it was.
Task<void> SessionsScreen::signOutAndReload(std::string path, std::string doneText) {
  try {
    auto api = appProviderContainer().read(apiProvider);
    auto t = apiDelete(*api, path);
    co_await platform::guarded(life_, std::move(t));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  // Outside the try on purpose: load() keeps its own failure in error_, and the success toast
  // still follows, because the sign-out itself has gone through.
  auto reload = load();
  co_await platform::guarded(life_, std::move(reload));
  AppToast::success(this, doneText);
}

// The order is count, confirmation, server, then local logout. A refused request ends with a toast
// before the logout, so this device stays signed in.
Task<void> SessionsScreen::revokeAll() {
  // This device's sign-out empties its outbox: the confirmation says how many messages go.
  auto count = unsentMessageCount(appProviderContainer().read(localDbInputProvider));
  const std::int64_t unsent = co_await platform::guarded(life_, std::move(count));
  auto ask = showAppConfirmDialog(
      this, "Sign out everywhere?", "Sign out all",
      withUnsentMessagesLost("All devices including this one will be signed out. You will need to log in again.", unsent),
      std::nullopt, true, kSignOutIcon);
  auto answer = co_await platform::guarded(life_, std::move(ask));
  if (!confirmed(answer)) co_return;
  try {
    auto api = appProviderContainer().read(apiProvider);
    auto t = apiDelete(*api, "/api/auth/sessions");
    co_await platform::guarded(life_, std::move(t));
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  LogoutOptions options;
  options.localOnly = true;
  options.forgetBiometric = true;
  auto out = platform::state::notifierOf(appProviderContainer(), sessionProvider).logout(options);
  // Awaited without the guard, so the end of this page does not cut the coroutine off here. For
  // that reason nothing after this line may touch a member.
  co_await std::move(out);
}

}  // namespace vantrel
