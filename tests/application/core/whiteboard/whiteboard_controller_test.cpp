// Two clients on the development server's real Socket.IO board: each its own container, REST
// client and socket. Strokes, live strokes, undo, clear, blank and restore travel as the server
// broadcasts them; the server refuses a non-admin's board-wide clear.
#include "application/core/whiteboard/whiteboard_controller.h"

#include <gtest/gtest.h>

#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/models/social/app_user.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "tests/platform/socketio/pump.h"

namespace vantrel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One signed-in client with state of its own, so two of them in one process share nothing but the
// server and the thread that pumps them. The constructor logs in, fills the container's inputs,
// and only then reads the socket from it, so no provider is read while its input is still unset.
// It returns after the socket has connected or the wait has failed.
struct BoardDevice {
  platform::state::ProviderContainer container;
  std::shared_ptr<SocketService> socket;
  std::string userId;
  BoardDevice(testsupport::DevServer& server, const std::string& email) {
    auto login = server.login(email);
    const std::string token = login["accessToken"].get<std::string>();
    auto api = ApiClient::create();
    api->configure(token, login.value("refreshToken", std::string()));
    setInput(container, apiClientInputProvider, api);
    auto me = server.call("GET", "/api/users/me", nullptr, token)["user"];
    userId = me["id"].get<std::string>();
    setInput(container, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    socket = container.read(socketProvider);
    socket->setServerOrigin(server.url());
    socket->connect(token);
    // An ASSERT macro returns from its function and cannot be used in a constructor, so a failed
    // connection is recorded as a failure and construction goes on.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return socket->isConnected(); }));
  }
  // The socket goes offline while the container that provided it still exists.
  ~BoardDevice() {
    socket->disconnect();
    container.dispose();
  }
  WhiteboardNotifier& board() { return platform::state::notifierOf(container, whiteboardProvider); }
  const BoardViewState& state() { return container.read(whiteboardProvider); }
  // Runs a task to its end from plain test code by pumping events on this thread. An exception
  // inside the task is caught, carried out of the coroutine and thrown again here, so a test can
  // use EXPECT_THROW or a catch block on a server refusal.
  template <class T>
  T run(platform::Task<T> t) {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    // The lambda captures nothing and takes everything as parameters. Parameters live in the
    // coroutine's frame, while captures live in the closure, a temporary that is gone once this
    // statement ends, before the coroutine needs them again.
    [](platform::Task<T> t, bool& done, std::optional<T>& value, std::exception_ptr& error) -> platform::Task<void> {
      try {
        value = co_await std::move(t);
      } catch (...) {
        error = std::current_exception();
      }
      done = true;
    }(std::move(t), done, value, error).detach();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }));
    if (error) std::rethrow_exception(error);
    return *value;
  }
  // std::optional cannot hold void, so the task is wrapped in one that returns a dummy 0 and goes
  // through run().
  void runVoid(platform::Task<void> t) {
    run([](platform::Task<void> t) -> platform::Task<int> {
      co_await std::move(t);
      co_return 0;
    }(std::move(t)));
  }
};

class WhiteboardControllerTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // The board is reset before either client exists, so neither loads strokes left by an earlier
  // test. The wait also reads the whiteboard state: device b's is polled once a's has finished
  // loading.
  void SetUp() override {
    server_->call("POST", "/api/dev/whiteboard/reset", json::object());
    a_ = std::make_unique<BoardDevice>(*server_, "demo1@example.com");  // an admin
    b_ = std::make_unique<BoardDevice>(*server_, "demo2@example.com");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !a_->state().loading && !b_->state().loading; }));
  }
  // The devices are destroyed here and not with the fixture, so that whatever their disconnects
  // leave queued is pumped out before the next test begins.
  void TearDown() override {
    a_.reset();
    b_.reset();
    EXPECT_TRUE(testsupport::pumpUntilIdle());
  }
  // Three points from the given x, so line(0.1) runs over x = 0.1, 0.2, 0.3. Different starts tell
  // strokes apart.
  static std::vector<BoardPoint> line(double from) { return {{from, 0.1}, {from + 0.1, 0.2}, {from + 0.2, 0.3}}; }
  std::unique_ptr<BoardDevice> a_, b_;
};

