#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/page_titles.h"
#include "application/screens/shell/placeholder_page.h"
#include "application/core/common/app_provider_container.h"
#include "application/app_service_watches.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/car_mode/car_mode_feature.h"
#include "application/core/gallery/gallery_feature.h"
#include "application/core/pets/pets_feature.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/widgets/shell/app_root_layers.h"
#include "application/widgets/kit/app_theme.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/screens/vault/personal_vault_screen.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_inputs.h"
#include "support/no_keyring.h"
#include "application/screens/shell/splash_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "packages/brennic_ui/bird_loader.h"
#include "packages/brennic_ui/circular_code_glare.h"
#include "platform/async/clock.h"
#include "platform/system/heap_release.h"
#include "support/test_env.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/log_capture.h"
#include "application/l10n/app_localizations.h"

using namespace vantrel;

namespace {

using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using testsupport::screenshot;

class ShellGuiTest : public testsupport::GuiTest {
 protected:
  void TearDown() override {
    AppToast::hide();
    while (ModalLayer::top()) ModalLayer::closeTop();
    GuiTest::TearDown();
  }
  VantrelApp& showApp(Environment env = {}) {
    app_ = Gtk::make_managed<VantrelApp>(container_, std::move(env));
    window_->add(*app_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*window_)) << "the window never painted its first frame";
    return *app_;
  }
  // Waits for `name` to be the page on top; false (with the page shown instead) when it never is.
  ::testing::AssertionResult pumpUntilPage(const std::string& name) {
    if (pumpUntilDone([&] { return pageName() == name; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "page " << name << " never shown, still " << pageName();
  }
  std::string pageName() { return app_->visiblePage() ? std::string(app_->visiblePage()->get_name()) : ""; }
  SessionNotifier& session() { return platform::state::notifierOf(container_, sessionProvider); }

  VantrelApp* app_ = nullptr;
};

AppUser user(const std::string& id) {
  AppUser u;
  u.id = id;
  u.displayName = "Ann";
  return u;
}

}  // namespace

TEST(FirstScreenChoice, Table) {
  EXPECT_EQ(chooseFirstScreen(true, true, true), FirstScreen::update);
  EXPECT_EQ(chooseFirstScreen(true, false, false), FirstScreen::update);
  EXPECT_EQ(chooseFirstScreen(false, true, true), FirstScreen::home);
  EXPECT_EQ(chooseFirstScreen(false, true, false), FirstScreen::setup);
  EXPECT_EQ(chooseFirstScreen(false, false, false), FirstScreen::splash);
}

// The pages follow the session; the first page past the splash and the one past sign-in end
// code that ran once, whose pages go with the quiet-time release; later pages do not.
TEST_F(ShellGuiTest, RootViewFollowsTheSessionAndTheCutoff) {
  int objectPageReleases = platform::objectPageReleasesForTesting();
  const auto quietRelease = [&](bool withObjectPages) {
    clock_.advance(platform::kHeapReleaseQuiet);
    if (withObjectPages) ++objectPageReleases;
    EXPECT_EQ(platform::objectPageReleasesForTesting(), objectPageReleases);
  };
  showApp();
  EXPECT_EQ(pageName(), "SplashScreen");
  screenshot(*window_, "splash");
  session().setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilPage("SetupScreen"));
  screenshot(*window_, "setup");
  quietRelease(true);
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  screenshot(*window_, "home");
  quietRelease(true);
  platform::state::notifierOf(container_, clientCutoffProvider).set({true, "2.9.0"});
  ASSERT_TRUE(pumpUntilPage("AppUpdateScreen"));
  quietRelease(false);
  platform::state::notifierOf(container_, clientCutoffProvider).set({false, ""});
  session().setSession(SessionState::signedOut());
  EXPECT_TRUE(pumpUntilPage("SetupScreen"));
  quietRelease(false);
}

TEST_F(ShellGuiTest, SplashWatchdogFinishesAStuckStart) {
  showApp();
  clock_.advance(std::chrono::milliseconds(7999));
  EXPECT_EQ(pageName(), "SplashScreen");
  clock_.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(pumpUntilPage("SetupScreen"));
  // With a cached user the stuck start ends signed in.
  platform::state::ProviderContainer other;
  setAppProviderContainerForTesting(&other);
  platform::blockOn(storage_.write("me", user("cached").toJson().dump()));
  setInput(other, sessionEnvironmentProvider, SessionEnvironment{.storage = &storage_, .startOnBuild = false});
  platform::state::notifierOf(other, sessionProvider).finishInitIfStuck();
  EXPECT_TRUE(pumpUntilDone([&] { return other.read(sessionProvider).loggedIn(); }))
      << "the stuck start did not end signed in with the cached user";
  setAppProviderContainerForTesting(&container_);
}

TEST_F(ShellGuiTest, SessionReadyInTimeCancelsTheWatchdog) {
  showApp();
  session().setSession(SessionState::online(user("u1")));
  // The signed-in home arms timers of its own; the watchdog is not among them.
  LogCapture log;
  clock_.advance(std::chrono::milliseconds(VantrelApp::kSplashWatchdogMs + 1));
  EXPECT_FALSE(log.mentions("splash watchdog"));
}

TEST_F(ShellGuiTest, ToastsShowOneAtATimeFor2800ms) {
  session().setSession(SessionState::online(user("u1")));
  showApp();
  AppToast::show(app_, "First");
  AppToast::success(app_, "Saved to your library");
  ASSERT_TRUE(AppToast::current());
  EXPECT_EQ(AppToast::current()->text(), "Saved to your library");
  int toastLayers = 0;
  for (auto* child : app_->get_children())
    if (dynamic_cast<AppToastView*>(child)) ++toastLayers;
  EXPECT_EQ(toastLayers, 1);
  screenshot(*window_, "toast");
  clock_.advance(std::chrono::milliseconds(2799));
  EXPECT_TRUE(AppToast::current());
  clock_.advance(std::chrono::milliseconds(1 + AppToast::kSlideMs));
  EXPECT_FALSE(AppToast::current());
  AppToast::hide();  // nothing showing: nothing happens
  // A context that is no longer shown raises nothing.
  Gtk::Label orphan("x");
  AppToast::error(&orphan, "Lost");
  EXPECT_FALSE(AppToast::current());
}

// A screen with an overlay of its own (the capture preview) may close while its toast shows:
// the toast goes with it, and the next toast elsewhere never reaches for the gone one.
TEST_F(ShellGuiTest, AToastGoesWithTheScreenOverlayItShowedOn) {
  showApp();
  Gtk::Window screen;
  auto* own = new AppOverlayHost();
  screen.add(*own);
  screen.show_all();
  AppToast::error(own, "Could not save");
  ASSERT_TRUE(AppToast::current());
  delete own;
  EXPECT_FALSE(AppToast::current());
  AppToast::success(app_, "Saved to your library");
  ASSERT_TRUE(AppToast::current());
  EXPECT_EQ(AppToast::current()->text(), "Saved to your library");
  AppToast::hide();
  EXPECT_TRUE(testsupport::pumpUntilIdle());
}

TEST_F(ShellGuiTest, ConfirmDialogAnswers) {
  showApp();
  auto answer = showAppConfirmDialog(app_, "Delete this chat?", "Delete", "Messages are removed for you only.",
                                     std::nullopt, true);
  auto* layer = ModalLayer::top();
  ASSERT_TRUE(layer);
  auto* dialog = dynamic_cast<AppDialog*>(layer->child());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->accent(), "#E35D6A");
  EXPECT_EQ(dialog->actionCount(), 2);
  screenshot(*window_, "dialog_destructive");
  closeAppDialog(true);
  EXPECT_EQ(platform::blockOn(std::move(answer)), std::optional<bool>(true));

