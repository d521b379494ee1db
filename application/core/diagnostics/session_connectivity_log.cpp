/*
 * Writes each connectivity line to the GLib log, then hands the bare text, without the "[Session]"
 * prefix, to the single hook if one is set.
 */
#include "application/core/diagnostics/session_connectivity_log.h"

#include <glib.h>

namespace vantrel {

namespace {
std::function<void(const std::string&)>& hook() {
  static std::function<void(const std::string&)> h;
  return h;
}
}  // namespace

void logSessionConnectivity(const std::string& text) {
  g_message("[Session] %s", text.c_str());
  if (auto& h = hook()) h(text);
}

void setSessionConnectivityHook(std::function<void(const std::string&)> h) { hook() = std::move(h); }

}  // namespace vantrel
