#pragma once
// The process-wide live performance sampler. While active (only while the performance HUD shows)
// it turns the frame clock's frame phases, the resident memory and the counts of realtime and
// REST traffic into one snapshot per second, keeps the last 60, tells its listeners and writes
// each as one line to the log domain "VantrelPerf". Switching it off forgets everything and keeps
// no timer. The counters cost one increment each, so callers feed them unconditionally. Main
// loop only.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/timer.h"

namespace vantrel {

struct LivePerfSnapshot {
  std::int64_t t = 0;  // wall-clock milliseconds since the epoch; 0 for the idle snapshot
  std::int64_t fps = 0;
  std::int64_t jankUi = 0;
  std::int64_t jankRaster = 0;
  std::optional<std::int64_t> buildAvgMs;
  std::optional<std::int64_t> rasterAvgMs;
  std::optional<std::int64_t> rssBytes;
  std::optional<std::int64_t> imageBytes;
  std::optional<std::int64_t> imageCount;
  std::int64_t sockIn = 0;
  std::int64_t sockOut = 0;
  std::optional<std::int64_t> apiP95Ms;
  std::int64_t apiSamples = 0;

  // Keys in a fixed order with the build's version as "v"; absent optional values are left out.
  nlohmann::ordered_json toJson() const;
  // "58 fps ui0 rast1 rss 181.2 MB sock 3/1".
  std::string toLogLine() const;
  bool operator==(const LivePerfSnapshot&) const = default;
};

// The p95 of `latencies` (any order): the element at min(n-1, max(ceil(n*0.95)-1, 0)) of the
// sorted list; none for an empty one.
std::optional<std::int64_t> apiP95(std::vector<std::int64_t> latencies);

class LivePerfMonitor {
 public:
  static constexpr std::size_t kHistory = 60;
  static constexpr std::int64_t kJankUs = 16000;
  static constexpr std::chrono::milliseconds kTick{1000};
  static constexpr std::chrono::seconds kApiWindow{10};

  static LivePerfMonitor& instance();

  static void recordApiMs(std::int64_t ms);
  static void recordSocketIn();
  static void recordSocketOut();
  // One drawn frame: its update-and-layout phase and its paint phase, in microseconds.
  static void recordFrame(std::int64_t buildUs, std::int64_t rasterUs);

  void setActive(bool on);
  bool active() const { return active_; }
  bool tickArmed() const { return tick_.isActive(); }
  const LivePerfSnapshot& latest() const { return latest_; }
  const std::deque<LivePerfSnapshot>& history() const { return history_; }
  // Wall microseconds and latency of the REST calls of the last 10 s, oldest first.
  const std::deque<std::pair<std::int64_t, std::int64_t>>& apiSamples() const { return apiSamples_; }
  std::int64_t socketInCount() const { return socketIn_; }
  std::int64_t socketOutCount() const { return socketOut_; }

  // Told after every new latest snapshot; the id removes the listener again.
  int addListener(std::function<void(const LivePerfSnapshot&)> listener);
  void removeListener(int id);

 private:
  LivePerfMonitor() = default;
  void snapshot();
  void resetCounts();

  LivePerfSnapshot latest_;
  std::deque<LivePerfSnapshot> history_;
  bool active_ = false;
  platform::Timer tick_;
  std::int64_t frames_ = 0, jankUi_ = 0, jankRaster_ = 0, socketIn_ = 0, socketOut_ = 0;
  std::int64_t buildSumUs_ = 0, rasterSumUs_ = 0;
  std::deque<std::pair<std::int64_t, std::int64_t>> apiSamples_;
  std::vector<std::pair<int, std::function<void(const LivePerfSnapshot&)>>> listeners_;
  int nextListener_ = 0;
};

}  // namespace vantrel