  auto dismissed = showAppConfirmDialog(app_, "Sign out?", "Sign out", "   ");
  auto* d2 = dynamic_cast<AppDialog*>(ModalLayer::top()->child());
  EXPECT_FALSE(d2->hasMessage());
  EXPECT_EQ(d2->accent(), "#7C6FF0");
  screenshot(*window_, "dialog");
  ModalLayer::top()->tapBarrier();
  EXPECT_EQ(platform::blockOn(std::move(dismissed)), std::nullopt);

  AppDialogSpec spec;
  spec.title = "Rename";
  auto locked = showAppDialog(app_, std::move(spec), false);
  ModalLayer::top()->tapBarrier();  // not dismissible
  EXPECT_EQ(ModalLayer::openCount(), 1);
  closeAppDialog(std::string("new name"));
  EXPECT_EQ(std::any_cast<std::string>(platform::blockOn(std::move(locked))), "new name");
  EXPECT_EQ(AppDialog::cardWidthFor(1000), 420);
  EXPECT_EQ(AppDialog::cardWidthFor(200), 260);
}

TEST_F(ShellGuiTest, BottomSheetRendersAndCancels) {
  session().setSession(SessionState::online(user("u1")));
  showApp();
  AppBottomSheetCancelButton* cancel = nullptr;
  auto result = showAppBottomSheet(app_, [&cancel]() -> Gtk::Widget* {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (const char* label : {"Take a photo", "Choose from gallery", "Send a file"}) {
      auto* row = Gtk::make_managed<Gtk::Button>(label);
      row->get_style_context()->add_class("app-sheet-row");
      column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    cancel = Gtk::make_managed<AppBottomSheetCancelButton>("Cancel");
    cancel->set_margin_top(8);
    column->pack_start(*cancel, Gtk::PACK_SHRINK);
    return Gtk::make_managed<AppBottomSheetSurface>(*column);
  });
  screenshot(*window_, "bottom_sheet");
  ASSERT_TRUE(cancel);
  cancel->clicked();
  EXPECT_FALSE(platform::blockOn(std::move(result)).has_value());
  EXPECT_EQ(ModalLayer::openCount(), 0);
}

// A drag downwards of a quarter of the sheet closes it with no value; a short one does not. The
// option for the root overlay opens it there.
TEST_F(ShellGuiTest, BottomSheetClosesOnADragDown) {
  for (auto [down, height, closes] : std::vector<std::tuple<double, double, bool>>{
           {-200, 400, false}, {40, 100, false}, {99, 400, false}, {100, 400, true}, {48, 100, true}})
    EXPECT_EQ(appBottomSheetDragDismisses(down, height), closes) << down << " of " << height;
  showApp();
  AppBottomSheetSurface* card = nullptr;
  auto result = showAppBottomSheet(
      app_,
      [&card]() -> Gtk::Widget* {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        for (const char* label : {"First", "Second", "Third"}) column->pack_start(*Gtk::make_managed<Gtk::Button>(label));
        card = Gtk::make_managed<AppBottomSheetSurface>(*column);
        return card;
      },
      AppBottomSheetOptions{.useRootNavigator = true});
  ASSERT_TRUE(card);
  ASSERT_TRUE(pumpUntilDone([&] { return card->get_mapped() && card->get_allocated_height() > 1; }));
  EXPECT_EQ(AppOverlayHost::of(card), AppOverlayHost::root());
  auto* drag = static_cast<Glib::RefPtr<Gtk::GestureDrag>*>(card->get_data("vantrel-sheet-drag"));
  ASSERT_NE(drag, nullptr);
  auto dragBy = [&](double dy) {
    g_signal_emit_by_name((*drag)->gobj(), "drag-begin", 10.0, 10.0);
    g_signal_emit_by_name((*drag)->gobj(), "drag-end", 0.0, dy);
  };
  dragBy(12);
  EXPECT_EQ(ModalLayer::openCount(), 1);
  dragBy(card->get_allocated_height() * 0.5);
  EXPECT_EQ(ModalLayer::openCount(), 0);
  EXPECT_FALSE(platform::blockOn(std::move(result)).has_value());
}

// A capped sheet without expand: a long scrolled list fits in the cap instead of running past it.
TEST_F(ShellGuiTest, BottomSheetMaximumHeightCapsTheCard) {
  showApp();
  AppBottomSheetSurface* card = nullptr;
  auto result = showAppBottomSheet(app_, [&card]() -> Gtk::Widget* {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (int i = 0; i < 40; ++i) list->pack_start(*Gtk::make_managed<Gtk::Label>("Row " + std::to_string(i)));
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_propagate_natural_height(true);
    scroll->add(*list);
    card = Gtk::make_managed<AppBottomSheetSurface>(*scroll, AppBottomSheetSurfaceOptions{.maxHeight = 240});
    return card;
  });
  ASSERT_TRUE(card);
  ASSERT_TRUE(pumpUntilDone([&] { return card->get_mapped() && card->get_allocated_height() > 1; }))
      << "the sheet's card was never laid out";
  EXPECT_LE(card->get_allocated_height(), 240);
  EXPECT_GT(card->get_allocated_height(), 100);
  closeAppBottomSheet({});
  EXPECT_FALSE(platform::blockOn(std::move(result)).has_value());
}

TEST_F(ShellGuiTest, LoadersRender) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 32);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  auto* bird = Gtk::make_managed<brennic_ui::BirdLoader>(64, "Loading");
  box->pack_start(*bird, Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<brennic_ui::BirdLoader>(120), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<AppLoader>(40), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<AppLoader>(40, std::nullopt, 0.65), Gtk::PACK_SHRINK);
  auto* code = Gtk::make_managed<Gtk::Overlay>();
  auto* disc = Gtk::make_managed<Gtk::DrawingArea>();
  disc->set_size_request(140, 140);
  disc->signal_draw().connect([disc](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->arc(70, 70, 70, 0, 2 * M_PI);
    cr->set_source_rgb(0x2A / 255.0, 0x24 / 255.0, 0x40 / 255.0);
    cr->fill();
    return false;
  });
  code->add(*disc);
  auto* glare = Gtk::make_managed<brennic_ui::CircularCodeGlare>();
  glare->setClockValue(0.15);
  code->add_overlay(*glare);
  code->set_overlay_pass_through(*glare, true);
  box->pack_start(*code, Gtk::PACK_SHRINK);
  window_->add(*box);
  window_->show_all();
  int w, h;
  bird->get_size_request(w, h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 82);  // 1.28 x 64, rounded
  EXPECT_EQ(AppLoader::progressStrokeWidth(20), 2.5);
  EXPECT_NEAR(AppLoader::progressStrokeWidth(40), 3.6, 1e-9);
  screenshot(*window_, "loaders");
  EXPECT_EQ(bird->animating(), !brennic_ui::reduceMotion());
}

