/*
 * Cuts a message text into plain, link and emoji-token runs in one pass from left to right. At
 * each stop a known emoji token is tried first, then a link; failing both, plain text runs on to
 * the next byte that could start either.
 */
#include "application/core/chat/bubbles/message_text_links.h"

#include <glib.h>

#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/bubbles/render_guard.h"

namespace vantrel {
namespace {

// Length of a link at pos ("https?://" then non-space), or 0.
std::size_t linkLengthAt(std::string_view t, std::size_t pos) {
  // Lower-cases the text but not lit, so lit must be given in lower case.
  auto ieq = [&](std::size_t at, std::string_view lit) {
    if (at + lit.size() > t.size()) return false;
    for (std::size_t i = 0; i < lit.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(t[at + i])) != lit[i]) return false;
    return true;
  };
  std::size_t e;
  if (ieq(pos, "https://")) e = pos + 8;
  else if (ieq(pos, "http://")) e = pos + 7;
  else return 0;
  const std::size_t startOfRest = e;
  while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e]))) ++e;
  return e > startOfRest ? e - pos : 0;
}

}  // namespace

std::vector<TextRun> splitMessageText(std::string_view text) {
  std::vector<TextRun> runs;
  auto addPlain = [&](std::string_view s) {
    if (s.empty()) return;
    if (!runs.empty() && runs.back().kind == TextRun::plain) runs.back().text.append(s);
    else runs.push_back({TextRun::plain, std::string(s)});
  };
  // Each pass moves cur on by at least one byte, so n passes are enough. The budget, 104 for 10
  // bytes, trips only if that progress is broken.
  const std::size_t budget = 4 * text.size() + 64;
  std::size_t steps = 0;
  for (std::size_t cur = 0; cur < text.size();) {
    if (++steps > budget) throw ChatRenderStallException("ChatMessageText", cur, text.size());
    if (text[cur] == ':') {
      if (std::size_t k = knownEmojiTokenLengthAt(text, cur)) {
        // k counts both colons: with k = 7 the id is the 5 bytes between them.
        runs.push_back({TextRun::emojiToken, std::string(text.substr(cur + 1, k - 2)), cur});
        cur += k;
        continue;
      }
    }
    if (std::size_t l = linkLengthAt(text, cur)) {
      const std::string whole(text.substr(cur, l));
      std::string link = trimTrailingUrlPunctuation(whole);
      if (link.find("://") + 3 < link.size()) {
        runs.push_back({TextRun::link, link});
        addPlain(std::string_view(whole).substr(link.size()));
      } else {
        addPlain(whole);
      }
      cur += l;
      continue;
    }
    // Plain text up to the next place a token or a link could start.
    std::size_t next = cur + 1;
    while (next < text.size() && text[next] != ':' && text[next] != 'h' && text[next] != 'H') ++next;
    // Stopping at every "h" does not split the output, because addPlain joins neighbouring plain
    // pieces.
    addPlain(text.substr(cur, next - cur));
    cur = next;
  }
  return runs;
}

}  // namespace vantrel
