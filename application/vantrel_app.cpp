#include "application/vantrel_app.h"

#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <nlohmann/json.hpp>

#include <utility>

#include "application/core/shell/app_identity.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/home_first_frame.h"
#include "application/core/common/app_provider_container.h"
#include "application/app_service_watches.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/session_position.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/session/timezone_sync.h"
#include "application/core/shell/window_focus.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/shell/splash_screen.h"
#include "application/core/shell/issue_log_route_observer.h"
#include "application/features.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "application/widgets/shell/app_root_layers.h"
#include "application/widgets/kit/app_theme.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/system/heap_release.h"
#include "engine/inner_repaint.h"

namespace vantrel {

using platform::state::ProviderContainer;

platform::Task<void> reconnectAfterResume(ResumeReconnectSteps steps, std::shared_ptr<int> attempts) {
  static constexpr int kWaitsMs[] = {0, 300, 1000, 2000};
  *attempts = 0;
  for (int wait : kWaitsMs) {
    if (wait) {
      auto pause = platform::delay(std::chrono::milliseconds(wait));
      co_await std::move(pause);
    }
    if (!steps.shown() || !steps.inForeground()) co_return;
    ++*attempts;
    auto attempt = steps.attempt();
    co_await std::move(attempt);
    if (!steps.shown() || !steps.signedIn()) co_return;
    if (steps.online()) co_return;
  }
}

const char* appLifecycleStateName(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed: return "resumed";
    case AppLifecycleState::inactive: return "inactive";
    case AppLifecycleState::hidden: return "hidden";
    case AppLifecycleState::paused: return "paused";
    case AppLifecycleState::detached: return "detached";
  }
  return "detached";
}

LifecycleEffects lifecycleEffectsFor(AppLifecycleState state, bool lomiriMobile, bool signedIn, bool hasAccessToken) {
  LifecycleEffects e;
  if (state == AppLifecycleState::resumed) {
    e.enterForeground = true;
    return e;
  }
  e.savePosition = true;
  e.watcherTakeOver = state != AppLifecycleState::inactive;
  // A phone that detaches the view keeps no socket open behind it.
  e.dropSocket = lomiriMobile && state == AppLifecycleState::detached && signedIn && hasAccessToken;
  return e;
}

