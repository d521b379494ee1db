#include "application/vantrel_app.h"

#include <gtkmm/window.h>
#include <glibmm/main.h>

#include "application/account/sessions_screen.h"
#include "application/account/settings_mfa_screen.h"
#include "application/core/app_identity.h"
#include "application/core/app_navigation.h"
#include "application/core/app_provider_container.h"
#include "application/core/session_position.h"
#include "application/core/session_state.h"
#include "application/core/shell_hooks.h"
#include "application/core/window_focus.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/app_update_screen.h"
#include "application/screens/home_screen.h"
#include "application/screens/setup_screen.h"
#include "application/screens/splash_screen.h"
#include "application/widgets/app_theme.h"
#include "platform/async/delay.h"

namespace vantrel {

using platform::state::ProviderContainer;

namespace {

void registerShellPages() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPageWidgetFactory("SplashScreen", [](const AppPage&) -> Gtk::Widget* {
    return Gtk::make_managed<SplashScreen>(appProviderContainer().read(appIdentityProvider), true);
  });
  registerPageWidgetFactory("HomeScreen", [](const AppPage&) -> Gtk::Widget* { return Gtk::make_managed<HomeScreen>(); });
  registerPageWidgetFactory("SetupScreen",
                            [](const AppPage&) -> Gtk::Widget* { return Gtk::make_managed<SetupScreen>(); });
  registerPageWidgetFactory("SessionsScreen",
                            [](const AppPage&) -> Gtk::Widget* { return Gtk::make_managed<SessionsScreen>(); });
  registerPageWidgetFactory("SettingsMfaScreen",
                            [](const AppPage&) -> Gtk::Widget* { return Gtk::make_managed<SettingsMfaScreen>(); });
  registerPageWidgetFactory("AppUpdateScreen", [](const AppPage& p) -> Gtk::Widget* {
    return Gtk::make_managed<AppUpdateScreen>(p.arg == "forced");
  });
}

// Resume: up to four attempts at bringing the realtime link back, waiting 0, 300 ms, 1 s and
// 2 s before them, each wait counted after the previous attempt finished.
platform::Task<void> reconnectAfterResume(ProviderContainer& c, std::shared_ptr<bool> alive,
                                          std::shared_ptr<int> attempts) {
  auto& session = platform::state::notifierOf(c, sessionProvider);
  session.noteForegroundResumed();
  static constexpr int kWaitsMs[] = {0, 300, 1000, 2000};
  *attempts = 0;
  for (int wait : kWaitsMs) {
    if (wait) co_await platform::delay(std::chrono::milliseconds(wait));
    if (!*alive || !c.read(appInForegroundProvider)) co_return;
    ++*attempts;
    co_await session.ensureRealtimeOnline();
    if (!*alive || !c.read(sessionProvider).loggedIn()) co_return;
    if (!c.read(sessionProvider).offline && session.realtimeConnected()) co_return;
  }
}

}  // namespace

FirstScreen chooseFirstScreen(bool cutoffActive, bool sessionReady, bool loggedIn) {
  if (cutoffActive) return FirstScreen::update;
  if (sessionReady) return loggedIn ? FirstScreen::home : FirstScreen::setup;
  return FirstScreen::splash;
}

VantrelApp::VantrelApp(ProviderContainer& container) : container_(container), scope_(container) {
  registerShellPages();
  get_style_context()->add_class("vantrel-root");
  AppTheme::light(true).apply();
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  stack_.set_transition_duration(0);
  stack_.set_hhomogeneous(true);
  stack_.set_vhomogeneous(true);
  biometricEnrollmentListener_.setChild(stack_);
  resetRequestListener_.setChild(biometricEnrollmentListener_);
  add(resetRequestListener_);

  // Splash watchdog: a start that is not ready after 8 s is finished by force.
  watchdog_ = platform::Timer::once(std::chrono::milliseconds(kSplashWatchdogMs), [this] {
    if (container_.read(sessionProvider).ready()) return;
    g_message("Session init splash watchdog — forcing finish");
    platform::state::notifierOf(container_, sessionProvider).finishInitIfStuck();
  });

  auto& nav = appNavigator();
  nav.clearObservers();
  nav.addObserver(&appRouteObserver());
  nav.addObserver(&appNavigationStackObserver());
  nav.setAttached(true);

  scope_.listen(sessionProvider, [this](const SessionState*, const SessionState&) {
    updateFirstScreen();
    syncNotificationAlerts();
  });
  scope_.listen(clientCutoffProvider, [this](const ClientCutoffState*, const ClientCutoffState&) { updateFirstScreen(); });
  scope_.listen(appIdentityProvider, [this](const AppIdentityOption*, const AppIdentityOption& id) {
    if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) w->set_title(id.displayName);
    if (auto* splash = dynamic_cast<SplashScreen*>(visiblePage())) splash->setIdentity(id);
  });
  scope_.listen(appLocaleProvider, [](const std::string*, const std::string&) {});
  updateFirstScreen();
  nav.setHost(this);
  syncNotificationAlerts();
  show_all();
}

