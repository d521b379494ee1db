// The chat's main-thread costs: a 50-message server page merged into a 5,000-message list, one
// read receipt applied to a 5,000-message chat, 4,000 incoming messages into an open chat of 100
// and of 4,000 (with its local database and its message list on screen), and one text send end to end through a running
// devserver (VANTREL_BENCH_ORIGIN, VANTREL_BENCH_TOKEN; run.sh starts one) with 100, 1,000 and
// 10,000 messages already loaded.
#include <benchmark/benchmark.h>

#include <glib.h>
#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/core/data/message_store.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_message_rows.h"
#include "bench/chat/bench_row_model.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/no_keyring.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const auto kBase = vantrel::Timestamp(std::chrono::seconds(1767225600));

vantrel::Message message(int i, vantrel::Timestamp base) {
  vantrel::Message m;
  m.id = "m" + std::to_string(i);
  m.conversationId = "c1";
  m.senderId = i % 2 ? "u1" : "u2";
  m.type = "text";
  m.text = "message number " + std::to_string(i);
  m.createdAt = base + std::chrono::seconds(i);
  return m;
}

// A stored row of `sender` in `conv`, `i` seconds after the base time.
json row(const std::string& conv, const std::string& sender, const std::string& id, int i, bool readByPeer = false) {
  json r{{"id", id},
         {"conversationId", conv},
         {"senderId", sender},
         {"type", "text"},
         {"text", "message number " + std::to_string(i)},
         {"createdAt", vantrel::formatIsoTime(kBase + std::chrono::seconds(i))}};
  if (readByPeer) r["readBy"] = json::array({{{"userId", "peer"}, {"at", vantrel::formatIsoTime(kBase)}}});
  return r;
}

void BM_MergePageIntoLargeList(benchmark::State& state) {
  std::vector<vantrel::Message> messages;
  for (int i = 4999; i >= 0; --i) messages.push_back(message(i, kBase));
  const auto current = vantrel::MessageList::fromMessages(std::move(messages));
  std::vector<vantrel::Message> page;  // 25 known ids with new reactions, 25 new messages
  for (int i = 4975; i < 5025; ++i) {
    auto m = message(i, kBase);
    m.reactions = {{"u3", "👍"}};
    page.push_back(m);
  }
  for (auto _ : state) {
    auto merged = vantrel::mergeIntoList(page, current, std::nullopt);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_MergePageIntoLargeList)->Unit(benchmark::kMicrosecond);

// Stands in for the session, as the tests do: a real session must not start and overwrite the
// signed-in user the benchmark put into the input slots.
void standInForTheSession(platform::state::ProviderContainer& c, vantrel::AppSecureStorage& storage) {
  vantrel::setInput(c, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &storage, .startOnBuild = false, .bindInputs = false});
}

void fill(vantrel::ChatController& chat, const std::vector<json>& rows) {
  for (const auto& r : rows) platform::blockOn(chat.ingestServerMessage(r), 10s);
}

void BM_ReceiptOnLargeChat(benchmark::State& state) {
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container;
  standInForTheSession(container, storage);
  vantrel::AppUser me;
  me.id = "me";
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider("c1"));
  // Half of them the own messages, each already read by the peer.
  std::vector<json> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back(row("c1", i % 2 ? "me" : "peer", "m" + std::to_string(i), i, i % 2));
  fill(chat, rows);
  if (container.read(vantrel::chatProvider("c1")).messages.size() != 5000) {
    state.SkipWithError("the chat did not take the 5,000 messages");
    return;
  }
  auto store = container.read(vantrel::messageStoreProvider);
  int n = 5000;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = "m" + std::to_string(n);
    fill(chat, {row("c1", "me", id, n)});  // a new own message nobody has read yet
    ++n;
    const json receipt{{"conversationId", "c1"}, {"userId", "peer"}, {"untilMessageId", id}};
    state.ResumeTiming();
    store->dispatch(vantrel::MessageEventKind::read, receipt);
    state.PauseTiming();
    const auto& s = container.read(vantrel::chatProvider("c1"));
    if (s.changes.changed != std::vector<std::string>{id} || s.messages[0].readBy.empty()) {
      state.SkipWithError("the receipt did not reach exactly its message");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReceiptOnLargeChat)->Iterations(500)->Unit(benchmark::kMicrosecond);

