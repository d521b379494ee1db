// The chat screen's state, search, pins, forward and shared links against the development server.
#include "application/core/chat/links/chat_links_store.h"
#include "application/core/chat/screen/chat_forward.h"
#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/chat/screen/chat_screen_controller.h"
#include "application/core/chat/search/chat_search.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/window_focus.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

namespace {

// Stands in for the message list widget, which is built elsewhere: every row is 100 px tall and
// the rows within a viewport of 800 px plus 1200 px either side are built. Offsets as in the
// reversed list (0 the newest end).
class ScriptedListSurface : public vantrel::ChatListSurface {
 public:
  // Takes a function rather than a list, so each question is answered from the messages held at
  // that moment, including ones that arrived after the surface was made.
  explicit ScriptedListSurface(std::function<vantrel::MessageList()> messages) : messages_(std::move(messages)) {}
  std::optional<vantrel::ChatScrollMetrics> metrics() const override {
    // With 40 messages the extent is 4000 - 800 = 3200. Eight or fewer fit the viewport, and the
    // clamp keeps the extent at 0.
    const double max = std::max(0.0, static_cast<double>(messages_().size()) * 100 - 800);
    return vantrel::ChatScrollMetrics{offset, 0, max, 800};
  }
  bool isMessageBuilt(const std::string& id) const override {
    const auto list = messages_();
    const auto at = list.indexOf(id);
    if (!at) return false;
    // Index 0 is the newest message and sits at offset 0. At offset 1500 the built rows have tops
    // from 300 to 3500, which are the indices 3 to 35.
    const double top = static_cast<double>(*at) * 100;
    return top >= offset - 1200 && top <= offset + 800 + 1200;
  }
  // The offset is stored as given, without clamping to the extent, so a short list can be placed
  // at any offset.
  void jumpTo(double o) override {
    offset = o;
    ++jumps;
  }
  // Lands at once and ignores the duration, so a test sees the final offset without waiting for an
  // animation.
  void animateTo(double o, std::chrono::milliseconds) override { offset = o; }
  // Records the id without moving the offset. Whether the row is built therefore still depends on
  // an earlier jump.
  void revealMessage(const std::string& id, double, std::chrono::milliseconds) override { revealed = id; }

  double offset = 0;
  int jumps = 0;
  std::string revealed;

 private:
  std::function<vantrel::MessageList()> messages_;
};

class ChatScreenIntegrationTest : public testsupport::ChatTest {
 protected:
  // Counts entries of the server's request log with exactly this method and path. Tests clear the
  // log after their setup, otherwise requests made while opening the chat would be counted too.
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) ++n;
    return n;
  }
  // The surface is passed as a bare pointer. Tests declare it before the controller, so it is
  // destroyed after it.
  std::unique_ptr<vantrel::ChatScreenController> screen(const std::string& conv, vantrel::ChatListSurface* list,
                                                        vantrel::ChatScreenHooks hooks = {}) {
    return std::make_unique<vantrel::ChatScreenController>(*container_, conv, list, std::move(hooks));
  }
};

TEST_F(ChatScreenIntegrationTest, SearchInAPlainChatAsksTheServerWithFilters) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  peerSays(conv, "Hello World");
  peerSays(conv, "see HTTPS://Docs.Example/guide");
  peerSays(conv, "nothing here");
  open(conv);
  server_->call("POST", "/api/dev/reset-log");

  // The query matches "Hello World" despite its capitals and outer spaces.
  auto found = platform::blockOn(vantrel::runChatSearch(*container_, conv, vantrel::ChatSearchFilter::all, "  WORLD "));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "Hello World");
  // An empty query with the links filter asks for every message with a link; the capitals in the
  // scheme do not hide it.
  auto links = platform::blockOn(vantrel::runChatSearch(*container_, conv, vantrel::ChatSearchFilter::links, ""));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text, "see HTTPS://Docs.Example/guide");
  EXPECT_EQ(requestsTo("GET", "/api/conversations/" + conv + "/messages/search"), 2);
}

