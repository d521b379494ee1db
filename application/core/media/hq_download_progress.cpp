/*
 * Tracks a download's byte counts and limits how often the display is repainted. startFor sets an
 * expected total, report stores only the updates worth showing, and the ring and texts are
 * computed from those stored values.
 */
#include "application/core/media/hq_download_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel {

namespace {

double fractionOf(std::int64_t received, std::int64_t total) {
  return total < 1 ? 0.0 : static_cast<double>(received) / static_cast<double>(total);
}

std::string megabytes(std::int64_t bytes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

}  // namespace

HqDownloadProgress HqDownloadProgress::startFor(const MediaInfo& media) {
  HqDownloadProgress p;
  // The HQ size is preferred; zero or negative sizes are passed over, and total keeps its default
  // if neither fits.
  if (media.hqSize && *media.hqSize > 0)
    p.total = *media.hqSize;
  else if (media.size && *media.size > 0)
    p.total = *media.size;
  return p;
}

bool HqDownloadProgress::report(std::int64_t gotBytes, std::int64_t gotTotal, std::chrono::steady_clock::time_point now) {
  const double shown = fractionOf(received, total);
  const double reported = fractionOf(gotBytes, gotTotal);
  // A step of exactly two points counts as large: 0.03 - 0.01 lands just below 0.02 in doubles.
  const bool smallStep = std::abs(reported - shown) < 0.02 - 1e-9;
  const bool recent = now - lastPaint < std::chrono::milliseconds(100);
  // A skipped report leaves the stored state alone, so small steps add up: from 10 of 100, 11
  // after 50 ms is skipped, then 12 is shown. Reports reaching the total pass at once.
  if (smallStep && recent && gotBytes < gotTotal) return false;
  lastPaint = now;
  received = gotBytes;
  if (gotTotal > 0) total = gotTotal;
  return true;
}

double HqDownloadProgress::ringFraction() const {
  const double t = total > 0 ? static_cast<double>(total) : 1.0;
  return std::clamp(static_cast<double>(received) / t, 0.0, 1.0);
}

std::string HqDownloadProgress::percentText() const {
  return std::to_string(static_cast<int>(std::lround(ringFraction() * 100.0))) + "%";
}

std::string HqDownloadProgress::bytesText() const { return megabytes(received) + " / " + megabytes(total); }

}  // namespace vantrel
