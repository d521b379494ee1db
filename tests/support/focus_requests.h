#pragma once
// The focus requests the process sent to the display (gdk_window_focus), recorded as they leave.
// The display's focus is one for every test process: another suite's window that asks later wins
// it, so a test checks what its window asked for, not what the display granted.
#include <gdk/gdk.h>

#include <vector>

namespace testsupport {

struct FocusRequest {
  GdkWindow* window;  // compared only, never dereferenced: it may be gone
  guint32 time;
};

// Every request since the last clear, oldest first (main thread only, as GDK is).
std::vector<FocusRequest>& focusRequests();

}  // namespace testsupport
