#pragma once
// The HQ original download dialog's arithmetic: the starting total, which progress reports
// repaint (tiny steps at most every 100 ms, a jump of 2 points, the last report and reports
// without a length always), and the ring, percentage and byte texts.
#include <chrono>
#include <cstdint>
#include <string>

#include "application/models/chat/media_info.h"

namespace vantrel {

struct HqDownloadProgress {
  std::int64_t received = 0;
  std::int64_t total = 0;
  // The epoch, so the first report repaints.
  std::chrono::steady_clock::time_point lastPaint{};

  // hqSize, else size, else 0.
  static HqDownloadProgress startFor(const MediaInfo& media);
  // Takes a (received, total) report unless it is thinned out; true when the view should repaint.
  // A report without a total (0 or less) keeps the starting estimate.
  bool report(std::int64_t gotBytes, std::int64_t gotTotal, std::chrono::steady_clock::time_point now);

  // received / total clamped to 0..1, the total taken as 1 when it is 0 or less.
  double ringFraction() const;
  // "42%".
  std::string percentText() const;
  // "1.5 MB / 12.0 MB".
  std::string bytesText() const;
};

}  // namespace vantrel
