// The chat's message list with its message bubbles, one chat length per process (so peak memory
// is its own): time from the open to the chat's first frame on screen (the process's first open,
// cold, beside the median of the later ones), the cost of each frame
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
// A third, "paired": MESSAGES as "100+10000" opens those stored chats in one process, each in
// its own window, and interleaves their frames along the largest one's sweep, so the figures of
// the sizes come from the same stretch of time (on a machine whose speed drifts from run to
// run, runs of their own differ by more than the sizes do). The main loop's work for a chat (its
// page landing) is charged to that chat's frames, whichever frame it ran in.
//
// A fourth, "reopen": the warm open. MESSAGES as "100+10000", each stored chat read through to
// its start once and closed, its controller kept in the session as the app keeps it, then
// opened again OPENS times, the chats taking turns; only first frames are timed.
//
// Usage: chat_screen_bench MESSAGES[+MESSAGES...] [STEP_PX] [MIN_FRAMES] [OPENS] [text|mixed]
// [memory|stored|reopen]; prints one JSON line per chat. "mixed" cycles through the bubble gallery's
// kinds (long text, pictures and bursts of them, stickers, replies, cards and the rest) instead
// of plain text.
// CHAT_SCREEN_BENCH_FRAMES=FILE writes each frame's time there (ms, page landed 0/1, main loop
// ms, layout ms); paired, to FILE.MESSAGES per chat.
// bench/chat/run_screen.sh runs 100, 1,000 and 10,000 under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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
#include "bench/chat/bench_row_model.h"
#include "bench/lib/frame_timing.h"
#include "bench/lib/stored_session.h"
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

// "c1m0", "c1m1", …: the chats' ids differ, as one store holds them all.
std::string messageIdOf(const std::string& conversation, int i) { return conversation + "m" + std::to_string(i); }

