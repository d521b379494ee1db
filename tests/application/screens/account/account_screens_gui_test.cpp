/*
 * Drives the account screens of a GTK app against a development server and checks what the widgets
 * show, what the session holds and which requests arrived. The base fixture joins a server, a
 * provider container and a window; tests sign in over the server's API, put up the app, open a
 * screen and press its widgets. The derived fixture instead lets the session's own start-up run
 * and goes through the sign-in form. Work is asynchronous, so a press is followed by pumping the
 * main loop until a condition holds or nothing is left to run. The order matters: environment
 * variables, server and session settings have to stand before the app is built from them.
 */
#include <gtest/gtest.h>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include <gtkmm.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "application/widgets/account/offline_reconnect_banner.h"
#include "application/widgets/account/password_reset_request_listener.h"
#include "application/screens/account/sessions_screen.h"
#include "application/screens/account/settings_mfa_screen.h"
#include "application/core/transport/api_provider.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/session/pending_password_reset_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/l10n/app_localizations.h"
#include "support/log_capture.h"
#include "application/screens/account/setup_screen.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/widgets/keyboard/keyboard_host.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"
#include "support/key_events.h"
#include "packages/brennic_visual_code/visual_code_decoder.h"
#include "support/pointer_events.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "engine/plugin_registry.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "runner/plugins/plugins.h"
#include "support/capture_uncaught.h"
#include "support/devserver_fixture.h"
#include "application/widgets/shell/app_identity_icon.h"
#include "support/gui_helpers.h"
#include "support/widget_snapshot.h"
#include "support/no_keyring.h"
#include "support/on_scope_exit.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/modal_queries.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::pumpUntilDone;

namespace {

// The runner's clipboard plug-in on an in-process messenger, registered as the runner does.
engine::BinaryMessenger& platformPlugins() {
  // Built on the first call and not freed, so the messenger outlives the fixtures that hand its
  // address out. The registry is a static too and refers to the messenger, which is therefore made
  // first. The clipboard plug-in is registered once for the whole process.
  static auto* messenger = [] {
    auto* m = new engine::LocalMessenger();
    static engine::SimplePluginRegistry registry(*m, nullptr);
    plugins::registerClipboard(*registry.registrarForPlugin("clipboard"));
    return m;
  }();
  return *messenger;
}

using testsupport::buttonLabelled;
using testsupport::findWidget;

// The layer is checked first, so with no modal open the result is null; callers that wait for a
// dialog can ask before there is one.
Gtk::Widget* topDialog() { return ModalLayer::top() ? ModalLayer::top()->child() : nullptr; }

// Presses an action of the dialog on top and lets the press's own work run.
void pressDialog(const std::string& label) {
  // The button is looked up at the moment of the press, in the topmost layer. A failed ASSERT in
  // this void helper returns from the helper alone; the calling test goes on with the failure
  // recorded.
  auto* b = buttonLabelled(topDialog(), label);
  ASSERT_NE(b, nullptr) << label;
  b->clicked();
  ASSERT_TRUE(pumpUntilIdle()) << label;
}

// A dynamic_cast of a null pointer gives null, so this is false with no layer open, and also false
// for a layer holding something other than an AppDialog. It fits pumpUntilDone directly as a
// condition.
bool dialogOpen() { return dynamic_cast<AppDialog*>(topDialog()) != nullptr; }

using testsupport::toastText;

// Counts by exact method and path: a DELETE of "/api/auth/sessions/<id>" does not count for
// "/api/auth/sessions". Tests use it to prove that a cancelled or repeated press sent nothing
// more.
int requestsTo(testsupport::DevServer& s, const std::string& method, const std::string& path) {
  int n = 0;
  // The answer is held by name because the loop below refers into it.
  const json log = s.call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    if (r["method"] == method && r["path"] == path) ++n;
  return n;
}

// SetUp leaves a server running, a container with an unstarted session and an empty window. A test
// then chooses the order of signIn and showApp itself, and TearDown takes down the window, the
// container and the process-wide pointers.
class AccountGuiTest : public ::testing::Test {
 protected:
  // The container is registered before its providers are set, and the server is up before the
  // session settings are given, so the server's address is already in the environment by then.
  void SetUp() override {
    // Without a display gtk_init_check returns false instead of ending the process, and a fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // The C call above initialises GTK alone. With no Gtk::Main object built, gtkmm's own wrapper
    // tables have to be set up by hand before a gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    startServer();
    setAppProviderContainerForTesting(&container_);
    // Home does not change with the calendar here: a holiday's decor repaints the window every
    // frame, and a loaded machine's main loop is then never idle.
    platform::state::notifierOf(container_, seasonalTouchesEnabledProvider).setEnabled(false);
    setPlatformMessenger(&platformPlugins());
    useSession(false);
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 700);
  }
  // Toast, dialogs and pages go first, while the window and the container behind them still live.
  // The loop is then drained so that work they queued ends before the socket, the window and the
  // container follow.
  void TearDown() override {
    AppToast::hide();
    while (ModalLayer::top()) ModalLayer::closeTop();
    // The navigator is the process's: leave it with the home route only.
    popToHome(appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    if (auto s = container_.read(socketProvider)) s->disconnect();
    // Destroying the window also destroys the managed app widget in it, so app_ must not be used
    // from here on. The drain below lets the work this leaves behind finish before the container
    // is disposed of.
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    container_.dispose();
    // Both process-wide pointers are cleared here: the container is a member of this fixture and
    // would otherwise be pointed to after its end.
    setAppProviderContainerForTesting(nullptr);
    setPlatformMessenger(nullptr);
    serverUrl_.reset();  // the address the process had before this test's server
  }
  // The session over a memory-only credential store and a database in a temporary directory;
  // with `start` it runs its real start-up (nothing stored: signed out).
  void useSession(bool start) {
    // One random key for the whole process: the call in SetUp and a later one in the same test
    // seal with the same key. The sealer made from it is captured by value, so the callback does
    // not depend on this call's locals.
    static const auto key = ChatLocalCrypto::randomKey();
    const auto sealer = ChatLocalCrypto::withKey(key);
    // A later call replaces these settings, which is how showSetup turns the start-up on after
    // SetUp left it off. The storage goes in as a bare pointer, so storage_ has to outlive the
    // container.
    setInput(container_, sessionEnvironmentProvider,
             SessionEnvironment{.storage = &storage_,
                                .localDbDirectory = dir_.path().string(),
                                .startOnBuild = start,
                                .readySealer = [sealer] { return platform::readyTask(sealer); }});
  }
  // Can be called again within a test to swap the server for one with other settings; the running
  // one is stopped first. Call it before the app is shown, since the address changes with the
  // server.
  void startServer(const std::map<std::string, std::string>& env = {}) {
    server_.stop();
    server_.start(env);
    // emplace destroys the old scope, which puts the former address back, before it builds the new
    // one. After a restart the saved value is therefore still the one the process began with, not
    // the first server's.
    serverUrl_.emplace(std::vector<std::string>{"VANTREL_SERVER_URL"},
                       std::map<std::string, std::string>{{"VANTREL_SERVER_URL", server_.url()}});
  }
  // The app signed in as `email`: the shared REST client holds the tokens, optionally the socket.
  std::string signIn(const std::string& email, bool connectSocket = false) {
    // Signs in through the server's API, past the sign-in form, and so adds one more session to
    // the account with each call.
    auto login = server_.login(email);
    token_ = login["accessToken"].get<std::string>();
    container_.read(apiProvider)->configure(token_, login["refreshToken"].get<std::string>());
    if (connectSocket) {
      auto socket = container_.read(socketProvider);
      socket->setServerOrigin(server_.url());
      socket->connect(token_);
      // Waiting for the connection matters to tests that push events next: a push sent earlier
      // could find no connected device.
      EXPECT_TRUE(pumpUntilDone([&] { return socket->isConnected(); }));
    }
    // The session is set last, so whatever reacts to the sign-in finds the REST client configured
    // and, if asked for, the socket connected.
    session().setSession(SessionState::online(AppUser::fromJson(login["user"])));
    return token_;
  }
  // Puts the app into the window and waits for its first painted frame, so sizes and pictures are
  // usable on return. A Gtk::Window holds one child, so this is for one call per test.
  VantrelApp& showApp() {
    app_ = Gtk::make_managed<VantrelApp>(container_);
    window_->add(*app_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*window_)) << "the window never painted its first frame";
    return *app_;
  }
  // The string picks the page to push and the template argument is the class expected to appear,
  // so the two must name the same screen. It returns once that page is the visible one, which does
  // not yet mean that its data has loaded.
  template <class Screen>
  Screen& open(const char* type) {
    // The push's task is detached rather than waited for; the visible page below is what tells
    // that the push took effect.
    pushAppPage(appNavigator(), AppPage{type, {}}).detach();
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<Screen*>(app_->visiblePage()) != nullptr; })) << type;
    auto* screen = dynamic_cast<Screen*>(app_->visiblePage());
    EXPECT_NE(screen, nullptr) << type;
    return *screen;
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "account"); }
  SessionNotifier& session() { return platform::state::notifierOf(container_, sessionProvider); }

  testsupport::DevServer server_;
  // An optional, so that startServer can replace the scope and TearDown can end it before the
  // fixture itself goes.
  std::optional<testsupport::ScopedEnvironment> serverUrl_;
  testsupport::TempDir dir_;
  // The session environment keeps this object's address. Members are destroyed in reverse order,
  // so its place before container_ makes it outlive the container.
  AppSecureStorage storage_{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
  // Not owned here: the window owns the managed widget. Null until showApp has run.
  VantrelApp* app_ = nullptr;
  // The access token of the latest signIn, for calls a test makes to the server directly.
  std::string token_;
};

}  // namespace

