// The home's conversation list with the signed-in account's conversations (from the devserver,
// then kept in the local snapshot): time from building the list to its first frame on screen
// (the process's first open, cold, beside the median of the later ones), the cost of each frame
// while scrolling from the top to the bottom (layout and a paint of the whole window into an
// image, not the wait for the display), the resident memory on home and its peak, and the main
// thread's processor time per incoming `message:new` with the top of the list on screen: Demo Two
// writes into the chat with the signed-in user, one message at a time (the first moves it to the
// top, where the others find it), then the conversation at the bottom of the list gets each
// message, which moves it to the top. Last, each message alone, as one message in use comes: the
// next is sent only once the list refresh the last one asked for is answered, so each pays for
// all that follows it, on the main thread and on every thread (the process's CPU time). The
// services the program runs while signed in (notifications, the message store's listeners) run
// here too, so the figure is the program's own.
//
// Usage: home_bench EMAIL PASSWORD MIN_CONVERSATIONS [STEP_PX] [MIN_FRAMES] [OPENS]; needs
// VANTREL_SERVER_URL; prints one JSON line. bench/home/run.sh runs it for 20 and 2,000.
#include <gtkmm.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application/app_service_watches.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/features.h"
#include "application/screens/home/home_list.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/task.h"
#include "platform/http/client.h"
#include "platform/state/state.h"

using namespace benchlib;

namespace {

// POSTs JSON bodies to the devserver from one thread of its own with a plain blocking socket, so
// the sender costs the measured main thread nothing (a thread started per message cost it the
// thread's creation, some 0.1 ms a message).
class Poster {
 public:
  explicit Poster(std::string serverUrl) : port_(std::atoi(serverUrl.c_str() + serverUrl.rfind(':') + 1)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Poster() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void post(std::string path, std::string body) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(std::move(path), std::move(body));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::pair<std::string, std::string> next;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      send(next.first, next.second);
    }
  }
  void send(const std::string& path, const std::string& body) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      (void)!::write(fd, request.data(), request.size());
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    }
    ::close(fd);
  }

  int port_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool stop_ = false;
};

