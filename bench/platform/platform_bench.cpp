#include <benchmark/benchmark.h>

#include <vector>

#include "platform/async/async.h"
#include "platform/state/state.h"

using platform::Task;

namespace {

// One completion handed back through the main loop and resumed there.
Task<int> roundTrips(int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    platform::Completer<int> c;
    Task<int> t = c.task();
    c.complete(i);
    sum += co_await std::move(t);
  }
  co_return sum;
}

void BM_CoAwaitMainLoopRoundTrip(benchmark::State& state) {
  constexpr int kBatch = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(platform::blockOn(roundTrips(kBatch)));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CoAwaitMainLoopRoundTrip);

void BM_CoAwaitWorkerRoundTrip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::blockOn(platform::runInWorker([] { return 1; })));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoAwaitWorkerRoundTrip);

struct Count {
  int n = 0;
  bool operator==(const Count&) const = default;
};
class CountNotifier : public platform::state::Notifier<Count> {
 public:
  Count build() override { return {}; }
  void bump() { setState({state().n + 1}); }
};
const platform::state::NotifierProvider<CountNotifier> countProvider({.name = "count"});

void BM_NotifierUpdateWith100Listeners(benchmark::State& state) {
  platform::state::ProviderContainer c;
  std::vector<platform::Subscription> subs;
  long seen = 0;
  for (int i = 0; i < 100; ++i) {
    subs.push_back(c.listen(countProvider, [&seen](const Count*, const Count& next) { seen += next.n; }));
  }
  auto& notifier = platform::state::notifierOf(c, countProvider);
  for (auto _ : state) notifier.bump();
  benchmark::DoNotOptimize(seen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotifierUpdateWith100Listeners);

}  // namespace

BENCHMARK_MAIN();
