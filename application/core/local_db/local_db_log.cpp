/*
 * Routes each database log line to one process-wide sink when a test has set it, and otherwise to
 * GLib's log as a message or a warning.
 */
#include "application/core/local_db/local_db_log.h"

#include <mutex>

#include <glib.h>

namespace vantrel {

namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}

void emit(const std::string& line, bool loud) {
  {
    // Held while the sink runs, so a sink must not log or replace itself: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sink()) {
      sink()(line);
      return;
    }
  }
  if (loud)
    g_warning("%s", line.c_str());
  else
    g_message("%s", line.c_str());
}

}  // namespace

void localDbLog(const std::string& line) { emit(line, false); }
void localDbWarn(const std::string& line) { emit(line, true); }

void setLocalDbLogSinkForTesting(std::function<void(const std::string&)> s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace vantrel
