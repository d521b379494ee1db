// The wave tickets and the offset of each row: only the newest ticket counts, and a row moves by
// its distance from the slapped bubble (or by its index for a nudge) in its own conversation only.
#include <gtest/gtest.h>

#include <map>

#include <sigc++/connection.h>

#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/nudges/slap_wave_bus.h"
#include "platform/async/clock.h"

using namespace vantrel;

namespace {
// A list of six messages, newest first; "m2" is also known by its client send id "temp_2".
MessageIndexLookup listOf() {
  return [](const std::string& id, const std::optional<std::string>& csid) -> std::optional<int> {
    static const std::map<std::string, int> index{{"m0", 0}, {"m1", 1}, {"m2", 2}, {"temp_2", 2}, {"m3", 3}, {"m4", 4}, {"m5", 5}};
    if (auto it = index.find(id); it != index.end()) return it->second;
    if (csid)
      if (auto it = index.find(*csid); it != index.end()) return it->second;
    return std::nullopt;
  };
}
}  // namespace

TEST(SlapWaveBus, OnlyTheNewestTicketIsUpdatedOrEnded) {
  auto& bus = SlapWaveBus::instance();
  bus.resetForTesting();
  int notified = 0;
  sigc::connection c = bus.changed().connect([&] { ++notified; });
  const int first = bus.begin("temp_2", "m2", "c1", 0.1);
  const int second = bus.begin("m4", "m4", "c1", 0.2);
  EXPECT_EQ(second, first + 1);
  bus.update(first, 0.9);  // an older ticket: ignored
  bus.end(first);
  ASSERT_TRUE(bus.active());
  EXPECT_EQ(bus.active()->anchorId, "m4");
  EXPECT_DOUBLE_EQ(bus.active()->progress, 0.2);
  bus.update(second, 0.5);
  EXPECT_DOUBLE_EQ(bus.active()->progress, 0.5);
  bus.end(second);
  EXPECT_FALSE(bus.active());
  bus.update(second, 0.7);  // ended: stays ended
  EXPECT_FALSE(bus.active());
  EXPECT_EQ(notified, 4);
  c.disconnect();
}

TEST(SlapWaveBus, TicketAnchors) {
  const SlapWaveTicket t{"c1", "m2", "temp_2", 0.5, false};
  EXPECT_TRUE(t.anchors("m2", std::nullopt));
  EXPECT_TRUE(t.anchors("temp_2", std::nullopt));
  EXPECT_TRUE(t.anchors("server-id", std::string("temp_2")));
  EXPECT_FALSE(t.anchors("m3", std::string("temp_3")));
  SlapWaveTicket nudge = t;
  nudge.isNudge = true;
  EXPECT_FALSE(nudge.anchors("m2", std::nullopt));
}

