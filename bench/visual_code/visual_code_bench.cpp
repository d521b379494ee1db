// The visual key code: encode and raster at the link-vault size, decode that raster, decode a
// 12-megapixel photo holding the code (20 % of its area) and the same photo without it (what a
// picture without a code costs before "not found"). Peak memory: each case runs in a process of
// its own (run.sh), so peak_MB is that case's, and added_MB what the decodes added on top of
// their inputs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>

#include "packages/brennic_visual_code/visual_code_decoder.h"
#include "packages/brennic_visual_code/visual_code_raster.h"
#include "tests/packages/brennic_visual_code/code_pictures.h"

namespace {

using namespace brennic_visual_code;

double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

std::vector<uint8_t> blob() {
  std::mt19937 rng(20);
  return pictures::randomBlob(rng);
}

void report(benchmark::State& state, double before) {
  state.counters["peak_MB"] = peakMb();
  state.counters["added_MB"] = peakMb() - before;
}

void EncodeAndRaster1024(benchmark::State& state) {
  const auto b = blob();
  const double before = peakMb();
  for (auto _ : state) benchmark::DoNotOptimize(rasterVisualCodePng(b, 1024));
  report(state, before);
}
BENCHMARK(EncodeAndRaster1024)->Unit(benchmark::kMillisecond);

void DecodeRaster1024(benchmark::State& state) {
  const auto png = rasterVisualCodePng(blob(), 1024);
  const VisualCodeDecoder decoder;
  const double before = peakMb();
  for (auto _ : state) {
    auto bytes = decoder.decode(png);
    if (!bytes) state.SkipWithError("not read");
    benchmark::DoNotOptimize(bytes);
  }
  report(state, before);
}
BENCHMARK(DecodeRaster1024)->Unit(benchmark::kMillisecond);

void DecodePhoto12mp(benchmark::State& state, bool withCode) {
  std::mt19937 rng(4);
  const GreyImage photo = pictures::photo12mp(blob(), withCode, 0.2, rng);
  const VisualCodeDecoder decoder;
  const double before = peakMb();
  for (auto _ : state) {
    auto result = decoder.decodePixelsDetailed(photo.px.data(), photo.width, photo.height, photo.width, 1);
    if (result.bytes.has_value() != withCode) state.SkipWithError("wrong outcome");
    benchmark::DoNotOptimize(result);
  }
  report(state, before);
}
BENCHMARK_CAPTURE(DecodePhoto12mp, with_code, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodePhoto12mp, without_code, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
