// 1,000 conversation:updated events merged into a 2,000-conversation list: in memory only, and
// with the stored snapshot following (debounced: the burst is written once after it, counted by
// a trigger on the snapshot table and checked to hold the last event).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

namespace {

constexpr int kConversations = 2000;
constexpr int kEvents = 1000;

nlohmann::json conversation(int i, int round) {
  return {{"id", "c" + std::to_string(i)},
          {"type", i % 3 ? "direct" : "group"},
          {"members", {"u_me", "u" + std::to_string(i)}},
          {"name", "Conversation " + std::to_string(i)},
          {"createdBy", "u_me"},
          {"lastMessageAt", "2026-01-01T10:00:00.000Z"},
          {"lastMessagePreview", "preview " + std::to_string(round)},
          {"lastMessageType", "text"},
          {"unreadCount", round % 4},
          {"hiddenFromChats", false}};
}

struct Setup {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantrel_state_bench";
  std::shared_ptr<vantrel::LocalDb> db;
  std::unique_ptr<vantrel::SqliteDatabase> watcher;
  platform::state::ProviderContainer container;
  int64_t snapshotWrites() {
    auto st = watcher->prepareUncached("SELECT count(*) FROM snapshot_writes");
    st.step();
    return st.integer(0);
  }
  Setup() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    db = std::make_shared<vantrel::LocalDb>(dir.string());
    platform::blockOn(db->init());
    std::vector<nlohmann::json> list;
    for (int i = 0; i < kConversations; ++i) list.push_back(conversation(i, 0));
    platform::blockOn(db->saveSnapshot("conversations", list));
    watcher = std::make_unique<vantrel::SqliteDatabase>(db->path());
    watcher->exec(
        "CREATE TABLE snapshot_writes (key TEXT);"
        "CREATE TRIGGER count_snapshot_writes AFTER INSERT ON snapshots BEGIN "
        "INSERT INTO snapshot_writes VALUES (NEW.key); END;");
    vantrel::setInput(container, vantrel::localDbInputProvider, db);
    container.read(vantrel::conversationsProvider);
    while (!container.read(vantrel::conversationsProvider).hasValue()) platform::blockOn(platform::delay(std::chrono::milliseconds(5)));
  }
  vantrel::ConversationsNotifier& notifier() {
    return platform::state::notifierOf(container, vantrel::conversationsProvider);
  }
};

Setup& setup() {
  static auto* s = new Setup();
  return *s;
}

void run(benchmark::State& state, bool withSnapshot) {
  auto& s = setup();
  vantrel::setInput(s.container, vantrel::localDbInputProvider,
                    withSnapshot ? s.db : std::shared_ptr<vantrel::LocalDb>());
  const int64_t writesBefore = s.snapshotWrites();
  int n = 0;
  int last = 0;
  for (auto _ : state) {
    last = (n * 7919) % kConversations;
    platform::blockOn(s.notifier().mergeConversation(conversation(last, ++n)));
  }
  if (s.container.read(vantrel::conversationsProvider).valueOrNull()->size() != kConversations) {
    state.SkipWithError("list size changed");
  }
  if (withSnapshot) {
    // Let the debounced write land, then check it holds the burst's last event.
    platform::blockOn(platform::delay(vantrel::ConversationsNotifier::kSnapshotWriteDelay * 2));
    auto stored = platform::blockOn(s.db->loadSnapshot("conversations"));
    const std::string expected = "preview " + std::to_string(n);
    bool found = false;
    for (const auto& c : stored.value_or(std::vector<nlohmann::json>{}))
      if (c["id"] == "c" + std::to_string(last)) found = c["lastMessagePreview"] == expected;
    if (!found) state.SkipWithError("the stored snapshot misses the last event");
    state.counters["snapshotWrites"] = static_cast<double>(s.snapshotWrites() - writesBefore);
  }
  state.counters["events"] = n;
  state.counters["conversations"] = kConversations;
}

void BM_ConversationUpdatedInMemory(benchmark::State& state) { run(state, false); }
void BM_ConversationUpdatedWithSnapshot(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_ConversationUpdatedInMemory)->Iterations(kEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationUpdatedWithSnapshot)->Iterations(kEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
