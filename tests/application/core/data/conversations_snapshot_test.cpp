// The stored conversation snapshot follows realtime merges debounced: a burst of pushes is one
// write of the latest rows (each pushed conversation's row once, no other row), and nothing
// queued is lost when the list goes away or the user changes.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/shell/home_first_frame.h"
#include "application/models/social/app_user.h"
#include "platform/async/async.h"
#include "platform/async/worker_pool.h"
#include "platform/state/state.h"
#include "tests/support/test_env.h"

using namespace std::chrono_literals;
using nlohmann::json;
using vantrel::ConversationsNotifier;
using vantrel::conversationsProvider;

namespace {

json conversation(const std::string& id, const std::string& preview) {
  return {{"id", id},          {"type", "direct"},         {"members", {"u_me", "u_" + id}},
          {"createdBy", "u_me"}, {"lastMessagePreview", preview}, {"unreadCount", 1}};
}

// A database in `dir` whose stored snapshot holds `n` conversations, "c0" first.
std::shared_ptr<vantrel::LocalDb> storedListOf(int n, const testsupport::TempDir& dir) {
  auto db = std::make_shared<vantrel::LocalDb>(dir.path().string());
  platform::blockOn(db->init());
  std::vector<json> stored;
  for (int i = 0; i < n; ++i) stored.push_back(conversation("c" + std::to_string(i), "p"));
  platform::blockOn(db->saveSnapshot(ConversationsNotifier::kSnapshotKey, stored));
  return db;
}

// Builds the list over `db` and runs the main context until its snapshot is shown (about 10 s at most).
std::unique_ptr<platform::state::ProviderContainer> listOver(const std::shared_ptr<vantrel::LocalDb>& db) {
  auto c = std::make_unique<platform::state::ProviderContainer>();
  vantrel::setInput(*c, vantrel::localDbInputProvider, db);
  c->read(conversationsProvider);
  for (int i = 0; i < 10000 && !c->read(conversationsProvider).hasValue(); ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  return c;
}

class ConversationsSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::blockOn(db_->init());
    platform::blockOn(db_->saveSnapshot(ConversationsNotifier::kSnapshotKey,
                                        {conversation("c1", "old"), conversation("c2", "old"), conversation("c3", "old")}));
    // A second connection counts every stored conversation row a push rewrites from now on.
    watcher_ = std::make_unique<vantrel::SqliteDatabase>(db_->path());
    watcher_->exec(
        "CREATE TABLE snapshot_writes (id TEXT);"
        "CREATE TRIGGER count_snapshot_writes AFTER UPDATE ON snapshot_rows BEGIN "
        "INSERT INTO snapshot_writes VALUES (NEW.id); END;");
    container_ = listOver(db_);
    ASSERT_TRUE(container_->read(conversationsProvider).hasValue());
  }
  void TearDown() override {
    if (container_) container_->dispose();
  }

  void push(const std::string& id, const std::string& preview) {
    platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider)
                          .mergeConversation(conversation(id, preview)));
  }
  int writes() {
    platform::blockOn(db_->loadSnapshot("sync"));  // after every job posted before it
    auto st = watcher_->prepareUncached("SELECT count(*) FROM snapshot_writes");
    EXPECT_TRUE(st.step());
    return static_cast<int>(st.integer(0));
  }
  std::map<std::string, std::string> storedPreviews() {
    std::map<std::string, std::string> out;
    const auto stored = platform::blockOn(db_->loadSnapshot(ConversationsNotifier::kSnapshotKey));
    for (const auto& c : stored.value()) out[c["id"]] = c["lastMessagePreview"];
    return out;
  }

  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  std::shared_ptr<vantrel::LocalDb> db_ = std::make_shared<vantrel::LocalDb>(dir_.path().string());
  std::unique_ptr<vantrel::SqliteDatabase> watcher_;
  std::unique_ptr<platform::state::ProviderContainer> container_;
};

