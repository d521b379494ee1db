// What an open chat costs once nothing happens: a stored chat of 100 messages open on the chat
// page, then (mode "burst") 300 incoming messages through the message store as the socket hands
// them over, shown; then SECONDS of idle. Over the idle it counts the main thread's processor
// time, the main loop's wake-ups (polls that returned) and the window's frame clock updates.
// "quiet" is the same open chat without the burst; "bare" a window with one label. Each mode runs
// in a process of its own (bench/chat/run_idle.sh alternates them and prints the ratios).
// Prints one JSON line.
//   chat_idle_bench burst|quiet|bare [SECONDS]
#include <gtkmm.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/message_store.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "bench/lib/frame_timing.h"
#include "bench/lib/stored_session.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/task.h"
#include "platform/state/state.h"
#include "tests/support/no_keyring.h"

namespace {

using namespace benchlib;
using nlohmann::json;

constexpr int kStored = 100;
constexpr int kBurst = 300;

GPollFunc idleBenchDefaultPoll = nullptr;
long idleBenchWakeups = 0;

gint countingPoll(GPollFD* fds, guint n, gint timeout) {
  const gint r = idleBenchDefaultPoll(fds, n, timeout);
  ++idleBenchWakeups;
  return r;
}

json messageJson(const std::string& id, int minutesAgo, const std::string& sender) {
  vantrel::Message m;
  m.id = id;
  m.conversationId = "c1";
  m.senderId = sender;
  m.type = "text";
  m.text = "Message " + id + (minutesAgo % 3 ? " with a few more words so that the bubble wraps onto a second line" : "");
  m.createdAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
                std::chrono::minutes(minutesAgo);
  return json::parse(m.toJson().dump());
}

// Runs the main loop for `seconds`; an idle loop sleeps in its poll until the one timer ends it.
void idleFor(int seconds) {
  bool over = false;
  g_timeout_add_seconds(static_cast<guint>(seconds), +[](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

void drainIdleBenchLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "burst";
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
  auto app = Gtk::Application::create("one.brennic.bench.chatidle", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
  FrameWindow frame;
  auto& window = frame.window;
  frame.stopCountingFrames();

  const auto dir = std::filesystem::temp_directory_path() / ("chat_idle_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  auto& container = vantrel::appProviderContainer();
  vantrel::ChatScreen* screen = nullptr;
  vantrel::AppOverlayHost* host = nullptr;
  if (mode == "bare") {
    auto* label = Gtk::make_managed<Gtk::Label>("Message 0");
    window.add(*label);
    label->show();
  } else {
    {
      vantrel::LocalDb db(dir.string());
      platform::blockOn(db.init());
      std::vector<json> rows;
      for (int i = 0; i < kStored; ++i) rows.push_back(messageJson("s" + std::to_string(i), 36 * (kStored - i), i % 3 ? "peer" : "me"));
      std::vector<vantrel::Message> messages;
      for (const auto& r : rows) messages.push_back(vantrel::Message::fromJson(r));
      platform::blockOn(db.upsertMessageRecords(messages));
      platform::blockOn(db.saveSnapshot(vantrel::ConversationsNotifier::kSnapshotKey,
                                        std::vector<json>{{{"id", "c1"}, {"type", "direct"}, {"name", "Bench chat"}, {"members", {"me", "peer"}}}}));
    }
    if (!benchlib::openStoredSession(container, storage, dir, "c1"))
      std::fprintf(stderr, "the stored conversation list did not load\n");
    host = Gtk::make_managed<vantrel::AppOverlayHost>();
    window.add(*host);
    host->show();
    screen = new vantrel::ChatScreen("c1", false);
    host->add(*screen);
    if (!pumpUntilWithin([&] { return screen->list().rowOf("s" + std::to_string(kStored - 1)) != nullptr; }, 30))
      std::fprintf(stderr, "the stored chat did not show\n");
    if (mode == "burst") {
      auto store = container.read(vantrel::messageStoreProvider);
      std::vector<json> events;
      for (int i = 0; i < kBurst; ++i) events.push_back({{"message", messageJson("b" + std::to_string(i), 0, "peer")}});
      for (int i = 0; i < kBurst; ++i) {
        store->dispatch(vantrel::MessageEventKind::created, events[static_cast<std::size_t>(i)]);
        if (i % 10 == 9) drainIdleBenchLoop();
      }
      const std::string last = "b" + std::to_string(kBurst - 1);
      if (!pumpUntilWithin([&] { return screen->list().rowOf(last) != nullptr; }, 60))
        std::fprintf(stderr, "the burst did not show\n");
    }
  }
  // What the open or the burst left due (the last frames, the database writes) runs first.
  idleFor(2);

  long updates = 0;
  auto clock = window.get_frame_clock();
  const gulong handler = g_signal_connect_swapped(clock->gobj(), "update", G_CALLBACK(+[](long* n) { ++*n; }), &updates);
  idleBenchDefaultPoll = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, countingPoll);
  idleBenchWakeups = 0;
  const double cpuStart = threadCpuMs();
  idleFor(seconds);  // its one timer is one wake-up of the count
  const double cpuMs = threadCpuMs() - cpuStart;
  const long wakeups = idleBenchWakeups;
  g_main_context_set_poll_func(nullptr, idleBenchDefaultPoll);
  g_signal_handler_disconnect(clock->gobj(), handler);

  std::printf("{\"mode\": \"%s\", \"seconds\": %d, \"main_cpu_ms_per_s\": %.3f, \"wakeups_per_s\": %.2f, "
              "\"frame_updates_per_s\": %.2f}\n",
              mode.c_str(), seconds, cpuMs / seconds, static_cast<double>(wakeups) / seconds,
              static_cast<double>(updates) / seconds);
  std::fflush(stdout);
  if (screen) {
    host->remove();
    delete screen;
  }
  drainIdleBenchLoop();
  window.remove();
  container.dispose();
  std::filesystem::remove_all(dir);
  return 0;
}
