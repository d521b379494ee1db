/*
 * Checks how a download's reports become the few repaints its progress ring needs. A progress
 * starts from the sizes in the media record, then each report either updates the numbers and asks
 * for a repaint or is dropped. Time points are passed in, so the tests set the pace without
 * sleeping.
 */
#include "application/core/media/hq_download_progress.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The same record is filled step by step, which shows the order of preference: hqSize over size,
// and 0 when neither is known.
TEST(HqDownloadProgress, StartsAtHqSizeThenSizeThenZero) {
  MediaInfo m;
  EXPECT_EQ(HqDownloadProgress::startFor(m).total, 0);
  m.size = 500;
  EXPECT_EQ(HqDownloadProgress::startFor(m).total, 500);
  m.hqSize = 9000;
  EXPECT_EQ(HqDownloadProgress::startFor(m).total, 9000);
  const auto p = HqDownloadProgress::startFor(MediaInfo{});
  EXPECT_EQ(p.percentText(), "0%");
  EXPECT_EQ(p.bytesText(), "0.0 MB / 0.0 MB");
}

// A report is shown when enough time has passed, when the jump is large enough, when it completes
// the download or when it carries no usable total. From 100 to 150 of 10000 is half a point and
// waits; 100 to 300 is two points and shows after only 10 ms.
TEST(HqDownloadProgress, ThinsReports) {
  struct Case {
    const char* what;
    std::int64_t startReceived, startTotal;
    int msSincePaint;
    std::int64_t got, gotTotal;
    bool shown;
  };
  const Case cases[] = {
      {"tiny step, recent, unfinished", 100, 10000, 10, 150, 10000, false},
      {"tiny step after 100 ms", 100, 10000, 100, 150, 10000, true},
      {"jump of 2 points at once", 100, 10000, 10, 300, 10000, true},
      {"the completing report", 9990, 10000, 10, 10000, 10000, true},
      {"no total sent", 100, 10000, 10, 101, -1, true},
      {"total 0 sent", 100, 10000, 10, 101, 0, true},
  };
  for (const auto& c : cases) {
    HqDownloadProgress p;
    p.received = c.startReceived;
    p.total = c.startTotal;
    const auto now = Clock::now();
    p.lastPaint = now - milliseconds(c.msSincePaint);
    EXPECT_EQ(p.report(c.got, c.gotTotal, now), c.shown) << c.what;
    // A dropped report must leave received alone. Small steps then add up against the last painted
    // value instead of each being measured from the one before.
    EXPECT_EQ(p.received, c.shown ? c.got : c.startReceived) << c.what;
  }
}

TEST(HqDownloadProgress, FirstReportRepaintsAndAReportWithoutTotalKeepsTheEstimate) {
  MediaInfo m;
  m.hqSize = 4 * 1048576;
  auto p = HqDownloadProgress::startFor(m);
  EXPECT_TRUE(p.report(1048576, -1, Clock::now()));
  // The -1 must not overwrite the estimate from hqSize, or the 25% below would be lost.
  EXPECT_EQ(p.total, 4 * 1048576);
  EXPECT_EQ(p.percentText(), "25%");
  EXPECT_EQ(p.bytesText(), "1.0 MB / 4.0 MB");
}

// With a total of 0 there is nothing to divide by, so a single byte already reads as full. The
// later report of 2 out of 8 brings the ring back to 25%.
TEST(HqDownloadProgress, WithoutAnySizeOneByteFillsTheRing) {
  auto p = HqDownloadProgress::startFor(MediaInfo{});
  EXPECT_TRUE(p.report(1, -1, Clock::now()));
  EXPECT_EQ(p.ringFraction(), 1.0);
  EXPECT_EQ(p.percentText(), "100%");
  // The first report with a total takes it.
  EXPECT_TRUE(p.report(2, 8, Clock::now()));
  EXPECT_EQ(p.total, 8);
  EXPECT_EQ(p.percentText(), "25%");
}

TEST(HqDownloadProgress, ReportsEvery10MsRepaintAbout10TimesASecond) {
  HqDownloadProgress p;
  p.total = 100000000;
  const auto t0 = Clock::now();
  int paints = 0;
  // All hundred steps together make 0.1% of the total, so only the 100 ms rule can trigger a
  // repaint. Reports fall at 0 to 990 ms, and painting at 0, 100 and so on up to 900 gives ten;
  // the bounds allow one either way.
  for (int i = 0; i < 100; ++i)  // one second of tiny steps
    if (p.report(1000 * (i + 1), 100000000, t0 + milliseconds(10 * i))) ++paints;
  EXPECT_GE(paints, 9);
  EXPECT_LE(paints, 11);
}

}  // namespace
}  // namespace vantrel