TEST(SplashIntro, DesktopAndUbuntuTouchCurves) {
  auto desktop = SplashScreen::introFor(false), touch = SplashScreen::introFor(true);
  EXPECT_EQ(desktop.durationMs, 720);
  EXPECT_EQ(touch.durationMs, 420);
  EXPECT_DOUBLE_EQ(SplashScreen::scaleAt(0, desktop), 0.82);
  EXPECT_DOUBLE_EQ(SplashScreen::scaleAt(0, touch), 0.96);
  EXPECT_DOUBLE_EQ(SplashScreen::scaleAt(1, desktop), 1.0);
  double peak = 0;
  for (double t = 0; t <= 1; t += 0.01) peak = std::max(peak, SplashScreen::scaleAt(t, desktop));
  EXPECT_GT(peak, 1.0);  // a slight overshoot on the desktop
  for (double t = 0; t <= 1; t += 0.01) EXPECT_LE(SplashScreen::scaleAt(t, touch), 1.0 + 1e-12);
  EXPECT_DOUBLE_EQ(SplashScreen::fadeAt(0), 0);
  EXPECT_DOUBLE_EQ(SplashScreen::fadeAt(1), 1);
}

namespace {

const Environment kPhone = {{"FORM_FACTOR", "handset"}, {"XDG_CURRENT_DESKTOP", "Lomiri"}};

bool hasAncestorNamed(Gtk::Widget* w, const std::string& name) {
  for (; w; w = w->get_parent())
    if (w->get_name() == name) return true;
  return false;
}

// Restores the process-wide registrations a test adds.
struct HooksGuard {
  FeatureRegistry saved = (ensureFeaturesRegistered(), featureRegistry());
  ~HooksGuard() {
    featureRegistry() = saved;
    setCarBluetoothRefresh({});
    setKittenDailyWalkRefresh({});
    setKittenVitalsRefresh({});
    setGalleryChangeNotice({});
  }
};

}  // namespace

