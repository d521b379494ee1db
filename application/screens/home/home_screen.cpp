#include "application/screens/home/home_screen.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <glibmm/main.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "application/core/assistant/orlaine_routine_service.h"
#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/await_async_value.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/home/home_prefs.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/home/desktop_share_handoff.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_watch_rules.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_page.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/home_first_frame.h"
#include "application/core/shell/launch_args.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/session_position.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/e2e/e2e_key_mismatch_warning.h"
#include "application/screens/home/desktop_left_rail.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_list.h"
#include "application/web_apps/web_apps_home_section.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/weather_ui/home_weather_chip.h"
#include "application/screens/home/share_to_chat_sheet.h"
#include "application/widgets/home/home_ambient_decor.h"
#include "application/screens/shell/splash_screen.h"
#include "application/core/shell/app_identity.h"
#include "application/core/home/incoming_share.h"
#include "application/core/home/share_apk_download.h"
#include "application/core/home/share_apk_link.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/main_context.h"
#include "platform/async/completer.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"
#include "platform/async/with_timeout.h"
#include "application/widgets/kit/container_children.h"
#include "platform/state/state.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {

bool gRestoreDone = false;
std::optional<std::chrono::milliseconds> gWarmLimitOverride;
int gShareGeneration = 0;
bool gDesktopShareTaken = false;  // the hand-off is the process's, taken by its first home

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

struct NavItem {
  std::string label;
  const char* icon;
};

}  // namespace

void HomeScreen::setWarmLimitsForTesting(std::optional<std::chrono::milliseconds> limit) { gWarmLimitOverride = limit; }

void HomeScreen::resetRestoreForTesting() {
  gRestoreDone = false;
  gShareGeneration = 0;
  gDesktopShareTaken = false;
}

HomeScreen::HomeScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  // Its widgets' sheets in one go, before any of them is built or the page is in the window. Each
  // sheet added restyles the whole window (about 1 ms apiece); one added by a row its list binds
  // in the first frame's layout made a second frame style and lay out the whole window again.
  installStyleSheetsOnce({homeStyleSheet(), DesktopLeftRail::styleSheet(), HomeWeatherChip::styleSheet(),
                          WebAppsHomeSection::styleSheet()});
  set_name("HomeScreen");
  // The page and its layout containers draw only their CSS boxes: a repaint in the rail or the
  // panel starts there.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{this, &decorated_, &body_, &column_, &tabs_, &panel_})
    engine::markPlainLayout(w->gobj());
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("home-screen");
  DeviceIssueLog::instance().setCurrentRoute("home");
  body_.pack_end(column_, Gtk::PACK_EXPAND_WIDGET);
  column_.pack_start(tabs_, Gtk::PACK_EXPAND_WIDGET);
  // Under every compact tab but the Media Bank: its active uploads, a tap switching to that tab
  // after this frame.
  uploadSlot_.set_name("HomeUploadSlot");
  uploadSlot_.pack_start(*Gtk::make_managed<MediaBankUploadBanner>(scope_.container(), [this, token = lifetime_.token()] {
    platform::state::addPostFrameCallback([this] { selectTab(1); }, [token] { return !token.expired(); });
  }), Gtk::PACK_SHRINK);
  uploadSlot_.set_no_show_all(true);
  column_.pack_start(uploadSlot_, Gtk::PACK_SHRINK);
  navBar_.set_name("HomeNavBar");
  navBar_.get_style_context()->add_class("home-nav-bar");
  navBar_.set_homogeneous(false);
  column_.pack_end(navBar_, Gtk::PACK_SHRINK);
  decorated_.add(body_);
  // The seasonal layer lies over the whole home and lets every event through.
  decorated_.add_overlay(seasonal_);
  decorated_.set_overlay_pass_through(seasonal_, true);
  pack_start(decorated_, Gtk::PACK_EXPAND_WIDGET);
  // The home has no chat partner: only the account's own and the calendar's events.
  scope_.listen(chatSeasonalThemeProvider(std::nullopt),
                [this](const auto*, const std::optional<SeasonalThemeSelection>& s) { seasonal_.setSelection(s); });
  seasonal_.setSelection(scope_.read(chatSeasonalThemeProvider(std::nullopt)));
  scope_.listen(homeAmbientDecorEnabledProvider, [this](const auto*, const bool& on) {
    if (ambient_) ambient_->setEnabled(on);
  });
  tabs_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  tabs_.set_transition_duration(280);
  scope_.listen(appLayoutPreferenceProvider, [this](const auto*, const auto&) { queue_resize(); });
  // The assistant's location peeks start with the home (the headers' badges show them).
  scope_.listen(orlaineLocationPeekProvider, [](const auto*, const auto&) {});
  scope_.listen(sessionProvider, [this](const auto*, const SessionState& s) { set_visible(s.loggedIn()); });
  setHomeShellBackHandler([this] { return handleShellBack(); });
  platform::state::notifierOf(scope_.container(), sessionPositionSaverProvider).registerAction([this] {
    persistSessionPosition();
  });
  Glib::signal_idle().connect_once([token = lifetime_.token(), this] {
    if (!token.expired()) firstFrame();
  });
  // Each frame is checked until one shows the loaded conversation list.
  listedDraw_ = signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>&) {
    onDrawnForListed();
    return false;
  }, true);
  show_all();
  // 2 s after the home came, while it is still here: today's pet walks and the assistant's
  // morning routine.
  routineTimer_ = platform::Timer::once(kStartupRoutineDelay, [this] {
    tasks_.spawn(refreshKittenDailyWalk(scope_.container()));
    tasks_.spawn(maybeTriggerMorningRoutine(scope_.container()));
  });
  // A tap that came before the home existed is handed over at once.
  auto& notifications = NotificationService::instance();
  notifications.bindConversationOpened([this](const std::string& id) {
    whenLaidOut([this, id] { onNotificationConversation(id); });
  });
  notifications.bindKittenTrackingOpened([this] { whenLaidOut([this] { onNotificationKittenTracking(); }); });
  notifications.bindJournalTicketOpened([this](const std::string& id) {
    whenLaidOut([this, id] { onNotificationJournalTicket(id).detach(); });
  });
  // The splash hold: only when a conversation is about to be reopened.
  if (!gRestoreDone && scope_.read(openLastTabOnStartProvider) &&
      platform::blockOn(loadSavedSessionPosition()).hasConversation()) {
    splash_ = Gtk::make_managed<SplashScreen>(scope_.read(appIdentityProvider), false);
    decorated_.hide();
    pack_start(*splash_, Gtk::PACK_EXPAND_WIDGET);
    splash_->show_all();
    holdTimer_ = platform::Timer::once(kSplashHoldLimit, [this] {
      if (!splash_) return;
      g_message("Session restore splash hold timed out — releasing");
      gRestoreDone = true;
      releaseSessionRestoreHold();
    });
  }
}

