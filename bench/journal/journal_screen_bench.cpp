// The journal screen with N notes in the device's journal: the time from building the screen to
// its first frame with the notes grid shown (the process's first open, which loads the stored
// rows, and the median of the later opens), frame times while scrolling the grid from the top to
// the bottom (layout and a paint of the whole window into an image), tiles built (the grid makes
// tiles for the rows on screen and near it only), resident memory.
// Usage: journal_screen_bench EMAIL PASSWORD NOTES [STEP_PX] [MIN_FRAMES] [OPENS]; needs
// VANTREL_SERVER_URL; prints one JSON line. bench/journal/run_screen.sh runs it for 100 and 5,000.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/journal/journal_sync_service.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "application/screens/journal/notes_screen.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

using namespace benchlib;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s EMAIL PASSWORD NOTES [STEP_PX] [MIN_FRAMES] [OPENS]\n", argv[0]);
    return 2;
  }
  const int notes = std::atoi(argv[3]);
  const double step = argc > 4 ? std::stod(argv[4]) : 58;
  const std::size_t minFrames = argc > 5 ? std::stoul(argv[5]) : 600;
  const int opens = argc > 6 ? std::stoi(argv[6]) : 7;

  auto app = Gtk::Application::create("one.brennic.bench.journal", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  vantrel::ensureFeaturesRegistered();
  auto& container = vantrel::appProviderContainer();
  container.read(vantrel::sessionProvider);
  if (!pumpUntilWithin([&] { return container.read(vantrel::sessionProvider).ready(); }, 60)) return 1;
  auto& session = platform::state::notifierOf(container, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !container.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  // The notes as a pull leaves them: clean rows, one minute apart, none of them on the server.
  auto repo = container.read(vantrel::journalRepositoryProvider);
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  std::vector<vantrel::JournalRepository::RemoteItem> rows;
  for (int i = 0; i < notes; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({false, vantrel::JournalKind::note, "bench-note-" + n,
                    {.title = i % 3 ? "Note " + n : "",
                     .body = "Line one of note " + n + "\nand a second line that runs on a little"},
                    std::nullopt, now - int64_t(i) * 60'000});
  }
  platform::blockOn(repo->applyRemoteItems(std::move(rows)), std::chrono::seconds(60));
  // The journal's own cycle (key, pull) ends before anything is timed.
  auto sync = container.read(vantrel::journalSyncServiceProvider);
  platform::blockOn(sync->sync(true), std::chrono::seconds(120));

  FrameWindow frame;
  auto& window = frame.window;
  window.resize(480, 900);
  std::vector<double> firstFrames;
  std::vector<double> teardowns;  // closing the screen: removing it and destroying its tiles
  vantrel::NotesScreen* screen = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (screen) {
      const auto start = std::chrono::steady_clock::now();
      window.remove();
      delete screen;
      teardowns.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          screen = dynamic_cast<vantrel::NotesScreen*>(vantrel::buildPageWidget({"NotesScreen", ""}));
          window.add(*screen);
          screen->show();
        },
        [&] {
          return screen->get_mapped() && screen->body() == vantrel::NotesScreen::Body::data &&
                 static_cast<int>(screen->itemCount(0)) == notes && screen->builtTileCount(0) > 0;
        }));
  }
  frame.stopCountingFrames();
  const long rssKb = statusKb("VmRSS");
  const auto sweep = sweepFrames(window, screen->scroll(0), step, minFrames);
  std::vector<double> warm(firstFrames.begin() + 1, firstFrames.end());
  std::printf(
      "{\"notes\":%d,\"cold_first_frame_ms\":%.3f,\"first_frame_ms\":%.3f,\"frame_median_ms\":%.3f,"
      "\"frame_p99_ms\":%.3f,\"layout_median_ms\":%.3f,\"frames\":%zu,\"sweeps\":%d,\"tiles\":%zu,\"rss_kb\":%ld,"
      "\"peak_rss_kb\":%ld,\"teardown_ms\":%.3f}\n",
      notes, firstFrames.front(), percentile(warm, 0.5), percentile(sweep.frames, 0.5), percentile(sweep.frames, 0.99),
      percentile(sweep.layouts, 0.5), sweep.frames.size(), sweep.sweeps, screen->builtTileCount(0), rssKb,
      statusKb("VmHWM"), percentile(teardowns, 0.5));
  window.remove();
  delete screen;
  return 0;
}