TEST_F(ShellGuiTest, DesktopSignedOutPagesSitInTheDesktopFrame) {
  showApp();
  EXPECT_TRUE(app_->pageWrapper().inDesktopChrome());
  EXPECT_FALSE(hasAncestorNamed(app_->visiblePage(), "KeyboardDismissScope"));
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  ASSERT_TRUE(pumpUntilDone([&] { return app_->visiblePage()->get_mapped(); })) << "the home page was never mapped";
  EXPECT_FALSE(app_->pageWrapper().inDesktopChrome());
  session().setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilPage("SetupScreen"));
  ASSERT_TRUE(pumpUntilDone([&] { return app_->visiblePage()->get_mapped(); })) << "the setup page was never mapped";
  EXPECT_TRUE(app_->pageWrapper().inDesktopChrome());
  EXPECT_TRUE(hasAncestorNamed(app_->visiblePage(), "AppPageWrapper"));
}

// The listeners only open dialogs and toasts: they sit hidden beside the pages, in the window,
// so no frame or event of a page passes through them.
TEST_F(ShellGuiTest, TheRootListenersSitBesideThePagesNotAroundThem) {
  ensureFeaturesRegistered();
  showApp();
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  for (const char* name : {"BiometricEnrollmentListener", "E2eLinkShowCodeListener", "PasswordResetRequestListener"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(hasAncestorNamed(app_->visiblePage(), name));
    auto* listener = testsupport::findWidget<Gtk::Widget>(
        &app_->pageWrapper(), [&](Gtk::Widget& w) { return w.get_name() == name; });
    ASSERT_TRUE(listener);
    EXPECT_FALSE(listener->get_visible());
    EXPECT_EQ(listener->get_toplevel(), window_.get());
  }
}

// Alerts are bound once per signed-in period (token registered once) and unbound at sign-out
// and when the view goes, also while the forced update screen is shown.
TEST_F(ShellGuiTest, MessageAlertsFollowTheSignedInPeriod) {
  HooksGuard guard;
  std::vector<std::string> calls;
  featureRegistry().addSignedInWork({.begin = [&calls] { calls.push_back("bind"); },
                                     .end = [&calls] { calls.push_back("unbind"); }});
  featureRegistry().addSignInTask([&calls]() -> platform::Task<void> {
    calls.push_back("token");
    co_return;
  });
  platform::state::notifierOf(container_, clientCutoffProvider).set({true, "2.9.0"});
  showApp();
  session().setSession(SessionState::online(user("u1")));
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilDone([&] { return calls.size() >= 2; })) << "the sign-in never bound the alerts";
  // Once bound, a second binding could only come from work already queued.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(pageName(), "AppUpdateScreen");
  EXPECT_EQ(calls, (std::vector<std::string>{"bind", "token"}));
  session().setSession(SessionState::signedOut());
  EXPECT_EQ(calls.back(), "unbind");  // at once
  session().setSession(SessionState::degraded(user("u1")));
  ASSERT_TRUE(pumpUntilDone([&] { return calls.size() >= 5; })) << "the new signed-in period never bound the alerts";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(calls, (std::vector<std::string>{"bind", "token", "unbind", "bind", "token"}));
  platform::state::notifierOf(container_, clientCutoffProvider).set({false, ""});
  window_.reset();  // the view goes with its window
  EXPECT_TRUE(pumpUntilDone([&] { return calls.back() == "unbind"; })) << "closing the view left the alerts bound";
}

