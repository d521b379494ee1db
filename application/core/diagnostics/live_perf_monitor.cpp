/*
 * Gathers frame, socket and REST figures between ticks and turns them into one snapshot a second.
 * The static record functions add to the singleton only while it is active; snapshot() reads the
 * counters, publishes the result and then zeroes them, so a count covers the time since the
 * previous snapshot. REST latencies outlive that reset and slide over their own window instead.
 * Switching off drops counters, samples and history but keeps the listeners.
 */
#include "application/core/diagnostics/live_perf_monitor.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <unistd.h>
#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::int64_t wallNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

// As DeviceInfo::formatByteCount writes it: B, then KB and MB with one decimal.
std::string byteCount(std::int64_t bytes) {
  char buf[32];
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1048576) {
    std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

// Resident pages from /proc/self/statm; none when unreadable.
std::optional<std::int64_t> residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return std::nullopt;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  // The second field counts pages, not bytes, hence the page size below: 1000 pages of 4096 bytes
  // give 4096000.
  if (read != 2 || resident < 1) return std::nullopt;
  return static_cast<std::int64_t>(resident) * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
}

std::int64_t roundedMs(std::int64_t sumUs, std::int64_t frames) {
  // Needs frames above 0, which snapshot() checks. 261000 us over 58 frames is 4.5 ms, and llround
  // takes halves away from zero, so the result is 5.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(sumUs) / static_cast<double>(frames) / 1000.0));
}

}  // namespace

nlohmann::ordered_json LivePerfSnapshot::toJson() const {
  nlohmann::ordered_json j;
  j["t"] = t;
  j["v"] = VANTREL_VERSION;
  j["fps"] = fps;
  j["jankUi"] = jankUi;
  j["jankRaster"] = jankRaster;
  if (buildAvgMs) j["buildAvgMs"] = *buildAvgMs;
  if (rasterAvgMs) j["rasterAvgMs"] = *rasterAvgMs;
  if (rssBytes) j["rssBytes"] = *rssBytes;
  if (imageBytes) j["imageBytes"] = *imageBytes;
  if (imageCount) j["imageCount"] = *imageCount;
  j["sockIn"] = sockIn;
  j["sockOut"] = sockOut;
  if (apiP95Ms) j["apiP95Ms"] = *apiP95Ms;
  return j;
}

std::string LivePerfSnapshot::toLogLine() const {
  return std::to_string(fps) + " fps ui" + std::to_string(jankUi) + " rast" + std::to_string(jankRaster) + " rss " +
         (rssBytes ? byteCount(*rssBytes) : std::string("\u2014")) + " sock " +
         std::to_string(sockIn) + "/" + std::to_string(sockOut);
}

std::optional<std::int64_t> apiP95(std::vector<std::int64_t> latencies) {
  if (latencies.empty()) return std::nullopt;
  std::sort(latencies.begin(), latencies.end());
  const auto n = static_cast<std::int64_t>(latencies.size());
  // Nearest rank, made zero-based: 10 samples give ceil(9.5) - 1 = 9, the largest, and 30 give
  // ceil(28.5) - 1 = 28, the second largest.
  const auto rank = static_cast<std::int64_t>(std::ceil(static_cast<double>(n) * 0.95)) - 1;
  return latencies[static_cast<std::size_t>(std::min(n - 1, std::max<std::int64_t>(rank, 0)))];
}

LivePerfMonitor& LivePerfMonitor::instance() {
  static LivePerfMonitor m;
  return m;
}