// Processor time of every thread of the process so far, ended threads included.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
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
  // Only labels the output: the devserver decides what the conversations hold.
  const char* hostileEnv = std::getenv("DEVSERVER_SEED_HOSTILE");
  const bool hostile = hostileEnv && std::string(hostileEnv) == "1";
  auto app = Gtk::Application::create("one.brennic.bench.home", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();

  auto& container = vantrel::appProviderContainer();
  vantrel::ensureFeaturesRegistered();
  // The app-wide services, as the program's root view keeps them.
  auto appWatches = vantrel::watchAppServices(container, vantrel::ServiceWatchScope::appLifetime);
  container.read(vantrel::sessionProvider);
  if (!pumpUntilWithin([&] { return container.read(vantrel::sessionProvider).ready(); }, 60)) return 1;
  auto& session = platform::state::notifierOf(container, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !container.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  const auto signedIn = Clock::now();
  auto signedInWatches = vantrel::watchAppServices(container, vantrel::ServiceWatchScope::signedIn);
  if (!pumpUntilWithin(
          [&] {
            const auto& list = container.read(vantrel::visibleChatsProvider);
            return list.hasData() && list.valueOrNull()->size() >= wanted;
          },
          // 5,000 hostile conversations are some 30 MB of JSON.
          240)) {
    std::fprintf(stderr, "the conversation list never reached %zu\n", wanted);
    return 1;
  }
  const std::size_t conversations = container.read(vantrel::visibleChatsProvider).valueOrNull()->size();
  const double loadMs = ms(Clock::now() - signedIn);
  const long loadedPeakRssKb = statusKb("VmHWM");
  // The heap in use, at each step: where the memory of the list goes.
  auto heapInUseKb = [] {
    const struct mallinfo2 h = mallinfo2();
    return static_cast<long>((h.uordblks + h.hblkhd) / 1024);
  };
  const long loadedHeapKb = heapInUseKb();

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
  const long openedHeapKb = heapInUseKb();

  // HOME_BENCH_SWEEP=0 leaves the scrolling out (a profile of the message path alone).
  const char* sweepEnv = std::getenv("HOME_BENCH_SWEEP");
  const auto sweep = sweepEnv && std::string(sweepEnv) == "0" ? Sweep{} : sweepFrames(window, list->scroll(), step, minFrames);
  const auto& frames = sweep.frames;
  const int sweeps = sweep.sweeps;
  const long rssKb = statusKb("VmRSS");
  // What the resident size is made of: the process's own memory, mapped files (libraries, fonts),
  // shared memory (the X server's images).
  const long anonKb = statusKb("RssAnon"), fileKb = statusKb("RssFile"), shmemKb = statusKb("RssShmem");
  const long peakRssKb = statusKb("VmHWM");
  // The heap's own view: what is in use, and what is free but still held (in every arena).
  const struct mallinfo2 heap = mallinfo2();
  const long heapUsedKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
  const long heapFreeKb = static_cast<long>(heap.fordblks / 1024);

  // The messages come in while the top of the list shows, as on opening home (the sweep ended at
  // the bottom, where the home cards' loaders animate), once a frame has shown it and the home is
  // at rest: after the jump the rows of the cache extent around the top are bound a few a frame
  // and the people row fades in again (280 ms of frames), and left to the message phase these
  // were counted as the messages' cost. At rest: no row waits and no frame for 300 ms.
  list->scroll().jumpTo(0);
  {
    struct Painted {
      int count = 0;
      Clock::time_point last = Clock::now();
    } painted;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(list->gobj()));
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Painted* p) {
                                                      ++p->count;
                                                      p->last = Clock::now();
                                                    }),
                                                    &painted);
    list->queue_draw();
    // The loop sleeps while nothing happens: a timer wakes it to look at the clock.
    const guint wake = g_timeout_add(20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    pumpUntilWithin(
        [&] {
          return painted.count > 0 && !list->list().bindsPending() && Clock::now() - painted.last > std::chrono::milliseconds(300);
        },
        10);
    g_source_remove(wake);
    g_signal_handler_disconnect(clock, handler);
  }

  // Incoming messages, one at a time, each waited for until the list shows it and no request is
  // left in flight.
  const char* serverUrl = std::getenv("VANTREL_SERVER_URL");
  std::string target, me;
  // The users list may still be on its way (a slow start, a long conversation list before it).
  pumpUntilWithin([&] { return container.read(vantrel::usersProvider).hasValue(); }, 60);
  if (const auto* users = container.read(vantrel::usersProvider).valueOrNull()) {
    std::string demoTwo;
    for (const auto& u : *users)
      if (u.displayName == "Demo Two") demoTwo = u.id;
    for (const auto& c : *container.read(vantrel::visibleChatsProvider).valueOrNull())
      if (!c.isGroup() && std::find(c.members.begin(), c.members.end(), demoTwo) != c.members.end()) {
        target = c.id;
        for (const auto& m : c.members)
          if (m != demoTwo) me = m;
      }
  }
  // HOME_BENCH_MESSAGES: more messages per phase (a profile of the message path).
  const char* messagesEnv = std::getenv("HOME_BENCH_MESSAGES");
  const int messages = messagesEnv ? std::max(1, std::atoi(messagesEnv)) : 30;
  // A new message's list refresh waits for messages to pause: the refreshes the phase's messages
  // asked for are their cost too, so each phase ends once they have been answered.
  auto& conversationsNotifier = platform::state::notifierOf(container, vantrel::conversationsProvider);
  auto settleRefreshes = [&] {
    pumpUntilWithin([&] { return !conversationsNotifier.eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }, 30);
  };
  std::optional<Poster> poster;
  if (serverUrl) poster.emplace(serverUrl);
  double cpuPerMessage = -1, wallPerMessage = -1;
  if (serverUrl && !target.empty()) {
    auto shows = [&](const std::string& text) {
      const auto* now = container.read(vantrel::visibleChatsProvider).valueOrNull();
      const auto record = now ? now->find(target) : nullptr;
      return record && record->lastMessagePreview == text && platform::http::exchangesInFlight() == 0;
    };
    const double cpu0 = threadCpuMs();
    const auto wall0 = Clock::now();
    int delivered = 0;
    for (int i = 0; i < messages; ++i) {
      const std::string text = "bench message " + std::to_string(i);
      poster->post("/api/dev/chat/as-user",
                            "{\"email\":\"demo2@example.com\",\"event\":\"message:send\",\"payload\":{"
                            "\"conversationId\":\"" + target + "\",\"text\":\"" + text + "\"}}");
      if (!pumpUntilWithin([&] { return shows(text); }, 30)) break;
      ++delivered;
    }
    if (delivered == messages) {
      wallPerMessage = ms(Clock::now() - wall0) / messages;
      settleRefreshes();
      cpuPerMessage = (threadCpuMs() - cpu0) / messages;
    }
  }
  // The same, each message into the conversation at the bottom of the list at the time (from its
  // other member), which it moves to the top: every row of the viewport moves.
  double cpuPerMove = -1, wallPerMove = -1;
  if (serverUrl && !me.empty() && conversations > 1) {
    const double cpu0 = threadCpuMs();
    const auto wall0 = Clock::now();
    int delivered = 0;
    for (int i = 0; i < messages; ++i) {
      const auto& now = *container.read(vantrel::visibleChatsProvider).valueOrNull();
      const auto& bottom = now[now.size() - 1];
      std::string sender;
      for (const auto& m : bottom.members)
        if (m != me) sender = m;
      const std::string id = bottom.id, text = "moving message " + std::to_string(i);
      poster->post("/api/dev/chat/as-user",
                            "{\"userId\":\"" + sender + "\",\"event\":\"message:send\",\"payload\":{"
                            "\"conversationId\":\"" + id + "\",\"text\":\"" + text + "\"}}");
      if (!pumpUntilWithin(
              [&] {
                const auto* list = container.read(vantrel::visibleChatsProvider).valueOrNull();
                return list && !list->empty() && (*list)[0].id == id && (*list)[0].lastMessagePreview == text &&
                       platform::http::exchangesInFlight() == 0;
              },
              30))
        break;
      ++delivered;
    }
    if (delivered == messages) {
      wallPerMove = ms(Clock::now() - wall0) / messages;
      settleRefreshes();
      cpuPerMove = (threadCpuMs() - cpu0) / messages;
    }
  }

  // Each message alone (see the top): HOME_BENCH_ALONE messages, default 10.
  const char* aloneEnv = std::getenv("HOME_BENCH_ALONE");
  const int alone = aloneEnv ? std::max(0, std::atoi(aloneEnv)) : 10;
  double cpuAlone = -1, processCpuAlone = -1;
  if (serverUrl && !target.empty() && alone > 0) {
    settleRefreshes();
    const double cpu0 = threadCpuMs(), all0 = processCpuMs();
    int delivered = 0;
    for (int i = 0; i < alone; ++i) {
      const std::string text = "alone message " + std::to_string(i);
      poster->post("/api/dev/chat/as-user",
                   "{\"email\":\"demo2@example.com\",\"event\":\"message:send\",\"payload\":{"
                   "\"conversationId\":\"" + target + "\",\"text\":\"" + text + "\"}}");
      if (!pumpUntilWithin(
              [&] {
                const auto* list = container.read(vantrel::visibleChatsProvider).valueOrNull();
                const auto record = list ? list->find(target) : nullptr;
                return record && record->lastMessagePreview == text;
              },
              30))
        break;
      // A refresh it asks for (its push has not shown it yet) waits for a pause first: answered
      // before the next is sent.
      pumpUntilWithin([&] { return conversationsNotifier.eventRefreshQueued(); }, 1);
      settleRefreshes();
      ++delivered;
    }
    if (delivered == alone) {
      cpuAlone = (threadCpuMs() - cpu0) / alone;
      processCpuAlone = (processCpuMs() - all0) / alone;
    }
  }

  std::vector<double> warm(firstFrames.begin() + (firstFrames.size() > 1 ? 1 : 0), firstFrames.end());
  std::printf(
      "{\"conversations\": %zu, \"first_frame_ms\": %.3f, \"cold_first_frame_ms\": %.3f, "
      "\"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, \"frames\": %zu, \"sweeps\": %d, "
      "\"max_rows_bound\": %zu, \"rss_kb\": %ld, \"peak_rss_kb\": %ld, \"message_new_cpu_ms\": %.3f, "
      "\"message_new_wall_ms\": %.3f, \"message_alone_cpu_ms\": %.3f, \"message_alone_all_threads_ms\": %.3f, \"message_moves_cpu_ms\": %.3f, \"message_moves_wall_ms\": %.3f, \"load_ms\": %.1f, \"loaded_peak_rss_kb\": %ld, \"rss_anon_kb\": %ld, \"rss_file_kb\": %ld, \"rss_shmem_kb\": %ld, \"heap_used_kb\": %ld, \"heap_free_kb\": %ld, \"heap_loaded_kb\": %ld, \"heap_opened_kb\": %ld, \"hostile\": %s}\n",
      conversations, percentile(warm, 0.5), firstFrames.front(), percentile(frames, 0.5), percentile(frames, 0.99),
      frames.size(), sweeps, list->list().peakBoundRowCount(), rssKb, peakRssKb, cpuPerMessage, wallPerMessage,
      cpuAlone, processCpuAlone, cpuPerMove, wallPerMove, loadMs, loadedPeakRssKb, anonKb, fileKb, shmemKb, heapUsedKb, heapFreeKb, loadedHeapKb, openedHeapKb, hostile ? "true" : "false");
  std::fflush(stdout);
  window.remove();
  delete list;
  signedInWatches.clear();
  appWatches.clear();
  container.read(vantrel::socketProvider)->disconnect();
  // The local database's worker finishes its writes (the messages' rows) and stops before the
  // process exits: left running, it sealed rows while the exit tore down the crypto library
  // (status 139). Tasks still under way hold the database until they end.
  const std::weak_ptr<vantrel::LocalDb> db = container.read(vantrel::localDbInputProvider);
  container.dispose();
  pumpUntilWithin([&] { return db.expired(); }, 30);
  return 0;
}
