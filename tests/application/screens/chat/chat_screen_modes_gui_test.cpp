// The chat page's modes against the development server under a real display: selection (marks,
// the incoming bubbles' shift, the tint, no gesture reaching a bubble, Escape), the desktop home's
// embedded panel, the time-outs of transcription and translation, a resume while a share is being
// routed, and the list's coalescing while the in-app keyboard is bound.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/home/incoming_share.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_page.h"
#include "application/core/shell/window_focus.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/features.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/async/clock.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "support/on_scope_exit.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

class ChatScreenModesGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatScreenModesGuiTest() : ChatPageTest(900, 640) {}

  // Messages written into the server's history at fixed times (a day long past, so the day chip
  // and the times never change), as `email` wrote them; newest last.
  void history(const std::string& conv, const std::string& email, const std::vector<std::pair<std::string, int>>& rows) {
    json messages = json::array();
    for (const auto& [text, minute] : rows) {
      char at[40];
      std::snprintf(at, sizeof at, "2026-03-02T09:%02d:00.000Z", minute);
      messages.push_back({{"createdAt", at}, {"type", "text"}, {"text", text}});
    }
    server_->call("POST", "/api/dev/chat/history", {{"conversationId", conv}, {"email", email}, {"messages", messages}});
  }
  const vantrel::Message* byText(const std::string& conv, const std::string& text) {
    for (const auto& m : state(conv).messages)
      if (m.text && *m.text == text) return &m;
    return nullptr;
  }
  vantrel::ChatMessageRow* rowOf(vantrel::ChatScreen& screen, const std::string& id) {
    auto* w = screen.list().rowOf(id);
    return w ? vantrel::chatMessageRowOf(*w) : nullptr;
  }
  vantrel::ChatRowSelectionLook look(vantrel::ChatScreen& screen, const std::string& id) {
    auto* row = rowOf(screen, id);
    return row ? row->selectionLook() : vantrel::ChatRowSelectionLook{};
  }
  // A press and release of `button` in the middle of the left part of a message's bubble, on the
  // window the toolkit delivers the bubble's input through.
  void click(vantrel::ChatScreen& screen, const std::string& id, guint button) {
    auto* row = rowOf(screen, id);
    ASSERT_NE(row, nullptr);
    auto& bubble = row->bubble();
    GdkWindow* window = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(bubble.gobj()));
    ASSERT_NE(window, nullptr);
    g_object_ref(window);
    const double x = bubble.input().isMine ? bubble.get_allocated_width() - 40 : 60;
    const double y = bubble.get_allocated_height() / 2.0;
    testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y, button);
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y, button);
    g_object_unref(window);
  }
  // Rows that animate (the shift) and pictures settle: two drawings 100 ms apart are the same.
  bool pumpUntilStill(Gtk::Widget& w) {
    std::vector<unsigned char> last;
    for (int i = 0; i < 100; ++i) {
      if (!pumpUntilPainted(w)) return false;
      const auto s = testsupport::drawWidgetSurface(w);
      if (!s) return false;
      std::vector<unsigned char> now(s->get_data(), s->get_data() + s->get_stride() * s->get_height());
      if (now == last) return true;
      last = std::move(now);
      bool apart = false;
      Glib::signal_timeout().connect([&] { return apart = true, false; }, 100);
      pumpUntilDone([&] { return apart; });
    }
    return false;
  }
  ::testing::AssertionResult looksLikeReference(const std::string& name) {
    if (!pumpUntilStill(*window_)) return ::testing::AssertionFailure() << name << ": never settled";
    return testsupport::looksLikeReference(*window_, "tests/application/screens/chat/reference", "chat", name);
  }
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) ++n;
    return n;
  }
};

// The chat pushed on the navigator as the app opens it, over a stand-in home page.
class PushedChat {
 public:
  PushedChat(vantrel::AppOverlayHost& host, Gtk::Window& window, const std::string& conv)
      : nav_(host, "ChatModesHome") {
    window.show_all();
    vantrel::pushChatPage(vantrel::appNavigator(), conv).detach();
    EXPECT_TRUE(pumpUntilDone([&] {
      const auto* top = vantrel::appNavigator().top();
      screen_ = top ? dynamic_cast<vantrel::ChatScreen*>(top->widget) : nullptr;
      return screen_ && screen_->get_mapped() && screen_->composer().get_mapped();
    }));
  }
  vantrel::ChatScreen& screen() { return *screen_; }
  bool onTop() const {
    const auto* top = vantrel::appNavigator().top();
    return top && top->page.type == "ChatScreen";
  }