std::vector<vantrel::Message> messagesOf(int count, bool mixed, const std::string& conversation = "c1") {
  std::vector<vantrel::Message> messages;
  messages.reserve(count);
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  const auto kinds = mixed ? mixedKinds() : std::vector<vantrel::Message>{};
  for (int i = 0; i < count; ++i) {
    if (mixed) {
      vantrel::Message m = kinds[static_cast<std::size_t>(i) % kinds.size()];
      m.id = messageIdOf(conversation, i);
      m.clientSendId.reset();
      m.conversationId = conversation;
      m.createdAt = now - std::chrono::minutes(3) * i;
      messages.push_back(std::move(m));
      continue;
    }
    vantrel::Message m;
    m.id = messageIdOf(conversation, i);
    m.conversationId = conversation;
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

using benchsupport::chatRowModelFor;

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

// `mode`: "memory", "stored", or "paired" (several stored chats in one process: no memory
// figures of their own).
void print(const Figures& f, int count, bool mixed, const std::string& mode, long baseKb) {
  // The process's first open (nothing of the chat cached yet) apart from the later, warm ones.
  const std::vector<double> warm(f.firstFrames.begin() + (f.firstFrames.size() > 1 ? 1 : 0), f.firstFrames.end());
  std::printf(
      "{\"mode\": \"%s\", \"kinds\": \"%s\", \"messages\": %d, \"cold_first_frame_ms\": %.3f, \"first_frame_ms\": %.3f, "
      "\"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, \"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, "
      "\"row_widgets\": %zu",
      mode.c_str(), mixed ? "mixed" : "text", count, f.firstFrames.empty() ? -1.0 : f.firstFrames.front(),
      percentile(warm, 0.5), percentile(f.sweep.frames, 0.5),
      percentile(f.sweep.frames, 0.99), f.sweep.frames.size(), f.sweep.sweeps, f.peakRowsBound, f.rowWidgets);
  if (mode != "paired")
    std::printf(", \"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld", statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  if (mode != "memory") {
    const auto pages = pageFrames(f);
    std::printf(", \"end_waits\": %zu, \"end_wait_median_ms\": %.3f, \"page_frames\": %zu, \"page_frame_median_ms\": %.4f, "
                "\"page_frame_main_loop_median_ms\": %.4f",
                f.endWaits.size(), percentile(f.endWaits, 0.5), pages.size(), percentile(pages, 0.5),
                percentile(pageFrames(f, true), 0.5));
  }
  std::printf("}\n");
  std::fflush(stdout);
}

// A warm open's line: every open's first frame, in the order the chats took turns.
void printReopen(const Figures& f, int count, bool mixed) {
  std::printf("{\"mode\": \"reopen\", \"kinds\": \"%s\", \"messages\": %d, \"messages_held\": %zu, \"first_frame_ms\": %.3f, "
              "\"first_frames_ms\": [",
              mixed ? "mixed" : "text", count, f.peakRowsBound, percentile(f.firstFrames, 0.5));
  for (std::size_t k = 0; k < f.firstFrames.size(); ++k) std::printf("%s%.3f", k ? ", " : "", f.firstFrames[k]);
  std::printf("]}\n");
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
          list = std::make_unique<vantrel::ChatMessageList>(chatRowModelFor, vantrel::ChatRowCallbacks{}, bubbles);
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

// Runs what the main loop has due now, without waiting.
void drainMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

std::string chatIdOf(std::size_t i) { return "c" + std::to_string(i + 1); }

// Writes the chats (the i-th with counts[i] messages) and their conversations into a fresh
// database in `dir`; closed again after.
void writeStoredChats(const std::string& dir, const std::vector<int>& counts, bool mixed) {
  vantrel::LocalDb db(dir);
  platform::blockOn(db.init());
  std::vector<nlohmann::json> conversations;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    platform::blockOn(db.upsertMessageRecords(messagesOf(counts[i], mixed, chatIdOf(i))));
    conversations.push_back({{"id", chatIdOf(i)}, {"type", "group"}, {"name", "Bench chat"}, {"members", {"me", "peer"}}});
  }
  platform::blockOn(db.saveSnapshot(vantrel::ConversationsNotifier::kSnapshotKey, conversations));
}

// Forgets the high-water mark of resident memory, so the peak is that of what follows.
void resetPeakRss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Stands in for the session (as the tests do): signed in as "me", with the local database in
// `dir`, and no REST client or socket; back once the conversation list is in.
platform::state::ProviderContainer& openStoredSession(const std::filesystem::path& dir, std::size_t chats,
                                                     vantrel::AppSecureStorage& storage) {
  auto& container = vantrel::appProviderContainer();
  if (!benchlib::openStoredSession(container, storage, dir, chatIdOf(chats - 1)))
    std::fprintf(stderr, "the stored conversation list did not load\n");
  return container;
}

// One stored chat on the chat page in its own window.
struct StoredChat {
  std::string id;
  int count = 0;
  FrameWindow* frame = nullptr;
  vantrel::ChatScreen* screen = nullptr;
  Figures f;
  // Main-loop work done for this chat outside its own frames (in another chat's frame, or while
  // its sweep waited at the oldest end): charged to its next frame.
  double carriedMs = 0;
  bool carriedPage = false;
};

// The chat page opening each chat from the local database, as the app does. With several chats
// (the i-th in frames[i]), their frames interleave in one process, so a machine that runs faster
// or slower for a while does so for all of them alike: the largest chat sweeps once, and each
// smaller one spreads its frames evenly along that sweep.
std::vector<Figures> runStored(const std::vector<FrameWindow*>& frames, const std::vector<int>& counts, bool mixed,
                               double step, std::size_t minFrames, int opens, long& baseKb) {
  const auto dir = std::filesystem::temp_directory_path() / ("chat_screen_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  writeStoredChats(dir.string(), counts, mixed);

  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  auto& container = openStoredSession(dir, counts.size(), storage);

  std::vector<StoredChat> chats(counts.size());
  std::vector<vantrel::AppOverlayHost*> hosts;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    chats[i].id = chatIdOf(i);
    chats[i].count = counts[i];
    chats[i].frame = frames[i];
    auto* host = Gtk::make_managed<vantrel::AppOverlayHost>();
    frames[i]->window.add(*host);
    host->show();
    hosts.push_back(host);
  }
  drainMainLoop();
  resetPeakRss();
  baseKb = statusKb("VmRSS");

  const auto stateOf = [&](const StoredChat& c) -> const vantrel::ChatState& {
    return container.read(vantrel::chatProvider(c.id));
  };
  for (std::size_t i = 0; i < chats.size(); ++i) {
    auto& c = chats[i];
    for (int k = 0; k < opens; ++k) {
      if (c.screen) {
        hosts[i]->remove();
        delete c.screen;
        // The next open is the chat's first in this run again: its controller starts empty.
        container.invalidate(vantrel::chatProvider(c.id));
        drainMainLoop();
      }
      c.f.firstFrames.push_back(c.frame->timeToFirstFrame(
          [&] {
            c.screen = new vantrel::ChatScreen(c.id, false);
            hosts[i]->add(*c.screen);
          },
          [&] { return c.screen->list().rowOf(messageIdOf(c.id, 0)) != nullptr; }));
    }
    c.frame->stopCountingFrames();
    auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(c.id));
    pumpUntilWithin([&] { return !stateOf(c).loading && !chat.reloadRunning(); }, 30);
  }
  drainMainLoop();

  // A look at the page as it opened, to check that it shows the chat.
  if (const char* png = g_getenv("CHAT_SCREEN_BENCH_PNG")) {
    auto& window = chats.back().frame->window;
    auto shot = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(), window.get_allocated_height());
    auto cr = Cairo::Context::create(shot);
    layoutPhase(window);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    shot->write_to_png(png);
  }

  using Stepper = SweepStepper<vantrel::ListScrollController>;
  std::vector<std::unique_ptr<Stepper>> steppers;
  // The frames are drawn into images, and they are the only frames: the windows' frame clocks
  // are held, or the main loop would run their own layout passes between them.
  std::vector<std::unique_ptr<FrameClockHold>> holds;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    auto& c = chats[i];
    SweepHooks hooks;
    hooks.beforeFrame = [&, i] {
      auto& self = chats[i];
      std::vector<std::size_t> before;
      for (const auto& other : chats) before.push_back(stateOf(other).messages.size());
      const auto start = Clock::now();
      drainMainLoop();
      const double took = ms(Clock::now() - start);
      const bool mine = stateOf(self).messages.size() > before[i];
      std::vector<StoredChat*> others;
      for (std::size_t j = 0; j < chats.size(); ++j)
        if (j != i && stateOf(chats[j]).messages.size() > before[j]) others.push_back(&chats[j]);
      // Another chat's page landed in this frame's share of the main loop: that work is its.
      double charged = self.carriedMs;
      if (!mine && !others.empty()) {
        for (auto* other : others) {
          other->carriedMs += took / static_cast<double>(others.size());
          other->carriedPage = true;
        }
        charged -= took;
      }
      self.f.mainLoopMs.push_back(charged + took);
      self.f.pageLanded.push_back(self.carriedPage || mine);
      self.carriedMs = 0;
      self.carriedPage = false;
      return charged;
    };
    // A page that lands while the sweep waits at the oldest end is handled in the wait; that work
    // (the main thread's processor time, not the idle wait) is charged to the next frame.
    hooks.grewAtOldestEnd = [&, i] {
      auto& self = chats[i];
      const auto start = Clock::now();
      const double cpuStart = threadCpuMs();
      const std::size_t before = stateOf(self).messages.size();
      const double extent = self.screen->list().scroll().maxExtent();
      const auto settled = [&] { return !self.screen->controller().loadMoreInFlight() && !stateOf(self).loadingMore; };
      // The scroll that reached the end asked for the next page (or one was under way already).
      if (settled() && stateOf(self).hasMore) self.screen->controller().onScroll();
      pumpUntilWithin(settled, 30);
      const bool grew = stateOf(self).messages.size() > before || self.screen->list().scroll().maxExtent() > extent;
      if (grew) {
        self.f.endWaits.push_back(ms(Clock::now() - start));
        self.carriedMs += threadCpuMs() - cpuStart;
        self.carriedPage = true;
      }
      return grew;
    };
    steppers.push_back(std::make_unique<Stepper>(c.frame->window, c.screen->list().scroll(), step, std::move(hooks)));
    holds.push_back(std::make_unique<FrameClockHold>(c.frame->window));
  }
  // The largest chat leads; a smaller one takes a frame whenever it falls behind its share.
  auto& lead = *steppers.back();
  const auto leadCount = static_cast<std::size_t>(chats.back().count);
  do {
    for (std::size_t i = 0; i + 1 < steppers.size(); ++i)
      while (!steppers[i]->done(minFrames) && steppers[i]->frames() * leadCount < lead.frames() * minFrames)
        steppers[i]->frame();
    lead.frame();
  } while (!lead.done(minFrames));
  for (auto& s : steppers)
    while (!s->done(minFrames)) s->frame();
  holds.clear();

  std::vector<Figures> out;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    auto& c = chats[i];
    c.f.sweep = steppers[i]->result();
    auto& list = c.screen->list();
    c.f.peakRowsBound = list.view().peakBoundRowCount();
    c.f.rowWidgets = list.view().createdRowCount();
    if (stateOf(c).messages.size() != static_cast<std::size_t>(c.count) || stateOf(c).hasMore)
      std::fprintf(stderr, "the sweep reached %zu of %d messages\n", stateOf(c).messages.size(), c.count);
    out.push_back(std::move(c.f));
  }
  steppers.clear();
  for (std::size_t i = 0; i < chats.size(); ++i) {
    hosts[i]->remove();
    delete chats[i].screen;
  }
  drainMainLoop();
  for (auto* frame : frames) frame->window.remove();
  container.dispose();
  std::filesystem::remove_all(dir);
  return out;
}