AppLifecycleState lifecycleStateFor(const WindowLifecycleFacts& f) {
  if (f.viewGone) return AppLifecycleState::detached;
  if (!f.mapped) return AppLifecycleState::paused;
  if (f.iconified) return AppLifecycleState::hidden;
  return f.active ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

std::vector<AppLifecycleState> lifecycleSteps(std::optional<AppLifecycleState> from, AppLifecycleState to) {
  using S = AppLifecycleState;
  if (from == to) return {};
  if (!from || *from == S::detached) return {to};
  // The visible states in order; detached comes after paused.
  static constexpr S kOrder[] = {S::resumed, S::inactive, S::hidden, S::paused};
  auto rank = [](S s) {
    int i = 0;
    while (i < 4 && kOrder[i] != s) ++i;
    return i;
  };
  const int a = rank(*from), b = to == S::detached ? 3 : rank(to);
  std::vector<S> steps;
  for (int i = a; i != b;) {
    i += b > a ? 1 : -1;
    steps.push_back(kOrder[i]);
  }
  if (to == S::detached) steps.push_back(S::detached);
  return steps;
}

FirstScreen chooseFirstScreen(bool cutoffActive, bool sessionReady, bool loggedIn) {
  if (cutoffActive) return FirstScreen::update;
  if (sessionReady) return loggedIn ? FirstScreen::home : FirstScreen::setup;
  return FirstScreen::splash;
}

VantrelApp::VantrelApp(ProviderContainer& container, Environment env)
    : container_(container), scope_(container), env_(std::move(env)) {
  ensureFeaturesRegistered();
  // This view shows home on a restored sign-in, so start-up work may wait for its first frame.
  setHomeFirstFrameHost(true);
  get_style_context()->add_class("vantrel-root");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  engine::markPlainLayout(GTK_WIDGET(stack_.gobj()));  // the pages' stack draws nothing of its own
  stack_.set_transition_duration(0);
  stack_.set_hhomogeneous(true);
  stack_.set_vhomogeneous(true);
  wrapper_ = Gtk::make_managed<AppPageWrapper>(
      stack_, AppPageWrapper::Environment{isUbuntuTouchMobileEnvironment(env_),
                                          isUbuntuTouchMobileEnvironment(env_) || isUbuntuTouchConvergenceEnvironment(env_)});
  wrapper_->setOnDestroyed([this] { wrapper_ = nullptr; });
  add(*wrapper_);

  // Splash watchdog: a start that is not ready after 8 s is finished by force.
  watchdog_ = platform::Timer::once(std::chrono::milliseconds(kSplashWatchdogMs), [this] {
    if (container_.read(sessionProvider).ready()) return;
    g_message("Session init splash watchdog — forcing finish");
    platform::state::notifierOf(container_, sessionProvider).finishInitIfStuck();
  });

  // App-wide services live as long as the view.
  appWatches_ = watchAppServices(container_, ServiceWatchScope::appLifetime);
  // An application that quits with the window still open detaches the view at its shutdown.
  if (GApplication* app = g_application_get_default()) {
    application_ = G_APPLICATION(g_object_ref(app));
    shutdownHandler_ = g_signal_connect(app, "shutdown", G_CALLBACK(+[](GApplication*, gpointer self) {
                                          auto* view = static_cast<VantrelApp*>(self);
                                          view->viewGone_ = true;
                                          view->syncLifecycleWithWindow();
                                        }),
                                        this);
  }

  auto& nav = appNavigator();
  nav.clearObservers();
  nav.addObserver(&issueLogRouteObserver());
  nav.addObserver(&appRouteObserver());
  nav.addObserver(&appNavigationStackObserver());
  nav.setAttached(true);

  scope_.listen(sessionProvider, [this](const SessionState*, const SessionState&) {
    syncChrome();
    updateFirstScreen();
    syncSignedInWatches();
    syncNotificationAlerts();
  });
  scope_.listen(clientCutoffProvider, [this](const ClientCutoffState*, const ClientCutoffState&) { updateFirstScreen(); });
  scope_.listen(appIdentityProvider, [this](const AppIdentityOption*, const AppIdentityOption& id) {
    if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) w->set_title(id.displayName);
    if (auto* splash = dynamic_cast<SplashScreen*>(visiblePage())) splash->setIdentity(id);
  });
  // Pages read their texts when built: a new language builds the shown ones again.
  scope_.listen(appLocaleProvider, [this](const std::string* previous, const std::string& next) {
    if (previous && *previous != next && appNavigator().host() == this) appNavigator().rebuildPages();
  });
  scope_.listen(pageAnimationsEnabledProvider, [this](const bool*, const bool&) { applyTheme(); });
  scope_.listen(appThemeModeProvider, [this](const AppThemeMode*, const AppThemeMode&) { applyTheme(); });
  if (auto settings = Gtk::Settings::get_default()) {
    // mem_fun: the connections end with the view.
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
        sigc::mem_fun(*this, &VantrelApp::applyTheme));
    settings->property_gtk_theme_name().signal_changed().connect(sigc::mem_fun(*this, &VantrelApp::applyTheme));
  }
  applyTheme();
  syncChrome();
  updateFirstScreen();
  nav.setHost(this);
  syncSignedInWatches();
  syncNotificationAlerts();
  signal_size_allocate().connect([this](Gtk::Allocation&) { onMetricsChanged(); });
  // The field telemetry reads this window as its view (it does nothing off Ubuntu Touch).
  auto alive = life_.token();
  UtRemoteDebug::instance().setViewHooks(
      {[this, alive]() -> std::optional<UtMetrics> {
         if (alive.expired()) return std::nullopt;
         return viewMetrics();
       },
       [this, alive](std::function<void()> after) {
         if (alive.expired()) return;
         afterNextFrame(std::move(after));
       }});
  // A new page (home after start-up or sign-in, the sign-in screen after sign-out) ends a burst
  // of work whose freed heap would otherwise stay resident. The first page past the splash or the
  // sign-in screen ends code that ran once (start-up's, sign-in's): its pages go too, and what the
  // page runs from then on comes back. A chat opened or closed is no such end.
  stack_.property_visible_child().signal_changed().connect([this] {
    Gtk::Widget* page = visiblePage();
    const bool splash = dynamic_cast<SplashScreen*>(page) != nullptr;
    const bool onceRun = leavingEntryPage_ && !splash;
    leavingEntryPage_ = splash || (page && page->get_name() == "SetupScreen");
    platform::releaseFreedHeapWhenQuiet(onceRun ? platform::HeapRelease::withObjectPages : platform::HeapRelease::heap);
  });
  if (startupMarksEnabled()) {
    stack_.property_visible_child().signal_changed().connect(sigc::mem_fun(*this, &VantrelApp::armStartupMark));
    armStartupMark();
  }
  show_all();
  // What the first screen's build and frame would load on first use, a few ms each, loads while
  // the splash waits for the keyring and the main loop has nothing else to do: the icon theme's
  // index, and the proxy resolver (its modules) the first connection of the start-up asks for.
  // A first screen already up (no stored sign-in: nothing to wait for) is drawn first instead.
  Glib::signal_idle().connect_once(
      [this, alive] {
        if (alive.expired()) return;
        const auto preload = [] {
          gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "go-home-symbolic");
          g_proxy_resolver_get_default();
        };
        if (dynamic_cast<SplashScreen*>(visiblePage())) preload();
        else afterNextFrame(preload);
      },
      G_PRIORITY_LOW);
}