TEST_F(ChatScreenIntegrationTest, SearchInAnEncryptedChatNeverAsksTheServer) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  open(conv);
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  // Encryption was switched on at the server, so the device has to fetch the conversation again.
  // Searching before the flag arrives could still treat the chat as a plain one.
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::conversationByIdProvider(conv))->e2eEnabled; }));
  // Decrypted copies the device holds; the server only ever had ciphertext.
  std::vector<json> rows;
  // The odd numbers carry the searched words, which makes 130 matches among 260 rows. The times
  // are a second apart, so the highest number is the newest.
  for (int i = 0; i < 260; ++i)
    rows.push_back({{"id", "local" + std::to_string(i)}, {"conversationId", conv}, {"senderId", peerId_},
                    {"type", "text"}, {"text", i % 2 ? "secret plan " + std::to_string(i) : "other"},
                    {"createdAt", vantrel::formatIsoTime(vantrel::Timestamp(std::chrono::seconds(1'700'000'000 + i)))}});
  platform::blockOn(db_->upsertMessages(rows));
  server_->call("POST", "/api/dev/reset-log");

  auto found = platform::blockOn(vantrel::runChatSearch(*container_, conv, vantrel::ChatSearchFilter::text, "SECRET"));
  ASSERT_EQ(found.size(), 50u);  // the newest 50 of 130 matches, over two stored pages
  EXPECT_EQ(found.front().id, "local259");
  // Matches are two apart, so the fiftieth one back from 259 is 259 - 2 * 49 = 161.
  EXPECT_EQ(found.back().id, "local161");
  EXPECT_EQ(requestsTo("GET", "/api/conversations/" + conv + "/messages/search"), 0);
}

TEST_F(ChatScreenIntegrationTest, PinThenUnpinThroughTheServer) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const auto id = peerSays(conv, "pin me");
  auto& c = open(conv);
  // Waits for the realtime event first and reloads the chat if it does not come in time. The
  // lookup below dereferences the index, so the message must be present.
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.indexOf(id).has_value(); }) || [&] {
    platform::blockOn(c.reloadLatest());
    return state(conv).messages.indexOf(id).has_value();
  }());
  const auto message = state(conv).messages[*state(conv).messages.indexOf(id)];
  // An empty result means success; a refused request gives the text to show, as the unknown
  // message does below.
  EXPECT_EQ(platform::blockOn(vantrel::pinChatMessage(*container_, conv, message)), std::nullopt);
  auto pinned = container_->read(vantrel::conversationByIdProvider(conv));
  ASSERT_TRUE(pinned && pinned->hasPinnedMessage());
  EXPECT_EQ(*pinned->pin->messageId, id);
  const auto banner = vantrel::pinnedBannerFor(*pinned, std::nullopt, false);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->previewText, "pin me");

  EXPECT_EQ(platform::blockOn(vantrel::dismissPinnedMessage(*container_, conv)), std::nullopt);
  EXPECT_FALSE(container_->read(vantrel::conversationByIdProvider(conv))->hasPinnedMessage());
  // A message the server does not know: the error text, and nothing changes.
  auto unknown = message;
  // The id is the one thing changed in the copy, so the refusal can be laid to it.
  unknown.id = "no-such-message";
  EXPECT_EQ(platform::blockOn(vantrel::pinChatMessage(*container_, conv, unknown)), std::optional<std::string>("Message not found."));
  EXPECT_FALSE(container_->read(vantrel::conversationByIdProvider(conv))->hasPinnedMessage());

  // Signed out while the answer is on its way: the disposed list is not touched.
  bool ended = false;
  // The coroutine uses the lambda's captures after it suspends, so the lambda has a name and is
  // declared before the scope that runs it. Being torn down is an accepted ending; the flag is set
  // on either path.
  auto pinning = [&]() -> platform::Task<void> {
    try {
      co_await vantrel::pinChatMessage(*container_, conv, message);
    } catch (const platform::OwnerGone&) {
    }
    ended = true;
  };
  platform::TaskScope scope;
  scope.spawn(pinning);
  // The container goes while the request is still running. The wait below then proves that the
  // task ends instead of hanging on an owner that no longer exists.
  container_->dispose();
  container_.reset();
  EXPECT_TRUE(pumpUntil([&] { return ended; })) << "the request never ended";
}