TEST_F(ShellGuiTest, LomiriPhonePagesSitInTheKeyboardDismissScope) {
  showApp(kPhone);
  EXPECT_FALSE(app_->pageWrapper().inDesktopChrome());
  EXPECT_TRUE(hasAncestorNamed(app_->visiblePage(), "KeyboardDismissScope"));
  EXPECT_TRUE(hasAncestorNamed(app_->visiblePage(), "PipVideoOverlay"));
}

TEST_F(ShellGuiTest, SignedInServicesAreWatchedWhileSignedIn) {
  HooksGuard guard;
  int active = 0, starts = 0;
  featureRegistry().addServiceWatch("nudgeSocketBootstrapProvider", ServiceWatchScope::signedIn,
                                    [&](platform::state::ProviderContainer&) {
                                      ++active;
                                      ++starts;
                                      return platform::Subscription([&active] { --active; });
                                    });
  showApp();
  EXPECT_EQ(active, 0);
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilDone([&] { return active == 1; })) << "signing in started no watch";
  session().setSession(SessionState::degraded(user("u1")));  // offline: still signed in
  // A restart would be the session change's own work: once that has all run, none came.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(active, 1);
  session().setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilDone([&] { return active == 0; })) << "signing out left the watch running";
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilDone([&] { return active == 1; })) << "signing in again started no watch";
  window_.reset();
  EXPECT_TRUE(pumpUntilDone([&] { return active == 0; })) << "closing the view left the watch running";
}

// A feature's realtime subscription gets its event from the real server's socket while signed
// in, and none after sign-out, though the socket stays connected.
TEST_F(ShellGuiTest, SignedInRealtimeSubscriptionsEndAtSignOut) {
  HooksGuard guard;
  testsupport::DevServer server;
  server.start();
  constexpr std::string_view kEvent = "journal:changed";
  std::vector<nlohmann::json> handled;
  featureRegistry().addRealtimeSubscription(
      kEvent, ServiceWatchScope::signedIn,
      [&](platform::state::ProviderContainer& c, const nlohmann::json& p) {
        EXPECT_EQ(&c, &container_);
        handled.push_back(p);
      });
  auto socket = container_.read(socketProvider);
  socket->setServerOrigin(server.url());
  socket->setClientLabelSource([] { return std::string("Vantrel test"); });
  // Sees every delivery, so the test knows when the handler would have had its turn.
  int arrived = 0;
  auto witness = socket->events(kEvent).listen([&](const nlohmann::json&) { ++arrived; });
  socket->connect(server.login()["accessToken"]);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return socket->isConnected(); }));
  auto push = [&](int n) {
    server.call("POST", "/api/dev/push", {{"email", "demo1@example.com"}, {"event", kEvent}, {"payload", {{"n", n}}}});
  };

  showApp();
  push(1);  // signed out: not handled
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return arrived == 1; }));
  session().setSession(SessionState::online(user("u1")));
  push(2);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return arrived == 2; }));
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], (nlohmann::json{{"n", 2}}));

  session().setSession(SessionState::signedOut());
  push(3);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return arrived == 3; }));
  EXPECT_EQ(handled.size(), 1u);
  EXPECT_TRUE(socket->isConnected());

  session().setSession(SessionState::online(user("u1")));  // a new signed-in period subscribes again
  push(4);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return arrived == 4; }));
  EXPECT_EQ(handled.size(), 2u);
  window_.reset();
  socket->disconnect();
}

TEST_F(ShellGuiTest, RoutesReachTheIssueLog) {
  showApp();
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  auto t = pushAppPage(appNavigator(), {"SettingsScreen", {}});
  EXPECT_EQ(DeviceIssueLog::instance().currentRoute(), "settings");
  popAppRoute(appNavigator());
  EXPECT_EQ(DeviceIssueLog::instance().currentRoute(), "");
}

namespace {
bool showsText(Gtk::Widget& w, const std::string& text) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (showsText(*child, text)) return true;
  return false;
}
}  // namespace

