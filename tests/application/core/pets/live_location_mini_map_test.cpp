// The mini map's state: its height share (clamped, stored only on a change, read back clamped)
// and what it shows for a chat.
#include <gtest/gtest.h>
#include <glib.h>

#include "application/core/pets/live_location_mini_map.h"
#include "application/core/pets/live_location_mini_map_math.h"
#include "platform/state/provider_container.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

// Runs what is ready on the default main context without blocking. It stops when nothing is left,
// or after 100 rounds so that a source which keeps rearming itself cannot hang the test.
void drainMain() {
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, false); ++i) {
  }
}

TEST(LiveLocationMiniMapRules, TheHeightStaysBetweenEighteenPercentAndHalf) {
  // Both limits must come back unchanged, and a negative share ends at the lower one.
  for (auto [in, out] : {std::pair{0.9, 0.5}, {0.05, 0.18}, {0.28, 0.28}, {0.5, 0.5}, {0.18, 0.18}, {-3.0, 0.18}})
    EXPECT_DOUBLE_EQ(clampLiveMiniMapHeightFraction(in), out) << in;
}

TEST(LiveLocationMiniMapRules, ItShowsOnlyInItsChatWhileItsShareRuns) {
  LiveLocationMiniMapState open;
  open.open = true;
  open.conversationId = "c1";
  open.messageId = "m1";
  // An empty location is enough, since the rule asks only whether a snapshot is there.
  open.locationSnapshot = LocationInfo{};
  LiveLocationMiniMapState noSnapshot = open;
  noSnapshot.locationSnapshot.reset();
  struct Case {
    const char* name;
    LiveLocationMiniMapState state;
    std::optional<std::string> onScreen;
    bool running;
    // The chat on screen is looked at before the share: with no chat on screen nothing is shown
    // even though the share is not running, and the map closes itself only in its own chat.
    LiveMiniMapShow want;
  };
  const Case cases[] = {
      {"closed", {}, "c1", true, LiveMiniMapShow::nothing},
      {"without its snapshot", noSnapshot, "c1", true, LiveMiniMapShow::nothing},
      {"another chat on screen: stays open", open, "c2", true, LiveMiniMapShow::nothing},
      {"no chat on screen", open, std::nullopt, false, LiveMiniMapShow::nothing},
      {"the share ended", open, "c1", false, LiveMiniMapShow::closeItself},
      {"its chat, running", open, "c1", true, LiveMiniMapShow::panel},
  };
  for (const auto& c : cases) EXPECT_EQ(liveMiniMapShow(c.state, c.onScreen, c.running), c.want) << c.name;
  EXPECT_TRUE(open.shows("c1", "m1"));
  EXPECT_FALSE(open.shows("c1", "m2"));
  EXPECT_FALSE(open.shows("c2", "m1"));
}

class LiveLocationMiniMapNotifierTest : public ::testing::Test {
 protected:
  // Has to stay above prefs_: members are built in this order, and the preferences need the
  // directory's path. They are also destroyed in reverse, so the directory outlives them.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(LiveLocationMiniMapNotifierTest, AStoredHeightReadsBackClampedAndTheSameHeightWritesNothing) {
  prefs_.prefs().setDouble(kLiveMiniMapHeightFractionKey, 0.9);
  platform::state::ProviderContainer c;
  // The first read gives the default, because the stored height arrives through the main loop.
  // Draining it below brings 0.9, clamped to 0.5.
  EXPECT_DOUBLE_EQ(c.read(liveLocationMiniMapProvider).heightFraction, 0.28);  // the stored one follows
  drainMain();
  EXPECT_DOUBLE_EQ(c.read(liveLocationMiniMapProvider).heightFraction, 0.5);
  auto& mini = platform::state::notifierOf(c, liveLocationMiniMapProvider);
  // With the key gone, its mere presence later would prove that the unchanged height had been
  // written.
  prefs_.prefs().remove(kLiveMiniMapHeightFractionKey);
  mini.setHeightFraction(0.5);  // unchanged: no write
  EXPECT_FALSE(prefs_.prefs().contains(kLiveMiniMapHeightFractionKey));
  mini.setHeightFraction(0.01);
  EXPECT_DOUBLE_EQ(*prefs_.prefs().getDouble(kLiveMiniMapHeightFractionKey), 0.18);

  // Open, close, and a close while closed changes nothing.
  LocationInfo at;
  at.lat = 47.5;
  mini.open("c1", at, "m1");
  EXPECT_TRUE(c.read(liveLocationMiniMapProvider).shows("c1", "m1"));
  mini.close();
  const auto& closed = c.read(liveLocationMiniMapProvider);
  EXPECT_FALSE(closed.open);
  EXPECT_FALSE(closed.conversationId || closed.messageId || closed.locationSnapshot);
  // Closing clears the chat, the message and the snapshot but keeps the chosen height.
  EXPECT_DOUBLE_EQ(closed.heightFraction, 0.18);
  int published = 0;
  // Counting starts after the real close, so it covers just the second, redundant one.
  auto sub = c.listen(liveLocationMiniMapProvider, [&](const auto*, const auto&) { ++published; }, false);
  mini.close();
  EXPECT_EQ(published, 0);
}

}  // namespace
}  // namespace vantrel