TEST_F(ChatScreenIntegrationTest, ForwardSendsOldestFirstAndReportsWhatWasNotSent) {
  signIn("demo1@example.com", false);
  const auto from = newGroup("from");
  const auto to = newGroup("to");
  // The seconds set the order in time, independently of the order in which messages are handed
  // over.
  auto text = [&](const std::string& id, int sec, const std::string& t) {
    vantrel::Message m;
    m.id = id;
    m.conversationId = from;
    m.senderId = peerId_;
    m.type = "text";
    m.text = t;
    m.createdAt = vantrel::Timestamp(std::chrono::seconds(1'700'000'000 + sec));
    return m;
  };
  // Chosen newest first, as a selection hands them.
  auto report = platform::blockOn(
      vantrel::forwardMessages(*container_, to, {text("c", 3, "third"), text("b", 2, "second"), text("a", 1, "first")}),
      10s);
  EXPECT_TRUE(report.everythingSent());
  EXPECT_EQ(vantrel::forwardToast(report, "to", false).text, "Forwarded to to");
  ASSERT_TRUE(pumpUntil([&] { return serverMessages(to).size() == 3; }));
  const auto sent = serverMessages(to);
  // The messages were handed over as third, second, first, so this order shows that they were
  // sorted by time before sending.
  EXPECT_EQ(sent[0]["text"], "first");
  EXPECT_EQ(sent[2]["text"], "third");
  EXPECT_EQ(sent[0]["forwarded"], true);

  // An album reference cannot be forwarded, and neither can an encrypted file whose key would have
  // to go along into this chat. Both are older than "fourth", so they come first in sending order
  // and must not stop it.
  auto album = text("album", 4, "");
  album.type = "galleryAlbum";
  album.galleryAlbum = vantrel::GalleryAlbumRef{};
  auto sealed = text("sealed", 5, "");
  sealed.type = "image";
  sealed.media = vantrel::MediaInfo{};
  sealed.media->url = "/api/media/files/f_sealed";
  sealed.media->encryptedFile = true;
  sealed.media->fileKey = "c2VjcmV0LWtleQ==";
  sealed.media->fileNonce = "bm9uY2U=";
  report = platform::blockOn(vantrel::forwardMessages(*container_, to, {album, sealed, text("d", 6, "fourth")}), 10s);
  EXPECT_EQ(report.sent, 1);
  EXPECT_EQ(report.notSent, 2);
  EXPECT_TRUE(report.fileKeyRefused);
  const auto toast = vantrel::forwardToast(report, "to", false);
  EXPECT_NE(toast.kind, vantrel::ForwardToastKind::success);
  // Checks the beginning of the text; whatever follows, such as a reason, is left open.
  EXPECT_EQ(toast.text.rfind("Forwarded to to; 2 could not be sent", 0), 0u);
  ASSERT_TRUE(pumpUntil([&] { return serverMessages(to).size() == 4; }));
  // Searches the whole stored conversation, so the key would be found in any field it had slipped
  // into.
  EXPECT_EQ(serverMessages(to).dump().find("c2VjcmV0LWtleQ=="), std::string::npos);  // the key never left
}

TEST_F(ChatScreenIntegrationTest, DeleteSelectedAsksWithTheMixedScopeAndDeletesOwnMessagesOnly) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  const auto peer = peerSays(conv, "peer's");
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 1; }));
  // Sent after the peer's message, so "two" is the newest one and a receipt for it also covers
  // "one".
  for (const char* t : {"one", "two"}) ASSERT_TRUE(platform::blockOn(c.send({{"text", t}}, true), 10s));
  // The peer's device received them (a delivery receipt covers every earlier message).
  const std::string two = state(conv).messages.front().id;
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"}, {"event", "receipt:delivered"},
                 {"payload", {{"conversationId", conv}, {"messageId", two}}}});
  ASSERT_TRUE(pumpUntil([&] {
    int n = 0;
    // Counts own messages that somebody else has received. The peer's message is in the list too
    // but must not raise the count above two.
    for (const auto& m : state(conv).messages) n += m.deliveredToOthers(meId_) ? 1 : 0;
    return n == 2;
  }));
  // "three" waits in the outbox: nobody has it yet.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  // Sending offline reports false, yet the message stays in the list as pending, which gives the
  // selection its undelivered part.
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "three"}}, true), 10s));
  ASSERT_TRUE(state(conv).messages.front().pending);
  ASSERT_EQ(state(conv).messages.size(), 4u);
  // Back online before deleting, because deletion for everyone has to reach the server.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);

  std::optional<vantrel::ChatDeleteDialog> asked;
  vantrel::ChatScreenHooks hooks;
  // Keeps the dialog for the checks below and answers yes at once, as a user confirming would.
  hooks.confirmDelete = [&](vantrel::ChatDeleteDialog d) -> platform::Task<std::optional<bool>> {
    asked = d;
    co_return true;
  };
  ScriptedListSurface list([&] { return state(conv).messages; });
  auto s = screen(conv, &list, hooks);
  // Runs over a copy of the list, so nothing that happens during the toggling can disturb the
  // loop.
  for (const auto& m : state(conv).messages.toVector()) s->toggleSelect(m.id);
  EXPECT_EQ(s->selection().size(), 4u);
  platform::blockOn(s->deleteSelected(), 10s);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->title, "Delete message?");
  // Four messages are selected, but the peer's is left out of the count. Of the three own ones two
  // were delivered and one was not, which calls for the mixed wording.
  EXPECT_EQ(asked->message,
            "Delete 3 messages? Some were already delivered and will be deleted for everyone; others only on your side.");
  EXPECT_FALSE(s->selection().active());
  // Delivered ones are deleted on the server; the undelivered one only here; the peer's stays.
  ASSERT_TRUE(pumpUntil([&] {
    int deleted = 0;
    // The key may be absent on messages that were not deleted, hence the default.
    for (const auto& m : serverMessages(conv)) deleted += m.value("deleted", false) ? 1 : 0;
    return deleted == 2;
  }));
  const auto& after = state(conv).messages;
  ASSERT_TRUE(after.indexOf(peer));
  EXPECT_FALSE(after[*after.indexOf(peer)].deleted);
  for (const auto& m : after) {
    // Locally all three own messages are marked as deleted, including the one the server does not
    // count.
    if (m.senderId == meId_) {
      EXPECT_TRUE(m.deleted) << m.id;
    }
  }
}

