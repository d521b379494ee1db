#include "application/core/chat/screen/chat_read_aloud.h"

#include <glib.h>

namespace vantrel {

bool readAloudAutoActive(const ReadAloudSwitches& s) {
  return s.carMode ? s.carTtsEnabled : s.enabled && s.autoEnabled;
}

namespace {

bool hasSpeakableText(const std::optional<std::string>& text) {
  if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return false;
  for (const char* p = text->c_str(); *p; p = g_utf8_next_char(p))
    if (g_unichar_isalnum(g_utf8_get_char(p))) return true;
  return false;
}

}  // namespace

bool messageSpeechShouldSkip(const Message& m) {
  if (m.deleted || m.type == "image" || m.type == "video" || m.type == "sticker") return true;
  return !hasSpeakableText(m.text) && !hasSpeakableText(m.transcript);
}

std::vector<int> readAloudQueueIndices(int n) {
  std::vector<int> out;
  for (int i = n; i >= 0; --i) out.push_back(i);
  return out;
}

std::vector<Message> readAloudTapMessages(const Message& tapped, const MessageList& shown, const ReadAloudSwitches& s) {
  std::vector<Message> out;
  if (!readAloudAutoActive(s) || messageSpeechShouldSkip(tapped)) return out;
  const auto at = shown.indexOf(tapped.id);
  if (!at) return out;
  for (int i : readAloudQueueIndices(static_cast<int>(*at))) out.push_back(shown[static_cast<std::size_t>(i)]);
  return out;
}

bool readAloudAutoAccepts(const Message& m, const ReadAloudSwitches& s, const std::string& me) {
  if (!readAloudAutoActive(s) || messageSpeechShouldSkip(m)) return false;
  return !(s.othersOnly && m.senderId == me);
}

}  // namespace vantrel