// Every page that has no screen yet shows the title a user reads in the active language, never
// its type name, whether it is a page of the route table or one opened from the home.
TEST_F(ShellGuiTest, PlaceholderPagesShowTheirUserTitleInTheActiveLanguage) {
  ensureFeaturesRegistered();
  auto& language = platform::state::notifierOf(container_, appLanguageProvider);
  std::vector<AppPage> pages;
  for (const auto& name : appRouteNames()) pages.push_back(*pageForRoute(name));
  pages.push_back({AppRoutes::kLinkDeviceType, {}});
  for (const auto& type : titledPageTypes()) pages.push_back({type, {}});
  pages.push_back({"NoSuchScreen", {}});
  struct Expect {
    AppLanguage language;
    std::vector<std::pair<std::string, std::string>> titles;
  };
  for (const Expect& e : {Expect{AppLanguage::en, {{"MediaBankHubScreen", "Media Bank"},
                                                   {"BoardScreen", "Board"},
                                                   {"NotesScreen", "Notes and more"},
                                                   {"SettingsScreen", "Settings"},
                                                   {"NoSuchScreen", "Coming soon"}}},
                          Expect{AppLanguage::hu, {{"MediaBankHubScreen", "Média bank"},
                                                   {"BoardScreen", "Tábla"},
                                                   {"NotesScreen", "Jegyzetek és több"},
                                                   {"SettingsScreen", "Beállítások"},
                                                   {"NoSuchScreen", "Hamarosan"}}}}) {
    language.hydrate(e.language);
    int placeholders = 0;
    for (const auto& page : pages) {
      if (featureRegistry().page(page.type)) continue;  // a screen of its own
      auto* widget = buildPageWidget(page);
      ASSERT_NE(widget, nullptr) << page.type;
      auto* placeholder = dynamic_cast<PlaceholderPage*>(widget);
      EXPECT_NE(placeholder, nullptr) << page.type;
      if (placeholder) {
        ++placeholders;
        EXPECT_FALSE(placeholder->title().empty()) << page.type;
        EXPECT_EQ(placeholder->title().find("Screen"), std::string::npos) << page.type << ": " << placeholder->title();
        EXPECT_EQ(placeholder->title(), pageTitle(page));
        EXPECT_TRUE(showsText(*placeholder, placeholder->title())) << page.type;
        for (const auto& [type, title] : e.titles)
          if (type == page.type) {
            EXPECT_EQ(placeholder->title(), title);
          }
      }
      if (!widget->get_parent()) delete widget;
    }
    // The pages without a screen of their own yet (fewer as screens land): some were walked.
    EXPECT_GT(placeholders, 0);
  }
  language.hydrate(AppLanguage::en);

  // The home's issues banner opens the issue log, titled as such.
  showApp();
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  auto t = pushAppPage(appNavigator(), {"IssueLogScreen", {}});
  ASSERT_TRUE(pumpUntilPage("IssueLogScreen"));
  EXPECT_TRUE(showsText(*app_->visiblePage(), "Issue log"));
  EXPECT_FALSE(showsText(*app_->visiblePage(), "IssueLogScreen"));
  popAppRoute(appNavigator());
}

// A language chosen after the pages were built (the stored choice arrives after the first frame,
// or the user switches it): the shown pages take the new texts and the stack stays.
TEST_F(ShellGuiTest, PagesFollowALanguageChange) {
  auto& language = platform::state::notifierOf(container_, appLanguageProvider);
  language.hydrate(AppLanguage::en);
  showApp();
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  auto t = pushAppPage(appNavigator(), {"SettingsScreen", {}});
  ASSERT_TRUE(pumpUntilPage("SettingsScreen"));
  EXPECT_TRUE(showsText(*app_->visiblePage(), "Settings"));
  language.hydrate(AppLanguage::hu);
  EXPECT_TRUE(pumpUntilDone([&] { return app_->visiblePage() && showsText(*app_->visiblePage(), "Beállítások"); }))
      << "the settings page kept its English texts";
  ASSERT_TRUE(app_->visiblePage());
  EXPECT_EQ(pageName(), "SettingsScreen");
  EXPECT_EQ(appNavigator().routes().size(), 2u);
  popAppRoute(appNavigator());
  EXPECT_TRUE(pumpUntilPage("HomeScreen"));
  language.hydrate(AppLanguage::en);
}

TEST_F(ShellGuiTest, LifecycleReachesTheNotificationServiceAndThePhoneDropsItsSocket) {
  HooksGuard guard;
  std::vector<std::string> states;
  featureRegistry().addLifecycleListener([&states](const std::string& s) { states.push_back(s); });
  showApp(kPhone);
  session().setSession(SessionState::online(user("u1")));
  container_.read(apiProvider)->configure(std::string("access"), std::string("refresh"));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  ASSERT_TRUE(pumpUntilIdle());  // the sign-in's work and the focus events of the new window are in
  states.clear();  // the window's own focus changes
  app_->onLifecycleChange(AppLifecycleState::inactive);
  EXPECT_TRUE(container_.read(appInForegroundProvider));
  app_->onLifecycleChange(AppLifecycleState::detached);
  EXPECT_FALSE(container_.read(appInForegroundProvider));
  EXPECT_FALSE(container_.read(socketProvider)->isConnected());
  EXPECT_EQ(states, (std::vector<std::string>{"inactive", "detached"}));
}

