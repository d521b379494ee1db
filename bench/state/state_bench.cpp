// conversation:updated events merged into a 2,000-conversation list: the merge alone (in memory),
// and the merge with its stored write (in place, and moving the conversation to the top), each
// event written on its own (the debounce timer fired and the write awaited before the next event,
// so no event shares its write with another). The stored rows are checked to hold the last event.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace {

constexpr int kConversations = 2000;

// `round` > 0 with `newest`: the event's last message is newer than every listed one, so the
// conversation moves to the top.
nlohmann::json conversation(int i, int round, bool newest = false) {
  char at[32] = "2026-01-01T10:00:00.000Z";
  if (newest) std::snprintf(at, sizeof at, "2026-02-01T%02d:%02d:%02d.000Z", round / 3600 % 24, round / 60 % 60, round % 60);
  return {{"id", "c" + std::to_string(i)},
          {"type", i % 3 ? "direct" : "group"},
          {"members", {"u_me", "u" + std::to_string(i)}},
          {"name", "Conversation " + std::to_string(i)},
          {"createdBy", "u_me"},
          {"lastMessageAt", at},
          {"lastMessagePreview", "preview " + std::to_string(round)},
          {"lastMessageType", "text"},
          {"unreadCount", round % 4},
          {"hiddenFromChats", false}};
}

// One list over one database for the whole process, whichever benchmarks run and however often.
struct Setup {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantrel_state_bench";
  std::shared_ptr<vantrel::LocalDb> db;
  platform::state::ProviderContainer container;
  int round = 0;
  Setup() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    db = std::make_shared<vantrel::LocalDb>(dir.string());
    platform::blockOn(db->init());
    std::vector<nlohmann::json> list;
    for (int i = 0; i < kConversations; ++i) list.push_back(conversation(i, 0));
    platform::blockOn(db->saveSnapshot(vantrel::ConversationsNotifier::kSnapshotKey, list));
    vantrel::setInput(container, vantrel::localDbInputProvider, db);
    container.read(vantrel::conversationsProvider);
    // The first screenful shows first; the benchmark runs on the whole list.
    auto loaded = [&] {
      const auto* list = container.read(vantrel::conversationsProvider).valueOrNull();
      return list && list->complete();
    };
    while (!loaded()) platform::blockOn(platform::delay(std::chrono::milliseconds(5)));
  }
  vantrel::ConversationsNotifier& notifier() {
    return platform::state::notifierOf(container, vantrel::conversationsProvider);
  }
};

Setup& setup() {
  static auto* s = new Setup();
  return *s;
}

void run(benchmark::State& state, bool withSnapshot, bool toTop = false) {
  auto& s = setup();
  vantrel::setInput(s.container, vantrel::localDbInputProvider,
                    withSnapshot ? s.db : std::shared_ptr<vantrel::LocalDb>());
  // The debounce timer fires when this clock is told to, so each event's write is its own.
  platform::ScopedFakeClock clock;
  int last = 0;
  int events = 0;
  for (auto _ : state) {
    last = (s.round * 7919) % kConversations;
    platform::blockOn(s.notifier().mergeConversation(conversation(last, ++s.round, toTop)));
    if (withSnapshot) {
      clock.advance(vantrel::ConversationsNotifier::kSnapshotWriteDelay);
      // Any later job on the database's worker runs after the write.
      platform::blockOn(s.db->loadSnapshot("sync"));
    }
    ++events;
  }
  clock.advance(vantrel::ConversationsNotifier::kSnapshotWriteDelay);
  if (s.container.read(vantrel::conversationsProvider).valueOrNull()->size() != kConversations) {
    state.SkipWithError("list size changed");
  }
  if (withSnapshot) {
    auto stored = platform::blockOn(s.db->loadSnapshot(vantrel::ConversationsNotifier::kSnapshotKey));
    const std::string expected = "preview " + std::to_string(s.round);
    bool found = false;
    const auto rows = stored.value_or(std::vector<nlohmann::json>{});
    for (const auto& c : rows)
      if (c["id"] == "c" + std::to_string(last)) found = c["lastMessagePreview"] == expected;
    if (!found) state.SkipWithError("the stored rows miss the last event");
    if (toTop && (rows.empty() || rows.front()["id"] != "c" + std::to_string(last)))
      state.SkipWithError("the stored rows do not start with the last moved conversation");
  }
  state.counters["events"] = events;
  state.counters["conversations"] = kConversations;
}

void BM_ConversationUpdatedInMemory(benchmark::State& state) { run(state, false); }
void BM_ConversationUpdatedWithStoredWrite(benchmark::State& state) { run(state, true); }
void BM_ConversationUpdatedToTheTopWithStoredWrite(benchmark::State& state) { run(state, true, true); }

BENCHMARK(BM_ConversationUpdatedInMemory)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationUpdatedWithStoredWrite)->Iterations(300)->Unit(benchmark::kMicrosecond);
// Last, since it reorders the list the others run on.
BENCHMARK(BM_ConversationUpdatedToTheTopWithStoredWrite)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