void VantrelApp::armStartupMark() {
  // The milestones a start-up measurement waits for: the sign-in screen taking input, and home
  // with the conversation list drawn (from the local snapshot on a restored session).
  startupMarkWatch_ = {};
  startupMark_.reset();
  Gtk::Widget* page = visiblePage();
  if (!page) return;
  const std::string name = page->get_name();
  // The first screen is built (not yet laid out or drawn).
  if (name == "SetupScreen" || dynamic_cast<HomeScreen*>(page)) startupMark("page-built");
  if (name == "SetupScreen") {
    startupMark_ = std::make_unique<StartupMarkWhenShown>(*page, "sign-in");
  } else if (auto* home = dynamic_cast<HomeScreen*>(page)) {
    // A frame of home before its layout or its list came does not count.
    auto listDrawn = [this, home] {
      return container_.read(conversationsProvider).hasValue() && home->conversationsDrawn();
    };
    startupMark_ = std::make_unique<StartupMarkWhenShown>(*page, "home", listDrawn);
    startupMarkWatch_ = container_.listen(conversationsProvider, [this](const auto*, const auto&) {
      if (startupMark_) startupMark_->recheck();
    });
  }
}

VantrelApp::~VantrelApp() {
  // A view taken away while its window stays still goes from its features' point of view.
  if (lifecycle_ && *lifecycle_ != AppLifecycleState::detached) {
    viewGone_ = true;
    moveLifecycleTo(AppLifecycleState::detached);
  }
  unfollowWindow();
  if (application_) {
    g_signal_handler_disconnect(application_, shutdownHandler_);
    g_object_unref(application_);
  }
  setHomeFirstFrameHost(false);
  watchdog_.cancel();
  signedInWatches_.clear();
  appWatches_.clear();
  // The page stack is ours; the managed layers around it go after this body.
  if (wrapper_) {
    wrapper_->setOnDestroyed({});
    wrapper_->releaseContent();
  }
  auto& nav = appNavigator();
  if (nav.host() == this) {
    nav.setAttached(false);
    nav.setHost(nullptr);
  }
  if (alertsBound_) featureRegistry().endSignedIn();
}

void VantrelApp::on_realize() {
  AppOverlayHost::on_realize();
  if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    w->set_title(container_.read(appIdentityProvider).displayName);
    bindWindowFocus(w->gobj());
    followWindow(*w);
  }
}

