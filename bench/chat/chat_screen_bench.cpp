// The chat page's message list with its message bubbles, one chat length per process (so peak
// memory is its own): time from handing the list a chat state to its first frame on screen, the
// cost of each frame while scrolling from the newest message to the oldest (layout and paint of
// the whole window, not the wait for the display), the most rows bound at any time, and peak
// memory. The rows are the page's own (day chips, sender lines, time and receipt marks).
//
// Usage: chat_screen_bench MESSAGES [STEP_PX] [MIN_FRAMES] [OPENS] [text|mixed]; prints one JSON
// line. "mixed" cycles through the bubble gallery's kinds (long text, pictures and bursts of them,
// stickers, replies, cards and the rest) instead of plain text.
// bench/chat/run_screen.sh runs 100 and 10,000 under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "bench/lib/frame_timing.h"
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"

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

vantrel::ChatState chatOf(int count, bool mixed) {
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
  vantrel::ChatState s;
  s.messages = vantrel::MessageList::fromMessages(std::move(messages));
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

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 10'000;
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  const bool mixed = argc > 5 && std::string(argv[5]) == "mixed";
  auto app = Gtk::Application::create("one.brennic.bench.chatscreen", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  auto& window = frame.window;
  const long baseKb = statusKb("VmRSS");

  const auto state = chatOf(count, mixed);
  vantrel::BubbleRowContext bubbles;
  bubbles.style = vantrel::chatBubbleStyle(false);
  // The pictures' files do not exist: their tiles load, fail and draw the placeholder.
  if (mixed) bubbles.images = std::make_shared<vantrel::BubbleImageStore>(nullptr);
  std::vector<double> firstFrames;
  std::unique_ptr<vantrel::ChatMessageList> list;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      window.remove();
      list.reset();
    }
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          list = std::make_unique<vantrel::ChatMessageList>(modelFor, vantrel::ChatRowCallbacks{}, bubbles);
          list->setState(state, false);
          window.add(list->view());
          list->view().show();
        },
        [&] { return list->view().get_mapped(); }));
  }
  frame.stopCountingFrames();

  const auto sweep = sweepFrames(window, list->scroll(), step, minFrames);
  const auto& frames = sweep.frames;
  const int sweeps = sweep.sweeps;
  std::printf(
      "{\"kinds\": \"%s\", \"messages\": %d, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, \"row_widgets\": %zu, "
      "\"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld}\n",
      mixed ? "mixed" : "text", count, percentile(firstFrames, 0.5), percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), sweeps,
      list->view().peakBoundRowCount(), list->view().createdRowCount(), statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  window.remove();
  list.reset();
  return 0;
}
