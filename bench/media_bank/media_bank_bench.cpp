// The media bank's shelf with N items of the signed-in account (demo pictures the devserver
// makes): time from building the screen to its first frame showing tiles (the process's first
// open, cold, beside the median of the later ones), and the cost of each frame while scrolling
// from the newest item to the oldest, the pages of 60 loading on the way (layout and a paint of
// the whole window into an image; the main loop's due work is charged to the frame it precedes).
//
// Usage: media_bank_bench EMAIL PASSWORD ITEMS [STEP_PX] [MIN_FRAMES] [OPENS]; needs
// VANTREL_SERVER_URL; prints one JSON line. bench/media_bank/run.sh runs it for 100 and 5,000.
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/media_bank_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/media/media_bank_screen.h"
#include "application/widgets/media/media_library_view.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/task.h"
#include "platform/http/client.h"
#include "platform/state/state.h"

using namespace benchlib;

namespace {

// The library's scroll area as the sweep drives it.
struct LibraryScroll {
  vantrel::MediaLibraryView& view;
  void jumpTo(double v) { view.get_vadjustment()->set_value(std::min(v, maxExtent())); }
  double offset() const { return view.get_vadjustment()->get_value(); }
  double maxExtent() const {
    auto a = view.get_vadjustment();
    return std::max(0.0, a->get_upper() - a->get_page_size());
  }
};

// Runs what the main loop has due now; the milliseconds it took.
double runDue() {
  const auto start = Clock::now();
  for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  return ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s EMAIL PASSWORD ITEMS [STEP_PX] [MIN_FRAMES] [OPENS]\n", argv[0]);
    return 2;
  }
  const int items = std::atoi(argv[3]);
  const double step = argc > 4 ? std::stod(argv[4]) : 60;
  const std::size_t minFrames = argc > 5 ? std::stoul(argv[5]) : 400;
  const int opens = argc > 6 ? std::stoi(argv[6]) : 5;
  auto app = Gtk::Application::create("one.brennic.bench.media_bank", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();

  auto& container = vantrel::appProviderContainer();
  container.read(vantrel::sessionProvider);
  if (!pumpUntilWithin([&] { return container.read(vantrel::sessionProvider).ready(); }, 60)) return 1;
  auto& session = platform::state::notifierOf(container, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !container.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  auto api = container.read(vantrel::apiProvider);
  platform::blockOn(api->http().del("/api/media-bank"), std::chrono::seconds(30));
  for (int made = 0; made < items;) {
    const int n = std::min(1000, items - made);
    platform::blockOn(api->http().post("/api/dev/media-bank", nlohmann::json{{"count", n}}), std::chrono::seconds(120));
    made += n;
  }
  auto& bank = platform::state::notifierOf(container, vantrel::mediaBankProvider);
  container.read(vantrel::mediaBankProvider);
  platform::blockOn(bank.refresh(), std::chrono::seconds(60));
  if (!pumpUntilWithin([&] { return container.read(vantrel::mediaBankProvider).hasValue(); }, 60)) return 1;

  FrameWindow frame;
  auto& window = frame.window;
  std::vector<double> firstFrames;
  vantrel::MediaBankScreen* screen = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (screen) {
      window.remove();
      delete screen;
    }
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          screen = new vantrel::MediaBankScreen(container, [] {});
          window.add(*screen);
          screen->show();
        },
        [&] { return screen->get_mapped() && screen->bodyState() == "items" && screen->library().tiles().size() >= 4; }));
  }
  frame.stopCountingFrames();

  LibraryScroll scroll{screen->library()};
  SweepHooks hooks;
  hooks.beforeFrame = [] { return runDue(); };
  // At the oldest end: the next page, if any, before the sweep goes on.
  hooks.grewAtOldestEnd = [&] {
    const std::size_t before = screen->library().entries().size();
    pumpUntilWithin(
        [&] {
          const auto* v = container.read(vantrel::mediaBankProvider).valueOrNull();
          return v && !v->loadingMore && (screen->library().entries().size() > before || !v->hasMore);
        },
        30);
    layoutPhase(window);
    return screen->library().entries().size() > before;
  };
  const auto sweep = sweepFrames(window, scroll, step, minFrames, hooks);
  const std::size_t shown = screen->library().entries().size();
  std::vector<double> warm(firstFrames.begin() + (firstFrames.size() > 1 ? 1 : 0), firstFrames.end());
  std::printf(
      "{\"items\": %d, \"loaded\": %zu, \"first_frame_ms\": %.3f, \"cold_first_frame_ms\": %.3f, "
      "\"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, \"frames\": %zu, \"sweeps\": %d, \"rss_kb\": %ld, "
      "\"peak_rss_kb\": %ld}\n",
      items, shown, percentile(warm, 0.5), firstFrames.front(), percentile(sweep.frames, 0.5),
      percentile(sweep.frames, 0.99), sweep.frames.size(), sweep.sweeps, statusKb("VmRSS"), statusKb("VmHWM"));
  std::fflush(stdout);
  window.remove();
  delete screen;
  container.read(vantrel::socketProvider)->disconnect();
  return 0;
}
