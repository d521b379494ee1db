// A release archive downloaded from a running devserver on loopback and verified against its
// manifest digest, two ways: the update service's download, which hashes each block as the
// writer puts it on disk (verify while streaming), and the anchor, the same client streaming the
// body to a file and hashing the finished file afterwards (verify after). Wall time per MB and
// the process's CPU time per MB (every thread). run.sh starts the server, asks for a large
// archive and alternates the two.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "platform/async/async.h"
#include "platform/http/client.h"
#include "platform/http/download_sink.h"

namespace {

namespace fs = std::filesystem;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string origin() {
  const char* o = std::getenv("VANTREL_BENCH_ORIGIN");
  return o ? o : "http://127.0.0.1:8787";
}

vantrel::RemoteReleaseInfo offered(vantrel::AppUpdateService& service) {
  const auto m = platform::blockOn(service.resolveReleaseManifest(vantrel::UpdatePlatform::linux, 20802));
  if (!m.latest) throw std::runtime_error("no release on offer");
  return *m.latest;
}

void report(benchmark::State& state, double cpu, std::int64_t bytes) {
  const double mb = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["cpu_ms_per_MB"] = cpu * 1000 / mb;
}

void BM_VerifyWhileStreaming(benchmark::State& state) {
  vantrel::AppUpdateService service(origin());
  const auto release = offered(service);
  double cpu = 0;
  for (auto _ : state) {
    fs::remove_all(vantrel::update_files::updatesDir());
    const double c0 = cpuSeconds();
    const auto path = platform::blockOn(service.downloadRelease({}, release));
    cpu += cpuSeconds() - c0;
    benchmark::DoNotOptimize(path);
  }
  report(state, cpu, release.sizeBytes);
}

void BM_DownloadThenHash(benchmark::State& state) {
  vantrel::AppUpdateService service(origin());
  const auto release = offered(service);
  platform::http::Client client;
  double cpu = 0;
  for (auto _ : state) {
    const fs::path file = vantrel::update_files::updatesDir() / "anchor.part";
    fs::remove(file);
    const double c0 = cpuSeconds();
    platform::http::RequestOptions o;
    o.responseType = platform::http::ResponseType::bytes;
    o.extras[platform::http::kBodyFileExtra] = file.string();
    platform::blockOn(client.get(release.downloadUrl(service.downloadsBase()), std::move(o)));
    const auto digest = vantrel::update_files::sha256OfFile(file);
    cpu += cpuSeconds() - c0;
    if (digest != release.sha256) state.SkipWithError("digest mismatch");
  }
  report(state, cpu, release.sizeBytes);
}

BENCHMARK(BM_VerifyWhileStreaming)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DownloadThenHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