VantrelApp::~VantrelApp() {
  *alive_ = false;
  watchdog_.cancel();
  auto& nav = appNavigator();
  if (nav.host() == this) {
    nav.setAttached(false);
    nav.setHost(nullptr);
  }
  if (alertsBound_ && shellHooks().unbindIncomingMessages) shellHooks().unbindIncomingMessages();
}

void VantrelApp::on_realize() {
  AppOverlayHost::on_realize();
  if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    w->set_title(container_.read(appIdentityProvider).displayName);
    bindWindowFocus(w->gobj());
    w->property_is_active().signal_changed().connect([this, w] {
      onLifecycleChange(w->property_is_active() ? AppLifecycleState::resumed : AppLifecycleState::inactive);
    });
    w->signal_window_state_event().connect([this](GdkEventWindowState* e) {
      if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
        onLifecycleChange(AppLifecycleState::hidden);
      return false;
    });
  }
}

void VantrelApp::updateFirstScreen() {
  const auto& session = container_.read(sessionProvider);
  const auto& cutoff = container_.read(clientCutoffProvider);
  if (session.ready()) watchdog_.cancel();
  first_ = chooseFirstScreen(cutoff.active, session.ready(), session.loggedIn());
  AppPage page;
  switch (first_) {
    case FirstScreen::update: page = {"AppUpdateScreen", "forced"}; break;
    case FirstScreen::home: page = homeScreenPage(); break;
    case FirstScreen::setup: page = {"SetupScreen", {}}; break;
    case FirstScreen::splash: page = {"SplashScreen", {}}; break;
  }
  appNavigator().setHomePage(page);
}

void VantrelApp::syncNotificationAlerts() {
  const auto& s = container_.read(sessionProvider);
  auto& hooks = shellHooks();
  if (!s.loggedIn()) {
    if (alertsBound_ && hooks.unbindIncomingMessages) hooks.unbindIncomingMessages();
    alertsBound_ = false;
    return;
  }
  if (alertsBound_) return;
  alertsBound_ = true;
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_idle().connect_once([alive] {
    if (alive.expired() || !*alive.lock()) return;
    if (shellHooks().bindIncomingMessages) shellHooks().bindIncomingMessages();
    if (shellHooks().registerNotificationToken) shellHooks().registerNotificationToken().detach();
  });
}

void VantrelApp::onLifecycleChange(AppLifecycleState state) {
  auto& hooks = shellHooks();
  if (state == AppLifecycleState::resumed) {
    platform::state::notifierOf(container_, appInForegroundProvider).set(true);
    if (hooks.syncNotifyHelperWithUiForeground) hooks.syncNotifyHelperWithUiForeground(true);
    platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline().detach();
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
      if (!alive.expired() && *alive.lock()) resumeWork();
    });
    return;
  }
  platform::state::notifierOf(container_, sessionPositionSaverProvider).invoke();
  if (state != AppLifecycleState::inactive && hooks.syncNotifyHelperWithUiForeground)
    hooks.syncNotifyHelperWithUiForeground(false);
}

void VantrelApp::resumeWork() {
  reconnectAfterResume(container_, alive_, reconnectAttempts_).detach();
  if (container_.read(sessionProvider).loggedIn() && shellHooks().onResumedSignedIn) shellHooks().onResumedSignedIn();
}

void VantrelApp::addPage(Gtk::Widget* page) {
  stack_.add(*page);
  page->show();
}

void VantrelApp::showPage(Gtk::Widget* page, bool) { stack_.set_visible_child(*page); }

void VantrelApp::removePage(Gtk::Widget* page) { stack_.remove(*page); }

}  // namespace vantrel