TEST_F(ChatScreenIntegrationTest, AReconnectReloadsEachOpenChatOnce) {
  signIn();
  const auto a = newGroup("a");
  const auto b = newGroup("b");
  open(a);
  open(b);
  ScriptedListSurface listA([&] { return state(a).messages; });
  ScriptedListSurface listB([&] { return state(b).messages; });
  auto screenA = screen(a, &listA);
  auto screenA2 = screen(a, &listA);  // a second screen of the same chat adds no reload
  auto screenB = screen(b, &listB);
  // One more listener on the chat's state; like the second screen, it must not add a reload.
  auto extra = container_->listen(vantrel::chatProvider(a), [](auto*, const vantrel::ChatState&) {});
  // Lets the first loads finish, so that none of them lands in the log after it is cleared.
  ASSERT_TRUE(pumpUntilIdle());
  server_->call("POST", "/api/dev/reset-log");

  auto socket = container_->read(vantrel::socketProvider);
  server_->call("POST", "/api/dev/disconnect-sockets");
  // The loss must be seen before connecting again. Otherwise the next wait could pass at once on
  // the old connection.
  ASSERT_TRUE(pumpUntil([&] { return !socket->isConnected(); }));
  socket->connect(token_);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  ASSERT_TRUE(pumpUntil([&] { return !chat(a).reloadRunning() && !chat(b).reloadRunning(); }));
  ASSERT_TRUE(pumpUntilDelivered());
  // Exactly one, although two screens and a listener are attached to this chat. Zero would mean
  // that messages missed while offline were not fetched.
  EXPECT_EQ(requestsTo("GET", "/api/conversations/" + a + "/messages"), 1);
  EXPECT_EQ(requestsTo("GET", "/api/conversations/" + b + "/messages"), 1);
}

