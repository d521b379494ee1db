// The chat list merge (a 50-message server page into a 5,000-message list) and sends end to end
// through a running devserver (VANTREL_BENCH_ORIGIN, VANTREL_BENCH_TOKEN; run.sh starts one).
#include <benchmark/benchmark.h>

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "application/core/transport/api_client.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

namespace {

using namespace std::chrono_literals;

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

void BM_MergePageIntoLargeList(benchmark::State& state) {
  const auto base = vantrel::Timestamp(std::chrono::seconds(1767225600));
  std::vector<vantrel::Message> current;
  for (int i = 4999; i >= 0; --i) current.push_back(message(i, base));
  std::vector<vantrel::Message> page;  // 25 known ids with new reactions, 25 new messages
  for (int i = 4975; i < 5025; ++i) {
    auto m = message(i, base);
    m.reactions = {{"u3", "👍"}};
    page.push_back(m);
  }
  for (auto _ : state) {
    auto merged = vantrel::mergeMessageLists(page, current, std::nullopt);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_MergePageIntoLargeList)->Unit(benchmark::kMicrosecond);

struct Session {
  platform::state::ProviderContainer container;
  std::shared_ptr<vantrel::ApiClient> api;
  std::string conversationId;
  bool ok = false;

  Session() {
    const char* origin = std::getenv("VANTREL_BENCH_ORIGIN");
    const char* token = std::getenv("VANTREL_BENCH_TOKEN");
    if (!origin || !token) return;
    g_setenv("VANTREL_SERVER_URL", origin, TRUE);
    api = vantrel::ApiClient::create();
    api->configure(std::string(token), std::nullopt);
    auto me = platform::blockOn(vantrel::apiGet(*api, "/api/users/me"), 10s).data["user"];
    auto convs = platform::blockOn(vantrel::apiGet(*api, "/api/conversations"), 10s).data["conversations"];
    for (const auto& c : convs)
      if (c["type"] == "direct") conversationId = c["id"];
    vantrel::setInput(container, vantrel::apiClientInputProvider, api);
    vantrel::setInput(container, vantrel::signedInUserInputProvider,
                      std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
    auto socket = container.read(vantrel::socketProvider);
    socket->setServerOrigin(origin);
    socket->setClientLabelSource([] { return std::string("Vantrel bench"); });
    socket->connect(token);
    for (int i = 0; i < 200 && !socket->isConnected(); ++i) platform::blockOn(platform::delay(25ms));
    ok = socket->isConnected() && !conversationId.empty();
  }
};

void BM_SendEndToEnd(benchmark::State& state) {
  static Session session;
  if (!session.ok) {
    state.SkipWithError("set VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN (run.sh does)");
    return;
  }
  auto& chat = platform::state::notifierOf(session.container, vantrel::chatProvider(session.conversationId));
  int n = 0;
  for (auto _ : state) {
    const bool delivered = platform::blockOn(chat.send({{"text", "bench " + std::to_string(n++)}}, true), 30s);
    if (!delivered) state.SkipWithError("a send was not delivered");
  }
}
BENCHMARK(BM_SendEndToEnd)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
