#include "application/core/diagnostics/live_perf_monitor.h"

namespace vantrel {

LivePerfMonitor& LivePerfMonitor::instance() {
  static LivePerfMonitor m;
  return m;
}

void LivePerfMonitor::setSampling(bool on) {
  sampling_ = on;
  if (!on) {
    apiSamples_.clear();
    socketIn_ = socketOut_ = 0;
  }
}

void LivePerfMonitor::recordApiMs(std::int64_t ms) {
  auto& m = instance();
  if (!m.sampling_ || ms < 0) return;
  if (m.apiSamples_.size() >= kMaxApiSamples) m.apiSamples_.pop_front();
  m.apiSamples_.push_back({std::chrono::steady_clock::now(), ms});
}

void LivePerfMonitor::recordSocketIn() {
  auto& m = instance();
  if (m.sampling_) ++m.socketIn_;
}

void LivePerfMonitor::recordSocketOut() {
  auto& m = instance();
  if (m.sampling_) ++m.socketOut_;
}

}  // namespace vantrel
