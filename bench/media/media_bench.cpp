// The media cache on a devserver (VANTREL_BENCH_ORIGIN, VANTREL_BENCH_TOKEN,
// VANTREL_BENCH_MEDIA_URL, VANTREL_BENCH_SMALL_URL; run.sh sets them): a cache hit, and a
// 50 MB download streamed into the cache (throughput, and the peak resident memory it adds).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <glib.h>

#include "application/core/transport/api_client.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/async.h"

namespace {

using namespace vantrel;

long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::shared_ptr<ApiClient> benchApi(benchmark::State& state) {
  const char* origin = std::getenv("VANTREL_BENCH_ORIGIN");
  const char* token = std::getenv("VANTREL_BENCH_TOKEN");
  if (!origin || !token) {
    state.SkipWithError("set VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN (run.sh does)");
    return nullptr;
  }
  g_setenv("VANTREL_SERVER_URL", origin, TRUE);
  auto api = ApiClient::create();
  api->configure(std::string(token), std::nullopt);
  static const auto dir = std::filesystem::temp_directory_path() / ("vantrel_media_bench_" + std::to_string(::getpid()));
  MediaCache::setRootsForTesting(dir / "support", dir / "cache");
  return api;
}

void BM_CacheHit(benchmark::State& state) {
  auto api = benchApi(state);
  const char* url = std::getenv("VANTREL_BENCH_SMALL_URL");
  if (!api || !url) return state.SkipWithError("set VANTREL_BENCH_SMALL_URL");
  platform::blockOn(MediaCache::getFile(api, url));
  for (auto _ : state) benchmark::DoNotOptimize(platform::blockOn(MediaCache::getFile(api, url)));
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

void BM_Download50MB(benchmark::State& state) {
  auto api = benchApi(state);
  const char* url = std::getenv("VANTREL_BENCH_MEDIA_URL");
  if (!api || !url) return state.SkipWithError("set VANTREL_BENCH_MEDIA_URL");
  const long before = peakRssKb();
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    MediaCache::evictUrl(api, url);
    const auto file = platform::blockOn(MediaCache::getFile(api, url));
    bytes += std::filesystem::file_size(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["peakAddedMB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
