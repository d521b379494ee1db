/*
 * Counts the holds that are on across the process and asks the port to inhibit idling on the
 * first, ending it with the last.
 */
#include "application/core/shell/keep_screen_on.h"

#include <utility>

namespace vantrel {

namespace {

struct Inhibition {
  KeepScreenOnPort port;
  int holds = 0;
  unsigned cookie = 0;
  bool inhibited = false;
};

Inhibition& inhibition() {
  static Inhibition s;
  return s;
}

void acquire(const std::string& reason) {
  auto& s = inhibition();
  if (++s.holds != 1) return;
  s.inhibited = true;
  s.cookie = s.port.inhibit ? s.port.inhibit(reason) : 0;
}

void release() {
  auto& s = inhibition();
  // With two holds on, the first release goes from 2 to 1 and stops here; the second reaches 0 and
  // gives the cookie back.
  if (s.holds == 0 || --s.holds != 0) return;
  s.inhibited = false;
  const unsigned cookie = std::exchange(s.cookie, 0);
  if (cookie && s.port.uninhibit) s.port.uninhibit(cookie);
}

}  // namespace

void installKeepScreenOnPort(KeepScreenOnPort port) {
  // The old cookie must go back through the port that issued it, so this precedes the move.
  auto& s = inhibition();
  // A port installed while holds are on takes them over.
  if (s.cookie && s.port.uninhibit) s.port.uninhibit(s.cookie);
  s.cookie = 0;
  s.port = std::move(port);
  if (s.holds > 0 && s.port.inhibit) s.cookie = s.port.inhibit("Playing a video");
}

int keepScreenOnHolds() { return inhibition().holds; }
bool keepScreenOnInhibited() { return inhibition().inhibited; }

KeepScreenOnHold::KeepScreenOnHold(std::string reason) : reason_(std::move(reason)) {}

KeepScreenOnHold::~KeepScreenOnHold() { set(false); }

void KeepScreenOnHold::set(bool on, std::string reason) {
  if (!reason.empty()) reason_ = std::move(reason);
  // Keeps the destructor from releasing a count this holder never took.
  if (on == on_) return;
  on_ = on;
  if (on) acquire(reason_);
  else release();
}

}  // namespace vantrel
