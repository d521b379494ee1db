/*
 * Makes temporary ids for messages being sent and finds the server's id for one once a message
 * carrying it as clientSendId is in the list.
 */
#include "application/core/chat/optimistic_message_id.h"

#include <chrono>
#include <cstdint>

#include "platform/async/clock.h"

namespace vantrel {

std::string makeOptimisticTempId() {
  static std::int64_t last = 0;
  using namespace std::chrono;
  std::int64_t now = duration_cast<microseconds>(platform::clock().wallNow().time_since_epoch()).count();
  // Keeps the ids distinct and rising when the clock stands still or steps back: after 1000, a
  // reading of 990 gives 1001.
  if (now <= last) now = last + 1;
  last = now;
  return std::string(kTempIdPrefix) + std::to_string(now);
}

bool isOptimisticTempId(std::string_view id) { return id.substr(0, kTempIdPrefix.size()) == kTempIdPrefix; }

namespace {
template <class List>
std::optional<std::string> serverIdIn(const std::string& id, const List& messages) {
  // An id without the temporary prefix needs no lookup and comes back unchanged.
  if (!isOptimisticTempId(id)) return id;
  for (const auto& m : messages)
    if (m.clientSendId && *m.clientSendId == id && !isOptimisticTempId(m.id)) return m.id;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> serverIdAfterOptimisticSend(const std::string& id, const std::vector<Message>& messages) {
  return serverIdIn(id, messages);
}

std::optional<std::string> serverIdAfterOptimisticSend(const std::string& id, const MessageList& messages) {
  return serverIdIn(id, messages);
}

}  // namespace vantrel