TEST_F(WhiteboardControllerTest, ALiveStrokeShowsOnTheOtherBoardThenTheCommittedOne) {
  // Only a joins. Device b receives the strokes without joining, which leaves a's 1000 x 700 as
  // the one screen that counts for the reference viewport.
  a_->runVoid(a_->board().join(1000, 700));
  EXPECT_TRUE(a_->board().joined());
  a_->board().emitLiveStroke(0xFFE53935, line(0.1), BoardTool::pen, 4);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().liveStrokeOf(a_->userId) != nullptr; }));
  EXPECT_EQ(b_->state().liveStrokeOf(a_->userId)->color, 0xFFE53935u);
  EXPECT_EQ(b_->state().liveStrokeOf(a_->userId)->points.size(), 3u);

  a_->runVoid(a_->board().commitStroke(0xFFE53935, line(0.1), BoardTool::pen, 4));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().strokes.size() == 1; }));
  // No pumping happens between the wait and this check: once the committed stroke shows, the live
  // one must already be gone, or the line would be drawn twice.
  EXPECT_EQ(b_->state().liveStrokeOf(a_->userId), nullptr) << "the committed stroke replaces the live one";
  EXPECT_EQ(b_->state().strokes[0].userId, a_->userId);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return a_->state().strokes.size() == 1; }))
      << "the author's board shows it through the broadcast too";
  // The reference viewport followed the one joined screen.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().referenceViewport.width == 1000; }));

  a_->board().leave();
  a_->board().leave();
  auto log = server_->call("GET", "/api/dev/whiteboard/log")["log"];
  int leaves = 0;
  // The comparison adds 1 for a match and 0 otherwise. The count comes from the server's log
  // because the client's own state would not show a second message.
  for (const auto& e : log) leaves += e["event"] == "whiteboard:leave";
  EXPECT_EQ(leaves, 1) << "leave twice sends one whiteboard:leave";
}

TEST_F(WhiteboardControllerTest, UndoClearMineBlankAndRestoreAsTheServerDecides) {
  a_->runVoid(a_->board().commitStroke(0xFF000000, line(0.1), BoardTool::pen, 4));
  a_->runVoid(a_->board().commitStroke(0xFF000000, line(0.3), BoardTool::pen, 4));
  b_->runVoid(b_->board().commitStroke(0xFF2196F3, line(0.5), BoardTool::pen, 4));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().strokes.size() == 3; }));
  // Each commit is awaited, so the order is a, a, b and index 1 is a's second stroke. Device b's
  // stroke is the newest on the board, so an undo that took the newest of all would leave this id
  // in place and be caught.
  const std::string last = b_->state().strokes[1].id;

  a_->run(a_->board().undo());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().strokes.size() == 2; }));
  for (const auto& s : b_->state().strokes) EXPECT_NE(s.id, last) << "undo takes the author's last stroke";

  // One stroke of each user is left at this point, and only b's may survive. All checks read b's
  // state, so each change must have travelled through the server.
  a_->run(a_->board().clearMine());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().strokes.size() == 1; }));
  EXPECT_EQ(b_->state().strokes[0].userId, b_->userId);

  a_->run(a_->board().blankBoard());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().archiveAvailable && b_->state().strokes.empty(); }));
  EXPECT_TRUE(b_->state().archivedAt.has_value());
  a_->run(a_->board().restoreBoard());
  // Restoring brings back the one stroke that was blanked and turns archiveAvailable off, while
  // archivedAt stays set. Whether there is something to restore must therefore be read from
  // archiveAvailable, not from the time.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !b_->state().archiveAvailable && b_->state().strokes.size() == 1; }));
  EXPECT_TRUE(b_->state().archivedAt.has_value()) << "restore keeps the archive time";
}

