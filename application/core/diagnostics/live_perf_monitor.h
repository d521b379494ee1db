#pragma once
// Live performance figures for the diagnostics overlay: REST latency samples and socket event
// counts, kept only while sampling is switched on. Main loop only.
#include <chrono>
#include <cstdint>
#include <deque>

namespace vantrel {

class LivePerfMonitor {
 public:
  struct ApiSample {
    std::chrono::steady_clock::time_point at;
    std::int64_t ms;
  };
  static constexpr std::size_t kMaxApiSamples = 256;

  static LivePerfMonitor& instance();

  static void recordApiMs(std::int64_t ms);
  static void recordSocketIn();
  static void recordSocketOut();

  void setSampling(bool on);
  bool isSampling() const { return sampling_; }
  const std::deque<ApiSample>& apiSamples() const { return apiSamples_; }
  std::int64_t socketInCount() const { return socketIn_; }
  std::int64_t socketOutCount() const { return socketOut_; }

 private:
  bool sampling_ = false;
  std::deque<ApiSample> apiSamples_;
  std::int64_t socketIn_ = 0;
  std::int64_t socketOut_ = 0;
};

}  // namespace vantrel
