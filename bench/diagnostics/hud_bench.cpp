// The live performance HUD's own cost: the main thread's processor time per second of a window
// whose page sits idle, with the HUD shown (the monitor sampling each second, the chip redrawn,
// the frame clock's phases counted) or hidden. One mode per process; run.sh runs them alternately.
//
// Usage: hud_bench on|off [SECONDS]; prints one JSON line.
#include <gtkmm.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "application/core/common/app_provider_container.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "application/widgets/diagnostics/live_perf_hud.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"

namespace {

double threadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs the main loop for `span`, sleeping between events as the app's own loop does.
void pumpFor(std::chrono::milliseconds span) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(static_cast<guint>(span.count()), +[](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hud_bench on|off [SECONDS]\n");
    return 2;
  }
  const bool on = std::string(argv[1]) == "on";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  if (!gtk_init_check(&argc, &argv)) return 3;
  Gtk::Main::init_gtkmm_internals();
  const auto dir = std::filesystem::temp_directory_path() / ("hud_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  platform::prefs::Preferences prefs(dir / "prefs.json", platform::prefs::Preferences::Options{false});
  platform::prefs::Preferences::setInstanceForTesting(&prefs);
  prefs.setBool(vantrel::kPerformanceHudKey, on);
  prefs.setBool(vantrel::kPerformanceHudUploadKey, false);  // the cost of sampling, not of the network

  {
    Gtk::Window window;
    window.set_default_size(420, 860);
    // An idle page: a list of settings-like rows that never change.
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    for (int i = 0; i < 30; ++i) page->pack_start(*Gtk::make_managed<Gtk::Label>("Row " + std::to_string(i)), Gtk::PACK_SHRINK);
    auto* host = Gtk::make_managed<vantrel::LivePerfHudHost>(*page);
    window.add(*host);
    window.show_all();
    pumpFor(std::chrono::milliseconds(2000));  // settled: realised, first frames drawn
    const double cpu0 = threadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    pumpFor(std::chrono::seconds(seconds));
    const double cpu = threadCpuMs() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("{\"hud\": %s, \"seconds\": %.3f, \"main_cpu_ms_per_s\": %.3f, \"snapshots\": %zu}\n",
                on ? "true" : "false", wall, cpu / wall, vantrel::LivePerfMonitor::instance().history().size());
  }
  vantrel::appProviderContainer().dispose();
  std::filesystem::remove_all(dir);
  return 0;
}
