#pragma once
#include <glib.h>

#include <string>
#include <vector>

// Collects GLib log lines (g_message, g_warning, g_debug) for the object's lifetime.
class LogCapture {
 public:
  LogCapture() {
    previous_ = g_log_set_default_handler(
        [](const gchar*, GLogLevelFlags level, const gchar* msg, gpointer self) {
          auto* me = static_cast<LogCapture*>(self);
          me->lines.emplace_back(msg ? msg : "");
          if (level & G_LOG_LEVEL_WARNING) me->warnings.emplace_back(msg ? msg : "");
        },
        this);
  }
  ~LogCapture() { g_log_set_default_handler(previous_, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::size_t count(const std::string& fragment) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find(fragment) != std::string::npos;
    return n;
  }
  bool mentions(const std::string& fragment) const { return count(fragment) > 0; }

  std::vector<std::string> lines;
  std::vector<std::string> warnings;

 private:
  GLogFunc previous_;
};
