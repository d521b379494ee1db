// The live performance monitor on the fake clock: its thresholds, the p95, the snapshot's JSON
// and log line, the history's bound, and that switching it off leaves nothing running.
#include "application/core/diagnostics/live_perf_monitor.h"

#include <gtest/gtest.h>

#include "application/screens/diagnostics/debug_screen_cards.h"
#include "application/screens/diagnostics/settings_performance_live_screen.h"
#include "application/widgets/diagnostics/live_perf_hud.h"
#include "platform/async/clock.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// The monitor is a singleton, so it is switched off on both sides of each test. TearDown runs
// before clock_ is destroyed, so no timer of the monitor outlasts the fake clock.
class LivePerfMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.setWallNow(std::chrono::system_clock::now());
    monitor().setActive(false);
  }
  void TearDown() override { monitor().setActive(false); }
  LivePerfMonitor& monitor() { return LivePerfMonitor::instance(); }
  platform::ScopedFakeClock clock_;
};

// The static recorders may be called at any time; while the monitor is off they drop what they
// get.
TEST_F(LivePerfMonitorTest, IdleItCountsNothingAndKeepsNoTimer) {
  LivePerfMonitor::recordApiMs(5);
  LivePerfMonitor::recordSocketIn();
  LivePerfMonitor::recordSocketOut();
  LivePerfMonitor::recordFrame(20000, 20000);
  EXPECT_TRUE(monitor().apiSamples().empty());
  EXPECT_EQ(monitor().socketInCount(), 0);
  EXPECT_FALSE(monitor().tickArmed());
  EXPECT_EQ(monitor().latest(), LivePerfSnapshot{});
  // A negative due time means that no timer is waiting on the clock.
  EXPECT_LT(clock_.nextDue(), std::chrono::milliseconds::zero()) << "no timer of the monitor";
}

TEST_F(LivePerfMonitorTest, FramesJankAndTheSnapshotOfEachSecond) {
  monitor().setActive(true);
  monitor().setActive(true);  // one timer only
  ASSERT_EQ(monitor().history().size(), 1u) << "a snapshot at once";
  EXPECT_EQ(monitor().latest().fps, 0);
  // With no frames there is nothing to average, so the keys are left out instead of showing 0.
  EXPECT_FALSE(monitor().latest().toJson().contains("buildAvgMs"));
  EXPECT_FALSE(monitor().latest().toJson().contains("rasterAvgMs"));
  // The limit is strict and applies to build and raster separately: 16000 us is within it, 16001
  // us is over.
  LivePerfMonitor::recordFrame(16000, 1000);   // exactly 16 ms: no jank
  LivePerfMonitor::recordFrame(16001, 17000);  // both janky
  LivePerfMonitor::recordFrame(1000, 1000);
  LivePerfMonitor::recordSocketIn();
  LivePerfMonitor::recordSocketOut();
  LivePerfMonitor::recordSocketOut();
  // A negative duration is ignored, which leaves one sample and a p95 of 120.
  LivePerfMonitor::recordApiMs(-5);
  LivePerfMonitor::recordApiMs(120);
  clock_.advance(1000ms);
  const auto s = monitor().latest();
  EXPECT_EQ(s.fps, 3);
  EXPECT_EQ(s.jankUi, 1);
  EXPECT_EQ(s.jankRaster, 1);
  EXPECT_EQ(s.buildAvgMs, 11);   // 33001 us / 3 = 11.0 ms
  EXPECT_EQ(s.rasterAvgMs, 6);   // 19000 us / 3 = 6.33 ms
  EXPECT_EQ(s.sockIn, 1);
  EXPECT_EQ(s.sockOut, 2);
  EXPECT_EQ(s.apiP95Ms, 120);
  EXPECT_EQ(s.apiSamples, 1);
  std::vector<std::string> keys;
  const auto json = s.toJson();
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  // Memory use is optional, so the key list is checked with and without it. The order counts too.
  const std::vector<std::string> expected = s.rssBytes
      ? std::vector<std::string>{"t", "v", "fps", "jankUi", "jankRaster", "buildAvgMs", "rasterAvgMs", "rssBytes",
                                 "sockIn", "sockOut", "apiP95Ms"}
      : std::vector<std::string>{"t", "v", "fps", "jankUi", "jankRaster", "buildAvgMs", "rasterAvgMs", "sockIn",
                                 "sockOut", "apiP95Ms"};
  EXPECT_EQ(keys, expected);
  // The counts start again; the latency ages out after 10 s.
  clock_.advance(1000ms);
  // Frame counts cover one second, latencies a sliding 10 s: after 2 s the 120 ms sample is still
  // there, after 12 s it is gone.
  EXPECT_EQ(monitor().latest().fps, 0);
  EXPECT_EQ(monitor().latest().apiP95Ms, 120);
  clock_.advance(10000ms);
  EXPECT_FALSE(monitor().latest().apiP95Ms.has_value());
  EXPECT_EQ(monitor().latest().apiSamples, 0);
  clock_.advance(60000ms);
  // One snapshot at the start and 72 ticks since are more than the history holds, so the oldest
  // have been dropped.
  EXPECT_EQ(monitor().history().size(), LivePerfMonitor::kHistory);

  monitor().setActive(false);
  // Switching off also discards the history and the latest snapshot, so the next start begins
  // empty.
  EXPECT_TRUE(monitor().history().empty());
  EXPECT_EQ(monitor().latest(), LivePerfSnapshot{});
  EXPECT_FALSE(monitor().tickArmed());
  EXPECT_LT(clock_.nextDue(), std::chrono::milliseconds::zero());
}