// Goes down from three sessions to two, one and none: first one device, then the others, then this
// one too. Each step asks for a confirmation before it sends anything.
TEST_F(AccountGuiTest, SessionsScreenListsAndSignsOutDevices) {
  // Two direct logins and the signIn below make three sessions. One of them is this app's, so the
  // button later counts two others.
  server_.login("demo2@example.com");
  server_.login("demo2@example.com");
  signIn("demo2@example.com");
  showApp();
  auto& screen = open<SessionsScreen>("SessionsScreen");
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading(); }));
  ASSERT_TRUE(screen.sessions()) << screen.error().value_or("");
  ASSERT_EQ(screen.sessions()->size(), 3u);
  int current = 0;
  // Adds up the flags as 0 or 1: a total of 1 says that exactly one session is marked as this
  // device.
  for (const auto& s : *screen.sessions()) current += s.current;
  EXPECT_EQ(current, 1);
  ASSERT_NE(screen.othersButton(), nullptr);
  EXPECT_EQ(screen.othersButton()->get_label(), "Sign out other devices (2)");
  shot("sessions_list");

  // One other device: a cancelled confirmation sends nothing; a confirmed one reloads the list.
  const AuthSession other = screen.sessions()->front().current ? screen.sessions()->back() : screen.sessions()->front();
  // The session picked above is a copy, because its id is still needed after a reload has replaced
  // the list. With one current session among three, at least one end of the list is another
  // device.
  screen.revokeButtonFor(other.id)->clicked();
  ASSERT_TRUE(pumpUntilDone(dialogOpen)) << "no confirmation for one device";
  shot("sessions_confirm");
  pressDialog("Cancel");
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; })) << "the cancelled confirmation stayed";
  EXPECT_EQ(requestsTo(server_, "DELETE", "/api/auth/sessions/" + other.id), 0);
  screen.revokeButtonFor(other.id)->clicked();
  ASSERT_TRUE(pumpUntilDone(dialogOpen)) << "no confirmation for one device";
  pressDialog("Sign out");
  // The list is an optional, so it is tested before its size is read. Waiting for the size as well
  // as for the end of loading keeps the old list of three from passing.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading() && screen.sessions() && screen.sessions()->size() == 2; }));
  EXPECT_EQ(toastText(), "Device signed out");
  // Only the confirmed press reached the server, also had the cancelled one been late.
  EXPECT_EQ(requestsTo(server_, "DELETE", "/api/auth/sessions/" + other.id), 1);

  screen.othersButton()->clicked();
  ASSERT_TRUE(pumpUntilDone(dialogOpen)) << "no confirmation for the other devices";
  pressDialog("Sign out others");
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading() && screen.sessions() && screen.sessions()->size() == 1; }));
  // With this device alone left there are no others to sign out, so that button is gone while the
  // one for all devices stays.
  EXPECT_EQ(screen.othersButton(), nullptr);
  ASSERT_NE(screen.allButton(), nullptr);
  EXPECT_EQ(toastText(), "Other devices signed out");
  shot("sessions_only_this");

  screen.allButton()->clicked();
  ASSERT_TRUE(pumpUntilDone(dialogOpen)) << "no confirmation for all devices";
  pressDialog("Sign out all");
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(sessionProvider).loggedIn(); }));
  // The server has to have dropped the session as well, not just the app: the old access token is
  // refused, which the helper reports by throwing.
  EXPECT_THROW(server_.call("GET", "/api/auth/sessions", nullptr, token_), std::exception);
}

