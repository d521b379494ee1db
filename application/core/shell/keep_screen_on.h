#pragma once
// Keeping the screen awake while something plays or records. Each holder (the gallery's video,
// the camera, the floating video) keeps a hold of its own; the display is inhibited while any
// hold is on, so releasing one never lets the screen sleep under another. The inhibiting itself
// is a port the shell installs (GTK's application inhibit); without one nothing is inhibited.
#include <functional>
#include <string>

namespace vantrel {

struct KeepScreenOnPort {
  // Inhibits idling with a reason shown by the desktop; returns a cookie (0: refused).
  std::function<unsigned(const std::string& reason)> inhibit;
  std::function<void(unsigned cookie)> uninhibit;
};
void installKeepScreenOnPort(KeepScreenOnPort port);

// How many holds are on, and whether the display is inhibited now (tests and diagnostics).
int keepScreenOnHolds();
bool keepScreenOnInhibited();

// One holder's hold; off when created and when destroyed.
class KeepScreenOnHold {
 public:
  explicit KeepScreenOnHold(std::string reason);
  ~KeepScreenOnHold();
  KeepScreenOnHold(const KeepScreenOnHold&) = delete;
  KeepScreenOnHold& operator=(const KeepScreenOnHold&) = delete;

  // Idempotent: a holder that is on twice still counts once. A reason given replaces the one the
  // hold was made with (the desktop shows the first holder's).
  void set(bool on, std::string reason = {});
  bool on() const { return on_; }

 private:
  std::string reason_;
  bool on_ = false;
};

}  // namespace vantrel