TEST_F(ChatScreenIntegrationTest, IncomingMessagesStickAtTheBottomOrRaiseTheBadge) {
  signIn();
  const auto conv = newGroup();
  // Forty rows make the list 3200 px scrollable, so the offsets used below lie inside it.
  seed(conv, 40, std::chrono::system_clock::now() - 1h, 1000);
  open(conv);
  ScriptedListSurface list([&] { return state(conv).messages; });
  std::vector<vantrel::ScrollChromeState> chrome;
  vantrel::ChatScreenHooks hooks;
  hooks.chromeChanged = [&](const vantrel::ScrollChromeState& s) { chrome.push_back(s); };
  auto s = screen(conv, &list, hooks);
  ASSERT_TRUE(pumpUntilIdle());

  // At exactly 120 px the list follows the newest end.
  list.offset = 120;
  s->onScroll();
  EXPECT_FALSE(s->scrollChrome().showScrollDown);
  peerSays(conv, "while at the bottom");
  // The newest end is offset 0, and a jump and an animation both store it here, so either way of
  // following passes.
  ASSERT_TRUE(pumpUntil([&] { return list.offset == 0; }));
  EXPECT_EQ(s->scrollChrome().unreadBelow, 0);

  // Reading history: the button shows and counts, the list stays.
  list.offset = 1500;
  s->onScroll();
  EXPECT_TRUE(s->scrollChrome().showScrollDown);
  peerSays(conv, "while reading history");
  ASSERT_TRUE(pumpUntil([&] { return s->scrollChrome().unreadBelow == 1; }));
  // Moving the list here would pull the reader away from the history being read; the badge alone
  // reports the new message.
  EXPECT_EQ(list.offset, 1500);
  EXPECT_EQ(vantrel::formatScrollDownBadgeCount(s->scrollChrome().unreadBelow), std::optional<std::string>("1"));
  // Back within the zone: hidden and forgotten.
  list.offset = 100;
  s->onScroll();
  EXPECT_FALSE(s->scrollChrome().showScrollDown);
  EXPECT_EQ(s->scrollChrome().unreadBelow, 0);
}

TEST_F(ChatScreenIntegrationTest, IncomingMessagesAreReadAloudOneAfterAnotherInArrivalOrder) {
  signIn();
  const auto conv = newGroup();
  open(conv);
  ScriptedListSurface list([&] { return state(conv).messages; });
  std::vector<std::string> spoken;
  // The first counts calls that have not finished, the second counts calls that began while
  // another was running.
  int running = 0, overlapped = 0;
  vantrel::ChatScreenHooks hooks;
  // With reading limited to others' messages, the own message sent below must stay silent.
  hooks.readAloudSwitches = [] {
    vantrel::ReadAloudSwitches s;
    s.enabled = s.autoEnabled = s.othersOnly = true;
    return s;
  };
  // The chat is a group, and nothing may be replaced: a replacing call would cut off a message
  // still being read.
  hooks.speakMessages = [&](std::vector<vantrel::Message> messages, bool group, bool replace) -> platform::Task<void> {
    EXPECT_TRUE(group);
    EXPECT_FALSE(replace);
    overlapped += running > 0 ? 1 : 0;
    ++running;
    for (const auto& m : messages) spoken.push_back(m.text.value_or(""));
    // Keeps each call open for a while. Without the pause the calls would finish at once and an
    // overlap could go unseen.
    co_await platform::delay(50ms);
    --running;
  };
  auto s = screen(conv, &list, hooks);
  ASSERT_TRUE(pumpUntilIdle());
  peerSays(conv, "first");
  ASSERT_TRUE(pumpUntil([&] { return spoken.size() == 1; }));
  const auto second = peerSays(conv, "second");
  // Arrived before the own message goes out: one arriving under a pending own message is not new at the head.
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.indexOf(second).has_value(); }));
  ASSERT_TRUE(platform::blockOn(chat(conv).send({{"text", "my own"}}, true), 10s));
  peerSays(conv, "third");
  // Also waits for the last call to end, since it still writes to these local counters after its
  // pause.
  ASSERT_TRUE(pumpUntil([&] { return spoken.size() == 3 && running == 0; }));
  EXPECT_EQ(spoken, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(overlapped, 0);
}