// The runner's window gives the lifecycle: the focus (resumed, inactive), minimised (hidden),
// hidden or closing (paused), destroyed or the application shutting down (detached). Closing the
// interface therefore pauses the features and hands the notifications to the watcher, as
// switching away from it does.
void VantrelApp::followWindow(Gtk::Window& window) {
  if (window_ == &window) return;
  unfollowWindow();
  window_ = &window;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  iconified_ = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
  windowConnections_.push_back(window.property_is_active().signal_changed().connect([this] { syncLifecycleWithWindow(); }));
  windowConnections_.push_back(window.signal_window_state_event().connect(
      [this](GdkEventWindowState* e) {
        if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
          iconified_ = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
          syncLifecycleWithWindow();
        }
        return false;
      },
      false));
  windowConnections_.push_back(window.signal_unmap().connect([this] { syncLifecycleWithWindow(); }));
  // A window shown (again) says nothing by itself before its first focus change.
  windowConnections_.push_back(window.signal_map().connect([this] {
    if (lifecycle_) syncLifecycleWithWindow();
  }));
  // Emitted after the window's hide (paused) and before its children go, so the pages still hear
  // the detach. The window is left alone after it.
  windowDestroyHandler_ = g_signal_connect(window.gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                             auto* app = static_cast<VantrelApp*>(self);
                                             app->viewGone_ = true;
                                             app->syncLifecycleWithWindow();
                                             app->unfollowWindow();
                                           }),
                                           this);
}

void VantrelApp::unfollowWindow() {
  for (auto& c : windowConnections_) c.disconnect();
  windowConnections_.clear();
  if (window_ && windowDestroyHandler_) g_signal_handler_disconnect(window_->gobj(), windowDestroyHandler_);
  windowDestroyHandler_ = 0;
  window_ = nullptr;
}

void VantrelApp::syncLifecycleWithWindow() {
  WindowLifecycleFacts facts{.viewGone = viewGone_};
  if (window_) {
    facts.mapped = window_->get_mapped();
    facts.iconified = iconified_;
    facts.active = window_->property_is_active();
  }
  moveLifecycleTo(lifecycleStateFor(facts));
}

void VantrelApp::moveLifecycleTo(AppLifecycleState state) {
  for (AppLifecycleState step : lifecycleSteps(lifecycle_, state)) onLifecycleChange(step);
}

void VantrelApp::applyTheme() {
  bool systemDark = false;
  if (auto settings = Gtk::Settings::get_default())
    systemDark = systemPrefersDarkTheme(settings->property_gtk_application_prefer_dark_theme().get_value(),
                                        settings->property_gtk_theme_name().get_value());
  dark_ = useDarkTheme(container_.read(appThemeModeProvider), systemDark);
  if (dark_)
    AppTheme::dark().apply();
  else
    AppTheme::light(container_.read(pageAnimationsEnabledProvider)).apply();
}

void VantrelApp::syncChrome() {
  // The desktop chrome goes (or comes) before the new first screen is put in: moving the page
  // stack after it would take the new page out of the window and realize all of it again.
  if (wrapper_) wrapper_->setSignedIn(container_.read(sessionProvider).loggedIn());
}

void VantrelApp::syncSignedInWatches() {
  const bool signedIn = container_.read(sessionProvider).loggedIn();
  if (!signedIn) {
    signedInWatches_.clear();
  } else if (signedInWatches_.empty()) {
    signedInWatches_ = watchAppServices(container_, ServiceWatchScope::signedIn);
  }
}

void VantrelApp::onMetricsChanged() {
  if (!isUbuntuTouchMobileEnvironment(env_) && !isUbuntuTouchConvergenceEnvironment(env_) && !hasLomiriShell(env_))
    return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !featureRegistry().hasMetricsListeners()) return;
  const int w = window->get_allocated_width(), h = window->get_allocated_height(), scale = window->get_scale_factor();
  if (w <= 1 || h <= 1) return;
  if (w == metricsW_ && h == metricsH_ && scale == metricsScale_) return;
  metricsW_ = w;
  metricsH_ = h;
  metricsScale_ = scale;
  if (const auto metrics = viewMetrics()) featureRegistry().notifyMetrics(utMetricsMap(*metrics).dump());
}