 private:
  testsupport::chatpage::NavigatorStack nav_;
  vantrel::ChatScreen* screen_ = nullptr;
};

TEST_F(ChatScreenModesGuiTest, SelectionMarksRowsShiftsIncomingBubblesAndKeepsEveryGestureFromTheBubbles) {
  signIn();
  const auto conv = newGroup("selection");
  history(conv, "demo2@example.com", {{"are you around?", 1}, {"the train is late", 3}, {"taken back", 5}});
  history(conv, "demo1@example.com", {{"on my way", 2}, {"see you there", 4}});
  open(conv);
  vantrel::ensureFeaturesRegistered();
  PushedChat pushed(*host_, *window_, conv);
  auto& screen = pushed.screen();
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 5 && rowOf(screen, state(conv).messages[0].id); }));
  const std::string incoming = byText(conv, "the train is late")->id;
  const std::string incomingOlder = byText(conv, "are you around?")->id;
  const std::string mine = byText(conv, "see you there")->id;
  const std::string gone = byText(conv, "taken back")->id;
  peerDeletes(gone);
  ASSERT_TRUE(pumpUntilDone([&] { return byText(conv, "taken back") == nullptr || state(conv).messages[0].deleted; }));
  ASSERT_TRUE(pumpUntilDone([&] { return rowOf(screen, incoming) && rowOf(screen, mine); }));

  // Outside selection a secondary click on an incoming bubble opens its menu: the clicks reach it.
  click(screen, incoming, GDK_BUTTON_SECONDARY);
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
  vantrel::MessageActionOverlay::current()->dismiss();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() == nullptr; }));
  EXPECT_FALSE(look(screen, incoming).markShown);
  EXPECT_EQ(look(screen, incoming).inset, 0);

  screen.runMessageAction(vantrel::ChatScreen::MessageAction::select, mine);
  ASSERT_TRUE(screen.selectionBarShown());
  // Every row but the deleted one shows a mark; only the selected one is ticked and tinted.
  EXPECT_TRUE(look(screen, mine).markShown);
  EXPECT_TRUE(look(screen, mine).markSelected);
  EXPECT_TRUE(look(screen, mine).tinted);
  EXPECT_TRUE(look(screen, incoming).markShown);
  EXPECT_FALSE(look(screen, incoming).markSelected);
  EXPECT_FALSE(look(screen, incoming).tinted);
  EXPECT_FALSE(look(screen, gone).markShown);
  // Incoming bubbles glide 36 px to the right; own ones stay.
  EXPECT_EQ(look(screen, incoming).targetInset, 36);
  EXPECT_EQ(look(screen, mine).targetInset, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return look(screen, incoming).inset == 36 && look(screen, incomingOlder).inset == 36; }));
  EXPECT_EQ(look(screen, mine).inset, 0);

  // A secondary click while selecting opens no menu and changes nothing; a primary one toggles.
  click(screen, incoming, GDK_BUTTON_SECONDARY);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(vantrel::MessageActionOverlay::current(), nullptr);
  EXPECT_EQ(screen.selectionTitle(), "1 selected");
  click(screen, incoming, GDK_BUTTON_PRIMARY);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen.selectionTitle(), "2 selected");
  EXPECT_TRUE(look(screen, incoming).markSelected);
  EXPECT_TRUE(look(screen, incoming).tinted);
  EXPECT_EQ(vantrel::MessageActionOverlay::current(), nullptr);
  // The deleted message takes no toggle.
  click(screen, gone, GDK_BUTTON_PRIMARY);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen.selectionTitle(), "2 selected");
  vantrel::AppTheme::light(false).apply();
  screen.list().refreshAll();
  EXPECT_TRUE(looksLikeReference("chat_selection_mode"));

  // Escape (a real key event) ends the selection first; the chat stays.
  window_->set_focus(screen.composer().field().textView());
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen.selectionBarShown());
  EXPECT_TRUE(pushed.onTop());
  EXPECT_FALSE(look(screen, incoming).markShown);
  ASSERT_TRUE(pumpUntilDone([&] { return look(screen, incoming).inset == 0; }));
  // The bubbles take their gestures again.
  click(screen, incoming, GDK_BUTTON_SECONDARY);
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
  vantrel::MessageActionOverlay::current()->dismiss();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() == nullptr; }));
  // Nothing left to close: the next Escape leaves the chat.
  window_->set_focus(screen.composer().field().textView());
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  EXPECT_TRUE(pumpUntilDone([&] { return !pushed.onTop(); }));
}

