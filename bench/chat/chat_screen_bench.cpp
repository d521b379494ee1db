// The chat's message list with its message bubbles, one chat length per process (so peak memory
// is its own): time from the open to the chat's first frame on screen, the cost of each frame
// while scrolling from the newest message to the oldest (layout and paint of the whole window,
// not the wait for the display), the most rows bound at any time, and peak memory. The rows are
// the page's own (day chips, sender lines, time and receipt marks).
//
// Two ways in. "memory": the message list alone is handed a chat state built in memory, all
// messages at once. "stored": the messages are first written into the app's local database
// (a fresh file, with the conversation in its list snapshot), then the chat page itself opens
// the chat as the app does: the chat controller fills from the stored newest page, and each
// page further back comes from the database as the scroll nears the oldest end. No REST client
// is set up, so the server's pages fail at once and the local store answers. Timing starts at
// the page's construction; the main loop's work between two frames (pages arriving, the states
// they publish) is counted in the frame it precedes; the waits at the oldest end for a page
// still loading are not frames and are reported apart.
//
// Usage: chat_screen_bench MESSAGES [STEP_PX] [MIN_FRAMES] [OPENS] [text|mixed] [memory|stored];
// prints one JSON line. "mixed" cycles through the bubble gallery's kinds (long text, pictures and
// bursts of them, stickers, replies, cards and the rest) instead of plain text.
// CHAT_SCREEN_BENCH_FRAMES=FILE writes each frame's time there (ms, page landed 0/1, main loop
// ms, layout ms).
// bench/chat/run_screen.sh runs 100, 1,000 and 10,000 under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "bench/lib/frame_timing.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/task.h"
#include "platform/state/state.h"
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"
#include "tests/support/no_keyring.h"

