// The chat page's message list with its plain text rows, one chat length per process (so peak
// memory is its own): time from handing the list a chat state to its first frame on screen, the
// cost of each frame while scrolling from the newest message to the oldest (layout and paint of
// the whole window, not the wait for the display), the most rows bound at any time, and peak
// memory. The rows are the page's own (day chips, sender lines, time and receipt marks).
//
// Usage: chat_screen_bench MESSAGES [STEP_PX] [MIN_FRAMES] [OPENS]; prints one JSON line.
// bench/chat/run_screen.sh runs 100 and 10,000 under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/screens/chat/chat_message_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void pumpUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size() - 1), 0.0, double(v.size() - 1)));
  return v[i];
}

void layoutPhase(Gtk::Window& window) {
  for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
}

// Newest first, two senders, a new day every 40 messages, a few lengths of text.
vantrel::ChatState chatOf(int count) {
  std::vector<vantrel::Message> messages;
  messages.reserve(count);
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  for (int i = 0; i < count; ++i) {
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
  vantrel::ChatState s;
  s.messages = vantrel::MessageList::fromMessages(std::move(messages));
  s.loading = false;
  s.hasMore = false;
  return s;
}

vantrel::ChatRowModel modelFor(const vantrel::MessageList& messages, std::size_t i) {
  const auto& m = messages[i];
  vantrel::ChatRowModel r;
  r.message = &m;
  r.mine = m.senderId == "me";
  const bool older = i + 1 < messages.size();
  if (vantrel::chatMessageStartsDaySection(m.createdAt, older ? std::optional(messages[i + 1].createdAt) : std::nullopt))
    r.dayChip = vantrel::chatDateChipText(m.createdAt, false);
  if (!r.mine && (!older || messages[i + 1].senderId != m.senderId)) r.senderName = "Peer";
  r.seen = r.mine && i > 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 10'000;
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  auto app = Gtk::Application::create("one.brennic.bench.chatscreen", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* warm = Gtk::make_managed<Gtk::Label>("Message 0");
  window.add(*warm);
  window.show_all();
  bool painted = false;
  Glib::RefPtr<Gdk::FrameClock> clock;
  pumpUntil([&] { return window.get_mapped() && (clock = window.get_frame_clock()); });
  const gulong handler = g_signal_connect_swapped(clock->gobj(), "after-paint",
                                                  G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
  pumpUntil([&] { return painted; });
  window.remove();
  delete warm;
  const long baseKb = statusKb("VmRSS");

  const auto state = chatOf(count);
  std::vector<double> firstFrames;
  std::unique_ptr<vantrel::ChatMessageList> list;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      window.remove();
      list.reset();
    }
    g_usleep(40'000);  // past the frame clock's pacing, so the next frame may start at once
    painted = false;
    const auto open = Clock::now();
    list = std::make_unique<vantrel::ChatMessageList>(modelFor, vantrel::ChatRowCallbacks{}, false);
    list->setState(state, false);
    window.add(list->view());
    list->view().show();
    pumpUntil([&] { return painted && list->view().get_mapped(); });
    firstFrames.push_back(ms(Clock::now() - open));
  }
  g_signal_handler_disconnect(clock->gobj(), handler);

  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  auto& scroll = list->scroll();
  std::vector<double> frames;
  int sweeps = 0;
  while (frames.size() < minFrames || sweeps == 0) {
    scroll.jumpTo(0);
    layoutPhase(window);
    ++sweeps;
    for (;;) {
      const double before = scroll.offset();
      const auto start = Clock::now();
      scroll.jumpTo(before + step);
      layoutPhase(window);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
      frames.push_back(ms(Clock::now() - start));
      if (scroll.offset() >= scroll.maxExtent() || scroll.offset() == before) break;
    }
  }
  std::printf(
      "{\"messages\": %d, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, \"row_widgets\": %zu, "
      "\"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld}\n",
      count, percentile(firstFrames, 0.5), percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), sweeps,
      list->view().peakBoundRowCount(), list->view().createdRowCount(), statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  window.remove();
  list.reset();
  return 0;
}