// A push after a quiet spell is stored in the same turn of the loop, with no wake-up of its own
// later; a burst right behind it is written at most once per kSnapshotWriteDelay, the latest rows
// last, and never row by row.
TEST_F(ConversationsSnapshotTest, APushIsStoredAtOnceAndABurstAtMostOncePerDelay) {
  using std::chrono::milliseconds;
  push("c1", "first");
  clock_.advance(milliseconds::zero());  // a timer due now: this turn
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(storedPreviews().at("c1"), "first");

  constexpr int kPushes = 20;
  constexpr auto kApart = ConversationsNotifier::kSnapshotWriteDelay / 10;
  for (int i = 1; i <= kPushes; ++i) {
    push(i % 2 ? "c1" : "c2", "preview " + std::to_string(i));
    clock_.advance(kApart);
  }
  // The list shows every push at once; the store follows at most once per delay, two rows a time.
  EXPECT_EQ(container_->read(conversationsProvider).valueOrNull()->at(0).lastMessagePreview, "preview 19");
  const int periods = static_cast<int>(kPushes * kApart / ConversationsNotifier::kSnapshotWriteDelay) + 1;
  EXPECT_LE(writes() - 1, 2 * periods) << "written more often than once per delay";
  clock_.advance(ConversationsNotifier::kSnapshotWriteDelay);
  const int burst = writes();
  const std::map<std::string, std::string> latest{{"c1", "preview 19"}, {"c2", "preview 20"}, {"c3", "old"}};
  EXPECT_EQ(storedPreviews(), latest);
  EXPECT_LT(burst - 1, kPushes) << "the burst was stored row by row";

  // A conversation that is not listed is neither shown nor stored.
  push("c_unknown", "x");
  clock_.advance(ConversationsNotifier::kSnapshotWriteDelay);
  EXPECT_EQ(writes(), burst);
  EXPECT_EQ(storedPreviews(), latest);
}

// A push newer than every listed conversation goes first and is stored first, written over the
// rows an older build kept as one whole list; a restart then lists every row in that order.
TEST_F(ConversationsSnapshotTest, APushGoingFirstIsStoredFirstAndARestartRestoresEveryRow) {
  json newest = conversation("c3", "newest");
  newest["lastMessageAt"] = "2026-01-01T10:00:00.000Z";
  platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider).mergeConversation(newest));
  auto order = [](platform::state::ProviderContainer& c) {
    std::vector<std::string> ids;
    for (const auto& conv : *c.read(conversationsProvider).valueOrNull()) ids.push_back(conv.id);
    return ids;
  };
  const std::vector<std::string> expected{"c3", "c1", "c2"};
  EXPECT_EQ(order(*container_), expected);
  clock_.advance(ConversationsNotifier::kSnapshotWriteDelay);
  writes();
  container_->dispose();
  container_.reset();

  auto restarted = listOver(db_);
  ASSERT_TRUE(restarted->read(conversationsProvider).hasValue());
  EXPECT_EQ(order(*restarted), expected);
  EXPECT_EQ(restarted->read(conversationsProvider).valueOrNull()->at(0).lastMessagePreview, "newest");
  restarted->dispose();
}

TEST_F(ConversationsSnapshotTest, QueuedRowsAreWrittenAtOnceWhenTheListGoesAwayOrTheUserChanges) {
  struct Case {
    const char* name;
    void (*act)(platform::state::ProviderContainer&);
  };
  const Case cases[] = {
      {"dispose", [](platform::state::ProviderContainer& c) { c.dispose(); }},
      {"another user signs in",
       [](platform::state::ProviderContainer& c) {
         vantrel::AppUser other;
         other.id = "u_other";
         vantrel::setInput(c, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(other));
       }},
  };
  int expectedWrites = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!container_) container_ = listOver(db_);
    ASSERT_TRUE(container_->read(conversationsProvider).hasValue());
    push("c3", std::string("before ") + c.name);
    c.act(*container_);
    EXPECT_EQ(writes(), ++expectedWrites);
    EXPECT_EQ(storedPreviews().at("c3"), std::string("before ") + c.name);
    container_.reset();
  }
}

// A long stored list shows its first screenful before the rest is read; the rest follows as
// inserted rows, and until then no id counts as unlisted.
TEST(ConversationsSnapshotStart, TheFirstScreenfulShowsBeforeTheRestOfALongStoredList) {
  testsupport::TempDir dir;
  auto db = storedListOf(130, dir);

  platform::state::ProviderContainer c;
  vantrel::setInput(c, vantrel::localDbInputProvider, db);
  std::vector<std::pair<std::size_t, bool>> seen;  // size, complete
  std::size_t insertedAtCompletion = 0;
  auto sub = c.listen(conversationsProvider, [&](const auto* before, const auto& now) {
    const auto* list = now.valueOrNull();
    if (!list) return;
    if (seen.size() == 1 && before && before->valueOrNull())
      insertedAtCompletion = list->changesSince(before->valueOrNull()).inserted.size();
    seen.emplace_back(list->size(), list->complete());
  }, true);
  for (int i = 0; i < 10000 && (seen.empty() || !seen.back().second); ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  const auto first = static_cast<std::size_t>(ConversationsNotifier::kFirstScreenful);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(first, false));
  EXPECT_EQ(seen[1], std::make_pair(std::size_t{130}, true));
  EXPECT_EQ(insertedAtCompletion, 130 - first);
  const auto& list = *c.read(conversationsProvider).valueOrNull();
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].id, "c" + std::to_string(i));
  c.dispose();
}