std::optional<UtMetrics> VantrelApp::viewMetrics() const {
  auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  if (!window || window->get_allocated_width() <= 1 || window->get_allocated_height() <= 1) return std::nullopt;
  UtMetrics m;
  m.size = {static_cast<double>(window->get_allocated_width()), static_cast<double>(window->get_allocated_height())};
  m.dpr = window->get_scale_factor();
  // The font resolution against the 96 dpi a text scale of 1 stands for (GDK_DPI_SCALE moves it).
  const double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(GTK_WIDGET(window->gobj())));
  m.textScale = dpi > 0 ? dpi / 96.0 : 1.0;
  // The keyboard covers the bottom; the window has no reserved or safe-area padding of its own.
  m.viewInsets.b = container_.read(keyboardViewInsetProvider);
  if (auto settings = Gtk::Settings::get_default())
    m.darkBrightness = systemPrefersDarkTheme(settings->property_gtk_application_prefer_dark_theme().get_value(),
                                              settings->property_gtk_theme_name().get_value());
  return m;
}

void VantrelApp::afterNextFrame(std::function<void()> after) {
  GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
  if (!clock) {
    // Not on screen yet: the first frame comes once it is.
    auto alive = life_.token();
    auto connection = std::make_shared<sigc::connection>();
    *connection = signal_realize().connect([this, alive, connection, after = std::move(after)]() mutable {
      connection->disconnect();
      if (!alive.expired()) afterNextFrame(std::move(after));
    });
    return;
  }
  struct Once {
    std::function<void()> after;
    gulong handler = 0;
    GdkFrameClock* clock = nullptr;
  };
  auto* once = new Once{std::move(after), 0, clock};
  once->handler = g_signal_connect_data(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer data) {
        auto* o = static_cast<Once*>(data);
        auto run = std::move(o->after);
        g_signal_handler_disconnect(c, o->handler);  // frees `o`
        if (run) run();
      }),
      once, +[](gpointer data, GClosure*) { delete static_cast<Once*>(data); }, static_cast<GConnectFlags>(0));
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

void VantrelApp::updateFirstScreen() {
  const auto& session = container_.read(sessionProvider);
  const auto& cutoff = container_.read(clientCutoffProvider);
  if (session.ready()) watchdog_.cancel();
  const bool wasForced = first_ == FirstScreen::update;
  first_ = chooseFirstScreen(cutoff.active, session.ready(), session.loggedIn());
  AppPage page;
  switch (first_) {
    case FirstScreen::update: page = {"AppUpdateScreen", "forced"}; break;
    case FirstScreen::home: page = homeScreenPage(); break;
    case FirstScreen::setup: page = {"SetupScreen", {}}; break;
    case FirstScreen::splash: page = {"SplashScreen", {}}; break;
  }
  // No home frame comes to end the hold.
  if (first_ == FirstScreen::update || first_ == FirstScreen::setup) endHomeFirstFrameHold();
  appNavigator().setHomePage(page);
  // A cutoff that arrives while pages are open holds the whole interface: they close once, as
  // the forced page comes, and the pages it opens itself stay.
  if (first_ == FirstScreen::update && !wasForced) appNavigator().popUntil([](const AppRoute&) { return false; });
}

void VantrelApp::syncNotificationAlerts() {
  const auto& s = container_.read(sessionProvider);
  if (!s.loggedIn()) {
    if (alertsBound_) featureRegistry().endSignedIn();
    alertsBound_ = false;
    return;
  }
  if (alertsBound_) return;
  alertsBound_ = true;
  Glib::signal_idle().connect_once([this, life = life_.token()] {
    if (life.expired()) return;
    featureRegistry().beginSignedIn(container_);
    if (featureRegistry().hasSignInTasks()) runSignInTasks().detach();
  });
}