namespace {

using namespace benchlib;

// Newest first, two senders, a new day every 40 messages, a few lengths of text.
// The gallery's messages, a burst's pictures one by one (the list groups them again).
std::vector<vantrel::Message> mixedKinds() {
  std::vector<vantrel::Message> out;
  for (const auto& c : bubblegallery::galleryCases("/nonexistent/a.png", "/nonexistent/b.png")) {
    if (c.input.mosaicMessages.empty()) {
      out.push_back(*c.input.message);
      continue;
    }
    for (const auto& member : c.input.mosaicMessages) out.push_back(*member);
  }
  return out;
}

std::vector<vantrel::Message> messagesOf(int count, bool mixed) {
  std::vector<vantrel::Message> messages;
  messages.reserve(count);
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  const auto kinds = mixed ? mixedKinds() : std::vector<vantrel::Message>{};
  for (int i = 0; i < count; ++i) {
    if (mixed) {
      vantrel::Message m = kinds[static_cast<std::size_t>(i) % kinds.size()];
      m.id = "m" + std::to_string(i);
      m.clientSendId.reset();
      m.conversationId = "c1";
      m.createdAt = now - std::chrono::minutes(3) * i;
      messages.push_back(std::move(m));
      continue;
    }
    vantrel::Message m;
    m.id = "m" + std::to_string(i);
    m.conversationId = "c1";
    m.senderId = i % 3 == 0 ? "me" : "peer";
    m.type = "text";
    std::string text = "Message " + std::to_string(i);
    for (int k = 0; k < i % 4; ++k) text += " with a few more words so that some bubbles wrap onto a second line";
    m.text = text;
    m.createdAt = now - std::chrono::minutes(36) * i;
    messages.push_back(std::move(m));
  }
  return messages;
}

vantrel::ChatState chatOf(int count, bool mixed) {
  vantrel::ChatState s;
  s.messages = vantrel::MessageList::fromMessages(messagesOf(count, mixed));
  s.loading = false;
  s.hasMore = false;
  return s;
}

vantrel::ChatRowModel modelFor(const vantrel::MessageList& messages, std::size_t i) {
  const auto& m = messages[i];
  vantrel::ChatRowModel r;
  const bool older = i + 1 < messages.size();
  const bool dayStarts =
      vantrel::chatMessageStartsDaySection(m.createdAt, older ? std::optional(messages[i + 1].createdAt) : std::nullopt);
  if (dayStarts) r.dayChip = vantrel::chatDateChipText(m.createdAt, false);
  auto& in = r.bubble;
  in.message = messages.pointer(i);
  in.isMine = m.senderId == "me";
  in.viewerId = "me";
  in.conversationId = m.conversationId;
  in.startsGroup = dayStarts || !older || messages[i + 1].senderId != m.senderId;
  in.endsGroup = i == 0 || messages[i - 1].senderId != m.senderId;
  in.hasLaterIncoming = in.isMine && i > 0;
  return r;
}

struct Figures {
  std::vector<double> firstFrames;
  Sweep sweep;
  std::size_t peakRowsBound = 0;
  std::size_t rowWidgets = 0;
  std::vector<double> endWaits;  // ms at the oldest end for a page still loading
  std::vector<bool> pageLanded;  // per frame: an older page reached the list in it
  std::vector<double> mainLoopMs;  // per frame: of its time, the main loop's work before it
};

// Of the frames in which an older page reached the list: their times, or (`mainLoop`) the part
// of each spent in the main loop's work before the frame's own layout and paint.
std::vector<double> pageFrames(const Figures& f, bool mainLoop = false) {
  std::vector<double> out;
  const auto& from = mainLoop ? f.mainLoopMs : f.sweep.frames;
  for (std::size_t i = 0; i < from.size() && i < f.pageLanded.size(); ++i)
    if (f.pageLanded[i]) out.push_back(from[i]);
  return out;
}

// One line per frame (its time, whether an older page reached it, the main loop's part), for
// a look at where the slow frames come from.
void dumpFrames(const Figures& f, const char* path) {
  std::ofstream out(path);
  for (std::size_t i = 0; i < f.sweep.frames.size(); ++i)
    out << f.sweep.frames[i] << ' ' << (i < f.pageLanded.size() && f.pageLanded[i]) << ' '
        << (i < f.mainLoopMs.size() ? f.mainLoopMs[i] : 0.0) << ' ' << f.sweep.layouts[i] << '\n';
}

void print(const Figures& f, int count, bool mixed, bool stored, long baseKb) {
  std::printf(
      "{\"mode\": \"%s\", \"kinds\": \"%s\", \"messages\": %d, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, "
      "\"frame_p99_ms\": %.4f, \"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, \"row_widgets\": %zu, "
      "\"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld",
      stored ? "stored" : "memory", mixed ? "mixed" : "text", count, percentile(f.firstFrames, 0.5),
      percentile(f.sweep.frames, 0.5), percentile(f.sweep.frames, 0.99), f.sweep.frames.size(), f.sweep.sweeps,
      f.peakRowsBound, f.rowWidgets, statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  if (stored) {
    const auto pages = pageFrames(f);
    std::printf(", \"end_waits\": %zu, \"end_wait_median_ms\": %.3f, \"page_frames\": %zu, \"page_frame_median_ms\": %.4f, "
                "\"page_frame_main_loop_median_ms\": %.4f",
                f.endWaits.size(), percentile(f.endWaits, 0.5), pages.size(), percentile(pages, 0.5),
                percentile(pageFrames(f, true), 0.5));
  }
  std::printf("}\n");
  std::fflush(stdout);
}

// The message list alone, handed the whole chat at once.
Figures runInMemory(FrameWindow& frame, int count, bool mixed, double step, std::size_t minFrames, int opens) {
  auto& window = frame.window;
  const auto state = chatOf(count, mixed);
  vantrel::BubbleRowContext bubbles;
  bubbles.style = vantrel::chatBubbleStyle(false);
  // The pictures' files do not exist: their tiles load, fail and draw the placeholder.
  if (mixed) bubbles.images = std::make_shared<vantrel::BubbleImageStore>(nullptr);
  Figures f;
  std::unique_ptr<vantrel::ChatMessageList> list;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      window.remove();
      list.reset();
    }
    f.firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          list = std::make_unique<vantrel::ChatMessageList>(modelFor, vantrel::ChatRowCallbacks{}, bubbles);
          list->setState(state, false);
          window.add(list->view());
          list->view().show();
        },
        [&] { return list->view().get_mapped(); }));
  }
  frame.stopCountingFrames();
  f.sweep = sweepFrames(window, list->scroll(), step, minFrames);
  f.peakRowsBound = list->view().peakBoundRowCount();
  f.rowWidgets = list->view().createdRowCount();
  window.remove();
  list.reset();
  return f;
}

constexpr const char* kChat = "c1";

// Runs what the main loop has due now, without waiting.
void drainMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Writes the chat and its conversation into a fresh database in `dir`; closed again after.
void writeStoredChat(const std::string& dir, int count, bool mixed) {
  vantrel::LocalDb db(dir);
  platform::blockOn(db.init());
  platform::blockOn(db.upsertMessageRecords(messagesOf(count, mixed)));
  const nlohmann::json conversation = {
      {"id", kChat}, {"type", "group"}, {"name", "Bench chat"}, {"members", {"me", "peer"}}};
  platform::blockOn(db.saveSnapshot(vantrel::ConversationsNotifier::kSnapshotKey, std::vector<nlohmann::json>{conversation}));
}