void HomeScreen::releaseSessionRestoreHold() {
  holdTimer_.cancel();
  if (!splash_) return;
  discardChild(*this, *splash_);
  splash_ = nullptr;
  decorated_.show();
}

HomeScreen::~HomeScreen() {
  listedDraw_.disconnect();
  // Gone before its first frame: nothing is left to wait for it.
  if (homeFirstFrameHeld()) endHomeFirstFrameHold();
  holdTimer_.cancel();
  routineTimer_.cancel();
  if (routeSubscription_) appRouteObserver().unsubscribe(routeSubscription_);
  NotificationService::instance().clearNavigationHandlers();
  setHomeShellBackHandler({});
  auto& saver = platform::state::notifierOf(appProviderContainer(), sessionPositionSaverProvider);
  saver.registerAction({});
}

bool HomeScreen::takeLayoutFor(int width) {
  const auto pref = scope_.read(appLayoutPreferenceProvider);
  const bool expanded = resolveAppLayoutMode(width, pref) == AppLayoutMode::expanded;
  if (built_ && expanded == builtExpanded_) return false;
  model_.setExpanded(expanded);
  built_ = true;
  builtExpanded_ = expanded;
  return true;
}

void HomeScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  // Put into a window that is laid out already (home after the splash or the sign-in): its
  // width picks the layout now, so the first frame of home is the built layout, not an empty
  // page before it. A window not laid out yet leaves it to the first allocation.
  if (built_) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_realized() || window->get_allocated_width() <= 1) return;
  if (takeLayoutFor(window->get_allocated_width())) buildLayout();
}

void HomeScreen::on_size_allocate(Gtk::Allocation& allocation) {
  if (takeLayoutFor(allocation.get_width())) {
    // Rebuilt after this allocation: changing children inside size-allocate is not allowed.
    Glib::signal_idle().connect_once([token = lifetime_.token(), this] {
      if (!token.expired()) buildLayout();
    });
  }
  Gtk::Box::on_size_allocate(allocation);
}

