// Round trips of SocketService::emitWithAck against a running devserver.
// VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN name the server and an access token (run.sh
// starts the server and signs in).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glib.h>

#include "application/core/transport/socket_service.h"
#include "platform/async/async.h"

using nlohmann::json;
using vantrel::SocketService;

namespace {

// The request both clients send: a message-sized payload the server acknowledges as it is.
json payload() {
  return {{"reply", {{"ok", true}}},
          {"conversationId", "c_bench"},
          {"text", "The quick brown fox jumps over the lazy dog, twice over for good measure."},
          {"clientSendId", "bench-00000000-0000-0000-0000-000000000000"}};
}

SocketService& service() {
  static SocketService* s = [] {
    const char* origin = std::getenv("VANTREL_BENCH_ORIGIN");
    const char* token = std::getenv("VANTREL_BENCH_TOKEN");
    if (!origin || !token) throw std::runtime_error("VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN must be set");
    auto* svc = new SocketService();
    svc->setServerOrigin(origin);
    svc->setClientLabelSource([] { return std::string("bench"); });
    svc->connect(token);
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!svc->isConnected() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    if (!svc->isConnected()) throw std::runtime_error("cannot connect to the devserver");
    return svc;
  }();
  return *s;
}

// One acknowledged emit at a time: the round-trip latency.
void BM_EmitWithAckRoundTrip(benchmark::State& state) {
  auto& s = service();
  const json p = payload();
  for (auto _ : state) {
    auto ack = platform::blockOn(s.emitWithAck("dev:ack", p));
    benchmark::DoNotOptimize(ack);
  }
}
BENCHMARK(BM_EmitWithAckRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// `range(0)` acknowledged emits in flight together: the throughput.
void BM_EmitWithAckBatch(benchmark::State& state) {
  auto& s = service();
  const json p = payload();
  const auto batch = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<platform::Task<json>> tasks;
    tasks.reserve(batch);
    for (std::size_t i = 0; i < batch; ++i) tasks.push_back(s.emitWithAck("dev:ack", p));
    auto all = platform::blockOn(platform::whenAll(std::move(tasks)));
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_EmitWithAckBatch)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace


BENCHMARK_MAIN();
