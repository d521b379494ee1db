// The chat's sign-out command with messages still queued: its confirmation says how many go, a
// cancel keeps everything, a confirmed sign-out drops them. A real session on the devserver.
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <optional>

#include "application/core/common/app_provider_container.h"
#include "application/core/chat/composer/composer_controller.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/no_keyring.h"
#include "support/modal_queries.h"

namespace vantrel {
namespace {

using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

using testsupport::topDialog;

// Each test gets a fresh server, temporary directory, storage and container. The window and
// composer are declared after the container they use, so even without an explicit reset they are
// destroyed before it.
class ComposerSignOutGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // gtk_init_check sets up just the C library. Since no Gtk::Main object is made here, the C++
    // wrapper types have to be registered by hand before a gtkmm widget is created.
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    AppTheme::light(false).apply();
    server_.start();
    // The server's address is known once it has started, so the override sits in an optional that
    // is filled here and reset in TearDown.
    serverUrl_.emplace(std::vector<std::string>{"VANTREL_SERVER_URL"},
                       std::map<std::string, std::string>{{"VANTREL_SERVER_URL", server_.url()}});
    setAppProviderContainerForTesting(&container_);
    // Static, so the tests of one process share a key while each builds its own sealer from it.
    static const auto key = ChatLocalCrypto::randomKey();
    const auto sealer = ChatLocalCrypto::withKey(key);
    // Must come before the first read of the session just below, so that the session starts on
    // this test's storage and directory.
    setInput(container_, sessionEnvironmentProvider,
             SessionEnvironment{.storage = &storage_,
                                .localDbDirectory = dir_.path().string(),
                                .readySealer = [sealer] { return platform::readyTask(sealer); }});
    ASSERT_TRUE(pumpUntilDone([&] { return container_.read(sessionProvider).ready(); }));
    platform::blockOn(session().login("demo1@example.com", "vantrel-demo"), std::chrono::seconds(30));
    ASSERT_TRUE(container_.read(sessionProvider).loggedIn());
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 600);
  }
  // Runs from the outside in: toast and dialogs, then composer, window, socket and container. The
  // container is unregistered last, after the loop has run dry, so late callbacks still find it.
  void TearDown() override {
    AppToast::hide();
    while (ModalLayer::top()) ModalLayer::closeTop();
    // The composer leaves its page on its own; the window frees the page (a managed overlay host,
    // which remove() would leave alive as the process's root host).
    composer_.reset();
    window_.reset();
    // Lets work queued by the widgets' destruction run while the container is still usable.
    EXPECT_TRUE(pumpUntilIdle());
    if (auto s = container_.read(socketProvider)) s->disconnect();
    container_.dispose();
    EXPECT_TRUE(pumpUntilIdle());
    setAppProviderContainerForTesting(nullptr);
    serverUrl_.reset();  // the address the process had before this test's server
  }
  SessionNotifier& session() { return platform::state::notifierOf(container_, sessionProvider); }

  // The conversation is read once, here, so it should be loaded before the call. The host and box
  // are managed and belong to their parents, while the composer stays owned by the fixture; the
  // returned reference holds until the next call or TearDown.
  ComposerView& show(const std::string& conv) {
    ComposerInputs in{conv, container_.read(conversationByIdProvider(conv)), std::nullopt, std::nullopt};
    composer_ = std::make_unique<ComposerView>(container_, in, ComposerViewActions{}, chatControllerSend(container_));
    auto* host = Gtk::make_managed<AppOverlayHost>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_end(*composer_, Gtk::PACK_SHRINK);
    host->add(*box);
    window_->add(*host);
    window_->show_all();
    // Painting also realizes the text view, whose GDK window enter() needs for its key event.
    EXPECT_TRUE(testsupport::pumpUntilPainted(*window_));
    return *composer_;
  }
  // Types `text` into the field and presses Enter on it, as the user does.
  void enter(const std::string& text) {
    auto& tv = composer_->field().textView();
    auto buffer = tv.get_buffer();
    composer_->field().requestFocus();
    // The interactive insert inside a user action raises the buffer signals that real typing does,
    // so handlers listening for user edits run too.
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text, true);
    buffer->end_user_action();
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
    // otherwise the text view's window would lose one with every Enter.
    ev->key.window = GDK_WINDOW(g_object_ref(tv.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    ev->key.keyval = GDK_KEY_Return;
    ev->key.send_event = TRUE;
    // GTK 3 expects a key event to carry its device and warns about one without.
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Delivered straight to the text view, so the test does not depend on the window manager
    // giving the window the keyboard focus.
    gtk_widget_event(GTK_WIDGET(tv.gobj()), ev);
    gdk_event_free(ev);
  }
  // Looks the database up on every call, so it still counts correctly after a sign-out or a new
  // sign-in.
  std::int64_t queued() { return platform::blockOn(container_.read(localDbProvider)->outboxCount()); }

  testsupport::DevServer server_;
  std::optional<testsupport::ScopedEnvironment> serverUrl_;
  testsupport::TempDir dir_;
  AppSecureStorage storage_{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<ComposerView> composer_;
};

TEST_F(ComposerSignOutGuiTest, TheSignOutCommandSaysHowManyUnsentMessagesItDropsAndCancelKeepsThem) {
  const std::string token = *container_.read(apiProvider)->accessToken();
  const std::string conv = server_.call("GET", "/api/conversations", nullptr, token)["conversations"][0]["id"];
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  // show() takes the conversation as it is at that moment, hence the wait.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(conversationByIdProvider(conv)).has_value(); }));
  show(conv);
  // In airplane mode the two messages wait in the outbox.
  platform::state::notifierOf(container_, airplaneModeProvider).setState(true);
  enter("first while away");
  ASSERT_TRUE(pumpUntilDone([&] { return queued() == 1; }));
  enter("second while away");
  ASSERT_TRUE(pumpUntilDone([&] { return queued() == 2; }));

  enter("/logout");
  ASSERT_TRUE(pumpUntilDone([] { return topDialog() != nullptr; })) << "no confirmation";
  // Two messages were queued, and the text says 2, not 3: the typed command is not counted as a
  // message.
  EXPECT_EQ(topDialog()->messageText(),
            "You will need to sign in again on this device.\n\n2 unsent messages will be lost.");
  testsupport::screenshot(*window_, "sign_out_unsent", "composer");
  auto* cancel = testsupport::buttonLabelled(topDialog(), "Cancel");
  ASSERT_NE(cancel, nullptr);
  cancel->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; }));
  // Gives a wrongly started sign-out the chance to show before the checks below.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(container_.read(sessionProvider).loggedIn());
  EXPECT_EQ(queued(), 2);

  enter("/logout");
  ASSERT_TRUE(pumpUntilDone([] { return topDialog() != nullptr; })) << "no confirmation";
  auto* confirm = testsupport::buttonLabelled(topDialog(), "Sign out");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(sessionProvider).loggedIn(); }));
  // The session can read as logged out before its cleanup has finished, so the outbox is counted
  // after this.
  platform::blockOn(session().whenSignOutCleanupDone(), std::chrono::seconds(30));
  // Airplane mode is still on, so the drop from 2 to 0 cannot come from the messages having been
  // sent.
  EXPECT_EQ(queued(), 0);
  // Dropped, not held: the same account's next sign-in finds none of them.
  platform::state::notifierOf(container_, airplaneModeProvider).setState(false);
  platform::blockOn(session().login("demo1@example.com", "vantrel-demo"), std::chrono::seconds(30));
  EXPECT_EQ(queued(), 0);
}

}  // namespace
}  // namespace vantrel
