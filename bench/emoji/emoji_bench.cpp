// The animated-emoji catalogue at its shipped size (about 3,600 entries in six packs): reading the
// manifests and building the indexes, both on the loader's worker; the whole load as start-up
// runs it (worker hop and the main thread's swap included); and opening the emoji drawer up to
// its first frame, which makes the cells of its first screen only.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

using namespace vantrel;

namespace {

const std::string kAssets = VANTREL_BENCH_ASSETS;

std::size_t entryCount(const std::vector<EmojiPack>& packs) {
  std::size_t n = 0;
  for (const auto& p : packs) n += p.emojis.size();
  return n;
}

void BM_ReadManifests(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    auto packs = EmojiCatalog::readPacks(kAssets);
    n = entryCount(packs);
    benchmark::DoNotOptimize(packs);
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_ReadManifests)->Unit(benchmark::kMillisecond);

// The index build alone, here on the calling thread (the loader runs it on its worker).
void BM_BuildIndexes(benchmark::State& state) {
  const auto packs = EmojiCatalog::readPacks(kAssets);
  for (auto _ : state) {
    auto copy = packs;
    EmojiCatalog::installPacks(std::move(copy));
  }
  EmojiCatalog::resetForTesting();
}
BENCHMARK(BM_BuildIndexes)->Unit(benchmark::kMillisecond);

void BM_LoadAllPacks(benchmark::State& state) {
  for (auto _ : state) {
    EmojiCatalog::resetForTesting();
    EmojiCatalog::setAssetsDir(kAssets);
    benchmark::DoNotOptimize(platform::blockOn(EmojiCatalog::loadAllPacks()));
  }
  EmojiCatalog::resetForTesting();
}
BENCHMARK(BM_LoadAllPacks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDrawer(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) std::abort();
  Gtk::Main::init_gtkmm_internals();
  EmojiCatalog::setAssetsDir(kAssets);
  platform::blockOn(EmojiCatalog::loadAllPacks());
  platform::state::ProviderContainer container;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(420, EmojiPickerPanel::kHeight);
    EmojiPickerPanel panel(container, {.pick = [](const AnimatedEmojiRef&) {}});
    window.add(panel);
    window.show_all();
    // Layout and the first frame; the stills' reads finish on workers afterwards.
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    benchmark::DoNotOptimize(panel.columnCount());
    window.remove();
  }
  EmojiCatalog::resetForTesting();
}
BENCHMARK(BM_OpenDrawer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
