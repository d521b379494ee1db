// Message bubbles bound to recycled rows: 1,000 messages of a mixed set (text, long text, image,
// mosaic, sticker, reply and the rest of the gallery's kinds) bound to a pool of 24 rows, timing
// one bind (plan cached), one plan (Pango shaping included) and one paint of a row.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <vector>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"

using namespace vantrel;

namespace {

std::vector<BubbleRowInput> mixedInputs(int n) {
  const auto cases = bubblegallery::galleryCases("/nonexistent/a.png", "/nonexistent/b.png");
  std::vector<BubbleRowInput> out;
  for (int i = 0; i < n; ++i) {
    BubbleRowInput in = cases[static_cast<std::size_t>(i) % cases.size()].input;
    Message m = *in.message;
    m.id = "bench-" + std::to_string(i);
    in.message = std::make_shared<const Message>(std::move(m));
    out.push_back(std::move(in));
  }
  return out;
}

void ensureGtk() {
  // The rows are gtkmm widgets: its wrappers need their type set-up, not only GTK's.
  static bool ok = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  if (!ok) std::abort();
}

void BM_BindRecycledRow(benchmark::State& state) {
  ensureGtk();
  const auto inputs = mixedInputs(1000);
  BubbleRowContext ctx;
  std::vector<MessageBubbleRow*> pool;
  for (int i = 0; i < 24; ++i) pool.push_back(new MessageBubbleRow(ctx));
  for (std::size_t i = 0; i < inputs.size(); ++i) {  // plans cached, as while scrolling back
    pool[i % pool.size()]->bind(inputs[i]);
    pool[i % pool.size()]->layoutAt(400);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    auto* row = pool[i % pool.size()];
    row->bind(inputs[i % inputs.size()]);
    benchmark::DoNotOptimize(row->layoutAt(400));
    ++i;
  }
  for (auto* r : pool) delete r;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BindRecycledRow);

void BM_PlanRow(benchmark::State& state) {
  ensureGtk();
  const auto inputs = mixedInputs(1000);
  BubbleStyle style;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layoutBubble(inputs[i % inputs.size()], 400, style, false));
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PlanRow);

void BM_BindAndPlanNewRow(benchmark::State& state) {
  ensureGtk();
  const auto inputs = mixedInputs(1000);
  BubbleRowContext ctx;
  std::vector<MessageBubbleRow*> pool;
  for (int i = 0; i < 24; ++i) pool.push_back(new MessageBubbleRow(ctx));
  std::size_t i = 0;
  for (auto _ : state) {
    if (i % inputs.size() == 0) ctx.cache.clear();  // every message arrives unplanned
    auto* row = pool[i % pool.size()];
    row->bind(inputs[i % inputs.size()]);
    benchmark::DoNotOptimize(row->layoutAt(400));
    ++i;
  }
  for (auto* r : pool) delete r;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BindAndPlanNewRow);

void BM_PaintRow(benchmark::State& state) {
  ensureGtk();
  const auto inputs = mixedInputs(64);
  BubbleStyle style;
  std::vector<std::shared_ptr<const BubbleLayout>> plans;
  for (const auto& in : inputs) plans.push_back(layoutBubble(in, 400, style, false));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 800);
  cairo_t* cr = cairo_create(s);
  std::size_t i = 0;
  for (auto _ : state) {
    paintBubbleLayout(cr, *plans[i % plans.size()], nullptr);
    ++i;
  }
  cairo_surface_flush(s);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PaintRow);

}  // namespace

BENCHMARK_MAIN();
