// The home's conversation list with the signed-in account's conversations (from the devserver,
// then kept in the local snapshot): time from building the list to its first frame on screen,
// and the cost of each frame while scrolling from the top to the bottom (layout and a paint of
// the whole window into an image, not the wait for the display).
//
// Usage: home_bench EMAIL PASSWORD MIN_CONVERSATIONS [STEP_PX] [MIN_FRAMES] [OPENS]; needs
// VANTREL_SERVER_URL; prints one JSON line. bench/home/run.sh runs it for 20 and 2,000.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/home/home_list.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

using namespace benchlib;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s EMAIL PASSWORD MIN_CONVERSATIONS [STEP_PX] [MIN_FRAMES] [OPENS]\n", argv[0]);
    return 2;
  }
  const std::size_t wanted = std::strtoul(argv[3], nullptr, 10);
  const double step = argc > 4 ? std::stod(argv[4]) : 58;
  const std::size_t minFrames = argc > 5 ? std::stoul(argv[5]) : 2000;
  const int opens = argc > 6 ? std::stoi(argv[6]) : 9;
  auto app = Gtk::Application::create("one.brennic.bench.home", Gio::APPLICATION_NON_UNIQUE);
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
  if (!pumpUntilWithin(
          [&] {
            const auto& list = container.read(vantrel::visibleChatsProvider);
            return list.hasData() && list.valueOrNull()->size() >= wanted;
          },
          60)) {
    std::fprintf(stderr, "the conversation list never reached %zu\n", wanted);
    return 1;
  }
  const std::size_t conversations = container.read(vantrel::visibleChatsProvider).valueOrNull()->size();

  FrameWindow frame;
  auto& window = frame.window;

  std::vector<double> firstFrames;
  vantrel::HomeList* list = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      window.remove();
      delete list;
    }
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          vantrel::HomeList::Options options;
          list = Gtk::make_managed<vantrel::HomeList>(container, options);
          window.add(*list);
          list->show();
        },
        [&] { return list->get_mapped() && list->list().boundRowCount() > 4; }));
  }
  frame.stopCountingFrames();

  const auto sweep = sweepFrames(window, list->scroll(), step, minFrames);
  const auto& frames = sweep.frames;
  const int sweeps = sweep.sweeps;
  std::printf(
      "{\"conversations\": %zu, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu}\n",
      conversations, percentile(firstFrames, 0.5), percentile(frames, 0.5), percentile(frames, 0.99), frames.size(),
      sweeps, list->list().peakBoundRowCount());
  std::fflush(stdout);
  window.remove();
  delete list;
  container.read(vantrel::socketProvider)->disconnect();
  return 0;
}