TEST_F(ChatScreenIntegrationTest, TheDividerMarksTheOldestUnreadWhileTheWindowIsUnfocused) {
  signIn();
  const auto conv = newGroup();
  peerSays(conv, "read before");
  // Its realtime event first: one arriving after the refresh below would count it again.
  ASSERT_TRUE(pumpUntil([&] {
    const auto c = container_->read(vantrel::conversationByIdProvider(conv));
    return c && c->unreadCount == 1;
  }));
  // Makes the first message read on the server and the refresh brings that here, so the divider
  // has three unread messages to mark and not four.
  server_->call("POST", "/api/conversations/" + conv + "/read", json::object(), token_);
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  ASSERT_EQ(container_->read(vantrel::conversationByIdProvider(conv))->unreadCount, 0);
  open(conv);
  auto& focus = platform::state::notifierOf(*container_, vantrel::windowFocusedProvider);
  // Focus is taken away before the screen exists, so the new messages are not treated as seen on
  // arrival.
  focus.setFocused(false);
  ScriptedListSurface list([&] { return state(conv).messages; });
  auto s = screen(conv, &list);
  ASSERT_TRUE(pumpUntilIdle());
  std::vector<std::string> ids;
  // Collected in sending order, which makes the first id the oldest unread message and the place
  // for the divider.
  for (const char* t : {"u1", "u2", "u3"}) ids.push_back(peerSays(conv, t));
  // The message read earlier plus the three new ones.
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 4; }));
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  // The count follows the list's unread counts, which may arrive after the messages themselves.
  ASSERT_TRUE(pumpUntil([&] { return s->dividerAnchorId() == ids[0] && s->dividerUnreadCount() == 3; }))
      << "divider above " << s->dividerAnchorId().value_or("none") << " counting " << s->dividerUnreadCount();
  EXPECT_TRUE(s->dividerVisible());
  EXPECT_EQ(vantrel::jumpToUnreadText(s->dividerUnreadCount(), false), "3 new messages");
  // Scrolled into history: the jump-to-unread chip shows with the button.
  list.offset = 200;
  s->onScroll();
  EXPECT_TRUE(s->showJumpToUnread());

  focus.setFocused(true);
  // Focus ends the divider in two steps: it stops being visible while its anchor remains, and the
  // anchor is cleared afterwards.
  ASSERT_TRUE(pumpUntil([&] { return !s->dividerVisible(); }));
  EXPECT_TRUE(s->dividerAnchorId());  // fading where it stands
  ASSERT_TRUE(pumpUntil([&] { return !s->dividerAnchorId(); }));
}

TEST_F(ChatScreenIntegrationTest, LoadMoreNearTheOldestEndRunsOnce) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  seed(conv, 300, std::chrono::system_clock::now() - 1h, 1000);
  open(conv);
  const auto before = state(conv).messages.size();
  // Older messages must still be waiting on the server, or there would be no page to load.
  ASSERT_LT(before, 300u);
  ScriptedListSurface list([&] { return state(conv).messages; });
  auto s = screen(conv, &list);
  ASSERT_TRUE(pumpUntilIdle());
  server_->call("POST", "/api/dev/reset-log");
  // 100 px short of the oldest end, close enough to start loading.
  list.offset = list.metrics()->maxExtent - 100;
  s->onScroll();
  // The flag is already set when the scroll handler returns, and that is what holds back the
  // second call below.
  EXPECT_TRUE(s->loadMoreInFlight());
  s->onScroll();  // past the line again while the page is on its way
  ASSERT_TRUE(pumpUntil([&] { return !s->loadMoreInFlight(); }));
  EXPECT_GT(state(conv).messages.size(), before);
  // Two scroll events, one request: a second one would have fetched a page for nothing.
  EXPECT_EQ(requestsTo("GET", "/api/conversations/" + conv + "/messages"), 1);
}

