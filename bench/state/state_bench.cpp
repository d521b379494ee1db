// 1,000 conversation:updated events merged into a 2,000-conversation list: in memory only, and
// with the stored snapshot rewritten as each event asks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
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
  platform::state::ProviderContainer container;
  Setup() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    db = std::make_shared<vantrel::LocalDb>(dir.string());
    platform::blockOn(db->init());
    std::vector<nlohmann::json> list;
    for (int i = 0; i < kConversations; ++i) list.push_back(conversation(i, 0));
    platform::blockOn(db->saveSnapshot("conversations", list));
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
  int n = 0;
  for (auto _ : state) {
    const int i = (n * 7919) % kConversations;
    platform::blockOn(s.notifier().mergeConversation(conversation(i, ++n)));
  }
  if (s.container.read(vantrel::conversationsProvider).valueOrNull()->size() != kConversations) {
    state.SkipWithError("list size changed");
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
