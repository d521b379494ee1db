#include "application/core/shell/home_first_frame.h"

#include <utility>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

struct Hold {
  bool host = false;
  bool held = false;
  platform::Timer limit;
  std::vector<platform::Completer<void>> waiters;
};

// Never destroyed: a waiter may still be queued when the process exits.
Hold& hold() {
  static auto* h = new Hold;
  return *h;
}

}  // namespace

void setHomeFirstFrameHost(bool attached) {
  hold().host = attached;
  if (!attached) endHomeFirstFrameHold();
}

void holdUntilHomeFirstFrame() {
  auto& h = hold();
  if (!h.host) return;
  h.held = true;
  h.limit = platform::Timer::once(kHomeFirstFrameHoldLimit, [] { endHomeFirstFrameHold(); });
}

void endHomeFirstFrameHold() {
  auto& h = hold();
  h.held = false;
  h.limit.cancel();
  // Each waiter resumes on its own turn of the main loop, never inside this call.
  for (auto& waiter : std::exchange(h.waiters, {})) waiter.complete();
}

bool homeFirstFrameHeld() { return hold().held; }

platform::Task<void> afterHomeFirstFrame() {
  auto& h = hold();
  if (!h.held) co_return;
  platform::Completer<void> done;
  auto task = done.task();
  h.waiters.push_back(std::move(done));
  co_await std::move(task);
}

}  // namespace vantrel
