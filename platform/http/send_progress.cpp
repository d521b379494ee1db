/*
 * Keeps one process-wide map from id to callback, filled and emptied by the handles' lifetimes, so
 * a request can carry a plain number and a report finds either a live callback or nothing.
 */
#include "platform/http/send_progress.h"

#include <map>

namespace platform::http {

namespace {
std::map<std::int64_t, SendProgressFn>& registry() {
  static std::map<std::int64_t, SendProgressFn> r;
  return r;
}
// Incremented before use: the first id is 1, which leaves 0 to mean no registration.
std::int64_t nextId = 0;
}  // namespace

SendProgressHandle::SendProgressHandle(SendProgressFn fn) : id_(++nextId) { registry()[id_] = std::move(fn); }
SendProgressHandle::~SendProgressHandle() {
  if (id_) registry().erase(id_);
}
// The source drops to 0, so its destructor does not erase the entry that moved here.
SendProgressHandle::SendProgressHandle(SendProgressHandle&& other) noexcept : id_(other.id_) { other.id_ = 0; }
SendProgressHandle& SendProgressHandle::operator=(SendProgressHandle&& other) noexcept {
  if (this != &other) {
    if (id_) registry().erase(id_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void reportSendProgress(std::int64_t id, std::int64_t sent, std::int64_t total) {
  auto it = registry().find(id);
  if (it == registry().end()) return;
  const SendProgressFn fn = it->second;  // a callback may drop its own handle
  fn(sent, total);
}

}  // namespace platform::http
