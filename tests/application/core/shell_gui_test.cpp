/*
 * Runs the real root view in a GTK window and checks what the user would see: which page is shown
 * for a session state, and how toasts, dialogs, bottom sheets and loaders behave. The fixture
 * gives each test its own provider container, storage and fake clock; tests change the session
 * through its notifier, pump the main loop and then read the visible page or the top modal layer.
 * Several tests also save a picture of the window. A display is needed, except for the two plain
 * tables of the first screen and the splash curves.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "application/core/app_provider_container.h"
#include "application/core/app_secure_storage.h"
#include "application/core/session_state.h"
#include "application/core/state_inputs.h"
#include "tests/application/core/no_keyring.h"
#include "application/screens/splash_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/app_bottom_sheet.h"
#include "application/widgets/app_dialog.h"
#include "application/widgets/app_loader.h"
#include "application/widgets/app_toast.h"
#include "application/widgets/app_toast_view.h"
#include "application/widgets/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "packages/brennic_ui/bird_loader.h"
#include "packages/brennic_ui/circular_code_glare.h"
#include "platform/async/clock.h"
#include "support/test_env.h"
#include "tests/application/core/gui_capture.h"

using namespace vantrel;

namespace {

void pump(int ms = 250) { testsupport::pumpGui(ms); }

void screenshot(Gtk::Window& w, const std::string& name) { testsupport::saveWindowPng(w, "shell", name); }

class ShellGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // gtk_init_check sets up only the C library; the gtkmm wrappers need this call as well before
    // the first widget is created.
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    // The container and its session input must be in place before showApp() builds the root view,
    // which takes its state from them.
    setAppProviderContainerForTesting(&container_);
    // The root view's own rules are under test: the session's start-up stays off.
    setInput(container_, sessionEnvironmentProvider, SessionEnvironment{.storage = &storage_, .startOnBuild = false});
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 640);
  }
  // Toast and modal layers are closed while their window still exists. The container stays
  // installed through the last pump, so that work left over from closing the window still finds
  // it.
  void TearDown() override {
    AppToast::hide();
    while (ModalLayer::top()) ModalLayer::closeTop();
    window_.reset();
    pump(50);
    setAppProviderContainerForTesting(nullptr);
  }
  // The window owns the managed view; app_ only points at it and is not valid after window_ is
  // reset. A test may set the session before calling this to start on another page.
  VantrelApp& showApp() {
    app_ = Gtk::make_managed<VantrelApp>(container_);
    window_->add(*app_);
    window_->show_all();
    pump();
    return *app_;
  }
  std::string pageName() { return app_->visiblePage() ? std::string(app_->visiblePage()->get_name()) : ""; }
  SessionNotifier& session() { return platform::state::notifierOf(container_, sessionProvider); }

  // The order of these members matters: they are destroyed from the bottom up, so the window goes
  // before the container, and the container before the storage its session input points to.
  platform::ScopedFakeClock clock_;
  AppSecureStorage storage_{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
  VantrelApp* app_ = nullptr;
};

AppUser user(const std::string& id) {
  AppUser u;
  u.id = id;
  u.displayName = "Ann";
  return u;
}

}  // namespace

// The first argument outranks the other two. When it is false, the second decides whether the
// splash may end, and the third chooses between home and setup.
TEST(FirstScreenChoice, Table) {
  EXPECT_EQ(chooseFirstScreen(true, true, true), FirstScreen::update);
  EXPECT_EQ(chooseFirstScreen(true, false, false), FirstScreen::update);
  EXPECT_EQ(chooseFirstScreen(false, true, true), FirstScreen::home);
  EXPECT_EQ(chooseFirstScreen(false, true, false), FirstScreen::setup);
  EXPECT_EQ(chooseFirstScreen(false, false, false), FirstScreen::splash);
}

TEST_F(ShellGuiTest, RootViewFollowsTheSessionAndTheCutoff) {
  showApp();
  EXPECT_EQ(pageName(), "SplashScreen");
  screenshot(*window_, "splash");
  session().setSession(SessionState::signedOut());
  pump(50);
  EXPECT_EQ(pageName(), "SetupScreen");
  screenshot(*window_, "setup");
  session().setSession(SessionState::online(user("u1")));
  pump(50);
  EXPECT_EQ(pageName(), "HomeScreen");
  screenshot(*window_, "home");
  // The cutoff takes over even though a user is signed in and the home page is showing.
  platform::state::notifierOf(container_, clientCutoffProvider).set({true, "2.9.0"});
  pump(50);
  EXPECT_EQ(pageName(), "AppUpdateScreen");
  platform::state::notifierOf(container_, clientCutoffProvider).set({false, ""});
  // Both changes happen before the next pump, so the view goes from the update page to setup.
  session().setSession(SessionState::signedOut());
  pump(50);
  EXPECT_EQ(pageName(), "SetupScreen");
}

TEST_F(ShellGuiTest, SplashWatchdogFinishesAStuckStart) {
  showApp();
  clock_.advance(std::chrono::milliseconds(7999));
  // One millisecond short of the 8000 ms limit the splash must still be there.
  EXPECT_EQ(pageName(), "SplashScreen");
  clock_.advance(std::chrono::milliseconds(1));
  pump(50);
  EXPECT_EQ(pageName(), "SetupScreen");
  // With a cached user the stuck start ends signed in.
  platform::state::ProviderContainer other;
  // The second container shares storage_ but knows nothing of the session above, so its user can
  // come only from the entry written under "me".
  setAppProviderContainerForTesting(&other);
  platform::blockOn(storage_.write("me", user("cached").toJson().dump()));
  setInput(other, sessionEnvironmentProvider, SessionEnvironment{.storage = &storage_, .startOnBuild = false});
  platform::state::notifierOf(other, sessionProvider).finishInitIfStuck();
  pump(50);
  EXPECT_TRUE(other.read(sessionProvider).loggedIn());
  // `other` ends with this test body while TearDown still runs afterwards, so the pointer must go
  // back to the fixture's container.
  setAppProviderContainerForTesting(&container_);
}

TEST_F(ShellGuiTest, SessionReadyInTimeCancelsTheWatchdog) {
  showApp();
  session().setSession(SessionState::online(user("u1")));
  // A watchdog left running would show up here as a pending timer and could fire into a session
  // that is already up.
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

TEST_F(ShellGuiTest, ToastsShowOneAtATimeFor2800ms) {
  session().setSession(SessionState::online(user("u1")));
  showApp();
  AppToast::show(app_, "First");
  AppToast::success(app_, "Saved to your library");
  ASSERT_TRUE(AppToast::current());
  EXPECT_EQ(AppToast::current()->text(), "Saved to your library");
  int toastLayers = 0;
  // Counting the views among the children shows that the second toast replaced the first instead
  // of lying on top of it.
  for (auto* child : app_->get_children())
    if (dynamic_cast<AppToastView*>(child)) ++toastLayers;
  EXPECT_EQ(toastLayers, 1);
  screenshot(*window_, "toast");
  clock_.advance(std::chrono::milliseconds(2799));
  EXPECT_TRUE(AppToast::current());
  // The last millisecond completes the 2800 ms; the toast then still needs kSlideMs to slide out
  // before current() is empty.
  clock_.advance(std::chrono::milliseconds(1 + AppToast::kSlideMs));
  EXPECT_FALSE(AppToast::current());
  AppToast::hide();  // nothing showing: nothing happens
  // A context that is no longer shown raises nothing.
  Gtk::Label orphan("x");
  AppToast::error(&orphan, "Lost");
  EXPECT_FALSE(AppToast::current());
}

TEST_F(ShellGuiTest, ConfirmDialogAnswers) {
  showApp();
  auto answer = showAppConfirmDialog(app_, "Delete this chat?", "Delete", "Messages are removed for you only.",
                                     std::nullopt, true);
  auto* layer = ModalLayer::top();
  ASSERT_TRUE(layer);
  auto* dialog = dynamic_cast<AppDialog*>(layer->child());
  ASSERT_TRUE(dialog);
  // The final `true` of the call marks the action as destructive, which changes the accent; the
  // second dialog below leaves it out and gets the ordinary colour.
  EXPECT_EQ(dialog->accent(), "#E35D6A");
  EXPECT_EQ(dialog->actionCount(), 2);
  screenshot(*window_, "dialog_destructive");
  closeAppDialog(true);
  EXPECT_EQ(platform::blockOn(std::move(answer)), std::optional<bool>(true));

  auto dismissed = showAppConfirmDialog(app_, "Sign out?", "Sign out", "   ");
  auto* d2 = dynamic_cast<AppDialog*>(ModalLayer::top()->child());
  // A message of nothing but spaces counts as no message.
  EXPECT_FALSE(d2->hasMessage());
  EXPECT_EQ(d2->accent(), "#7C6FF0");
  screenshot(*window_, "dialog");
  ModalLayer::top()->tapBarrier();
  // Tapping outside gives an empty answer, which a caller can tell apart from an explicit false.
  EXPECT_EQ(platform::blockOn(std::move(dismissed)), std::nullopt);

  AppDialogSpec spec;
  spec.title = "Rename";
  auto locked = showAppDialog(app_, std::move(spec), false);
  ModalLayer::top()->tapBarrier();  // not dismissible
  EXPECT_EQ(ModalLayer::openCount(), 1);
  // The result travels as std::any, and any_cast needs the exact stored type, hence a std::string
  // and not a bare literal.
  closeAppDialog(std::string("new name"));
  EXPECT_EQ(std::any_cast<std::string>(platform::blockOn(std::move(locked))), "new name");
  // The card width has a ceiling and a floor: 1000 is cut to 420, and 200 is raised to 260, wider
  // than the space given.
  EXPECT_EQ(AppDialog::cardWidthFor(1000), 420);
  EXPECT_EQ(AppDialog::cardWidthFor(200), 260);
}

TEST_F(ShellGuiTest, BottomSheetRendersAndCancels) {
  session().setSession(SessionState::online(user("u1")));
  showApp();
  AppBottomSheetCancelButton* cancel = nullptr;
  // The builder stores the button in the captured `cancel`, so the check for null further down
  // also proves that the builder has run.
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
    // Returning false lets the drawing go on to other handlers.
    return false;
  });
  code->add(*disc);
  auto* glare = Gtk::make_managed<brennic_ui::CircularCodeGlare>();
  glare->setClockValue(0.15);
  code->add_overlay(*glare);
  // The glare covers the whole disc, so pointer events have to pass through it to what lies below.
  code->set_overlay_pass_through(*glare, true);
  box->pack_start(*code, Gtk::PACK_SHRINK);
  window_->add(*box);
  window_->show_all();
  int w, h;
  bird->get_size_request(w, h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 82);  // 1.28 x 64, rounded
  // The stroke does not simply grow with the size: 20 gives 2.5, but twice that size gives 3.6 and
  // not 5.
  EXPECT_EQ(AppLoader::progressStrokeWidth(20), 2.5);
  EXPECT_NEAR(AppLoader::progressStrokeWidth(40), 3.6, 1e-9);
  screenshot(*window_, "loaders");
  // Compared with the system's motion setting, so the test holds on machines with animations
  // switched off.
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
  // Adding 0.01 repeatedly gathers rounding errors and may miss t = 1, which is why the end value
  // has its own check above.
  for (double t = 0; t <= 1; t += 0.01) peak = std::max(peak, SplashScreen::scaleAt(t, desktop));
  EXPECT_GT(peak, 1.0);  // a slight overshoot on the desktop
  // The touch curve must not pass full size; the 1e-12 only allows for rounding.
  for (double t = 0; t <= 1; t += 0.01) EXPECT_LE(SplashScreen::scaleAt(t, touch), 1.0 + 1e-12);
  EXPECT_DOUBLE_EQ(SplashScreen::fadeAt(0), 0);
  EXPECT_DOUBLE_EQ(SplashScreen::fadeAt(1), 1);
}