TEST_F(ChatScreenModesGuiTest, TheDesktopPanelsChatHasNoBackOfItsOwnAndClosesThroughThePanel) {
  signIn();
  const auto conv = newGroup("panel");
  history(conv, "demo2@example.com", {{"lunch at noon?", 10}});
  history(conv, "demo1@example.com", {{"yes, the usual place", 12}});
  open(conv);
  vantrel::ensureFeaturesRegistered();
  testsupport::chatpage::NavigatorStack nav(*host_, "ChatModesHome");
  const std::size_t routes = vantrel::appNavigator().routes().size();
  // As the home's main panel builds it.
  int closes = 0;
  auto* panel = dynamic_cast<vantrel::ChatScreen*>(vantrel::buildEmbeddedChatWidget(conv, [&] { ++closes; }));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->embedded());
  nav.stack().add(*panel, "chat");
  nav.stack().set_visible_child(*panel);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 2 && panel->bodyPage() == "list"; }));
  // The panel's back arrow is its close: it clears the panel's selection, never pops a route.
  ASSERT_TRUE(panel->headerBackShown());
  EXPECT_EQ(panel->headerTitle(), "panel");
  vantrel::AppTheme::light(false).apply();
  panel->list().refreshAll();
  EXPECT_TRUE(looksLikeReference("chat_embedded_desktop"));
  panel->headerBackButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return closes == 1; }));
  EXPECT_EQ(vantrel::appNavigator().routes().size(), routes);
  // Escape with nothing open closes it the same way; a selection ends first.
  panel->runMessageAction(vantrel::ChatScreen::MessageAction::select, state(conv).messages[0].id);
  window_->set_focus(panel->composer().field().textView());
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(panel->selectionBarShown());
  EXPECT_EQ(closes, 1);
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilDone([&] { return closes == 2; }));
  EXPECT_EQ(vantrel::appNavigator().routes().size(), routes);
  nav.stack().remove(*panel);
  delete panel;
  ASSERT_TRUE(pumpUntilIdle());

  // Embedded without a close: no back arrow, and Escape leaves the key to the home around it.
  auto* bare = Gtk::make_managed<vantrel::ChatScreen>(conv, true);
  nav.stack().add(*bare, "chat");
  nav.stack().set_visible_child(*bare);
  bare->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_FALSE(bare->headerBackShown());
  window_->set_focus(bare->composer().field().textView());
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(vantrel::appNavigator().routes().size(), routes);
  EXPECT_TRUE(bare->get_mapped());
  nav.stack().remove(*bare);
  delete bare;
  ASSERT_TRUE(pumpUntilIdle());
}

// Model requests that outlast the client's receive limit get their own texts; a later try works.
TEST_F(ChatScreenModesGuiTest, TranscriptionAndTranslationTimeOutsSayWhatHappened) {
  signIn();
  const auto conv = newGroup("slow model");
  const auto voice = peerSays(conv, "a voice note's words");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  // The model answers after 1.5 s; the client waits 300 ms for it.
  struct ShortWait : platform::http::Interceptor {
    bool on = true;
    platform::Task<void> onRequest(platform::http::Request& r) override {
      const auto& p = r.path;
      if (on && (p.ends_with("/transcribe") || p.ends_with("/translate"))) r.receiveTimeout = std::chrono::milliseconds(300);
      co_return;
    }
  };
  auto api = container_->read(vantrel::apiClientInputProvider);
  auto shortWait = std::make_shared<ShortWait>();
  api->http().addInterceptor(shortWait);
  server_->call("POST", "/api/dev/delays", {{"modelMs", 1500}});
  // The server is the suite's: its model answers at once again however this test ends.
  testsupport::OnScopeExit quick([&] { server_->call("POST", "/api/dev/delays", {{"modelMs", 0}}); });
  auto toastSays = [](const std::string& text) {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == text;
  };
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::transcribe, voice);
  ASSERT_TRUE(pumpUntilDone([&] {
    return toastSays("Transcription timed out — try again; the first attempt may still finish in the background");
  }));
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::translate, voice);
  ASSERT_TRUE(pumpUntilDone([&] { return toastSays("Translation timed out — try again in a moment"); }));
  // A model that answers in time: the transcript shows.
  quick.runNow();
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::transcribe, voice);
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto i = state(conv).messages.indexOf(voice);
    return i && state(conv).messages[*i].transcript == std::optional<std::string>("a voice note's words");
  }));
  shortWait->on = false;
}