// Forgets the high-water mark of resident memory, so the peak is that of what follows.
void resetPeakRss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The chat page opening the chat from the local database, as the app does.
Figures runStored(FrameWindow& frame, int count, bool mixed, double step, std::size_t minFrames, int opens,
                  long& baseKb) {
  auto& window = frame.window;
  const auto dir = std::filesystem::temp_directory_path() / ("chat_screen_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  writeStoredChat(dir.string(), count, mixed);

  // Stands in for the session (as the tests do): signed in as "me", with the local database,
  // and no REST client or socket.
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  auto& container = vantrel::appProviderContainer();
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &storage, .startOnBuild = false, .bindInputs = false});
  vantrel::AppUser me;
  me.id = "me";
  me.displayName = "Me";
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  auto db = std::make_shared<vantrel::LocalDb>(dir.string());
  platform::blockOn(db->init());
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  // The conversation list comes from its stored snapshot (its refresh fails: no server).
  container.read(vantrel::conversationsProvider);
  if (!pumpUntilWithin([&] { return container.read(vantrel::conversationByIdProvider(kChat)).has_value(); }, 10))
    std::fprintf(stderr, "the stored conversation list did not load\n");

  auto* host = Gtk::make_managed<vantrel::AppOverlayHost>();
  window.add(*host);
  host->show();
  drainMainLoop();
  resetPeakRss();
  baseKb = statusKb("VmRSS");

  const auto& state = [&]() -> const vantrel::ChatState& { return container.read(vantrel::chatProvider(kChat)); };
  Figures f;
  vantrel::ChatScreen* screen = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (screen) {
      host->remove();
      delete screen;
      // The next open is the chat's first in this run again: its controller starts empty.
      container.invalidate(vantrel::chatProvider(kChat));
      drainMainLoop();
    }
    f.firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          screen = new vantrel::ChatScreen(kChat, false);
          host->add(*screen);
        },
        [&] { return screen->list().rowOf("m0") != nullptr; }));
  }
  frame.stopCountingFrames();
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(kChat));
  pumpUntilWithin([&] { return !state().loading && !chat.reloadRunning(); }, 30);
  drainMainLoop();

  // A look at the page as it opened, to check that it shows the chat.
  if (const char* png = g_getenv("CHAT_SCREEN_BENCH_PNG")) {
    auto shot = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(), window.get_allocated_height());
    auto cr = Cairo::Context::create(shot);
    layoutPhase(window);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    shot->write_to_png(png);
  }

  auto& list = screen->list();
  SweepHooks hooks;
  // A page that lands while the sweep waits at the oldest end is handled in the wait; that work
  // (the main thread's processor time, not the idle wait) is charged to the next frame.
  double waitWorkMs = 0;
  bool landedInWait = false;
  hooks.beforeFrame = [&] {
    const std::size_t before = state().messages.size();
    const auto start = Clock::now();
    drainMainLoop();
    f.mainLoopMs.push_back(ms(Clock::now() - start) + waitWorkMs);
    f.pageLanded.push_back(landedInWait || state().messages.size() > before);
    const double charged = waitWorkMs;
    waitWorkMs = 0;
    landedInWait = false;
    return charged;
  };
  hooks.grewAtOldestEnd = [&] {
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    const std::size_t before = state().messages.size();
    const double extent = list.scroll().maxExtent();
    const auto settled = [&] { return !screen->controller().loadMoreInFlight() && !state().loadingMore; };
    // The scroll that reached the end asked for the next page (or one was under way already).
    if (settled() && state().hasMore) screen->controller().onScroll();
    pumpUntilWithin(settled, 30);
    const bool grew = state().messages.size() > before || list.scroll().maxExtent() > extent;
    if (grew) {
      f.endWaits.push_back(ms(Clock::now() - start));
      waitWorkMs = threadCpuMs() - cpuStart;
      landedInWait = true;
    }
    return grew;
  };
  // The frames are drawn into an image as in the other mode; the frame clock's own paints of the
  // window, which the main loop would now run between them, are held back.
  gdk_window_freeze_updates(window.get_window()->gobj());
  f.sweep = sweepFrames(window, list.scroll(), step, minFrames, hooks);
  gdk_window_thaw_updates(window.get_window()->gobj());
  f.peakRowsBound = list.view().peakBoundRowCount();
  f.rowWidgets = list.view().createdRowCount();
  if (state().messages.size() != static_cast<std::size_t>(count) || state().hasMore)
    std::fprintf(stderr, "the sweep reached %zu of %d messages\n", state().messages.size(), count);
  host->remove();
  delete screen;
  drainMainLoop();
  window.remove();
  container.dispose();
  std::filesystem::remove_all(dir);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 10'000;
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  const bool mixed = argc > 5 && std::string(argv[5]) == "mixed";
  const bool stored = argc > 6 && std::string(argv[6]) == "stored";
  auto app = Gtk::Application::create("one.brennic.bench.chatscreen", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  long baseKb = statusKb("VmRSS");
  Figures f;
  if (stored) {
    brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
    f = runStored(frame, count, mixed, step, minFrames, opens, baseKb);
  } else {
    f = runInMemory(frame, count, mixed, step, minFrames, opens);
  }
  if (const char* path = g_getenv("CHAT_SCREEN_BENCH_FRAMES")) dumpFrames(f, path);
  print(f, count, mixed, stored, baseKb);
  return 0;
}