TEST_F(ChatScreenIntegrationTest, JumpToAMessageThreeThousandBackLoadsAndHighlightsIt) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  seed(conv, 3100, std::chrono::system_clock::now() - 10h, 1000);
  open(conv);
  const auto all = serverMessages(conv);  // oldest first
  // With 3100 messages this is index 99 from the oldest, which leaves 3000 newer ones after it.
  const std::string target = all[all.size() - 1 - 3000]["id"];
  ScriptedListSurface list([&] { return state(conv).messages; });
  auto s = screen(conv, &list);
  // The target lies outside what opening loaded, so the jump has to fetch it.
  ASSERT_FALSE(state(conv).messages.indexOf(target));

  platform::blockOn(s->scrollToMessage(target), 60s);
  ASSERT_TRUE(state(conv).messages.indexOf(target));
  EXPECT_EQ(list.revealed, target);
  // The row counts as built when the offset is close to it: for index 3000, with its top at
  // 300000, between 298000 and 301200. Revealing alone does not move the offset, so a jump must
  // have come first.
  EXPECT_TRUE(list.isMessageBuilt(target));
  EXPECT_EQ(s->highlightedId(), std::optional<std::string>(target));
  EXPECT_FALSE(s->jumpInProgress());
  // The highlight ends 1.4 s later.
  ASSERT_TRUE(pumpUntil([&] { return !s->highlightedId(); }, 5s));

  // A message nobody has: back to the newest end with the toast.
  std::string toast;
  vantrel::ChatScreenHooks hooks;
  hooks.toast = [&](vantrel::ChatToastKind, const std::string& t) { toast = t; };
  // A second screen on the same list, which the first jump left far back in history. The return to
  // offset 0 is therefore a real move.
  auto s2 = screen(conv, &list, hooks);
  platform::blockOn(s2->scrollToMessage("no-such-id"), 60s);
  EXPECT_EQ(toast, "Couldn't find the original message");
  EXPECT_EQ(list.offset, 0);
}

TEST_F(ChatScreenIntegrationTest, SharedLinksStoreLoadsFromTheServerAndKeepsASnapshot) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  // The full stop after the first link and the brackets around the second are not part of the
  // links, while the letter case is kept as written.
  peerSays(conv, "read HTTPS://Docs.Example/Guide. and (https://b.example/x)");
  peerSays(conv, "no links");
  auto value = waitForValue(vantrel::chatSharedLinksProvider(conv));
  ASSERT_TRUE(pumpUntil([&] {
    // A value alone is not enough: it may be there while a load is still running, so the wait also
    // asks for the load to end.
    const auto& v = container_->read(vantrel::chatSharedLinksProvider(conv));
    return v.hasValue() && v.value().size() == 2 &&
           !platform::state::notifierOf(*container_, vantrel::chatSharedLinksProvider(conv)).loadRunning();
  }));
  std::vector<std::string> urls;
  for (const auto& l : container_->read(vantrel::chatSharedLinksProvider(conv)).value()) urls.push_back(l.url);
  // Sorting makes the check independent of the store's order. Capitals sort before small letters,
  // so the "HTTPS" link comes first.
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"HTTPS://Docs.Example/Guide", "https://b.example/x"}));
  // The links are also kept in the local database under the conversation's own key. The size
  // counts links, not messages.
  const auto snapshot = platform::blockOn(db_->loadSnapshot(vantrel::chatLinksCacheKey(conv)));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->size(), 2u);
}