void HomeScreen::buildLayout() {
  // The panel is ours; take it out before its holder goes. Everything else is managed and
  // freed once taken out.
  if (auto* parent = panel_.get_parent()) static_cast<Gtk::Container*>(parent)->remove(panel_);
  discardChildren(panel_);
  discardChildren(tabs_);
  discardChildren(navBar_);
  if (rail_) {
    discardChild(body_, *rail_);
    rail_ = nullptr;
  }
  list_ = nullptr;
  ambient_ = nullptr;
  panelShows_.reset();
  panelWidget_ = nullptr;
  auto& c = scope_.container();
  std::vector<NavItem> items;
  if (model_.expanded()) {
    rail_ = Gtk::make_managed<DesktopLeftRail>(c, [this](std::optional<std::string> id) { selectWindowsConversation(std::move(id)); });
    body_.pack_start(*rail_, Gtk::PACK_SHRINK);
    rail_->show_all();
    // Tab 0: the main panel; its first child is the empty home.
    HomeList::Options o{.compact = false,
                        .openConversation = [this](const std::string& id) { selectWindowsConversation(id); }};
    o.conversationRows = false;
    list_ = Gtk::make_managed<HomeList>(c, o);
    panel_.add(*list_, "empty");
    auto* page0 = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page0->pack_start(*Gtk::make_managed<HomeStatusBannerSlot>(c, false), Gtk::PACK_SHRINK);
    page0->pack_start(panel_, Gtk::PACK_EXPAND_WIDGET);
    tabs_.add(*page0, "tab0");
    tabs_.add(*Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), "tab1");
    items = {{tr("Home", "Kezdőlap"), "go-home-symbolic"}, {tr("Server", "Szerver"), "network-server-symbolic"}};
  } else {
    HomeList::Options o{.compact = true, .openConversation = [](const std::string& id) {
                          pushChatPage(appNavigator(), id).detach();
                        }};
    list_ = Gtk::make_managed<HomeList>(c, o);
    ambient_ = Gtk::make_managed<HomeAmbientDecor>();
    ambient_->setEnabled(scope_.read(homeAmbientDecorEnabledProvider));
    ambient_->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    tabs_.add(*ambient_, "tab0");
    tabs_.add(*Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), "tab1");
    tabs_.add(*Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), "tab2");
    items = {{tr("Home", "Kezdőlap"), "go-home-symbolic"},
             {tr("Media Bank", "Média bank"), "folder-pictures-symbolic"},
             {tr("Notes", "Jegyzetek"), "accessories-text-editor-symbolic"}};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("HomeNavItem" + std::to_string(i));
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_image_from_icon_name(items[i].icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    b->set_label(items[i].label);
    b->set_always_show_image(true);
    b->signal_clicked().connect([this, i] { selectTab(static_cast<int>(i)); });
    navBar_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  }
  tabs_.show_all();
  navBar_.show_all();
  applyModel();
  laidOut_ = true;
  // The taps that came before go on from the main loop: the layout may be built while the
  // navigator puts this page into the window, which they would change under it.
  if (!afterLayout_.empty()) {
    Glib::signal_idle().connect_once([token = lifetime_.token(), this] {
      if (token.expired()) return;
      for (auto& step : std::exchange(afterLayout_, {})) step();
    });
  }
}

bool HomeScreen::conversationsListed() const {
  if (!laidOut_) return false;
  if (rail_) return rail_->bodyState() != "loading";
  return list_ && list_->conversationsListed();
}

void HomeScreen::onDrawnForListed() {
  if (!conversationsListed()) return;
  listedDraw_.disconnect();
  conversationsDrawn_ = true;
  // The work held for this frame goes on once the main loop has nothing more urgent.
  Glib::signal_idle().connect_once([token = lifetime_.token()] {
    if (!token.expired()) endHomeFirstFrameHold();
  }, G_PRIORITY_LOW);
}

void HomeScreen::whenLaidOut(std::function<void()> step) {
  // Behind those still waiting, in order.
  if (laidOut_ && afterLayout_.empty()) step();
  else afterLayout_.push_back(std::move(step));
}