TEST_F(AccountGuiTest, SessionsScreenShowsAFailedLoadWithRetry) {
  showApp();
  signIn("demo1@example.com");
  // Replaces the good tokens after the sign-in: the session still counts as logged in, but the
  // load is refused, and without a refresh token the client has nothing to renew the access token
  // with.
  container_.read(apiProvider)->configure(std::string("not-a-token"), std::nullopt);
  auto& screen = open<SessionsScreen>("SessionsScreen");
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading(); }));
  ASSERT_TRUE(screen.error());
  EXPECT_NE(buttonLabelled(&screen, "Retry"), nullptr);
  shot("sessions_error");
  // Gives the shared client good tokens again. The screen stays the same object, so the retry has
  // to pick them up and clear the old error.
  signIn("demo1@example.com");
  buttonLabelled(&screen, "Retry")->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading(); }));
  EXPECT_FALSE(screen.error());
  EXPECT_EQ(screen.sessions()->size(), 2u);  // both sign-ins of this test
}

// "Sign out all devices" also empties this device's outbox: the confirmation says how many unsent
// messages go, and a cancel keeps them and the session.
TEST_F(AccountGuiTest, SignOutEverywhereSaysHowManyUnsentMessagesItDrops) {
  // The outbox is filled through the database itself before the app is shown, so the two messages
  // are already waiting when the confirmation counts them.
  signIn("demo1@example.com");
  auto db = container_.read(localDbProvider);
  // blockOn finishes each database call before the next line, so init is done before the first
  // message is queued and both are stored before the screen opens.
  platform::blockOn(db->init());
  platform::blockOn(db->enqueueOutbox("c1", "temp_1", {{"text", "one"}}));
  platform::blockOn(db->enqueueOutbox("c1", "temp_2", {{"text", "two"}}));
  showApp();
  auto& screen = open<SessionsScreen>("SessionsScreen");
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.loading(); }));
  ASSERT_NE(screen.allButton(), nullptr);
  screen.allButton()->clicked();
  ASSERT_TRUE(pumpUntilDone(dialogOpen)) << "no confirmation for all devices";
  EXPECT_EQ(dynamic_cast<AppDialog*>(topDialog())->messageText(),
            "All devices including this one will be signed out. You will need to log in again.\n\n"
            "2 unsent messages will be lost.");
  pressDialog("Cancel");
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; }));
  EXPECT_TRUE(container_.read(sessionProvider).loggedIn());
  EXPECT_EQ(platform::blockOn(db->outboxCount()), 2);
  EXPECT_EQ(requestsTo(server_, "DELETE", "/api/auth/sessions"), 0);
}

// Walks through the screen's views in order: off, enrolment, recovery codes, on, and off again.
// Wrong input is tried on the way in and on the way out and must leave the view where it was.
TEST_F(AccountGuiTest, MfaScreenEnrolsShowsTheCodesOnceCopiesThemToTheClipboardAndTurnsOff) {
  signIn("demo1@example.com");
  showApp();
  auto& screen = open<SettingsMfaScreen>("SettingsMfaScreen");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.view() == SettingsMfaScreen::View::off; }));
  EXPECT_EQ(screen.subtitle(), "Require a rotating code after your password.");
  shot("mfa_off");

  // A second press while the enrolment runs starts nothing.
  screen.setUpButton().clicked();
  screen.setUpButton().clicked();
  // The view and the busy flag are waited for together, so that the buttons and fields used next
  // are no longer held by the enrolment request.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.view() == SettingsMfaScreen::View::enrolment && !screen.busy(); }));
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/mfa/enroll"), 1);
  // The enrolment's visual code, drawn from the server's payload as it came: what the screen
  // shows reads back to those 77 bytes.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.visualCode().hasPicture() && screen.visualCode().get_mapped(); }));
  {
    // Draws the widget and decodes the pixels, which checks the picture a user would scan and not
    // just the data behind it. The row stride is passed on because rows of a pixbuf can be padded
    // beyond width times channels.
    const auto drawn = testsupport::drawWidget(screen.visualCode());
    const brennic_visual_code::VisualCodeDecoder decoder('T');
    const auto read = decoder.decodePixelsDetailed(drawn->get_pixels(), drawn->get_width(), drawn->get_height(),
                                                   drawn->get_rowstride(), drawn->get_n_channels());
    ASSERT_TRUE(read.bytes) << read.diagnostics.stage;
    EXPECT_EQ(*read.bytes, decodeMfaVisualPayload(screen.enrolment()->visualPayload));
    EXPECT_EQ(screen.visualCode().get_allocated_width(), 230);
  }
  EXPECT_NE(buttonLabelled(&screen, "Open in Tavrin on this device"), nullptr);
  // The secret is also there as readable text: a label whose whole text equals it.
  EXPECT_NE(findWidget<Gtk::Label>(&screen, [&](auto& l) { return l.get_text() == screen.enrolment()->secret; }), nullptr);
  // The button needs six digits, not six characters: "12345" is too short, "12345 " has six
  // characters but five digits, and "654321" enables it.
  for (auto [typed, ready] : std::vector<std::pair<const char*, bool>>{{"12345", false}, {"12345 ", false}, {"654321", true}}) {
    screen.codeField().set_text(typed);
    EXPECT_EQ(screen.enableButton().get_sensitive(), ready) << typed;
  }
  shot("mfa_enrolment");
  // The last code typed, "654321", has the right form but is not accepted by the server. The view
  // stays on the enrolment so that another code can be tried for the same secret.
  screen.enableButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.error().value_or(""), "Invalid code.");
  EXPECT_EQ(screen.view(), SettingsMfaScreen::View::enrolment);

  screen.codeField().set_text("123456");
  screen.codeField().activate();  // Enter runs the enabled main button
  ASSERT_TRUE(pumpUntilDone([&] { return screen.view() == SettingsMfaScreen::View::recoveryCodes; }));
  // Copied out, since the codes are compared with the clipboard after the screen has left this
  // view, and one of them is used to turn the second factor off.
  const auto codes = *screen.recoveryCodes();
  ASSERT_EQ(codes.size(), 8u);
  shot("mfa_recovery_codes");
  screen.finishButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.view() == SettingsMfaScreen::View::on; })) << "the codes stayed shown";
  std::string joined;
  // Puts a newline between codes and none at the end: "a" and "b" give "a\nb". The clipboard text
  // has to match this exactly.
  for (const auto& c : codes) joined += (joined.empty() ? "" : "\n") + c;
  // Reads GTK's real clipboard, so the check covers the way through the plug-in registered on the
  // test messenger as well.
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), joined);
  EXPECT_EQ(screen.view(), SettingsMfaScreen::View::on);
  EXPECT_EQ(screen.subtitle(), "8 recovery codes remaining");
  // A fresh login with the right password must now ask for the second factor. If the field is
  // missing, value() gives false and the check fails instead of throwing.
  EXPECT_TRUE(server_.call("POST", "/api/auth/login", {{"email", "demo1@example.com"}, {"password", "vantrel-demo"}})
                  .value("mfaRequired", false));
  shot("mfa_on");

  // A wrong password together with a valid recovery code: the password is what gets refused. The
  // typed password stays in the field for correction.
  screen.passwordField().set_text("wrong password");
  screen.codeField().set_text(codes[0]);
  screen.disableButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.error().value_or(""), "Wrong password.");
  EXPECT_EQ(screen.passwordField().get_text(), "wrong password");
  // Just the password is corrected; the code field still holds the first recovery code. That the
  // second try succeeds shows that the refused one did not use the code up.
  screen.passwordField().set_text("vantrel-demo");
  screen.disableButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.view() == SettingsMfaScreen::View::off && !screen.busy(); }));
  EXPECT_FALSE(screen.error());
  EXPECT_EQ(screen.codeField().get_text(), "");
}

