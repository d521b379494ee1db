// The home's conversation list with the signed-in account's conversations (from the devserver,
// then kept in the local snapshot): time from building the list to its first frame on screen,
// and the cost of each frame while scrolling from the top to the bottom (layout and a paint of
// the whole window into an image, not the wait for the display).
//
// Usage: home_bench EMAIL PASSWORD MIN_CONVERSATIONS [STEP_PX] [MIN_FRAMES] [OPENS]; needs
// VANTREL_SERVER_URL; prints one JSON line. bench/home/run.sh runs it for 20 and 2,000.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/home/home_list.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool pumpUntil(const std::function<bool()>& done, int seconds = 60) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  return done();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size() - 1), 0.0, double(v.size() - 1)));
  return v[i];
}

void layoutPhase(Gtk::Window& window) {
  for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
}

}  // namespace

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
  if (!pumpUntil([&] { return container.read(vantrel::sessionProvider).ready(); })) return 1;
  auto& session = platform::state::notifierOf(container, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !container.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  if (!pumpUntil([&] {
        const auto& list = container.read(vantrel::visibleChatsProvider);
        return list.hasData() && list.valueOrNull()->size() >= wanted;
      })) {
    std::fprintf(stderr, "the conversation list never reached %zu\n", wanted);
    return 1;
  }
  const std::size_t conversations = container.read(vantrel::visibleChatsProvider).valueOrNull()->size();

  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* warm = Gtk::make_managed<Gtk::Label>("Demo");
  window.add(*warm);
  window.show_all();
  bool painted = false;
  Glib::RefPtr<Gdk::FrameClock> clock;
  pumpUntil([&] { return window.get_mapped() && (clock = window.get_frame_clock()); });
  const gulong handler = g_signal_connect_swapped(clock->gobj(), "after-paint",
                                                  G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
  pumpUntil([&] { return painted; });
  window.remove();

  std::vector<double> firstFrames;
  vantrel::HomeList* list = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      window.remove();
      delete list;
    }
    g_usleep(40'000);
    painted = false;
    const auto open = Clock::now();
    vantrel::HomeList::Options options;
    list = Gtk::make_managed<vantrel::HomeList>(container, options);
    window.add(*list);
    list->show();
    pumpUntil([&] { return painted && list->get_mapped() && list->list().boundRowCount() > 4; });
    firstFrames.push_back(ms(Clock::now() - open));
  }
  g_signal_handler_disconnect(clock->gobj(), handler);

  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  auto& controller = list->scroll();
  std::vector<double> frames;
  int sweeps = 0;
  while (frames.size() < minFrames || sweeps == 0) {
    controller.jumpTo(0);
    layoutPhase(window);
    ++sweeps;
    for (;;) {
      const double before = controller.offset();
      const auto start = Clock::now();
      controller.jumpTo(before + step);
      layoutPhase(window);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
      frames.push_back(ms(Clock::now() - start));
      if (controller.offset() >= controller.maxExtent() || controller.offset() == before) break;
    }
  }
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