using benchsupport::chatRowModelFor;

bool haveDisplay = false;

// 4,000 `message:new` events of the peer into an open chat that already holds `loaded` messages,
// each through the message store as the socket delivers it, with what an open chat has attached:
// the local database (every message stored) and the chat page's message list on screen, handed
// each state the chat publishes, as the page does. The time runs until the list has laid out the
// last state and the database has written every message: the time per incoming message must not
// grow with the chat's length.
void BM_IncomingIntoOpenChat(benchmark::State& state) {
  if (!haveDisplay) {
    state.SkipWithError("needs a display for the message list (run.sh runs it under Xvfb)");
    return;
  }
  const int loaded = static_cast<int>(state.range(0));
  constexpr int kIncoming = 4000;
  int round = 0;
  const char* home = std::getenv("HOME");
  const auto dbDir = std::filesystem::path(home ? home : "/tmp") / ("incoming_db_" + std::to_string(loaded));
  vantrel::BubbleRowContext bubbles;
  bubbles.style = vantrel::chatBubbleStyle(false);
  Gtk::Window window;
  window.set_default_size(1280, 720);
  window.show();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dbDir);
    std::filesystem::create_directories(dbDir);
    auto db = std::make_shared<vantrel::LocalDb>(dbDir.string());
    platform::blockOn(db->init(), 10s);
    vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
    auto container = std::make_unique<platform::state::ProviderContainer>();
    standInForTheSession(*container, storage);
    vantrel::AppUser me;
    me.id = "me";
    vantrel::setInput(*container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
    vantrel::setInput(*container, vantrel::localDbInputProvider, db);
    auto& chat = platform::state::notifierOf(*container, vantrel::chatProvider("c1"));
    auto list = std::make_unique<vantrel::ChatMessageList>(chatRowModelFor, vantrel::ChatRowCallbacks{}, bubbles);
    window.add(list->view());
    list->view().show();
    std::size_t statesShown = 0;
    auto shown = container->listen(vantrel::chatProvider("c1"), [&](const vantrel::ChatState*, const vantrel::ChatState& next) {
      list->setState(next, false);
      ++statesShown;
    });
    std::vector<json> rows;
    for (int i = 0; i < loaded; ++i) rows.push_back(row("c1", i % 2 ? "me" : "peer", "old" + std::to_string(i), i));
    fill(chat, rows);
    auto store = container->read(vantrel::messageStoreProvider);
    std::vector<json> events;
    events.reserve(kIncoming);
    for (int i = 0; i < kIncoming; ++i)
      events.push_back({{"message", row("c1", "peer", "r" + std::to_string(round) + "-" + std::to_string(i), loaded + i)}});
    ++round;
    platform::drainMainContext(1000000);
    benchlib::layoutPhase(window);
    platform::blockOn(db->hasMessageId("none"), 60s);  // the loaded history is written
    statesShown = 0;
    state.ResumeTiming();
    for (const auto& e : events) store->dispatch(vantrel::MessageEventKind::created, e);
    platform::drainMainContext(1000000);
    benchlib::layoutPhase(window);
    // A job queued now returns once every write queued before it is done.
    platform::blockOn(db->hasMessageId("none"), 60s);
    state.PauseTiming();
    const std::size_t took = container->read(vantrel::chatProvider("c1")).messages.size();
    const std::string last = "r" + std::to_string(round - 1) + "-" + std::to_string(kIncoming - 1);
    if (took != static_cast<std::size_t>(loaded + kIncoming) || statesShown == 0 || !list->rowOf(last) ||
        !platform::blockOn(db->hasMessageId(last), 10s)) {
      state.SkipWithError("the chat, its list or its store did not take every incoming message");
      break;
    }
    state.counters["states_shown"] = static_cast<double>(statesShown);
    shown = {};
    window.remove();
    list.reset();
    container->dispose();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kIncoming);
  state.counters["loaded"] = loaded;
  std::filesystem::remove_all(dbDir);
}
BENCHMARK(BM_IncomingIntoOpenChat)->Arg(100)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Session {
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container;
  std::shared_ptr<vantrel::ApiClient> api;
  std::shared_ptr<vantrel::LocalDb> db;
  std::string conversationId;
  std::string meId;
  bool ok = false;

  explicit Session(const std::string& dbDir) {
    const char* origin = std::getenv("VANTREL_BENCH_ORIGIN");
    const char* token = std::getenv("VANTREL_BENCH_TOKEN");
    if (!origin || !token) return;
    g_setenv("VANTREL_SERVER_URL", origin, TRUE);
    standInForTheSession(container, storage);
    api = vantrel::ApiClient::create();
    api->configure(std::string(token), std::nullopt);
    auto me = platform::blockOn(vantrel::apiGet(*api, "/api/users/me"), 10s).data["user"];
    meId = me["id"];
    auto convs = platform::blockOn(vantrel::apiGet(*api, "/api/conversations"), 10s).data["conversations"];
    for (const auto& c : convs)
      if (c["type"] == "direct") conversationId = c["id"];
    std::filesystem::create_directories(dbDir);
    db = std::make_shared<vantrel::LocalDb>(dbDir);
    platform::blockOn(db->init(), 10s);
    vantrel::setInput(container, vantrel::apiClientInputProvider, api);
    vantrel::setInput(container, vantrel::localDbInputProvider, db);
    vantrel::setInput(container, vantrel::signedInUserInputProvider,
                      std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
    auto socket = container.read(vantrel::socketProvider);
    socket->setServerOrigin(origin);
    socket->setClientLabelSource([] { return std::string("Vantrel bench"); });
    socket->connect(token);
    for (int i = 0; i < 200 && !socket->isConnected(); ++i) platform::blockOn(platform::delay(25ms));
    ok = socket->isConnected() && !conversationId.empty();
  }
  ~Session() {
    if (auto s = container.read(vantrel::socketProvider)) s->disconnect();
    container.dispose();
  }
};

void BM_SendEndToEnd(benchmark::State& state) {
  const int loaded = static_cast<int>(state.range(0));
  const char* home = std::getenv("HOME");
  Session session(std::string(home ? home : "/tmp") + "/bench_db_" + std::to_string(loaded));
  if (!session.ok) {
    state.SkipWithError("set VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN (run.sh does)");
    return;
  }
  auto& chat = platform::state::notifierOf(session.container, vantrel::chatProvider(session.conversationId));
  const auto& chatState = [&]() -> const vantrel::ChatState& {
    return session.container.read(vantrel::chatProvider(session.conversationId));
  };
  for (int i = 0; i < 200 && (chatState().loading || chat.reloadRunning()); ++i)
    platform::blockOn(platform::delay(25ms));
  // Older history of both members, in the chat before the first send.
  std::vector<json> rows;
  for (int i = 0; i < loaded; ++i)
    rows.push_back(row(session.conversationId, i % 2 ? session.meId : "peer",
                       "bench-" + std::to_string(loaded) + "-" + std::to_string(i), i));
  fill(chat, rows);
  // The store writes of the loaded history queue on the database thread; a read queued after
  // them returns once they are done, so the timed sends do not wait behind them.
  platform::blockOn(session.db->loadMessages(session.conversationId, 1), 60s);
  const std::size_t before = chatState().messages.size();
  if (before < static_cast<std::size_t>(loaded)) {
    state.SkipWithError("the chat did not take the loaded messages");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const bool delivered =
        platform::blockOn(chat.send({{"text", "bench " + std::to_string(loaded) + " " + std::to_string(n++)}}, true), 30s);
    if (!delivered) {
      state.SkipWithError("a send was not delivered");
      break;
    }
  }
  state.counters["loaded"] = static_cast<double>(before);
}
BENCHMARK(BM_SendEndToEnd)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The message list needs GTK and a display; the other benchmarks run without.
  haveDisplay = gtk_init_check(&argc, &argv);
  if (haveDisplay) Gtk::Main::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