void VantrelApp::onLifecycleChange(AppLifecycleState state) {
  lifecycle_ = state;
  const auto& features = featureRegistry();
  features.notifyLifecycle(appLifecycleStateName(state));
  const bool signedIn = container_.read(sessionProvider).loggedIn();
  const auto& api = container_.read(apiProvider);
  const auto effects =
      lifecycleEffectsFor(state, isUbuntuTouchMobileEnvironment(env_), signedIn, api && api->accessToken().has_value());
  if (effects.enterForeground) {
    platform::state::notifierOf(container_, appInForegroundProvider).set(true);
    watcherHasNotifications_ = false;
    features.notifyForegroundHandover(true);
    platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline().detach();
    Glib::signal_idle().connect_once([this, life = life_.token()] {
      if (!life.expired()) resumeWork();
    });
    return;
  }
  if (effects.savePosition) platform::state::notifierOf(container_, sessionPositionSaverProvider).invoke();
  // Hidden, paused and detached follow one another: one hand-over for them all.
  if (effects.watcherTakeOver && !std::exchange(watcherHasNotifications_, true)) features.notifyForegroundHandover(false);
  if (effects.dropSocket) {
    platform::state::notifierOf(container_, appInForegroundProvider).set(false);
    if (const auto& socket = container_.read(socketProvider)) socket->disconnect();
  }
}

void VantrelApp::resumeWork() {
  auto& session = platform::state::notifierOf(container_, sessionProvider);
  session.noteForegroundResumed();
  auto& c = container_;
  ResumeReconnectSteps steps{
      .shown = [life = life_.token()] { return !life.expired(); },
      .inForeground = [&c] { return c.read(appInForegroundProvider); },
      .signedIn = [&c] { return c.read(sessionProvider).loggedIn(); },
      .online = [&c, &session] { return !c.read(sessionProvider).offline && session.realtimeConnected(); },
      .attempt = [&session] { return session.ensureRealtimeOnline(); },
  };
  reconnectAfterResume(std::move(steps), std::make_shared<int>(0)).detach();
  if (!container_.read(sessionProvider).loggedIn()) return;
  const bool phone = isUbuntuTouchMobileEnvironment(env_);
  if (phone) {
    if (featureRegistry().heavyWorkHeld()) {
      deferredResume_ = platform::Timer::once(std::chrono::milliseconds(kDeferredResumeMs), [this] {
        if (!featureRegistry().heavyWorkHeld()) runMobileResumeSideEffects();
      });
    } else {
      runMobileResumeSideEffects();
    }
  }
  featureRegistry().runResumeWork(container_, phone);
}

void VantrelApp::runMobileResumeSideEffects() {
  if (featureRegistry().heavyWorkHeld()) return;
  [](VantrelApp* self) -> platform::Task<void> {
    auto signIn = runSignInTasks();
    co_await platform::guarded(self->life_, std::move(signIn));
    scheduleTimezoneSync(self->container_);
    // A new resume replaces the effects a previous one still had pending.
    self->phoneResumeTimers_.clear();
    for (const auto& effect : featureRegistry().phoneResumeEffects()) {
      auto run = effect.run;
      const bool skipWhileHeld = effect.skipWhileHeavyWorkHeld;
      self->phoneResumeTimers_.push_back(platform::Timer::once(effect.delay, [run, skipWhileHeld] {
        if (skipWhileHeld && featureRegistry().heavyWorkHeld()) return;
        if (run) run();
      }));
    }
  }(this).detach();
}

void VantrelApp::addPage(Gtk::Widget* page) {
  stack_.add(*page);
  page->show();
}

void VantrelApp::showPage(Gtk::Widget* page, bool) { stack_.set_visible_child(*page); }

void VantrelApp::removePage(Gtk::Widget* page) {
  stack_.remove(*page);
  // Pages are managed: once removed nobody else frees them, and a page left alive keeps its
  // subscriptions and claims. Deleted on the next idle, as the pop may come from one of the
  // page's own handlers.
  Glib::signal_idle().connect_once([page] { delete page; });
}

}  // namespace vantrel
