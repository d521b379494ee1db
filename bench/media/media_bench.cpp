// The media cache on a devserver (VANTREL_BENCH_ORIGIN, VANTREL_BENCH_TOKEN,
// VANTREL_BENCH_MEDIA_URL, VANTREL_BENCH_SMALL_URL; run.sh sets them): a cache hit, and a
// 50 MiB download streamed into the cache: throughput in real time, the process's CPU time per MB
// (user and system, every thread) and the peak resident memory it adds.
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
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This process's cache, removed when it ends: each run leaves a 50 MiB file otherwise.
const std::filesystem::path& benchDir() {
  static const auto dir = std::filesystem::temp_directory_path() / ("vantrel_media_bench_" + std::to_string(::getpid()));
  return dir;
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
  MediaCache::setRootsForTesting(benchDir() / "support", benchDir() / "cache");
  return api;
}

void BM_CacheHit(benchmark::State& state) {
  auto api = benchApi(state);
  const char* url = std::getenv("VANTREL_BENCH_SMALL_URL");
  if (!api || !url) return state.SkipWithError("set VANTREL_BENCH_SMALL_URL");
  platform::blockOn(MediaCache::getFile(api, url));
  for (auto _ : state) benchmark::DoNotOptimize(platform::blockOn(MediaCache::getFile(api, url)));
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Download50MB(benchmark::State& state) {
  auto api = benchApi(state);
  const char* url = std::getenv("VANTREL_BENCH_MEDIA_URL");
  if (!api || !url) return state.SkipWithError("set VANTREL_BENCH_MEDIA_URL");
  const long before = peakRssKb();
  std::uintmax_t bytes = 0;
  double cpu = 0;
  for (auto _ : state) {
    MediaCache::evictUrl(api, url);
    const double cpuBefore = cpuSeconds();
    const auto file = platform::blockOn(MediaCache::getFile(api, url));
    cpu += cpuSeconds() - cpuBefore;
    bytes += std::filesystem::file_size(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["cpu_ms_per_MB"] = bytes ? cpu * 1000.0 / (static_cast<double>(bytes) / 1e6) : 0.0;
  state.counters["peakAddedMB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}
// The wall time of the download, not the main thread's CPU time (the file is written on another
// thread); one per process, run.sh alternates the processes with curl.
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(benchDir(), ec);
  return 0;
}
