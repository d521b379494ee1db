/*
 * Drives one chat page through its widget tree and lets a second account act on it from the same
 * process. The fixture builds on ChatPageTest for the window, the server and the first account;
 * signInPeer adds the other side with its own provider container and socket, and both sides run on
 * the one main loop the tests pump. The row helpers look a message id up in the screen's list and
 * give an empty or false answer while it has no row, so a test can poll them inside pumpUntilDone.
 * TearDown closes the page first, then the peer, then the base fixture.
 */
#pragma once
// The chat page fixture of the chat screen tests: a signed-in page at 1280 x 720 against the
// development server, a second signed-in side, and the helpers that read its rows and buttons.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "application/core/chat/screen/chat_pins.h"
#include "application/features.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/nudges/chat_nudge.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/chat/chat_links_screen.h"
#include "application/screens/chat/chat_reply_preview_popup.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/chat/forward_screen.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/pointer_events.h"
#include "support/scoped_app_uploader.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace chat_screen_gui {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using testsupport::chatpage::pumpUntilStill;

inline void screenshot(Gtk::Window& w, const std::string& name) { testsupport::chatpage::screenshot(w, "chat", name); }

// The first button below `root` whose label or tooltip is `text`.
inline bool holdsLabel(Gtk::Widget& w, const std::string& text) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (holdsLabel(*child, text)) return true;
  return false;
}

// Searches depth first, starting with `root` itself, and matches the whole text, capitals
// included. Gives null when nothing matches.
inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& text) {
  if (auto* b = dynamic_cast<Gtk::Button*>(&root)) {
    // A button built around its own child, such as an icon beside a label, has no label property
    // to compare, so the labels inside it are searched too.
    if (b->get_label() == text || holdsLabel(*b, text)) return b;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    for (auto* child : c->get_children())
      if (auto* found = findButton(*child, text)) return found;
  }
  return nullptr;
}

class ChatScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatScreenGuiTest() : ChatPageTest(1280, 720) {}

  void TearDown() override {
    closePage();
    if (peer_) {
      if (auto s = peer_->container.read(vantrel::socketProvider)) s->disconnect();
      // The socket is disconnected before the container that provides it is disposed, and both
      // happen while the Peer's database and folder still exist.
      peer_->container.dispose();
      peer_.reset();
      EXPECT_TRUE(pumpUntilIdle());
    }
    ChatTest::TearDown();
  }

  // The other account signed in on its own container, database and socket: a second app.
  struct Peer {
    testsupport::TempDir dir;
    std::shared_ptr<vantrel::LocalDb> db;
    std::shared_ptr<vantrel::ApiClient> api;
    platform::state::ProviderContainer container;
  };
  // The fixture holds one peer, so the returned reference is good until the next call or TearDown.
  Peer& signInPeer(const std::string& email = "demo2@example.com") {
    peer_ = std::make_unique<Peer>();
    auto& p = *peer_;
    p.db = std::make_shared<vantrel::LocalDb>(p.dir.path().string());
    platform::blockOn(p.db->init());
    auto login = server_->login(email);
    const std::string token = login["accessToken"].get<std::string>();
    p.api = vantrel::ApiClient::create();
    // A login reply without a refresh token configures the client with an empty one, while a
    // missing access token already throws in the line that reads it.
    p.api->configure(token, login.value("refreshToken", std::string()));
    auto me = server_->call("GET", "/api/users/me", nullptr, token)["user"];
    vantrel::setInput(p.container, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &keyring_, .startOnBuild = false, .bindInputs = false});
    // As on this side: a holiday's decor (the calendar's, whatever day the tests run) repaints
    // the peer's page every frame, so its window is never still.
    platform::state::notifierOf(p.container, vantrel::seasonalTouchesEnabledProvider).setEnabled(false);
    // The client, database and user are set before the socket provider is first read below.
    vantrel::setInput(p.container, vantrel::apiClientInputProvider, p.api);
    vantrel::setInput(p.container, vantrel::localDbInputProvider, p.db);
    vantrel::setInput(p.container, vantrel::signedInUserInputProvider,
                      std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
    auto socket = p.container.read(vantrel::socketProvider);
    socket->setServerOrigin(server_->url());
    socket->setClientLabelSource([] { return std::string("Vantrel peer app"); });
    socket->connect(token);
    // A function that returns a value cannot use ASSERT_TRUE, so a timeout marks the test failed
    // and the peer is still returned.
    EXPECT_TRUE(pumpUntilDone([&] { return socket->isConnected(); }));
    return p;
  }

  void closeScreen() {
    // The host lets go of the screen before it is deleted; references from openScreen dangle
    // afterwards.
    host_->remove();
    delete screen_;
    screen_ = nullptr;
    EXPECT_TRUE(pumpUntilIdle());
  }

  // A chat of `count` older messages of the peer, opened and filled.
  std::string seededChat(int count) {
    const auto conv = newGroup("seeded");
    seed(conv, count, std::chrono::system_clock::now() - std::chrono::hours(24 * 3), 20'000);
    return conv;
  }
  bool atNewestEnd() {
    auto m = screen_->list().metrics();
    // The offset grows from the newest end towards older messages: 0.5 still counts as the end,
    // 800 does not. Without metrics the answer is false.
    return m && m->offset <= 1;
  }
  std::string rowText(const std::string& id) {
    auto* w = screen_->list().rowOf(id);
    if (!w) return {};
    auto* row = vantrel::chatMessageRowOf(*w);
    return row ? row->shownText() : std::string();
  }
  bool rowHighlighted(const std::string& id) {
    auto* w = screen_->list().rowOf(id);
    if (!w) return false;
    bool found = false;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& x) {
      if (x.get_style_context()->has_class("highlighted")) found = true;
      if (auto* c = dynamic_cast<Gtk::Container*>(&x))
        for (auto* child : c->get_children()) walk(*child);
    };
    walk(*w);
    return found;
  }
  void shot(const std::string& name) { screenshot(*window_, name); }

  std::unique_ptr<Peer> peer_;
};

inline std::string rowTextOf(vantrel::ChatScreen& screen, const std::string& id) {
  auto* w = screen.list().rowOf(id);
  auto* row = w ? vantrel::chatMessageRowOf(*w) : nullptr;
  return row ? row->shownText() : std::string();
}

// Messages without text are skipped. The pointer refers into `s`, so it must not outlive that
// state or be kept across a change to its messages.
inline const vantrel::Message* findByText(const vantrel::ChatState& s, const std::string& text) {
  for (const auto& m : s.messages)
    if (m.text && *m.text == text) return &m;
  return nullptr;
}

}  // namespace chat_screen_gui
