#pragma once
#include <glib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Collects GLib log lines (g_message, g_warning, g_debug) for the object's lifetime, and the
// toolkit's own warnings and criticals, which GTK logs structured (past every g_log handler):
// those reach the newest capture through the process's one log writer, installed with the first
// capture, and are printed as before. `toolkit` holds these, apart, as "Domain-LEVEL: message". Lines are
// only ever appended on the thread that made the capture (the test's main thread): a line logged
// on another thread (a GIO worker, say) is handed to the main loop, so the vectors never race
// with the test reading them.
class LogCapture {
 public:
  LogCapture() : owner_(std::this_thread::get_id()) {
    static const bool writerInstalled = [] {
      g_log_set_writer_func(&LogCapture::structuredWriter, nullptr, nullptr);
      return true;
    }();
    (void)writerInstalled;
    outer_ = current();
    current() = this;
    previous_ = g_log_set_default_handler(
        [](const gchar*, GLogLevelFlags level, const gchar* msg, gpointer self) {
          auto* me = static_cast<LogCapture*>(self);
          const bool warning = (level & G_LOG_LEVEL_WARNING) != 0;
          std::string text = msg ? msg : "";
          if (std::this_thread::get_id() == me->owner_) {
            me->record(std::move(text), warning);
            return;
          }
          auto* hop = new Hop{std::weak_ptr<bool>(me->alive_), me, std::move(text), warning};
          g_main_context_invoke_full(
              nullptr, G_PRIORITY_DEFAULT,
              [](gpointer p) -> gboolean {
                auto* h = static_cast<Hop*>(p);
                if (!h->alive.expired()) h->capture->record(std::move(h->text), h->warning);
                return G_SOURCE_REMOVE;
              },
              hop, [](gpointer p) { delete static_cast<Hop*>(p); });
        },
        this);
  }
  ~LogCapture() {
    g_log_set_default_handler(previous_, nullptr);
    current() = outer_;
  }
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
  std::vector<std::string> toolkit;

 private:
  struct Hop {
    std::weak_ptr<bool> alive;
    LogCapture* capture;
    std::string text;
    bool warning;
  };
  void record(std::string text, bool warning) {
    if (warning) warnings.push_back(text);
    lines.push_back(std::move(text));
  }

  static LogCapture*& current() {
    static LogCapture* c = nullptr;
    return c;
  }
  static GLogWriterOutput structuredWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = "";
    std::string message;
    for (gsize i = 0; i < count; ++i) {
      if (std::string_view(fields[i].key) == "GLIB_DOMAIN" && fields[i].value) domain = static_cast<const char*>(fields[i].value);
      if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].value)
        message = fields[i].length < 0 ? std::string(static_cast<const char*>(fields[i].value))
                                       : std::string(static_cast<const char*>(fields[i].value), static_cast<std::size_t>(fields[i].length));
    }
    LogCapture* me = current();
    const bool toolkitLevel = (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0;
    if (me && toolkitLevel && std::this_thread::get_id() == me->owner_) {
      const char* name = (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL" : "WARNING";
      me->toolkit.push_back(std::string(domain) + "-" + name + ": " + message);
    }
    return g_log_writer_default(level, fields, count, nullptr);
  }

  std::thread::id owner_;
  LogCapture* outer_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GLogFunc previous_;
};