// Pushed events arrive over the socket, so this test signs in with the socket connected. It first
// sends made-up payloads through the development push route, then lets the server issue a real
// token.
TEST_F(AccountGuiTest, ResetRequestDialogShowsPushedTokensOnceAndCopiesThemToTheClipboard) {
  signIn("demo1@example.com", true);
  showApp();
  auto& pending = platform::state::notifierOf(container_, pendingPasswordResetProvider);
  auto push = [&](json payload) {
    server_.call("POST", "/api/dev/push",
                 {{"email", "demo1@example.com"}, {"event", "auth:password-reset"}, {"payload", payload}});
  };
  // An empty token shows nothing and stays pending.
  push({{"resetToken", ""}});
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(pendingPasswordResetProvider).has_value(); }));
  // The dialog would be shown by the work the pending request queued: once that has run, none is.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(ModalLayer::openCount(), 0);

  // Without an expiry the token is valid for "1 hour".
  push({{"resetToken", "tok-1"}});
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; }));
  auto* text = findWidget<Gtk::Label>(topDialog(), [](Gtk::Label& l) { return l.get_name() == "PasswordResetText"; });
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text->get_text()).find("(valid until 1 hour):\n\ntok-1\n\n"), std::string::npos);
  shot("reset_request_dialog");
  // Copying leaves the dialog open and can be repeated. The toast is hidden at the start of each
  // round, otherwise the text left from the first press would satisfy the second check.
  for (int i = 0; i < 2; ++i) {
    AppToast::hide();
    pressDialog("Copy token");
    EXPECT_TRUE(pumpUntilDone([] { return toastText() == "Token copied"; })) << "toast: " << toastText();
    EXPECT_EQ(ModalLayer::openCount(), 1);
  }
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "tok-1");
  // OK does two things: it closes the dialog and clears the pending request, so the real request
  // below starts from an empty state.
  pressDialog("OK");
  EXPECT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; })) << "OK left the dialog open";
  EXPECT_FALSE(container_.read(pendingPasswordResetProvider).has_value());
  (void)pending;

  // The real request: the server pushes a token that resets the password once.
  server_.call("POST", "/api/auth/forgot-password", {{"email", "demo1@example.com"}});
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; }));
  // A copy, because OK clears the pending request and the token is still needed for the reset
  // afterwards.
  auto request = *container_.read(pendingPasswordResetProvider);
  EXPECT_TRUE(request.contains("expiresAt"));
  pressDialog("OK");
  const json reset = {{"email", ""}, {"token", request["resetToken"]}, {"password", "a-new-password"}};
  server_.call("POST", "/api/auth/reset-password", reset);
  // The same body sent again must fail: the first reset used the token up.
  EXPECT_THROW(server_.call("POST", "/api/auth/reset-password", reset), std::exception);
  EXPECT_TRUE(server_.call("POST", "/api/auth/login", {{"email", "demo1@example.com"}, {"password", "a-new-password"}})
                  .contains("accessToken"));
}

// Requests that come while the dialog is open replace what it shows: one dialog, the newest
// token; a token too long to be one is never shown.
TEST_F(AccountGuiTest, ResetRequestDialogIsOneAtATimeWithTheNewestToken) {
  signIn("demo1@example.com", true);
  showApp();
  auto push = [&](json payload) {
    server_.call("POST", "/api/dev/push",
                 {{"email", "demo1@example.com"}, {"event", "auth:password-reset"}, {"payload", payload}});
  };
  // Gives an empty text when the label is not found, so it can be polled before the dialog has its
  // content.
  auto shownText = [&]() -> std::string {
    auto* text = findWidget<Gtk::Label>(topDialog(), [](Gtk::Label& l) { return l.get_name() == "PasswordResetText"; });
    return text ? std::string(text->get_text()) : std::string();
  };
  push({{"resetToken", "tok-1"}});
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; }));
  // Sent one after the other without waiting, so the second may come before the first has been
  // shown. The wait below looks for the last one alone.
  for (const char* token : {"tok-2", "tok-3"}) push({{"resetToken", token}});
  ASSERT_TRUE(pumpUntilDone([&] { return shownText().find("\n\ntok-3\n\n") != std::string::npos; }));
  // 600 * 1024 gives a token of 614400 characters. It still becomes the pending request; what is
  // refused is showing it.
  push({{"resetToken", std::string(600 * 1024, 'x')}});
  // The size tells the long token from "tok-3", which may still be pending when the wait begins: 5
  // characters do not pass 1024, 614400 do. get_ref reads the string without copying it.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& p = container_.read(pendingPasswordResetProvider);
    return p && (*p)["resetToken"].get_ref<const std::string&>().size() > 1024;
  }));
  // Lets the dialog's reaction to the long token run first; without this the checks below could
  // pass before it had a chance to change anything.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(ModalLayer::openCount(), 1);
  EXPECT_NE(shownText().find("\n\ntok-3\n\n"), std::string::npos);
  // OK clears the pending request even though the one pending is the long token and not the one on
  // display.
  pressDialog("OK");
  EXPECT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; }));
  EXPECT_FALSE(container_.read(pendingPasswordResetProvider).has_value());
}

