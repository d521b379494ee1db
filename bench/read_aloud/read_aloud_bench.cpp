// Reading a 2,000-message Hungarian chat aloud, without the network: the chat hints over every
// loaded text, the restorer over the shipped word map, and the speech items with the accents
// restored (the work between a tap and the first item handed to the voice), against the anchor
// that lower-cases the same texts once. The word map is read before the clock starts (the app
// preloads it while warming up).
// Prints one line: "<mode> us=<wall time of 20 passes> per_msg_us=<per message and pass>".
//   read_aloud_bench speech | anchor
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "application/core/read_aloud/hu_accent_restore.h"
#include "application/core/read_aloud/read_aloud_speech.h"
#include "packages/brennic_ui/assets_root.h"

namespace {

using namespace vantrel;
constexpr int kMessages = 2000;
// Whole passes per run, so the anchor lasts long enough to time.
constexpr int kPasses = 20;

std::vector<Message> chat() {
  static const char* words[] = {"szia", "hogy", "vagy", "kerdes", "holnap", "megyunk", "a", "boltba", "es",
                                "utana", "talalkozunk", "jo", "ejszakat", "koszonom", "szep", "nap", "volt",
                                "ma", "kesz", "vagyok", "mikor", "jossz", "haza", "ertem", "rendben", "Budapest",
                                "https://example.org/cikk", "xddd", ":smile:", "*nagyon*", "udvozlet"};
  std::vector<Message> out;
  unsigned x = 12345;
  for (int i = 0; i < kMessages; ++i) {
    std::string text;
    const int n = 4 + static_cast<int>(x % 12);
    for (int k = 0; k < n; ++k) {
      x = x * 1103515245u + 12345u;
      if (!text.empty()) text += ' ';
      text += words[(x >> 8) % (sizeof words / sizeof *words)];
    }
    if (i % 7 == 0) text += " Ma is szép nap volt, köszönöm!";
    Message m;
    m.id = "m" + std::to_string(i);
    m.senderId = i % 3 == 0 ? "me" : "peer";
    m.type = "text";
    m.text = text;
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "speech";
  brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
  const auto messages = chat();
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(*m.text);
  const auto shared = HuAccentRestore::instance();
  if (shared->wordCount() == 0) std::fprintf(stderr, "the accent map is empty\n");
  std::size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPasses; ++pass) {
  if (mode == "anchor") {
    for (const auto& t : texts) {
      gchar* low = g_utf8_strdown(t.c_str(), static_cast<gssize>(t.size()));
      sink += std::char_traits<char>::length(low);
      g_free(low);
    }
  } else {
    const auto hints = HuAccentRestore::buildChatHints(texts);
    const auto engine = HuAccentRestore::withChatHints(hints);
    ReadAloudBatch b;
    b.messages = messages;
    b.me = "me";
    b.mode = ReadAloudLanguageMode::hungarian;
    b.appLanguage = "hu";
    b.introduceSender = true;
    b.huAccentRestore = true;
    b.accentEngine = engine.get();
    b.senderName = [](const std::string& id) { return id == "me" ? std::string("Én") : std::string("Anna"); };
    b.introLabels = readAloudIntroLabels(b.mode, true);
    b.labels = readAloudCarSpeechLabels("hu", b.mode, true);
    for (const auto& item : buildReadAloudSpeechItems(b)) sink += item.text.size();
  }
  }
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s us=%lld per_msg_us=%.2f sink=%zu\n", mode.c_str(), static_cast<long long>(us),
              static_cast<double>(us) / (kMessages * kPasses), sink);
  return 0;
}