// The window's own events give the lifecycle, one step at a time: hidden it pauses the features,
// shown and focused again it resumes them, and closed as a window manager closes it (the delete
// event) it pauses and detaches the view before its pages go. The watcher takes the
// notifications once for every stay out of the foreground; the phone drops its socket.
TEST_F(ShellGuiTest, HidingTheWindowPausesAndClosingItDetachesTheViewWithOneHandOverEachTime) {
  HooksGuard guard;
  std::vector<std::string> states;
  std::vector<bool> handovers;
  featureRegistry().addLifecycleListener([&states](const std::string& s) { states.push_back(s); });
  featureRegistry().addForegroundHandover([&handovers](bool foreground) { handovers.push_back(foreground); });
  // A window of GTK's own, as the runner's: gtkmm would only hide a window of its own when closed.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  app_ = Gtk::make_managed<VantrelApp>(container_, kPhone);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app_->gobj()));
  gtk_widget_show_all(window);
  session().setSession(SessionState::online(user("u1")));
  container_.read(apiProvider)->configure(std::string("access"), std::string("refresh"));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  // The vault open and unlocked: a pause locks it.
  auto& vaultSession = platform::state::notifierOf(container_, personalVaultSessionProvider);
  vaultSession.unlock(std::string(32, 'k'));
  auto vault = pushAppPage(appNavigator(), {std::string(PersonalVaultScreen::kPageType), {}});
  ASSERT_TRUE(pumpUntilPage(std::string(PersonalVaultScreen::kPageType)));
  // Other windows of the display may take the focus meanwhile: what counts is that it came, and
  // the steps after it.
  auto tail = [&states](size_t n) {
    return std::vector<std::string>(states.end() - static_cast<std::ptrdiff_t>(std::min(n, states.size())), states.end());
  };
  auto heard = [&states](const char* state) { return std::find(states.begin(), states.end(), state) != states.end(); };
  gtk_window_present(GTK_WINDOW(window));
  // The display's focus is one for every test beside this one: the focus-in the window would get
  // from it is sent to it as the display sends it, so another window taking the focus first
  // cannot keep it away.
  {
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gdk_event_set_device(focus, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focus);
    gdk_event_free(focus);
  }
  ASSERT_TRUE(pumpUntilDone([&] { return heard("resumed"); })) << "the focused window never resumed the app";
  ASSERT_TRUE(vaultSession.isUnlocked());
  states.clear();
  handovers.clear();

  gtk_widget_hide(window);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->lifecycleState() == AppLifecycleState::paused; }));
  EXPECT_EQ(tail(3), (std::vector<std::string>{"inactive", "hidden", "paused"}));
  EXPECT_EQ(handovers, std::vector<bool>{false});
  EXPECT_FALSE(vaultSession.isUnlocked()) << "a pause locks the vault";
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));

  states.clear();
  gtk_window_present(GTK_WINDOW(window));
  ASSERT_TRUE(pumpUntilDone([&] { return handovers.size() == 2; })) << "the shown window never resumed the app";
  EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 3),
            (std::vector<std::string>{"hidden", "inactive", "resumed"}));
  EXPECT_EQ(handovers, (std::vector<bool>{false, true}));

  states.clear();
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  close->any.send_event = TRUE;
  gtk_main_do_event(close);
  gdk_event_free(close);
  app_ = nullptr;  // gone with the window, which GTK destroyed
  EXPECT_EQ(tail(4), (std::vector<std::string>{"inactive", "hidden", "paused", "detached"}));
  EXPECT_EQ(std::count(states.begin(), states.end(), "detached"), 1);
  EXPECT_EQ(handovers, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(container_.read(appInForegroundProvider)) << "the phone's detached view keeps no socket";
}

TEST_F(ShellGuiTest, PhoneResumeRunsItsSideEffectsOrWaitsForHeavyWork) {
  HooksGuard guard;
  int tokens = 0, walks = 0, vitals = 0, gallery = 0, bluetooth = 0, updates = 0;
  bool deferring = false;
  auto& h = featureRegistry();
  h.addSignInTask([&tokens]() -> platform::Task<void> {
    ++tokens;
    return platform::readyTask();
  });
  setKittenDailyWalkRefresh([&walks] { ++walks; });
  setKittenVitalsRefresh([&vitals] { ++vitals; });
  setGalleryChangeNotice([&gallery] { ++gallery; });
  setCarBluetoothRefresh([&bluetooth] { ++bluetooth; });
  h.addResumeWork([&updates](platform::state::ProviderContainer&, bool) { ++updates; });
  h.addHeavyWorkGuard([&deferring] { return deferring; });
  showApp(kPhone);
  setInput(container_, carReadingBtAutoTriggerProvider, true);
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  ASSERT_TRUE(pumpUntilIdle());  // the sign-in's own tasks have run
  const int tokensAfterSignIn = tokens;

  app_->onLifecycleChange(AppLifecycleState::resumed);
  ASSERT_TRUE(pumpUntilDone([&] { return tokens == tokensAfterSignIn + 1 && bluetooth == 1 && updates == 1; }))
      << "tokens " << tokens - tokensAfterSignIn << " bluetooth " << bluetooth << " updates " << updates;
  clock_.advance(std::chrono::milliseconds(350));
  ASSERT_TRUE(pumpUntilDone([&] { return gallery == 1; })) << "no gallery notice 350 ms after the resume";
  EXPECT_EQ(walks, 0);
  clock_.advance(std::chrono::milliseconds(450));
  ASSERT_TRUE(pumpUntilDone([&] { return walks == 1; })) << "no walk refresh 800 ms after the resume";
  EXPECT_EQ(vitals, 0);
  clock_.advance(std::chrono::milliseconds(1200));
  EXPECT_TRUE(pumpUntilDone([&] { return vitals == 1; })) << "no vitals refresh 2 s after the resume";

  // While a share holds heavy work back, the side effects wait 4 s and then need it released.
  deferring = true;
  app_->onLifecycleChange(AppLifecycleState::resumed);
  // The resume work runs in the same step that arms the deferred side effects.
  ASSERT_TRUE(pumpUntilDone([&] { return updates == 2; })) << "the second resume ran no resume work";
  clock_.advance(std::chrono::milliseconds(VantrelApp::kDeferredResumeMs));
  ASSERT_TRUE(pumpUntilIdle());  // whatever the deferred timer started has had its turn
  clock_.advance(std::chrono::milliseconds(2000));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(tokens, tokensAfterSignIn + 1);
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(updates, 2);
  deferring = false;
  app_->onLifecycleChange(AppLifecycleState::resumed);
  ASSERT_TRUE(pumpUntilDone([&] { return tokens == tokensAfterSignIn + 2; })) << "the released resume sent no token";
  ASSERT_TRUE(pumpUntilIdle());  // its side effects are armed
  deferring = true;  // a share arrives before the gallery notice
  clock_.advance(std::chrono::milliseconds(2000));
  ASSERT_TRUE(pumpUntilDone([&] { return walks == 2; })) << "no walk refresh after the released resume";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(tokens, tokensAfterSignIn + 2);
  EXPECT_EQ(gallery, 1);
}