// The warm open: each stored chat is first read through on the chat page (opened, every older
// page loaded, as after a scroll to its start) and closed, its controller left in the session
// as the app leaves it; then the chats open again in turn, OPENS times each, alternating, so
// the sizes' first frames come from the same stretch of time.
std::vector<Figures> runReopen(const std::vector<FrameWindow*>& frames, const std::vector<int>& counts, int opens,
                               bool mixed) {
  const auto dir = std::filesystem::temp_directory_path() / ("chat_screen_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  writeStoredChats(dir.string(), counts, mixed);
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  auto& container = openStoredSession(dir, counts.size(), storage);
  std::vector<vantrel::AppOverlayHost*> hosts;
  for (auto* frame : frames) {
    auto* host = Gtk::make_managed<vantrel::AppOverlayHost>();
    frame->window.add(*host);
    host->show();
    hosts.push_back(host);
  }
  const auto stateOf = [&](std::size_t i) -> const vantrel::ChatState& {
    return container.read(vantrel::chatProvider(chatIdOf(i)));
  };
  std::vector<std::size_t> held(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    auto* screen = new vantrel::ChatScreen(chatIdOf(i), false);
    hosts[i]->add(*screen);
    auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(chatIdOf(i)));
    pumpUntilWithin([&] { return !stateOf(i).loading && !chat.reloadRunning(); }, 30);
    while (stateOf(i).hasMore) {
      const std::size_t before = stateOf(i).messages.size();
      chat.loadMore(100).detach();
      pumpUntilWithin([&] { return !stateOf(i).loadingMore && (stateOf(i).messages.size() > before || !stateOf(i).hasMore); }, 30);
      if (stateOf(i).messages.size() <= before) break;
    }
    if (stateOf(i).messages.size() != static_cast<std::size_t>(counts[i]))
      std::fprintf(stderr, "chat %s read through to %zu of %d messages\n", chatIdOf(i).c_str(), stateOf(i).messages.size(), counts[i]);
    hosts[i]->remove();
    delete screen;
    drainMainLoop();
    held[i] = stateOf(i).messages.size();
  }
  std::vector<Figures> out(counts.size());
  for (int k = 0; k < opens; ++k) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      vantrel::ChatScreen* screen = nullptr;
      const auto id = chatIdOf(i);
      out[i].firstFrames.push_back(frames[i]->timeToFirstFrame(
          [&] {
            screen = new vantrel::ChatScreen(id, false);
            hosts[i]->add(*screen);
          },
          [&] { return screen->list().rowOf(messageIdOf(id, 0)) != nullptr; }));
      hosts[i]->remove();
      delete screen;
      drainMainLoop();
    }
  }
  for (std::size_t i = 0; i < counts.size(); ++i) out[i].peakRowsBound = held[i];  // printed as messages held
  for (auto* frame : frames) frame->window.remove();
  container.dispose();
  std::filesystem::remove_all(dir);
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  // "100+10000": those chats interleaved in one process (stored only).
  std::vector<int> counts;
  for (std::stringstream in(argc > 1 ? argv[1] : "10000"); in.good();) {
    std::string n;
    std::getline(in, n, '+');
    counts.push_back(std::stoi(n));
  }
  std::sort(counts.begin(), counts.end());
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  const bool mixed = argc > 5 && std::string(argv[5]) == "mixed";
  const bool reopen = argc > 6 && std::string(argv[6]) == "reopen";
  const bool stored = (argc > 6 && std::string(argv[6]) == "stored") || counts.size() > 1;
  const std::string mode = reopen ? "reopen" : counts.size() > 1 ? "paired" : stored ? "stored" : "memory";
  auto app = Gtk::Application::create("one.brennic.bench.chatscreen", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  std::vector<std::unique_ptr<FrameWindow>> windows;
  std::vector<FrameWindow*> frames;
  for (std::size_t i = 0; i < counts.size(); ++i) frames.push_back(windows.emplace_back(std::make_unique<FrameWindow>()).get());
  long baseKb = statusKb("VmRSS");
  std::vector<Figures> figures;
  if (reopen) {
    brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
    figures = runReopen(frames, counts, opens, mixed);
  } else if (stored) {
    brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
    figures = runStored(frames, counts, mixed, step, minFrames, opens, baseKb);
  } else {
    figures.push_back(runInMemory(*frames[0], counts[0], mixed, step, minFrames, opens));
  }
  if (const char* path = g_getenv("CHAT_SCREEN_BENCH_FRAMES")) {
    for (std::size_t i = 0; i < figures.size(); ++i)
      dumpFrames(figures[i], figures.size() > 1 ? (std::string(path) + "." + std::to_string(counts[i])).c_str() : path);
  }
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (reopen)
      printReopen(figures[i], counts[i], mixed);
    else
      print(figures[i], counts[i], mixed, mode, baseKb);
  }
  return 0;
}