TEST_F(LivePerfMonitorTest, ThePercentileLogLineAndHudLines) {
  std::vector<std::int64_t> twenty;
  // Fed in descending order, so the function has to sort. The rank is rounded up: 0.95 × 20 = 19
  // picks the 19th value, and 0.95 × 10 = 9.5 picks the 10th.
  for (int i = 20; i >= 1; --i) twenty.push_back(i);
  EXPECT_EQ(apiP95(twenty), 19);
  EXPECT_EQ(apiP95({7, 3, 9, 1, 2, 8, 4, 6, 5, 10}), 10);
  EXPECT_EQ(apiP95({42}), 42);
  EXPECT_FALSE(apiP95({}).has_value());

  LivePerfSnapshot s;
  s.fps = 58;
  s.jankRaster = 1;
  s.rssBytes = 190000000;
  s.sockIn = 3;
  s.sockOut = 1;
  // Megabytes are counted as 1024 × 1024 bytes: 190000000 / 1048576 = 181.2. The socket pair reads
  // in/out.
  EXPECT_EQ(s.toLogLine(), "58 fps ui0 rast1 rss 181.2 MB sock 3/1");
  s.rssBytes.reset();
  EXPECT_EQ(s.toLogLine(), "58 fps ui0 rast1 rss \u2014 sock 3/1");
  s.buildAvgMs = 4;
  EXPECT_EQ(liveHudLines(s, false),
            (std::vector<std::string>{"58 fps   ui 0  rast 1", "rss \u2014  img \u2014  build 4ms", "sock 3/1  api \u2014"}));
  EXPECT_EQ(liveHudLines(s, true), (std::vector<std::string>{"58 fps \u00b7 \u2014"}));
  // Checks both sides of each limit: below 40 is bad, 40 to 54 is a warning, and 55 or more is
  // good.
  struct {
    std::int64_t fps;
    const char* cls;
  } colours[] = {{39, "perf-bad"}, {40, "perf-warn"}, {54, "perf-warn"}, {55, "perf-good"}};
  for (const auto& c : colours) EXPECT_STREQ(liveFpsClass(c.fps), c.cls) << c.fps;
}