// Puts the banners straight into the window without the app around them. The replaced action
// returns a task that ends when the test says so, which makes the time while reconnecting as long
// as the checks need.
TEST_F(AccountGuiTest, OfflineBannerRunsOneReconnectAtATime) {
  auto completer = std::make_shared<platform::Completer<void>>();
  int calls = 0;
  // Runs on every way out, including a failed ASSERT. It is declared after the completer and the
  // counter, so the action that refers to them is removed before they go.
  testsupport::OnScopeExit restore([] { OfflineReconnectBanner::setReconnectActionForTesting({}); });
  // The session's forced reconnect is not built here; a held task stands in for it.
  OfflineReconnectBanner::setReconnectActionForTesting([&] {
    ++calls;
    return completer->task();
  });
  auto* banner = Gtk::make_managed<OfflineReconnectBanner>("Offline — showing cached data", BannerMargin{}, true);
  auto* card = Gtk::make_managed<OfflineReconnectBanner>(AppLocalizations::of().offlineShowingSavedMessages(),
                                                         BannerMargin{16, 8, 16, 0}, false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->pack_start(*banner, Gtk::PACK_SHRINK);
  box->pack_start(*card, Gtk::PACK_SHRINK);
  // No app widget is built here to bring the theme, so the theme and the page's style class are
  // set by hand before the window is shown.
  AppTheme::light(true).apply();
  box->get_style_context()->add_class("app-page");
  window_->add(*box);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_)) << "the window never painted its first frame";
  EXPECT_TRUE(banner->hintShown());
  shot("offline_banners");
  // Two taps with no pumping between them: the second must find the first reconnect under way and
  // start none.
  banner->tap();
  banner->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return banner->reconnecting(); })) << "the tap started no reconnect";
  ASSERT_TRUE(pumpUntilIdle());  // the second tap's work, had it started one, has run
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(banner->reconnecting());
  EXPECT_EQ(banner->firstLine(), "Reconnecting…");
  EXPECT_FALSE(banner->hintShown());
  shot("offline_banner_reconnecting");
  // Ends the held task. The banner then leaves the reconnecting state by itself and its first line
  // returns to the text it was given.
  completer->complete();
  ASSERT_TRUE(pumpUntilDone([&] { return !banner->reconnecting(); }));
  EXPECT_EQ(banner->firstLine(), "Offline — showing cached data");
}

TEST_F(AccountGuiTest, AReconnectFailingAfterItsBannerWentStillReachesTheErrorHook) {
  // Declared before the banner and the completer, so errors are collected for the whole life of
  // both.
  testsupport::CaptureUncaught uncaught;
  auto completer = std::make_shared<platform::Completer<void>>();
  testsupport::OnScopeExit restore([] { OfflineReconnectBanner::setReconnectActionForTesting({}); });
  OfflineReconnectBanner::setReconnectActionForTesting([&] { return completer->task(); });
  {
    // On the stack and not managed, so the banner is destroyed at the end of this block while its
    // reconnect is still held open.
    OfflineReconnectBanner banner("Offline — showing cached data", BannerMargin{}, true);
    banner.tap();
    ASSERT_TRUE(banner.reconnecting());
  }
  // The task fails when there is no banner left to show it. The failure must still come out at the
  // hook for uncaught errors, with its message kept.
  completer->fail(std::runtime_error("reconnect refused"));
  ASSERT_TRUE(pumpUntilDone([&] { return !uncaught.errors.empty(); }));
  EXPECT_NE(uncaught.errors.front().find("reconnect refused"), std::string::npos);
}

namespace {

// The base SetUp has already run, with the session's start-up turned off; showSetup turns it on.
// Changes to the server or its address belong before showSetup, because the first stage shown
// depends on what the server answers.
class SetupScreenGuiTest : public AccountGuiTest {
 protected:
  // The app with the real session, which starts signed out and shows the sign-in screen.
  SetupScreen& showSetup() {
    // Has to come before showApp, so that the app is built on a session that starts.
    useSession(true);
    showApp();
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<SetupScreen*>(app_->visiblePage()) != nullptr; }))
        << "ready " << container_.read(sessionProvider).ready() << " page "
        << (app_->visiblePage() ? std::string(app_->visiblePage()->get_name()) : "none");
    auto* screen = dynamic_cast<SetupScreen*>(app_->visiblePage());
    EXPECT_TRUE(screen);
    // The screen begins by checking the server. Past that stage a test can rely on login,
    // registration or unreachable being the settled answer.
    EXPECT_TRUE(pumpUntilDone([&] { return screen->stage() != SetupStage::checking; }));
    // Its icon is decoded behind it; the pictures compared show it.
    auto* icon = testsupport::findWidget<AppIdentityIcon>(screen, [](AppIdentityIcon&) { return true; });
    EXPECT_TRUE(icon && pumpUntilDone([&] { return icon->showsIcon(); }));
    // The store is made usable behind the sign-in screen: a test that ended first (on a busy
    // machine) would leave the open, and its time limit, running.
    EXPECT_TRUE(pumpUntilDone([&] {
      auto db = container_.read(localDbInputProvider);
      return db && db->isOpen();
    }));
    return *screen;
  }
  // Both parts are needed: the session can be logged in before the home page has replaced the
  // sign-in screen.
  bool signedInHome() {
    return container_.read(sessionProvider).loggedIn() && app_->visiblePage() &&
           app_->visiblePage()->get_name() == "HomeScreen";
  }
  // Sets the whole text at once, replacing what was there, and sends no key events. Tests about
  // the keyboard itself send keys or tap instead.
  void type(Gtk::Entry& field, const std::string& text) {
    field.grab_focus();
    field.set_text(text);
  }
};

}  // namespace

TEST_F(SetupScreenGuiTest, SignInThroughTheWidgetsReachesHome) {
  auto& screen = showSetup();
  ASSERT_EQ(screen.stage(), SetupStage::login);
  // The blanks around the address must be dropped: the session at the end holds it without them.
  type(screen.emailField(), "  demo1@example.com ");
  type(screen.passwordField(), "vantrel-demo");
  // The typed text has to be painted before the window is compared with the stored picture.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, "tests/application/screens/account/reference", "account",
                                              "setup_login"));
  // Enter in the password field signs in once, however often it is pressed.
  screen.passwordField().activate();
  screen.passwordField().activate();
  // Checked without pumping: the screen is busy as soon as the first press returns, which is what
  // stops the second one. The request count further down confirms it.
  EXPECT_TRUE(screen.busy());
  EXPECT_FALSE(screen.mainButton().get_sensitive());
  ASSERT_TRUE(pumpUntilDone([&] { return signedInHome(); }));
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/login"), 1);
  EXPECT_EQ(container_.read(sessionProvider).me->email, "demo1@example.com");
}