TEST_F(ChatScreenIntegrationTest, TheServersDeployWarningReachesTheBubbleState) {
  signIn();
  // Starts from the quiet state, so the wait below cannot pass on an earlier warning.
  EXPECT_FALSE(container_->read(vantrel::deployWarningProvider).active);
  server_->call("POST", "/api/dev/deploy-warning", {{"phase", "pending"}, {"detail", "v2"}});
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::deployWarningProvider).active; }));
  const auto w = container_->read(vantrel::deployWarningProvider);
  EXPECT_EQ(w.phase, vantrel::DeployWarningPhase::pending);
  EXPECT_EQ(vantrel::deployWarningTexts(w.phase, false).subtitle, std::optional<std::string>("You might experience interruptions"));
  server_->call("POST", "/api/dev/deploy-warning", {{"phase", "success"}});
  // Waits for the phase and not for the active flag, which is already true from the pending
  // warning.
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::deployWarningProvider).phase == vantrel::DeployWarningPhase::success; }));
  server_->call("POST", "/api/dev/deploy-warning", {{"active", false}});
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vantrel::deployWarningProvider).active; }));
}

TEST_F(ChatScreenIntegrationTest, ASharedMediaReplyRequestStartsOneReply) {
  signIn();
  const auto conv = newGroup();
  const auto photo = peerSays(conv, "the photo");
  // Queued while no chat of the conversation listens: not acted on when it opens later.
  vantrel::queueSharedMediaAction(*container_, conv, {photo, true});
  // The request above is already queued at this point, and the screen that is made next must leave
  // it alone.
  open(conv);
  ScriptedListSurface list([&] { return state(conv).messages; });
  std::string toast;
  vantrel::ChatScreenHooks hooks;
  hooks.toast = [&](vantrel::ChatToastKind, const std::string& t) { toast = t; };
  auto s = screen(conv, &list, hooks);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(s->replyTo());

  // The same request again, now with a screen listening: the difference in outcome comes from the
  // timing alone.
  vantrel::queueSharedMediaAction(*container_, conv, {photo, true});
  ASSERT_TRUE(pumpUntil([&] { return s->replyTo().has_value(); }));
  EXPECT_EQ(s->replyTo()->id, photo);
  EXPECT_TRUE(container_->read(vantrel::pendingSharedMediaActionsProvider).empty());  // taken out

  vantrel::queueSharedMediaAction(*container_, conv, {"gone-everywhere", true});
  // A longer wait than usual, because the search for the message has to give up before the toast
  // appears.
  ASSERT_TRUE(pumpUntil([&] { return !toast.empty(); }, 20s));
  EXPECT_EQ(toast, "Couldn't find the original message");
  EXPECT_EQ(s->replyTo()->id, photo);  // unchanged
}

TEST_F(ChatScreenIntegrationTest, MediaListingPagesWithBefore) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  json rows = json::array();
  const auto start = std::chrono::system_clock::now() - 2h;
  for (int i = 0; i < 70; ++i) {
    const auto at = std::chrono::time_point_cast<std::chrono::microseconds>(start + std::chrono::seconds(i));
    json row = {{"createdAt", vantrel::formatIsoTime(at)}, {"type", "text"}, {"text", "x"}};
    // Every tenth row stays text, which leaves 63 images of 70 rows. The new row is built from the
    // old one's time before it replaces it.
    if (i % 10 != 9) row = {{"createdAt", row["createdAt"]}, {"type", "image"}, {"media", {{"url", "/api/media/files/f" + std::to_string(i)}}}};
    rows.push_back(row);
  }
  server_->call("POST", "/api/dev/chat/history", {{"conversationId", conv}, {"email", "demo2@example.com"}, {"messages", rows}});
  auto first = platform::blockOn(vantrel::fetchChatMedia(api_, conv));
  // One page holds 60 items and skips the text rows.
  ASSERT_EQ(first.size(), 60u);
  EXPECT_GT(first.front().createdAt, first.back().createdAt);
  // The oldest time of the first page asks for the next one. The bound is exclusive, otherwise
  // that item would come back a second time.
  auto second = platform::blockOn(vantrel::fetchChatMedia(api_, conv, first.back().createdAt));
  EXPECT_EQ(second.size(), 3u);  // 63 images in all
  for (const auto& item : second) EXPECT_LT(item.createdAt, first.back().createdAt);
  // Groups point into the list by index, and the first group starts at the newest item. This holds
  // even if the rows happen to straddle midnight.
  EXPECT_EQ(vantrel::groupMediaByDay(first).front().firstIndex, 0u);
}

}  // namespace
