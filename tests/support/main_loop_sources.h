#pragma once
// The sources attached to the default main context since a point in time, each named by what it
// runs, and sorted by whose it is: the GUI guard's view of the timers and watches a test left.
#include <glib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class SourceOwner {
  // GLib, GDK, GTK, libsoup, GStreamer's own: the libraries' state for the process (the display's
  // events, tooltips, an HTTP session's idle connections), and the app's one main-thread queue
  // and debounced heap release.
  library,
  // A pause of a coroutine (platform::delay) or the deadline of an HTTP exchange or of a clipboard
  // tool's run: they run to their end by design, and a continuation whose owner is gone is dropped
  // when they do.
  runsToItsEnd,
  // A timer, idle or watch of the app's own code: something the test opened still runs.
  app,
};

struct LeftSource {
  std::string text;
  SourceOwner owner = SourceOwner::app;
  std::optional<gint64> dueUs;  // a timeout's ready time (monotonic)
};

class MainLoopSources {
 public:
  // Learns how the three ways the app attaches sources look (a call of the main thread).
  MainLoopSources();
  // The id the default context gives its next source: ids are handed out in order.
  static guint nextId();
  // A point in time for attachedSince(): the next source's id and the real clock's next timer.
  struct Mark {
    guint source = 0;
    std::uint64_t timer = 0;
  };
  static Mark now();
  // The sources still attached, and the real clock's timers still armed, since `from`.
  std::vector<LeftSource> attachedSince(const Mark& from);

 private:
  std::string symbolize(const void* pc);
  LeftSource describe(GSource* s);
  static SourceOwner ownerOf(const std::string& name, const std::string& runs);

  const void* plainCallbacks_ = nullptr;  // g_source_set_callback()'s table
  GSourceFunc glibmm_ = nullptr;          // glibmm's signal_idle / signal_timeout
  std::string buildDir_;                  // what is built here is the app's (and the tests')
  std::map<const void*, std::string> names_;
};

}  // namespace testsupport