void LivePerfMonitor::setActive(bool on) {
  // Repeating the current state does nothing, so a second switch-on neither restarts the timer nor
  // cuts the running count window short.
  if (on == active_) return;
  active_ = on;
  if (on) {
    tick_ = platform::Timer::periodic(kTick, [this] { snapshot(); });
    // Publishes at once instead of a tick later. No frame has been counted yet, so this snapshot
    // has fps 0 and no averages.
    snapshot();
    return;
  }
  tick_.cancel();
  resetCounts();
  apiSamples_.clear();
  history_.clear();
  latest_ = LivePerfSnapshot{};
  // Listeners get the idle snapshot, t = 0, as the sign of the switch-off. The list is copied
  // because a listener may add or remove listeners, which would invalidate the iteration; one
  // removed during the round is still called in it.
  const auto listeners = listeners_;
  for (const auto& [id, fn] : listeners) fn(latest_);
}

void LivePerfMonitor::resetCounts() { frames_ = jankUi_ = jankRaster_ = socketIn_ = socketOut_ = buildSumUs_ = rasterSumUs_ = 0; }

void LivePerfMonitor::snapshot() {
  const std::int64_t now = wallNowUs();
  // Samples are appended as they are recorded, so expiry only has to look at the front of the
  // queue. One exactly as old as the window still stays.
  const std::int64_t windowUs = std::chrono::duration_cast<std::chrono::microseconds>(kApiWindow).count();
  while (!apiSamples_.empty() && apiSamples_.front().first < now - windowUs) apiSamples_.pop_front();
  std::vector<std::int64_t> latencies;
  for (const auto& s : apiSamples_) latencies.push_back(s.second);
  LivePerfSnapshot s;
  s.t = now / 1000;
  s.fps = frames_;
  s.jankUi = jankUi_;
  s.jankRaster = jankRaster_;
  // Without a drawn frame the averages stay absent, which also avoids a division by zero.
  if (frames_ > 0) {
    s.buildAvgMs = roundedMs(buildSumUs_, frames_);
    s.rasterAvgMs = roundedMs(rasterSumUs_, frames_);
  }
  s.rssBytes = residentBytes();
  s.sockIn = socketIn_;
  s.sockOut = socketOut_;
  s.apiP95Ms = apiP95(std::move(latencies));
  s.apiSamples = static_cast<std::int64_t>(apiSamples_.size());
  // Stored before the listeners run, so one that reads latest() or history() already finds this
  // snapshot there.
  latest_ = s;
  history_.push_back(s);
  while (history_.size() > kHistory) history_.pop_front();
  const auto listeners = listeners_;
  for (const auto& [id, fn] : listeners) fn(latest_);
  g_log("VantrelPerf", G_LOG_LEVEL_MESSAGE, "%s", s.toLogLine().c_str());
  resetCounts();
}

void LivePerfMonitor::recordApiMs(std::int64_t ms) {
  auto& m = instance();
  if (!m.active_ || ms < 0) return;
  m.apiSamples_.emplace_back(wallNowUs(), ms);
}

void LivePerfMonitor::recordSocketIn() {
  auto& m = instance();
  if (m.active_) ++m.socketIn_;
}

void LivePerfMonitor::recordSocketOut() {
  auto& m = instance();
  if (m.active_) ++m.socketOut_;
}

void LivePerfMonitor::recordFrame(std::int64_t buildUs, std::int64_t rasterUs) {
  auto& m = instance();
  if (!m.active_) return;
  ++m.frames_;
  // A negative duration adds nothing to the sum, though the frame still counts towards fps.
  m.buildSumUs_ += std::max<std::int64_t>(buildUs, 0);
  m.rasterSumUs_ += std::max<std::int64_t>(rasterUs, 0);
  // The limit itself is no jank: 16000 us passes and 16001 counts. The phases are judged
  // separately, so one slow frame can raise both counters.
  if (buildUs > kJankUs) ++m.jankUi_;
  if (rasterUs > kJankUs) ++m.jankRaster_;
}

int LivePerfMonitor::addListener(std::function<void(const LivePerfSnapshot&)> listener) {
  // Ids start at 1 and keep rising, so a removed listener's id is not handed out again.
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void LivePerfMonitor::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

}  // namespace vantrel
