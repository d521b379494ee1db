#pragma once
#include <glib.h>

namespace testsupport {

// Sets `*reached` from an idle source at the lowest priority, which runs only once no other
// source is ready: everything queued before it (and what that queued meanwhile) has run.
inline guint addIdleMarker(bool* reached) {
  return g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      reached, nullptr);
}

}  // namespace testsupport
