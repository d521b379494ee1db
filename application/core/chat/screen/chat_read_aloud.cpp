#include "application/core/chat/screen/chat_read_aloud.h"

namespace vantrel {

bool readAloudAutoActive(const ReadAloudSwitches& s) {
  return s.carMode ? s.carTtsEnabled : s.enabled && s.autoEnabled;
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