// On a restored start the first screenful is all that is read until home's first frame shows
// it; the rest follows once that frame ends the hold.
TEST(ConversationsSnapshotStart, TheRestOfTheStoredListWaitsForHomesFirstFrame) {
  testsupport::TempDir dir;
  auto db = storedListOf(130, dir);
  vantrel::setHomeFirstFrameHost(true);
  vantrel::holdUntilHomeFirstFrame();

  auto c = listOver(db);
  auto shown = [&] { return c->read(conversationsProvider).valueOrNull(); };
  ASSERT_NE(shown(), nullptr);
  // Whatever the database's worker and the main loop still had to do is done.
  platform::blockOn(db->loadSnapshot("sync"));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(shown()->size(), static_cast<std::size_t>(ConversationsNotifier::kFirstScreenful));
  EXPECT_FALSE(shown()->complete());

  vantrel::endHomeFirstFrameHold();
  for (int i = 0; i < 10000 && !shown()->complete(); ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  EXPECT_TRUE(shown()->complete());
  EXPECT_EQ(shown()->size(), 130u);
  vantrel::setHomeFirstFrameHost(false);
  c->dispose();
}

// The first screenful is listed as the stored rows arrive, with no trip to a worker: a trip would
// land after home's first layout has begun and cost it a second frame. Shown here while every
// worker is busy.
TEST(ConversationsSnapshotStart, TheFirstScreenfulIsListedWhileEveryWorkerIsBusy) {
  testsupport::TempDir dir;
  auto db = storedListOf(130, dir);
  vantrel::setHomeFirstFrameHost(true);
  vantrel::holdUntilHomeFirstFrame();
  auto release = std::make_shared<std::atomic<bool>>(false);
  std::vector<platform::Task<int>> busy;
  for (std::size_t i = 0; i < platform::workerCount(); ++i)
    busy.push_back(platform::runInWorker([release] {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    }));

  platform::state::ProviderContainer c;
  vantrel::setInput(c, vantrel::localDbInputProvider, db);
  c.read(conversationsProvider);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!c.read(conversationsProvider).hasValue() && std::chrono::steady_clock::now() < until)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  const auto* shown = c.read(conversationsProvider).valueOrNull();
  const std::size_t listed = shown ? shown->size() : 0;
  release->store(true);
  for (auto& t : busy) platform::blockOn(std::move(t));
  ASSERT_NE(shown, nullptr) << "the first screenful waited for a worker";
  EXPECT_EQ(listed, static_cast<std::size_t>(ConversationsNotifier::kFirstScreenful));
  vantrel::endHomeFirstFrameHold();
  vantrel::setHomeFirstFrameHost(false);
  c.dispose();
}

}  // namespace

// A push without a count keeps the listed one; a pushed 0 (read here or on another device)
// lowers the badge.
TEST_F(ConversationsSnapshotTest, APushedZeroLowersTheUnreadCountAndAPushWithoutOneKeepsIt) {
  auto unreadOf = [&](const std::string& id) -> std::int64_t {
    for (const auto& c : *container_->read(conversationsProvider).valueOrNull())
      if (c.id == id) return c.unreadCount;
    return -1;
  };
  ASSERT_EQ(unreadOf("c1"), 1);
  auto& list = platform::state::notifierOf(*container_, conversationsProvider);
  json withoutCount = conversation("c1", "new");
  withoutCount.erase("unreadCount");
  platform::blockOn(list.mergeConversation(withoutCount));
  EXPECT_EQ(unreadOf("c1"), 1);
  json read = conversation("c1", "new");
  read["unreadCount"] = 0;
  platform::blockOn(list.mergeConversation(read));
  EXPECT_EQ(unreadOf("c1"), 0);
}