TEST_F(LivePerfMonitorTest, TheCopiedMinuteIsJson) {
  const auto idle = nlohmann::json::parse(livePerfCopyText(LivePerfSnapshot{}, {}));
  EXPECT_EQ(idle["now"]["fps"], 0);
  EXPECT_TRUE(idle["history"].empty());
  EXPECT_FALSE(idle["version"].get<std::string>().empty());
  monitor().setActive(true);
  for (int i = 0; i < 70; ++i) clock_.advance(1000ms);
  const auto full = nlohmann::json::parse(livePerfCopyText(monitor().latest(), monitor().history()));
  // 70 ticks leave more than a minute of snapshots, but the copy holds 60, oldest first.
  ASSERT_EQ(full["history"].size(), 60u);
  EXPECT_LT(full["history"][0]["t"].get<std::int64_t>(), full["history"][59]["t"].get<std::int64_t>());
  // 60 fps spans the full height, y = 0. Higher rates are capped at 1.5 heights, so 120 fps gives
  // 56 - 84 = -28, above the top edge.
  auto spark = FpsSparkline::pointAt(0, 2, 120, 200, 56);
  EXPECT_DOUBLE_EQ(spark.second, 56 - 1.5 * 56) << "120 fps draws like 90";
  spark = FpsSparkline::pointAt(1, 2, 60, 200, 56);
  EXPECT_DOUBLE_EQ(spark.first, 200);
  EXPECT_DOUBLE_EQ(spark.second, 0);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(DiagnosticMenuCards, WeatherUsageAndSocketStatsReadTheServersFigures) {
  using nlohmann::json;
  // A missing limit counts as 1000, so 850 calls are 85 percent. 549 and 550.7 both show as 55 but
  // differ in colour, so the colour follows the exact share and not the rounded figure. A limit of
  // 0 gives 0 percent instead of a division by zero.
  struct {
    json body;
    int percent;
    const char* colour;
  } usage[] = {{json{{"totalCalls", 850}}, 85, "#E5484D"},
               {json{{"totalCalls", 549}, {"limit", 1000}}, 55, "#12A594"},
               {json{{"totalCalls", 550.7}, {"limit", 1000}}, 55, "#F5A524"},
               {json{{"totalCalls", 20}, {"limit", 0}}, 0, "#12A594"}};
  for (const auto& c : usage) {
    const auto u = WeatherUsage::fromJson(c.body);
    ASSERT_TRUE(u) << c.body.dump();
    EXPECT_EQ(u->percent(), c.percent) << c.body.dump();
    EXPECT_STREQ(u->levelColour(), c.colour) << c.body.dump();
  }
  EXPECT_EQ(WeatherUsage::fromJson(json{{"totalCalls", 1}})->limit, 1000);
  EXPECT_FALSE(WeatherUsage::fromJson(json{{"totalCalls", "many"}}).has_value());
  EXPECT_FALSE(WeatherUsage::fromJson(json::array()).has_value());
  // A missing total is accepted, while one of the wrong type fails the whole parse. Inside
  // bySource a bad value costs only its own entry, which leaves two.
  const auto sources = WeatherUsage::fromJson(json{{"bySource", {{"orlaine", 40}, {"u1", 3}, {"bad", "x"}}}});
  EXPECT_EQ(sources->bySource.size(), 2u);
  EXPECT_EQ(weatherSourceLabel("orlaine", {}), "Orlaine");
  // Without a known name a long id is cut to six characters and an ellipsis, while one of eight
  // stays whole. An empty lookup function is allowed.
  EXPECT_EQ(weatherSourceLabel("0123456789abcdef01234567", {}), "012345\u2026");
  EXPECT_EQ(weatherSourceLabel("01234567", {}), "01234567");
  EXPECT_EQ(weatherSourceLabel("u1", [](const std::string&) { return std::string("Demo One"); }), "Demo One");

  json rows = json::array();
  for (int i = 0; i < 10; ++i) rows.push_back({{"event", "e" + std::to_string(i)}, {"in", i}});
  rows[1] = 7;  // not an object: skipped
  // The limit of 6 is applied before bad rows are skipped: of e0 to e5 the second is no object,
  // and e6 does not move up to replace it. The missing window length falls back to 60.
  const auto stats = SocketStats::fromJson(json{{"connected", 2}, {"totals", {{"in", 5}}}, {"byEvent", rows}});
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->windowSec, 60);
  EXPECT_EQ(stats->totalIn, 5);
  EXPECT_EQ(stats->rows.size(), 5u) << "the first 6 elements, one of them no object";
  EXPECT_FALSE(SocketStats::fromJson(json{{"connected", "two"}}).has_value());
}

}  // namespace
}  // namespace vantrel
