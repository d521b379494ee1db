#pragma once
// The main-loop waits every test program shares. Limits are generous on purpose: a wait ends as
// soon as its condition holds, so the limit only decides how long a failing test takes, and a
// sanitized process on a machine loaded on every core can be several times slower than alone.
#include <gdk/gdk.h>
#include <glib.h>

#include <functional>

#include "support/idle_marker.h"
#include "support/wait_limit.h"

namespace testsupport {

// Pumps until `done` or `limitMs` of real time; returns whether `done` held. It is asked once per
// round and its answer is the result: many conditions act or count as they are asked (a click
// when a menu appears, frames that must match twice), so asking once more at the end could undo
// the answer that ended the wait.
inline bool pumpUntilDone(const std::function<bool()>& done, int limitMs = kWaitLimitMs) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(limitMs) * 1000;
  for (;;) {
    if (done()) return true;
    if (g_get_monotonic_time() >= end) return false;
    // Drains what is ready, but a page that redraws every frame keeps the loop ready for good
    // when a sanitized frame takes longer than the frame interval: after a long run of dispatches
    // the condition and the limit are looked at again.
    int run = 0;
    bool ready = true;
    while (run < 256 && (ready = g_main_context_iteration(nullptr, FALSE))) ++run;
    if (!ready) g_usleep(2000);
  }
}

// Pumps until everything already queued has run: the X server (when a display is open) has
// answered every request made so far, so the events they cause are in, and a marker idle at the
// lowest priority has fired, which happens only once no other source is ready. What an action
// queued, and what that queued in turn for now, has then run; this is the wait before checking
// that something did not happen.
inline bool pumpUntilIdle(int limitMs = kWaitLimitMs) {
  if (auto* display = gdk_display_get_default()) gdk_display_sync(display);
  bool reached = false;
  const guint marker = addIdleMarker(&reached);
  const bool ok = pumpUntilDone([&] { return reached; }, limitMs);
  if (!ok) g_source_remove(marker);
  return ok;
}

}  // namespace testsupport