void HomeScreen::ensureTabPage(int tab) {
  if (tab == 0) return;
  auto* holder = dynamic_cast<Gtk::Box*>(tabs_.get_child_by_name("tab" + std::to_string(tab)));
  if (!holder || !holder->get_children().empty()) return;
  const char* type = model_.expanded() ? (tab == 1 ? "StatsScreen" : nullptr)
                                       : (tab == 1 ? "MediaBankHubScreen" : tab == 2 ? "NotesScreen" : nullptr);
  if (!type) return;
  // The statistics page inside a tab has no back button of its own.
  if (auto* page = buildPageWidget({type, std::string_view(type) == "StatsScreen" ? "embedded" : ""})) {
    holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
  }
}

void HomeScreen::applyModel() {
  if (!list_) return;
  ensureTabPage(model_.tab());
  tabs_.set_visible_child("tab" + std::to_string(model_.tab()));
  for (int i = 0; auto* child : navBar_.get_children()) {
    if (i++ == model_.tab()) child->get_style_context()->add_class("selected");
    else child->get_style_context()->remove_class("selected");
  }
  navBar_.set_visible(model_.bottomBarVisible());
  uploadSlot_.set_visible(!model_.expanded() && model_.tab() != 1);
  if (rail_) {
    rail_->set_visible(model_.railVisible());
    rail_->setSelection(model_.selection());
  }
  if (!model_.expanded() || panelShows_ == model_.selection()) return;
  // The main panel: a fresh screen for every selection (keyed by it).
  if (panelWidget_) {
    discardChild(panel_, *panelWidget_);
    panelWidget_ = nullptr;
  }
  panelShows_ = model_.selection();
  switch (homePanelFor(model_.selection())) {
    case HomePanel::emptyHome:
      panel_.set_visible_child("empty");
      return;
    case HomePanel::chat:
      panelWidget_ = buildEmbeddedChatWidget(*model_.selection(), [this] { selectWindowsConversation(std::nullopt); });
      break;
    case HomePanel::mediaBank:
      panelWidget_ = buildEmbeddedPageWidget({"MediaBankHubScreen", ""}, [this] { selectWindowsConversation(std::nullopt); });
      break;
    case HomePanel::notes:
      panelWidget_ = buildEmbeddedPageWidget({"NotesScreen", ""}, [this] { selectWindowsConversation(std::nullopt); });
      break;
    case HomePanel::board:
      panelWidget_ = buildEmbeddedPageWidget({"BoardScreen", ""}, [this] { selectWindowsConversation(std::nullopt); });
      break;
  }
  if (panelWidget_) {
    panel_.add(*panelWidget_, "selection");
    panelWidget_->show();
    panel_.set_visible_child(*panelWidget_);
  }
}

void HomeScreen::selectWindowsConversation(std::optional<std::string> id) {
  model_.select(std::move(id));
  applyModel();
  persistSessionPosition();
}

void HomeScreen::selectTab(int tab) {
  if (tab == 0 && model_.showingPlainHome()) {
    if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) w->unset_focus();
  }
  model_.setTab(tab);
  applyModel();
  persistSessionPosition();
}

bool HomeScreen::handleShellBack() {
  if (!model_.handleBack()) return false;
  applyModel();
  persistSessionPosition();
  if (model_.showingPlainHome()) {
    if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) w->unset_focus();
  }
  return true;
}

void HomeScreen::persistSessionPosition() {
  // Compact: the chat screen records its own conversation; keep what it wrote.
  std::optional<std::string> conversation = model_.savedConversation();
  if (!model_.expanded()) conversation = platform::blockOn(loadSavedSessionPosition()).conversationId;
  saveSessionPosition(conversation, model_.tab(), appNavigationStackObserver().stack()).detach();
}

void HomeScreen::onNotificationConversation(const std::string& conversationId) {
  popToHome(appNavigator());
  if (model_.expanded()) {
    model_.setTab(0);
    selectWindowsConversation(conversationId);
    return;
  }
  pushChatPage(appNavigator(), conversationId).detach();
}

platform::Task<void> HomeScreen::onNotificationJournalTicket(std::string ticketId) {
  popToHome(appNavigator());
  if (model_.expanded()) {
    model_.setTab(0);
    selectWindowsConversation(std::nullopt);
  }
  // The journal as this device holds it, read afresh; a failure ends here for the error hooks.
  auto& c = scope_.container();
  c.invalidate(homeJournalItemsProvider);
  auto loading = awaitAsyncValue(c, homeJournalItemsProvider);
  const HomeJournalItems journal = co_await platform::guarded(lifetime_, std::move(loading));
  for (const auto& item : journal.items) {
    if (item.localId != ticketId) continue;
    pushAppPage(appNavigator(), AppPage{"JournalTicketPreviewScreen", ticketId}, PushOptions{.fullscreenDialog = true}).detach();
    co_return;
  }
}