// From the keyboard alone: Tab leads from the e-mail to the password, the typed keys land
// there, and Enter signs in.
TEST_F(SetupScreenGuiTest, TabLeadsFromTheEmailToThePasswordAndEnterSignsIn) {
  auto& screen = showSetup();
  ASSERT_EQ(screen.stage(), SetupStage::login);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  screen.emailField().grab_focus();
  // Key events go to the window and from there to the focused widget, so these checks fail if the
  // focus is elsewhere, which setting the text directly would not show.
  testsupport::typeKeys(*window_, "demo1@example.com");
  EXPECT_EQ(screen.emailField().get_text(), "demo1@example.com");
  testsupport::pressKey(*window_, GDK_KEY_Tab);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(screen.passwordField().is_focus()) << "focus on "
                                                 << (window_->get_focus() ? std::string(window_->get_focus()->get_name()) : "nothing");
  testsupport::typeKeys(*window_, "vantrel-demo");
  EXPECT_EQ(screen.passwordField().get_text(), "vantrel-demo");
  testsupport::pressKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntilDone([&] { return signedInHome(); }));
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/login"), 1);
}

// Covers refusals at both steps, the way back from the code to the password, and a sign-in that
// ends at home after all.
TEST_F(SetupScreenGuiTest, CodeStepAfterASecondFactorChallenge) {
  // Turns the second factor on for the account and returns a code that will be accepted. Done
  // before the app is shown, so the first correct password already leads to the code step.
  const std::string code = server_.call("POST", "/api/dev/mfa", {{"email", "demo2@example.com"}})["code"];
  auto& screen = showSetup();
  type(screen.emailField(), "demo2@example.com");
  // A password may begin and end with blanks, so after the refusal the field must still hold it
  // exactly as typed.
  type(screen.passwordField(), " spaced password kept ");
  screen.mainButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.error().value_or(""), "Invalid e-mail or password.");
  EXPECT_EQ(screen.passwordField().get_text(), " spaced password kept ");

  type(screen.passwordField(), "vantrel-demo");
  screen.mainButton().clicked();
  // The right password moves on to the code step, which starts with an empty field and without the
  // error of the earlier attempt.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.stage() == SetupStage::mfa; }));
  EXPECT_EQ(screen.codeField().get_text(), "");
  EXPECT_FALSE(screen.error());
  shot("setup_mfa");
  type(screen.codeField(), "000000");
  screen.codeField().activate();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.stage(), SetupStage::mfa);
  EXPECT_EQ(screen.error().value_or(""), "Invalid code.");
  shot("setup_mfa_refused");

  // The field's name stays in view while the field has the focus.
  EXPECT_TRUE(screen.codeField().is_focus());
  EXPECT_TRUE(screen.codeLabel().get_mapped());
  EXPECT_EQ(screen.codeLabel().get_text(), "Authenticator or recovery code");

  // Collects log messages from this point, so what is checked is the return to the login stage and
  // not the first building of it. GTK logs a critical message when a widget that still has a
  // parent is packed into a box.
  LogCapture criticals;
  screen.backToPasswordButton().clicked();
  EXPECT_EQ(screen.stage(), SetupStage::login);
  // The login stage built a second time has its link buttons again, and GTK had nothing to say.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(screen.forgotPasswordButton().get_mapped());
  EXPECT_TRUE(screen.resetTokenButton().get_mapped());
  EXPECT_FALSE(criticals.mentions("gtk_box_pack"));
  // Going back keeps the address and the password, so Enter alone is enough to reach the code step
  // again.
  EXPECT_EQ(screen.emailField().get_text(), "demo2@example.com");
  EXPECT_EQ(screen.passwordField().get_text(), "vantrel-demo");
  screen.passwordField().activate();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.stage() == SetupStage::mfa; }));
  // The code is accepted with blanks around it, as when it is pasted.
  type(screen.codeField(), " " + code + " ");
  screen.mainButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return signedInHome(); }));
}

TEST_F(SetupScreenGuiTest, FirstAdministratorOnAFreshServer) {
  // Replaces the server from SetUp with one started without its demo accounts, which makes the
  // screen offer registration instead of login. It must happen before showSetup, where the check
  // of the server runs.
  startServer({{"DEVSERVER_SEED", "0"}});
  auto& screen = showSetup();
  ASSERT_EQ(screen.stage(), SetupStage::registration);
  type(screen.displayNameField(), "  Ada  ");
  type(screen.emailField(), " ada@example.com ");
  // Five characters, under the minimum of eight, so the form stays with an error. The name and
  // address are not typed again for the second try and so have to survive the refusal.
  type(screen.passwordField(), "short");
  shot("setup_register");
  screen.mainButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.error().value_or(""), "The password must be at least 8 characters long.");
  shot("setup_register_refused");
  type(screen.passwordField(), "long enough password");
  screen.passwordField().activate();
  ASSERT_TRUE(pumpUntilDone([&] { return signedInHome(); }));
  const auto& me = *container_.read(sessionProvider).me;
  // The blanks around the name and the address are gone, and the first account on the server
  // becomes its administrator.
  EXPECT_EQ(me.displayName, "Ada");
  EXPECT_EQ(me.email, "ada@example.com");
  EXPECT_EQ(me.role, "admin");
}

TEST_F(SetupScreenGuiTest, UnreachableServerOffersRetry) {
  // Kept for the whole test, so that both the first check and the retry are refused at the same
  // address.
  const testsupport::RefusingLoopbackPort closed;
  // Overrides the address that startServer had set. No undo is needed here: the scope ended in
  // TearDown puts back the value from before the fixture.
  g_setenv("VANTREL_SERVER_URL", closed.url().c_str(), TRUE);
  auto& screen = showSetup();
  ASSERT_EQ(screen.stage(), SetupStage::unreachable);
  EXPECT_NE(buttonLabelled(&screen, "Retry"), nullptr);
  shot("setup_unreachable");
  // The click itself switches to the checking stage, before the loop runs again. The port still
  // refuses, so the screen comes back to unreachable, which is told by the stage and not by an
  // error text.
  screen.retryButton().clicked();
  EXPECT_EQ(screen.stage(), SetupStage::checking);
  EXPECT_TRUE(screen.retryButton().get_sensitive());
  shot("setup_checking");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.stage() == SetupStage::unreachable; }));
  EXPECT_FALSE(screen.error());
}

