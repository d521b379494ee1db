#pragma once
// The Ubuntu Touch field telemetry: for three minutes after each start on a phone it queues
// events about the display metrics, text-field focus and video playback and posts them in batches
// to the server's "/api/ut-debug", without credentials. On other devices every entry point does
// nothing.
#include <chrono>
#include <deque>
#include <optional>
#include <string>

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

  // The process's collector, created on first use.
  static UtRemoteDebug& instance();
  // An Ubuntu Touch session or a Lomiri shell.
  static bool isTargetDevice();
  // Where batches go: VANTREL_UT_DEBUG_URL when set, else the build's product server.
  static std::string uploadBaseUrl();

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
};

}  // namespace vantrel
