/*
 * Keeps recent send events in one process-wide list and passes each one to the GLib log and an
 * optional hook. Both log functions go through write, which stores the line before calling the
 * hook, so a hook that reads the list finds its line there.
 */
#include "application/core/chat/send_diagnostics.h"

#include <glib.h>

namespace vantrel {

namespace {
std::deque<SendDiagnosticsLine>& lines() {
  static std::deque<SendDiagnosticsLine> l;
  return l;
}
std::function<void(const std::string&, bool)>& hook() {
  static std::function<void(const std::string&, bool)> h;
  return h;
}
void write(const std::string& line, bool error) {
  auto& l = lines();
  l.push_back({line, error});
  // Each call adds one line, so dropping one from the front is enough to hold the limit.
  if (l.size() > 200) l.pop_front();
  g_message("[ComposerSend] %s", line.c_str());
  if (auto& h = hook()) h(line, error);
}
}  // namespace

void logComposerSendIfSlow(long long elapsedMs, const std::string& line, long long thresholdMs) {
  if (elapsedMs >= thresholdMs) write(line, elapsedMs >= 3000);
}
void logComposerSendSuspicious(const std::string& line) { write(line, true); }
const std::deque<SendDiagnosticsLine>& sendDiagnosticsLines() { return lines(); }
void clearSendDiagnostics() { lines().clear(); }
void setComposerSendHook(std::function<void(const std::string&, bool)> h) { hook() = std::move(h); }

}  // namespace vantrel