// Counts the looks at the display's clipboard the chat asks for, through the app's own source.
class CountingClipboard : public vantrel::ComposerClipboardSource {
  struct Busy {
    int& n;
    ~Busy() { --n; }
  };

 public:
  explicit CountingClipboard(std::shared_ptr<vantrel::ComposerClipboardSource> real) : real_(std::move(real)) {}
  platform::Task<std::vector<std::string>> filePaths() override {
    ++reads;
    ++busy;
    Busy done{busy};
    auto read = real_->filePaths();
    co_return co_await std::move(read);
  }
  platform::Task<std::optional<std::string>> plainText() override {
    ++busy;
    Busy done{busy};
    auto read = real_->plainText();
    co_return co_await std::move(read);
  }
  int reads = 0;
  int busy = 0;  // reads under way (the peek takes no second look while one runs)

 private:
  std::shared_ptr<vantrel::ComposerClipboardSource> real_;
};

TEST_F(ChatScreenModesGuiTest, AResumeWhileAShareIsRoutedDefersTheReloadAndTheClipboardLook) {
  signIn();
  const auto conv = newGroup("routing");
  peerSays(conv, "before the share");
  open(conv);
  openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  auto real = vantrel::composerClipboardSource();
  ASSERT_NE(real, nullptr);
  auto counting = std::make_shared<CountingClipboard>(real);
  vantrel::setComposerClipboardSource(counting);
  const std::string messages = "/api/conversations/" + conv + "/messages";
  auto settle = [&] {
    // The resume's own wait for the realtime connection, then what it started after it.
    auto online = platform::state::notifierOf(*container_, vantrel::sessionProvider).ensureRealtimeOnline();
    try {
      platform::blockOn(std::move(online), 10s);
    } catch (...) {
    }
    ASSERT_TRUE(pumpUntilIdle());
  };

  // While a share is routed: the notification and the read marking, no reload, no clipboard.
  vantrel::ShareRouteGuard::sheetOpened();
  server_->call("POST", "/api/dev/reset-log");
  vantrel::ChatScreen::notifyLifecycle("paused");
  vantrel::ChatScreen::notifyLifecycle("resumed");
  settle();
  auto& focus = platform::state::notifierOf(*container_, vantrel::windowFocusedProvider);
  focus.setFocused(false);
  focus.setFocused(true);
  ASSERT_TRUE(pumpUntilIdle());
  // A reload of its own after the resume's: a reload the resume had queued would come first.
  platform::blockOn(chat(conv).reloadLatest(), 10s);
  EXPECT_EQ(requestsTo("GET", messages), 1);
  EXPECT_EQ(counting->reads, 0);

  // The share is gone: a resume reloads and looks again, and so does a focus gain.
  vantrel::ShareRouteGuard::resetForTesting();
  server_->call("POST", "/api/dev/reset-log");
  vantrel::ChatScreen::notifyLifecycle("paused");
  vantrel::ChatScreen::notifyLifecycle("resumed");
  settle();
  ASSERT_TRUE(pumpUntilDone([&] { return requestsTo("GET", messages) == 1; }));
  // The look follows the reload on its own task: under load it may not have begun yet, and a
  // focus gain while it is pending would join it instead of looking again.
  ASSERT_TRUE(pumpUntilDone([&] { return counting->reads == 1 && counting->busy == 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  focus.setFocused(false);
  focus.setFocused(true);
  ASSERT_TRUE(pumpUntilDone([&] { return counting->reads == 2 && counting->busy == 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  // While the in-app keyboard serves a field the offers wait.
  platform::state::notifierOf(*container_, vantrel::inAppKeyboardHostBoundProvider).setBound(true);
  focus.setFocused(false);
  focus.setFocused(true);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(counting->reads, 2);
  platform::state::notifierOf(*container_, vantrel::inAppKeyboardHostBoundProvider).setBound(false);
  vantrel::setComposerClipboardSource(real);
}

TEST_F(ChatScreenModesGuiTest, WhileTheInAppKeyboardIsBoundTheListTakesNewMessagesEvery90Ms) {
  signIn();
  const auto conv = newGroup("keyboard");
  const auto first = peerSays(conv, "first");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.list().state().messages.size() == 1; }));
  auto& bound = platform::state::notifierOf(*container_, vantrel::inAppKeyboardHostBoundProvider);
  bound.setBound(true);
  platform::ScopedFakeClock clock;
  // Three arrivals wait together for the window's end.
  for (const char* t : {"one", "two", "three"}) peerSays(conv, t);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 4; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen.list().state().messages.size(), 1u);
  clock.advance(89ms);
  EXPECT_EQ(screen.list().state().messages.size(), 1u);
  clock.advance(1ms);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(screen.list().state().messages.size(), 4u);
  EXPECT_EQ(*screen.list().state().messages.front().text, "three");
  ASSERT_TRUE(pumpUntilDone([&] { return rowOf(screen, screen.list().state().messages.front().id) != nullptr; }));
  // A reaction on a shown message changes it in place: at once.
  platform::blockOn(chat(conv).react(first, "👍"), 10s);
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto i = screen.list().state().messages.indexOf(first);
    return i && !screen.list().state().messages[*i].reactions.empty();
  }));
  // Unbound: the live list at once.
  peerSays(conv, "four");
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 5; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen.list().state().messages.size(), 4u);
  bound.setBound(false);
  EXPECT_EQ(screen.list().state().messages.size(), 5u);
  // And every state straight away from then on.
  peerSays(conv, "five");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.list().state().messages.size() == 6; }));
}

