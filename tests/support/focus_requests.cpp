#include "support/focus_requests.h"

#include <dlfcn.h>

namespace testsupport {

std::vector<FocusRequest>& focusRequests() {
  static std::vector<FocusRequest> requests;
  return requests;
}

}  // namespace testsupport

// Defined in the test program, so the toolkit's and the app library's calls come here first and
// then go on to GDK's own.
extern "C" void gdk_window_focus(GdkWindow* window, guint32 timestamp) {
  using Focus = void (*)(GdkWindow*, guint32);
  static const auto real = reinterpret_cast<Focus>(dlsym(RTLD_NEXT, "gdk_window_focus"));
  testsupport::focusRequests().push_back({window, timestamp});
  real(window, timestamp);
}