TEST_F(ShellGuiTest, MetricsReachTheTelemetryOnlyUnderLomiri) {
  HooksGuard guard;
  std::vector<std::string> reports;
  featureRegistry().addMetricsListener([&reports](const std::string& json) { reports.push_back(json); });
  showApp({{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "desktop"}});
  ASSERT_FALSE(reports.empty());
  auto last = nlohmann::json::parse(reports.back());
  EXPECT_EQ(last["size"]["w"], window_->get_allocated_width());
  const auto count = reports.size();
  window_->resize(700, 500);
  auto reportedWidth = [&] { return nlohmann::json::parse(reports.back())["size"]["w"].get<int>(); };
  ASSERT_TRUE(pumpUntilDone([&] { return reports.size() > count && reportedWidth() == window_->get_allocated_width(); }))
      << "the new size was not reported";
  EXPECT_EQ(nlohmann::json::parse(reports.back())["size"]["w"], window_->get_allocated_width());
}

TEST_F(ShellGuiTest, DesktopMetricsStayLocal) {
  HooksGuard guard;
  int reports = 0;
  featureRegistry().addMetricsListener([&reports](const std::string&) { ++reports; });
  showApp();
  window_->resize(700, 500);
  ASSERT_TRUE(pumpUntilDone([&] { return window_->get_allocated_width() != 900; })) << "the window kept its size";
  ASSERT_TRUE(pumpUntilIdle());  // the new size's allocation and what it notifies have run
  EXPECT_EQ(reports, 0);
}

TEST_F(ShellGuiTest, ThemeFollowsTheChosenModeAndTheDesktop) {
  showApp();
  session().setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilPage("SetupScreen"));
  EXPECT_FALSE(app_->darkThemeApplied());
  // The page corner once painted (a loaded machine may take a few frames).
  auto corner = [this](auto done) {
    double b = -1;
    pumpUntilDone([&] {
      auto pb = testsupport::grab(*window_);
      b = pb ? testsupport::brightnessAt(pb, 4, pb->get_height() - 4) : -1;
      return done(b);
    });
    return b;
  };
  EXPECT_GT(corner([](double b) { return b > 0.9; }), 0.9);
  screenshot(*window_, "theme_light_setup");

  auto& mode = platform::state::notifierOf(container_, appThemeModeProvider);
  mode.set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); })) << "the dark mode was not applied";
  const double darkCorner = corner([](double b) { return b > 0.02 && b < 0.2; });
  EXPECT_GT(darkCorner, 0.02);  // painted, not the bare window
  EXPECT_LT(darkCorner, 0.2);
  screenshot(*window_, "theme_dark_setup");
  session().setSession(SessionState::online(user("u1")));
  ASSERT_TRUE(pumpUntilPage("HomeScreen"));
  screenshot(*window_, "theme_dark_home");
  AppToast::success(app_, "Saved");
  showAppConfirmDialog(app_, "Delete this chat?", "Delete", "It goes from every device.").detach();
  screenshot(*window_, "theme_dark_dialog");
  while (ModalLayer::top()) ModalLayer::closeTop();
  AppToast::hide();

  // Following the desktop: its dark preference turns the dark table on and off.
  auto settings = Gtk::Settings::get_default();
  const bool saved = settings->property_gtk_application_prefer_dark_theme().get_value();
  mode.set(AppThemeMode::system);
  settings->property_gtk_application_prefer_dark_theme() = true;
  EXPECT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); })) << "the desktop's dark preference was ignored";
  settings->property_gtk_application_prefer_dark_theme() = false;
  EXPECT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); })) << "the desktop's light preference was ignored";
  mode.set(AppThemeMode::light);
  settings->property_gtk_application_prefer_dark_theme() = saved;
  ASSERT_TRUE(pumpUntilIdle());  // a late theme change would come from the settings' own notifications
  EXPECT_FALSE(app_->darkThemeApplied());
}