TEST_F(WhiteboardControllerTest, ANonAdminsClearAllIsRefusedWithTheServersMessage) {
  a_->runVoid(a_->board().commitStroke(0xFF000000, line(0.1), BoardTool::pen, 4));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().strokes.size() == 1; }));
  // A try block is used because the message itself is compared, which EXPECT_THROW cannot do.
  try {
    b_->run(b_->board().clearAll());
    FAIL() << "a non-admin cleared the whole board";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Only an admin can clear the whole board.");
  }
  EXPECT_THROW(b_->run(b_->board().blankBoard()), std::exception);
  // That nothing arrives cannot be waited for with a condition, so a wrong broadcast gets 100 ms
  // to show up before the stroke is counted.
  testsupport::pumpFor(100ms);
  EXPECT_EQ(a_->state().strokes.size(), 1u);
}

TEST_F(WhiteboardControllerTest, ALiveStrokeOfAUserWhoLeftIsDropped) {
  b_->board().emitLiveStroke(0xFF4CAF50, line(0.2), BoardTool::pen, 6);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return a_->state().liveStrokeOf(b_->userId) != nullptr; }));
  // Only the socket goes; b's container stays until TearDown, whose destructor disconnects a
  // second time, so disconnect() has to bear being called twice.
  b_->socket->disconnect();  // the device went away mid-stroke
  ASSERT_TRUE(testsupport::pumpUntil([&] { return a_->state().liveStrokeOf(b_->userId) == nullptr; }));
}

TEST_F(WhiteboardControllerTest, OnePointSendsNothingAndLiveMessagesAreThrottledPerSender) {
  // Setting up the two devices may have logged events already, so the log is emptied to make the
  // check below speak for this stroke alone.
  server_->call("POST", "/api/dev/whiteboard/log/clear", json::object());
  a_->runVoid(a_->board().commitStroke(0xFF000000, {{0.5, 0.5}}, BoardTool::pen, 4));
  testsupport::pumpFor(100ms);
  EXPECT_TRUE(server_->call("GET", "/api/dev/whiteboard/log")["log"].empty()) << "a single point goes nowhere";
  // The receiver's throttle reads the clock: with a fake one standing still, a burst arrives at
  // one instant and only its first message is taken.
  platform::FakeClock clock;
  // Both boards run in this process and read the same clock, so stopping it stops the receiver's
  // throttle too.
  platform::Clock* before = platform::setClockForTesting(&clock);
  // The first point's x names the message: 0.0 for the first, then 0.1 to 0.4, and 0.9 for the
  // last. Seeing 0.0 at the end proves that the first was kept.
  for (int i = 0; i < 5; ++i) a_->board().emitLiveStroke(0xFF000000, line(0.1 * i), BoardTool::pen, 4);
  a_->board().emitLiveStroke(0xFF000000, line(0.9), BoardTool::pen, 4);  // the last one marks the end
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b_->state().liveStrokeOf(a_->userId) != nullptr; }));
  // Real time passes here so that late messages can arrive, while the fake clock does not move.
  testsupport::pumpFor(200ms);
  EXPECT_DOUBLE_EQ(b_->state().liveStrokeOf(a_->userId)->points[0].x, 0.0) << "whenever the rest arrived, it was dropped";
  // The same rule on one receiver, message by message: 20 ms after the taken one is too soon,
  // 30 ms is not.
  auto& board = a_->board();
  // Hands one message straight to the handler, without the server, and returns the x now on show.
  // A dropped message thus gives the earlier x, and -1 would mean that no live stroke is held.
  auto liveAt = [&](double x) {
    board.handleEvent("whiteboard:stroke:live",
                      json{{"userId", "peer"}, {"points", {{{"x", x}, {"y", 0.1}}, {{"x", x}, {"y", 0.2}}}}});
    return a_->state().liveStrokeOf("peer") ? a_->state().liveStrokeOf("peer")->points[0].x : -1.0;
  };
  EXPECT_EQ(liveAt(0.1), 0.1);
  clock.advance(20ms);
  EXPECT_EQ(liveAt(0.2), 0.1);
  // The time now stands 30 ms after the last message taken, but only 10 ms after the dropped one.
  // Acceptance shows that a dropped message does not restart the interval; otherwise a steady fast
  // sender would never be shown again.
  clock.advance(10ms);
  EXPECT_EQ(liveAt(0.3), 0.3);
  platform::setClockForTesting(before);
}

}  // namespace
}  // namespace vantrel