// Row offsets over a slap's timeline: the neighbours start at the impact (0.4), the nearest first,
// 0.028 apart per row, each for 0.72 of the progress; the anchor and other chats never move.
TEST(SlapWaveBus, RowOffsetsFollowTheSlapsTimeline) {
  struct Case {
    const char* name;
    std::string conversation, row;
    std::optional<std::string> csid;
    double t;
    bool nudge;
    int expectDelta;  // the delta handed to the displacement; 99: no movement at all
  };
  const Case cases[] = {
      {"before the impact", "c1", "m3", std::nullopt, 0.39, false, 99},
      {"the older neighbour at the impact", "c1", "m3", std::nullopt, 0.45, false, 1},
      {"the newer neighbour, the other way", "c1", "m1", std::nullopt, 0.45, false, -1},
      {"two rows away starts 0.028 later", "c1", "m4", std::nullopt, 0.4 + 0.028 + 0.01, false, 2},
      {"two rows away, not yet", "c1", "m4", std::nullopt, 0.4 + 0.028 - 0.005, false, 99},
      {"past its 0.72", "c1", "m3", std::nullopt, 0.999, false, 1},
      {"the slapped bubble itself", "c1", "m2", std::nullopt, 0.5, false, 99},
      {"the slapped bubble by its client send id", "c1", "srv", std::string("temp_2"), 0.5, false, 99},
      {"another conversation", "c2", "m3", std::nullopt, 0.5, false, 99},
      {"a row not in the list", "c1", "zz", std::nullopt, 0.5, false, 99},
      {"a nudge moves the newest row", "c1", "m0", std::nullopt, 0.1, true, 0},
      {"a nudge moves the anchor's row too", "c1", "m2", std::nullopt, 0.2, true, 2},
      {"a nudge for another conversation", "c2", "m0", std::nullopt, 0.1, true, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SlapWaveTicket ticket{"c1", c.nudge ? kNudgeAnchor : "m2", c.nudge ? kNudgeAnchor : "temp_2", c.t, c.nudge};
    const Offset2 d = slapWaveRowOffset(ticket, c.conversation, c.row, c.csid, listOf());
    if (c.expectDelta == 99) {
      EXPECT_EQ(d.x, 0);
      EXPECT_EQ(d.y, 0);
      continue;
    }
    const Offset2 want = c.nudge ? nudgeBubbleDisplacement(c.expectDelta, c.t) : slapNeighborDisplacement(c.expectDelta, c.t);
    const bool tiny = std::hypot(want.x, want.y) < 0.15;
    EXPECT_DOUBLE_EQ(d.x, tiny ? 0 : want.x);
    EXPECT_DOUBLE_EQ(d.y, tiny ? 0 : want.y);
  }
  // Without a ticket nothing moves.
  const Offset2 none = slapWaveRowOffset(std::nullopt, "c1", "m3", std::nullopt, listOf());
  EXPECT_EQ(none.y, 0);
  // The older neighbour at the impact is pushed away from the slapped bubble (up), the newer down.
  const SlapWaveTicket at{"c1", "m2", "temp_2", 0.45, false};
  EXPECT_LT(slapWaveRowOffset(at, "c1", "m3", std::nullopt, listOf()).y * slapWaveRowOffset(at, "c1", "m1", std::nullopt, listOf()).y, 0);
}

// A received nudge's wave: a nudge ticket for its chat that starts at 0.12, follows the elapsed
// share of 2020 ms and ends at the end; a second nudge restarts it, and a slap that opened in
// between is not ended by the nudge.
TEST(NudgeWavePlayer, RunsOneNudgeTicketOverItsDurationAndRestartsOnANewNudge) {
  platform::ScopedFakeClock clock;
  auto& bus = SlapWaveBus::instance();
  bus.resetForTesting();
  auto& player = NudgeWavePlayer::instance();
  player.playWave("c1");
  ASSERT_TRUE(bus.active());
  EXPECT_TRUE(bus.active()->isNudge);
  EXPECT_EQ(bus.active()->conversationId, "c1");
  EXPECT_EQ(bus.active()->anchorId, kNudgeAnchor);
  EXPECT_DOUBLE_EQ(bus.active()->progress, 0.12);
  EXPECT_TRUE(player.playing("c1"));
  EXPECT_FALSE(player.playing("c2"));
  clock.advance(std::chrono::milliseconds(1010));
  ASSERT_TRUE(bus.active());
  EXPECT_NEAR(bus.active()->progress, 0.5, 16.0 / 2020);
  // Again, in the middle: the old ticket ends and a new one starts over.
  const int first = bus.counter();
  player.playWave("c1");
  EXPECT_EQ(bus.counter(), first + 1);
  EXPECT_DOUBLE_EQ(bus.active()->progress, 0.12);
  clock.advance(std::chrono::milliseconds(2000));
  ASSERT_TRUE(bus.active());
  EXPECT_GT(bus.active()->progress, 0.97);
  clock.advance(std::chrono::milliseconds(40));
  EXPECT_FALSE(bus.active());
  EXPECT_FALSE(player.playing("c1"));
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // A slap replaces a running wave on the bus; the wave's end leaves the slap alone.
  player.playWave("c1");
  const int slap = bus.begin("m2", "m2", "c1", 0.3);
  EXPECT_FALSE(player.playing("c1"));
  clock.advance(std::chrono::milliseconds(2100));
  ASSERT_TRUE(bus.active());
  EXPECT_FALSE(bus.active()->isNudge);
  bus.end(slap);
  player.stopForTesting();
}