// The token travels by way of a second device: a separate socket signed in to the same account
// receives it, and the test types it into the reset dialog as a user would.
TEST_F(SetupScreenGuiTest, ForgottenPasswordAndResetWithTheToken) {
  // Another signed-in device of the account receives the token.
  const std::string other = server_.login("demo1@example.com")["accessToken"];
  SocketService device;
  device.setServerOrigin(server_.url());
  std::string received;
  // Listens before connecting, so an event sent right after the connection cannot be missed. A
  // payload without a token leaves the text empty, which the wait below takes as not yet received.
  auto sub = device.events(kPasswordResetRequest).listen([&](const json& e) { received = e.value("resetToken", ""); });
  device.connect(other);
  ASSERT_TRUE(pumpUntilDone([&] { return device.isConnected(); }));

  auto& screen = showSetup();
  // Blanks alone count as no address: the screen refuses it by itself and the server gets no
  // request.
  type(screen.emailField(), "   ");
  screen.forgotPasswordButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.error().has_value(); })) << "an empty address was not refused";
  EXPECT_EQ(screen.error().value_or(""), "Enter your email first");
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/forgot-password"), 0);

  type(screen.emailField(), " demo1@example.com ");
  screen.forgotPasswordButton().clicked();
  // The token reaches the other device and the toast reaches this screen by separate ways, in no
  // fixed order, so the wait is for both.
  ASSERT_TRUE(pumpUntilDone([&] { return !received.empty() && !toastText().empty(); }));
  EXPECT_FALSE(screen.error());
  EXPECT_EQ(toastText(), "If that account exists, a reset token was sent to its signed-in devices.");
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/forgot-password"), 1);  // the refused address sent none

  // Cancel sends nothing.
  screen.resetTokenButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; })) << "no reset dialog";
  pressDialog("Cancel");
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; })) << "the cancelled dialog stayed";
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/reset-password"), 0);

  screen.resetTokenButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; })) << "no reset dialog";
  auto* token = findWidget<Gtk::Entry>(topDialog(), [](Gtk::Entry& e) { return e.get_name() == "ResetTokenField"; });
  auto* password = findWidget<Gtk::Entry>(topDialog(), [](Gtk::Entry& e) { return e.get_name() == "NewPasswordField"; });
  ASSERT_TRUE(token && password);
  // Blanks around the token are dropped, while those around the new password belong to it: the
  // sign-in at the end uses the password with the same blanks.
  token->set_text(" " + received + " ");
  password->set_text(" new password ");
  shot("setup_reset_dialog");
  password->activate();  // Enter in the last field resets
  // Clears the toast left from asking for the token, which would otherwise end the wait below at
  // once.
  AppToast::hide();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy() && !toastText().empty(); }));
  EXPECT_FALSE(screen.error());
  EXPECT_EQ(toastText(), "Password updated — sign in with the new password.");
  EXPECT_EQ(requestsTo(server_, "POST", "/api/auth/reset-password"), 1);  // the cancelled dialog sent none

  type(screen.passwordField(), " new password ");
  screen.mainButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return signedInHome(); }));
  device.disconnect();
}

namespace {

// What GTK sends a widget when its window gives it the keyboard focus or takes it away.
void sendFocusChange(Gtk::Widget& widget, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  // gdk_event_free drops a reference to the event's window, so one is taken here; without it the
  // widget's own window would lose a reference with each call.
  event->focus_change.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  gtk_widget_send_focus_change(widget.gobj(), event);
  gdk_event_free(event);
}

}  // namespace

// On a phone the field telemetry hears of the credential fields' focus with the window's size.
TEST_F(SetupScreenGuiTest, OnAPhoneTheCredentialFieldsReportTheirFocus) {
  testsupport::ScopedTestPrefs prefs(dir_.path());  // the collector keeps its session id there
  prefs.prefs().setBool(kUtFieldTelemetryKey, true);  // turned on in the diagnostic menu
  // The collector is the process's: it stops, and forgets the address, however the test ends.
  testsupport::OnScopeExit restore([] {
    UtRemoteDebug::instance().dispose();
    g_unsetenv("VANTREL_UT_DEBUG_URL");
  });
  // Points the collector at this test's server, whose debug route the lambda below reads back. It
  // is set before either start.
  g_setenv("VANTREL_UT_DEBUG_URL", server_.url().c_str(), TRUE);
  auto& screen = showSetup();
  // Asks the server anew on each call and gathers the data of the focus events from all sessions,
  // leaving other kinds of events out.
  auto uploads = [&] {
    json focus = json::array();
    // Held by name: a range over a member of the temporary answer would outlive it.
    const json answer = server_.call("GET", "/api/dev/ut-debug");
    for (const auto& s : answer["sessions"])
      for (const auto& e : s["events"])
        if (e["kind"] == "text_focus") focus.push_back(e["data"]);
    return focus;
  };
  // A desktop session reports nothing, even with the collector asked to start.
  {
    // Names the phone's variables but gives them no values, so within this block the session
    // counts as a desktop even when the tests run on a phone.
    testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
    platform::blockOn(UtRemoteDebug::instance().start());
    sendFocusChange(screen.emailField(), true);
    EXPECT_FALSE(UtRemoteDebug::instance().running());
  }
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
  platform::blockOn(UtRemoteDebug::instance().start());
  ASSERT_TRUE(UtRemoteDebug::instance().running());
  // The first focus change while the collector runs. Waiting for exactly one report also shows
  // that the change sent in the desktop block was not kept and delivered later.
  sendFocusChange(screen.emailField(), true);
  ASSERT_TRUE(pumpUntilDone([&] { return uploads().size() == 1; })) << "no focus report arrived";
  const auto report = uploads()[0];
  EXPECT_EQ(report["field"], "email");
  EXPECT_EQ(report["hasFocus"], true);
  // The size reported is the window's, not the field's.
  EXPECT_EQ(report["size"], (json{{"w", double(window_->get_allocated_width())}, {"h", double(window_->get_allocated_height())}}));
  EXPECT_EQ(report["dpr"], double(window_->get_scale_factor()));
  EXPECT_EQ(report["keyboardLikelyVisible"], false);
}

namespace {
// Searches depth first by type alone, the root included, and returns the first match or null. It
// goes through get_children, which leaves out a container's internal children. Calls with a
// predicate use the other overload.
template <class W>
W* findWidget(Gtk::Widget* root) {
  if (auto* w = dynamic_cast<W*>(root)) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = findWidget<W>(child)) return found;
  return nullptr;
}
}  // namespace

