#pragma once
// The Ubuntu Touch field telemetry: for three minutes after each start on a phone it queues
// events about the display metrics, the input-method set-up, the updater and notify-watcher
// installation, text-field focus and video playback and posts them in batches to the server's
// "/api/ut-debug", without credentials. On other devices every entry point does nothing.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

struct UtEdges {
  double l = 0, t = 0, r = 0, b = 0;
};

struct UtViewSize {
  double w = 0, h = 0;
};

// The media-query values of one view (logical pixels).
struct UtMetrics {
  UtViewSize size;
  double dpr = 1;
  double textScale = 1;
  UtEdges viewInsets, viewPadding, padding;
  bool boldText = false;
  bool darkBrightness = false;
};

// The media-query map the telemetry sends ("size", "dpr", "textScale", "viewInsets",
// "viewPadding", "padding", "boldText", "platformBrightness"), and back (none for anything else).
nlohmann::json utMetricsMap(const UtMetrics& metrics);
std::optional<UtMetrics> utMetricsFromMap(const nlohmann::json& map);

// What the root view lends the collector: its window's metrics now (none without a window) and a
// call after its next drawn frame.
struct UtViewHooks {
  std::function<std::optional<UtMetrics>()> metrics;
  std::function<void(std::function<void()>)> afterNextFrame;
};

// One child process of a probe: its exit code and output, or a failure (`failed`, with the
// reason) when it could not start or ran past its limit.
struct UtProbeRun {
  bool failed = false;
  std::string failure;
  int exitCode = -1;
  std::string out, err;
};
using UtProbeRunner = std::function<platform::Task<UtProbeRun>(std::vector<std::string> argv,
                                                               std::chrono::milliseconds limit)>;

class UtRemoteDebug {
 public:
  static constexpr const char* kSessionIdKey = "ut_remote_debug_session_v1";
  static constexpr std::size_t kQueueLimit = 80;
  static constexpr std::chrono::milliseconds kFlushEvery{8000};
  static constexpr std::chrono::milliseconds kSessionLength{180000};
  static constexpr std::chrono::milliseconds kMetricsGap{2000};
  static constexpr std::chrono::milliseconds kFocusGap{200};
  static constexpr std::size_t kVideoErrorChars = 800;
  static constexpr std::size_t kVideoUrlTailChars = 120;
  static constexpr std::size_t kTailChars = 12000;
  static constexpr std::chrono::milliseconds kImProbeLimit{4000};
  static constexpr std::chrono::milliseconds kUpdaterProbeLimit{2000};

  // The process's collector, created on first use.
  static UtRemoteDebug& instance();
  // An Ubuntu Touch session or a Lomiri shell.
  static bool isTargetDevice();
  // Where batches go: VANTREL_UT_DEBUG_URL when set, else the build's product server.
  static std::string uploadBaseUrl();
  // The last `byteLimit` bytes of a file as valid UTF-8, from its first whole line when the read
  // began inside it, at most 12,000 characters; empty when it cannot be read.
  static std::string readFileTail(const std::filesystem::path& file, std::size_t byteLimit);
  // Where the updater and the notify watcher log: under XDG_CACHE_HOME when it is set to more than
  // blanks, else under HOME's ".cache".
  static std::filesystem::path updateLogPath();
  static std::filesystem::path notifyWatcherLogPath();

  UtRemoteDebug() = default;
  ~UtRemoteDebug();
  UtRemoteDebug(const UtRemoteDebug&) = delete;
  UtRemoteDebug& operator=(const UtRemoteDebug&) = delete;

  // Once per process: keeps the session id, queues the start event, flushes every 8 s and ends
  // the session after 180 s.
  platform::Task<void> start();
  // Posts the queued events; a failed batch goes back to the front of the queue.
  platform::Task<void> flush();
  void dispose();

  // Set by the root view while it lives; cleared with empty hooks.
  void setViewHooks(UtViewHooks hooks) { view_ = std::move(hooks); }
  // Tests: the probes' child processes (the real ones run them with a time limit).
  void setProbeRunner(UtProbeRunner runner) { probeRunner_ = std::move(runner); }

  void reportMetrics(const UtMetrics& metrics);
  void reportFocus(const std::string& field, bool hasFocus, UtViewSize size, UtEdges viewInsets,
                   UtEdges viewPadding, double dpr);
  // One step of a video's playback ("initialize", "playing", "error_attempt_1", ...): the error's
  // first 800 characters and the URL's last 120, both without access tokens. Sent at once: in the
  // running session's queue, else as a batch of its own. Never throws.
  void reportVideo(const std::string& phase, const std::string& error, const std::string& mediaUrlTail,
                   bool encrypted);

  bool running() const { return started_ && !ended_; }
  const std::optional<std::string>& sessionId() const { return sessionId_; }
  const std::deque<nlohmann::json>& queue() const { return queue_; }

  // The upload body of one batch (the newest snapshot's data, when the batch has one).
  nlohmann::json uploadBody(const std::deque<nlohmann::json>& events) const;

 private:
  void enqueue(const std::string& kind, nlohmann::json data);
  void enqueueSnapshot(const std::string& reason);
  platform::Task<UtProbeRun> runProbe(std::vector<std::string> argv, std::chrono::milliseconds limit);
  platform::Task<void> probeNativeImModules();
  platform::Task<void> probeUpdater();
  platform::Task<void> postEvents(nlohmann::json body);
  platform::Task<void> endSession();
  platform::Task<void> postAlone(nlohmann::json body);
  const std::string& ensureSessionId();

  platform::Lifetime life_;
  bool started_ = false;
  bool ended_ = false;
  std::optional<std::string> sessionId_;
  std::deque<nlohmann::json> queue_;
  platform::Timer flushTimer_, stopTimer_;
  std::optional<std::chrono::steady_clock::time_point> lastMetrics_, lastFocus_;
  UtViewHooks view_;
  UtProbeRunner probeRunner_;
};

}  // namespace vantrel