void HomeScreen::onNotificationKittenTracking() {
  popToHome(appNavigator());
  if (model_.expanded()) {
    model_.setTab(0);
    applyModel();
    persistSessionPosition();
  }
  pushAppPage(appNavigator(), AppPage{"KittenTrackingScreen", ""}, PushOptions{.backFallback = homeScreenPage()}).detach();
}

void HomeScreen::firstFrame() {
  // A page pushed above the home leaves the pets unwatched; coming back watches them from home.
  for (const auto& route : appNavigator().routes()) {
    if (route->widget != this) continue;
    routeSubscription_ = appRouteObserver().subscribe(route.get(), [this](bool covered) { onRouteCovered(covered); });
    break;
  }
  takeShares().detach();
  maybeRestoreSession(false).detach();
  if (scope_.read(sessionProvider).loggedIn())
    checkE2eKeyMismatchAfterStart(this, lifetime_.token(), scope_.container()).detach();
}

void HomeScreen::onRouteCovered(bool covered) {
  const auto& tracking = scope_.read(kittenTrackingProvider);
  if (auto tier = kittenHomeWatchTier(covered, tracking.showHomeCard(), tracking.showHomeCardLoading()))
    platform::state::notifierOf(scope_.container(), kittenTrackingProvider).setWatchTier(std::move(*tier));
}

platform::Task<void> HomeScreen::takeShares() {
  if (gDesktopShareTaken) co_return;
  gDesktopShareTaken = true;
  auto items = consumeDesktopShareHandoff(kProcessLaunchArgs());
  auto take = onIncomingShare(std::move(items));
  co_await std::move(take);
}

platform::Task<void> HomeScreen::onIncomingShare(std::vector<IncomingShareFile> items) {
  if (items.empty() || !scope_.read(sessionProvider).loggedIn()) co_return;
  auto split = splitShareApkIncoming(items);
  if (split.files.empty()) {
    for (const auto& token : split.tokens) onShareApkToken(token);
    co_return;
  }
  // Tokens beside files are not followed.
  ++gShareGeneration;
  // After this frame, with the keyboard focus let go (a field's on-screen keyboard folds away)
  // and 400 ms for the window to settle before the sheet comes up.
  {
    auto framed = std::make_shared<platform::Completer<void>>();
    auto frame = framed->task();
    platform::state::addPostFrameCallback([framed] { framed->complete(); },
                                          [token = lifetime_.token()] { return !token.expired(); });
    co_await platform::guarded(lifetime_, std::move(frame));
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    auto settle = platform::delay(std::chrono::milliseconds(400));
    co_await platform::guarded(lifetime_, std::move(settle));
  }
  std::exception_ptr failure;
  try {
    auto sheet = showIncomingShareSheet(this, scope_.container(), std::move(split.files));
    co_await platform::guarded(lifetime_, std::move(sheet));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("incoming share failed: %s", e.what());
    failure = std::current_exception();
  }
  co_await maybeRestoreSession(true);
  // The restore first, then the failure goes where every unhandled one goes (the issue log).
  if (failure) platform::reportUncaughtAsyncError(failure);
}

void HomeScreen::onShareApkToken(const std::string& token) {
  if (!scope_.read(sessionProvider).loggedIn()) return;
  const auto now = std::chrono::steady_clock::now();
  if (lastShareToken_ == token && now - lastShareTokenAt_ < kShareTokenRepeatWindow) {
    g_message("[ShareApk] skip duplicate token within 3m");
    return;
  }
  lastShareToken_ = token;
  lastShareTokenAt_ = now;
  g_message("[ShareApk] share link arrived");  // never the token
  importSharedApk(token).detach();
}

platform::Task<void> HomeScreen::importSharedApk(std::string token) {
  try {
    auto lookup = previewSharedApk(std::move(token));
    IncomingShareFile preview = co_await platform::guarded(lifetime_, std::move(lookup));
    g_message("[ShareApk] preview name=%s app=%s pathEmpty=%d", preview.name.c_str(),
              preview.appName.value_or("").c_str(), preview.path.empty());
    // Offered like any shared file; the package downloads meanwhile.
    auto offer = onIncomingShare({std::move(preview)});
    co_await std::move(offer);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("[ShareApk] import failed: %s", e.what());
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
      AppSnackBar::show(*window, "Could not import the shared app.", 4000);
  }
}