// On a handset the sign-in fields keep the system keyboard away and stay editable: the app's
// keyboard host binds the built-in keyboard to the focused field, and its keys type into it.
TEST_F(SetupScreenGuiTest, HandsetSignInTypesThroughTheBuiltInKeyboard) {
  auto names = testsupport::ubuntuTouchSessionVariables();
  // Added to the names without a value, so a setting of the test machine does not decide which
  // keyboard is used.
  names.push_back("VANTREL_UT_MALIIT");
  testsupport::ScopedEnvironment phone(names, {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}});
  // The default size counts when a window is first shown, so it is set before showSetup.
  window_->set_default_size(420, 860);
  auto& screen = showSetup();
  auto* host = findWidget<VantrelKeyboardHost>(window_.get());
  ASSERT_TRUE(host);
  auto& email = screen.emailField();
  EXPECT_TRUE(email.get_editable());
  // Asks for no system keyboard while the field stays editable: making it read-only would also
  // stop the built-in keys from typing.
  EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(email.gobj())), KeyboardType::none);
  EXPECT_TRUE(gtk_entry_get_input_hints(email.gobj()) & GTK_INPUT_HINT_NO_SPELLCHECK);
  email.grab_focus();
  ASSERT_TRUE(pumpUntilDone([&] { return host->showsSoftKeyboard(); }));
  auto* keyboard = host->softKeyboard();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*keyboard));
  // Looks the key up by its accessible name without regard to case, so it is found whether the
  // keyboard shows "d" or "D". It waits until the key is mapped, then presses and releases in its
  // middle.
  for (const char* letter : {"d", "e"}) {
    VantrelKeyboardKey* key = nullptr;
    for (auto* k : keyboard->keys())
      if (g_ascii_strcasecmp(k->accessibleName().c_str(), letter) == 0) key = k;
    ASSERT_TRUE(key) << letter;
    ASSERT_TRUE(pumpUntilDone([&] { return key->get_mapped(); }));
    GdkWindow* w = key->get_window()->gobj();
    const double x = key->get_allocated_width() / 2.0, y = key->get_allocated_height() / 2.0;
    testsupport::sendButton(w, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, x, y);
    ASSERT_TRUE(pumpUntilIdle());
  }
  EXPECT_EQ(email.get_text(), "de");
  // Tapping keys must not take the focus from the field, or the second letter would have nowhere
  // to go.
  EXPECT_TRUE(email.is_focus());
  shot("setup_handset_keyboard");
}

// A dialog lies over the pages, outside the keyboard host's frame: on a handset its fields still
// get the built-in keyboard, above the dialog, and its keys type into them.
TEST_F(SetupScreenGuiTest, HandsetResetTokenDialogTypesThroughTheBuiltInKeyboard) {
  auto names = testsupport::ubuntuTouchSessionVariables();
  names.push_back("VANTREL_UT_MALIIT");
  testsupport::ScopedEnvironment phone(names, {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}});
  window_->set_default_size(420, 860);
  auto& screen = showSetup();
  auto* host = findWidget<VantrelKeyboardHost>(window_.get());
  ASSERT_TRUE(host);
  screen.resetTokenButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 1; })) << "no reset dialog";
  auto* token = findWidget<Gtk::Entry>(topDialog(), [](Gtk::Entry& e) { return e.get_name() == "ResetTokenField"; });
  ASSERT_TRUE(token);
  token->grab_focus();
  ASSERT_TRUE(pumpUntilDone([&] { return host->showsSoftKeyboard(); })) << "the dialog's field got no keyboard";
  // The keyboard being shown is not enough: it has to be bound to the dialog's field and not to
  // one on the page beneath.
  EXPECT_EQ(host->boundField(), token);
  // The field keeps the system keyboard away: the built-in one serves it.
  GtkInputHints hints = GTK_INPUT_HINT_NONE;
  g_object_get(token->gobj(), "input-hints", &hints, nullptr);
  EXPECT_TRUE(hints & GTK_INPUT_HINT_INHIBIT_OSK);
  auto* keyboard = host->softKeyboard();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*keyboard));
  // Above the dialog's layer, and the dialog moved up clear of it.
  EXPECT_FALSE(keyboard->is_ancestor(*host));
  // ky becomes the keyboard's top edge in window coordinates. It is read after the keyboard has
  // been painted, when its place is known.
  int kx = 0, ky = 0;
  keyboard->translate_coordinates(*window_, 0, 0, kx, ky);
  // y is the lower edge of the field, as the offset passed in is the field's height. With the
  // keyboard's top at 500, a field ending at 480 is clear and one ending at 520 is still covered.
  // Polled, since the dialog can move after the keyboard has appeared.
  ASSERT_TRUE(pumpUntilDone([&] {
    int x = 0, y = 0;
    token->translate_coordinates(*window_, 0, token->get_allocated_height(), x, y);
    return y <= ky;
  })) << "the dialog stays under the keyboard";
  // Three taps at the middle of their keys. They lie outside the dialog, so they also check that a
  // tap on the keyboard is not taken as one on the layer behind the dialog, which the count of
  // open layers below confirms.
  for (const char* letter : {"a", "b", "c"}) {
    VantrelKeyboardKey* key = nullptr;
    for (auto* k : keyboard->keys())
      if (g_ascii_strcasecmp(k->accessibleName().c_str(), letter) == 0) key = k;
    ASSERT_TRUE(key) << letter;
    ASSERT_TRUE(pumpUntilDone([&] { return key->get_mapped(); }));
    GdkWindow* w = key->get_window()->gobj();
    const double x = key->get_allocated_width() / 2.0, y = key->get_allocated_height() / 2.0;
    testsupport::sendButton(w, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, x, y);
    ASSERT_TRUE(pumpUntilIdle());
  }
  EXPECT_EQ(token->get_text(), "abc");
  EXPECT_TRUE(token->is_focus());
  EXPECT_EQ(ModalLayer::openCount(), 1) << "a key tap reached the barrier";
  // The picture is compared after a full repaint, so it holds the three letters, the moved dialog
  // and the keyboard together.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, "tests/application/screens/account/reference", "account",
                                              "setup_handset_reset_dialog_keyboard"));
  pressDialog("Cancel");
  // Closing the dialog takes its field away, and the keyboard bound to that field has to go with
  // it.
  ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::openCount() == 0 && !host->showsSoftKeyboard(); }));
}
