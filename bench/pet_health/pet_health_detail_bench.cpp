// A cat's health page opened offline from the pet-health cache: the time from building the page
// to its first frame with the weight chart of a year of weekly weights drawn ("chart"), or the
// same record without its weights, so without the chart ("bare"). The process's first open and
// the median of the later ones.
// Usage: pet_health_detail_bench EMAIL PASSWORD chart|bare [OPENS]; needs VANTREL_SERVER_URL on a
// devserver with its demo cats; prints one JSON line. bench/pet_health/run.sh alternates both.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/transport/api_provider.h"
#include "application/features.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

using namespace benchlib;

namespace {

Gtk::Widget* findNamed(Gtk::Widget* w, const char* name) {
  if (!w) return nullptr;
  if (w->get_name() == name && w->get_mapped()) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* child : c->get_children())
      if (auto* found = findNamed(child, name)) return found;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s EMAIL PASSWORD chart|bare [OPENS]\n", argv[0]);
    return 2;
  }
  const bool chart = std::string(argv[3]) == "chart";
  const int opens = argc > 4 ? std::atoi(argv[4]) : 7;
  auto app = Gtk::Application::create("one.brennic.bench.pethealth", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  vantrel::ensureFeaturesRegistered();
  auto& c = vantrel::appProviderContainer();
  c.read(vantrel::sessionProvider);
  if (!pumpUntilWithin([&] { return c.read(vantrel::sessionProvider).ready(); }, 60)) return 1;
  auto& session = platform::state::notifierOf(c, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !c.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  platform::blockOn(platform::state::notifierOf(c, vantrel::kittenTrackingProvider).refresh(), std::chrono::seconds(30));
  if (!pumpUntilWithin([&] { return c.read(vantrel::vetraneShowHealthProvider); }, 30)) {
    std::fprintf(stderr, "pet health is not shown for this user\n");
    return 1;
  }
  // The record once online, so the cache holds it; the bare copy has no weights.
  vantrel::VetraneService service(c.read(vantrel::apiProvider));
  auto raw = platform::blockOn(service.getKittenRaw("vk-borak"), std::chrono::seconds(30));
  raw.erase("weightRecords");
  vantrel::VetraneHealthCache cache(c.read(vantrel::localDbInputProvider));
  platform::blockOn(cache.writeKitten("vk-borak", raw), std::chrono::seconds(30));
  auto full = platform::blockOn(service.getKittenRaw("vk-borak"), std::chrono::seconds(30));
  if (chart) platform::blockOn(cache.writeKitten("vk-borak", full), std::chrono::seconds(30));
  // Offline from here: every open reads the record from the cache.
  const auto me = *c.read(vantrel::sessionProvider).me;
  session.setSession(vantrel::SessionState::degraded(me));

  FrameWindow frame;
  auto& window = frame.window;
  window.resize(420, 1400);
  std::vector<double> firstFrames;
  vantrel::KittenHealthDetailScreen* screen = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (screen) {
      window.remove();
      delete screen;
      c.invalidate(vantrel::vetraneKittenDetailProvider("vk-borak"));
    }
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          screen = new vantrel::KittenHealthDetailScreen(vantrel::AppPage{"KittenHealthDetailScreen", "vk-borak"});
          window.add(*screen);
          screen->show();
        },
        [&] {
          if (!screen->get_mapped() || screen->body() != vantrel::KittenHealthDetailScreen::Body::record) return false;
          return !chart || findNamed(screen, "ChartCanvas") != nullptr;
        }));
  }
  frame.stopCountingFrames();
  std::vector<double> warm(firstFrames.begin() + 1, firstFrames.end());
  std::printf("{\"mode\":\"%s\",\"weights\":%zu,\"cold_first_frame_ms\":%.3f,\"first_frame_ms\":%.3f}\n",
              chart ? "chart" : "bare", chart ? full["weightRecords"].size() : std::size_t{0}, firstFrames.front(),
              percentile(warm, 0.5));
  window.remove();
  delete screen;
  return 0;
}