platform::Task<void> HomeScreen::maybeRestoreSession(bool afterShare) {
  // The hold ends when the restore ends, whichever way.
  if (gRestoreDone || !scope_.read(openLastTabOnStartProvider)) {
    releaseSessionRestoreHold();
    co_return;
  }
  const int generation = gShareGeneration;
  try {
    co_await restoreSession(afterShare, generation);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("Session restore failed: %s\n", e.what());
    gRestoreDone = true;
  }
  releaseSessionRestoreHold();
}

platform::Task<void> HomeScreen::restoreSession(bool afterShare, int generation) {
  using namespace std::chrono_literals;
  if (!afterShare && incomingShareBlocksSessionRestore()) {
    // Let an open share settle first (at most 20 s); a new share stops the restore.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!gRestoreDone && generation == gShareGeneration && incomingShareBlocksSessionRestore() &&
           std::chrono::steady_clock::now() < deadline)
      co_await platform::guarded(lifetime_, platform::delay(100ms));
  }
  if (gRestoreDone || generation != gShareGeneration) co_return;
  if (!afterShare && incomingShareBlocksSessionRestore()) co_return;
  const SessionPosition position = co_await platform::guarded(lifetime_, loadSavedSessionPosition());
  if (gRestoreDone || generation != gShareGeneration) co_return;
  std::optional<std::string> conversation = position.hasConversation() ? position.conversationId : std::nullopt;
  const auto& chats = scope_.read(conversationsProvider);
  // The first screenful of a longer stored list does not tell a conversation is gone.
  if (conversation && chats.valueOrNull() && chats.valueOrNull()->complete()) {
    bool known = false;
    for (const auto& c : *chats.valueOrNull()) known = known || c.id == *conversation;
    if (!known) conversation.reset();
  }
  if (conversation && !model_.expanded()) {
    co_await warmSessionRestoreChat(*conversation);
    if (gRestoreDone || generation != gShareGeneration) co_return;
  }
  gRestoreDone = true;
  model_.setTab(position.homeTab);
  if (model_.expanded()) model_.select(conversation);
  applyModel();
  if (model_.expanded()) co_return;
  auto routes = co_await platform::guarded(lifetime_, loadSavedRouteStack());
  if (generation != gShareGeneration) co_return;
  if (!conversation && routes.empty()) co_return;
  if (conversation) {
    pushChatPage(appNavigator(), *conversation, false).detach();
    const std::string name = AppRoutes::chat(*conversation);
    const auto deadline = std::chrono::steady_clock::now() + kRestorePushLimit;
    auto pushed = [&name] {
      const auto stack = appNavigationStackObserver().stack();
      return std::find(stack.begin(), stack.end(), name) != stack.end();
    };
    while (!pushed() && std::chrono::steady_clock::now() < deadline)
      co_await platform::guarded(lifetime_, platform::delay(16ms));
    if (!pushed()) g_message("Session restore chat push timed out");
  }
  if (generation != gShareGeneration || routes.empty()) co_return;
  try {
    co_await platform::guarded(lifetime_, platform::withTimeout(restoreSavedRoutes(appNavigator(), std::move(routes)),
                                                                kRestoreRoutesLimit, "Session restore route stack"));
  } catch (const platform::TimeoutError&) {
    g_message("Session restore route stack timed out");
  }
}

platform::Task<void> HomeScreen::warmSessionRestoreChat(std::string conversationId) {
  using namespace std::chrono_literals;
  auto& c = scope_.container();
  try {
    co_await platform::guarded(lifetime_, platform::withTimeout(awaitAsyncValue(c, conversationsProvider),
                                                                gWarmLimitOverride.value_or(kWarmListLimit),
                                                                "Conversation list"));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // A failed or slow list still lets the chat open.
  }
  // Reading the chat makes its controller, which starts loading its messages.
  c.read(chatProvider(conversationId));
  const auto deadline = std::chrono::steady_clock::now() + gWarmLimitOverride.value_or(kWarmChatLimit);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool known = c.read(conversationByIdProvider(conversationId)).has_value();
    const ChatState& chat = c.read(chatProvider(conversationId));
    if (known && (!chat.loading || !chat.messages.empty())) co_return;
    co_await platform::guarded(lifetime_, platform::delay(32ms));
  }
}

}  // namespace vantrel
