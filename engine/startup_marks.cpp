#include "engine/startup_marks.h"

#include <glib.h>

namespace engine {

bool startupMarksEnabled() {
  static const bool on = [] {
    const char* v = g_getenv("VANTREL_STARTUP_MARKS");
    return v && *v == '1';
  }();
  return on;
}

}  // namespace engine