// The list keeps a history reader's place by anchoring (no pin to arm): a message arriving while
// reading leaves the messages in view where they are; within 8 px of the newest end it pushes
// them up.
TEST_F(ChatScreenModesGuiTest, AnArrivalLeavesAHistoryReadersMessagesInPlaceAndPushesThemAtTheNewestEnd) {
  signIn();
  const auto conv = newGroup("anchor");
  seed(conv, 60, std::chrono::system_clock::now() - std::chrono::hours(2), 20'000);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return !state(conv).messages.empty() && screen.list().metrics().has_value(); }));
  ASSERT_TRUE(pumpUntilIdle());
  auto yOf = [&](const std::string& id) {
    auto* w = screen.list().rowOf(id);
    int x = 0, y = -100000;
    if (w) w->translate_coordinates(*window_, 0, 0, x, y);
    return y;
  };
  struct Case {
    double offset;
    bool stays;
  } cases[] = {{300, true}, {5, false}};
  int n = 0;
  for (const auto& c : cases) {
    screen.list().scroll().jumpTo(c.offset);
    ASSERT_TRUE(pumpUntilPainted(*window_));
    const auto keys = screen.list().scroll().visibleKeys();
    ASSERT_FALSE(keys.empty());
    // A message row in the middle of the viewport.
    const std::string watched = keys[keys.size() / 2];
    const int before = yOf(watched);
    const std::size_t count = state(conv).messages.size();
    peerSays(conv, "arrival " + std::to_string(++n));
    ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == count + 1; }));
    ASSERT_TRUE(pumpUntilDone([&] { return screen.list().rowOf(state(conv).messages.front().id) != nullptr; }));
    ASSERT_TRUE(pumpUntilPainted(*window_));
    if (c.stays) EXPECT_NEAR(yOf(watched), before, 1) << c.offset;
    else EXPECT_LT(yOf(watched), before - 10) << c.offset;
  }
}

}  // namespace
