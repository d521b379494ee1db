// A 100 MB upload to a running devserver on loopback through the media service (resumable
// sessions, 4 MiB chunks, streamed from disk): throughput, the process's CPU time per MB (user and
// system, every thread) and its peak memory growth during the upload. run.sh starts the server
// and alternates this with curl sending the same file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/core/transport/api_client.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/upload_private_files.h"
#include "platform/async/async.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileBytes = 100'000'000;

// Peak resident size since the last reset, in KiB.
long peakKib() {
  // The kernel keeps VmHWM as the highest resident size reached. The number starts after the six
  // characters of the label; atol skips the padding and stops at the unit. A missing line gives 0.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
long residentKib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
// Writing 5 to clear_refs makes Linux lower VmHWM to the current resident size. The temporary
// stream closes at the end of the statement, so the write has happened before the next reading.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const fs::path& sourceFile() {
  // The initializer runs once per process. A file already holding exactly kFileBytes is used as it
  // is, whatever its contents; a missing or differently sized one is rewritten.
  static const fs::path p = [] {
    const char* env = std::getenv("VANTREL_BENCH_FILE");
    fs::path file = env ? fs::path(env) : fs::temp_directory_path() / "vantrel_upload_bench.bin";
    std::error_code ec;
    if (!fs::exists(file, ec) || static_cast<std::int64_t>(fs::file_size(file, ec)) != kFileBytes) {
      std::ofstream out(file, std::ios::binary);
      std::string block(1 << 20, '\0');
      // A xorshift generator with a fixed seed, so a regenerated file holds the same bytes. The
      // state must not be zero, since shifts and xors would then give zeros forever. It carries
      // over from block to block.
      std::uint32_t x = 88172645u;
      for (std::int64_t done = 0; done < kFileBytes;) {
        for (auto& c : block) {
          x ^= x << 13;
          x ^= x >> 17;
          x ^= x << 5;
          c = static_cast<char>(x);
        }
        // The last block is cut to fit: 95 blocks of 1,048,576 bytes make 99,614,720, and the 96th
        // writes the remaining 385,280.
        const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), kFileBytes - done);
        out.write(block.data(), n);
        done += n;
      }
    }
    return file;
  }();
  return p;
}

std::shared_ptr<vantrel::ApiClient> api() {
  static std::shared_ptr<vantrel::ApiClient> a = [] {
    auto c = vantrel::ApiClient::create();
    // The benchmark checks that the token is set before its first call here, because a std::string
    // cannot be built from a null pointer.
    c->configure(std::string(std::getenv("VANTREL_BENCH_TOKEN")), std::nullopt);
    return c;
  }();
  return a;
}

void clearServerMedia() {
  platform::blockOn(api()->http().post("/api/dev/media-clear", nlohmann::json::object()));
}

void BM_Upload100MBResumable(benchmark::State& state) {
  if (!std::getenv("VANTREL_BENCH_ORIGIN") || !std::getenv("VANTREL_BENCH_TOKEN")) {
    state.SkipWithError("run through bench/upload/run.sh (needs a devserver)");
    return;
  }
  const auto file = sourceFile().string();
  vantrel::MediaService service(api());
  long growth = 0;
  double cpu = 0;
  for (auto _ : state) {
    resetPeak();
    const long before = residentKib();
    const double cpuBefore = cpuSeconds();
    vantrel::MediaUploadOptions o;
    o.skipPrepare = true;
    o.fileName = "bench.bin";
    const auto media = platform::blockOn(service.uploadFile(file, o), std::chrono::minutes(5));
    benchmark::DoNotOptimize(media);
    cpu += cpuSeconds() - cpuBefore;
    growth = std::max(growth, peakKib() - before);
    // Clearing the server's media stays out of the wall time; the CPU and growth readings are
    // already taken.
    state.PauseTiming();
    clearServerMedia();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  // MB means a million bytes here: 0.25 CPU seconds for one 100 MB upload give 250 / 100 = 2.5 ms
  // per MB.
  state.counters["cpu_ms_per_MB"] = cpu * 1000.0 / (static_cast<double>(state.iterations()) * kFileBytes / 1e6);
  state.counters["peak_growth_MiB"] = growth / 1024.0;
  state.counters["peak_rss_MiB"] = peakKib() / 1024.0;
}
// One upload per process: run.sh alternates the processes with curl.
BENCHMARK(BM_Upload100MBResumable)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_setenv("VANTREL_SERVER_URL", std::getenv("VANTREL_BENCH_ORIGIN") ? std::getenv("VANTREL_BENCH_ORIGIN") : "", TRUE);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
