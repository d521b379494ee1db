#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

class KeyboardSlotTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSavedComposerKeyboardHeightForTesting(); }
  void TearDown() override { resetSavedComposerKeyboardHeightForTesting(); }
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(KeyboardSlotTest, HeightRules) {
  // Nothing saved and no live keyboard: the default, clamped.
  for (auto [screen, want] : std::vector<std::pair<double, double>>{{1000, 360}, {700, 280}, {1200, 400}})
    EXPECT_EQ(resolveComposerAccessoryHeight(screen), want) << screen;
  EXPECT_FALSE(saveComposerKeyboardHeight(false, 199));
  EXPECT_TRUE(saveComposerKeyboardHeight(false, 400));
  EXPECT_EQ(prefs_.prefs().getDouble(kComposerImeHeightKey), 400.0);
  EXPECT_FALSE(saveComposerKeyboardHeight(false, 300));  // 300 < 360
  EXPECT_FALSE(saveComposerKeyboardHeight(false, 401));  // under 2 apart
  EXPECT_TRUE(saveComposerKeyboardHeight(true, 300));
  EXPECT_EQ(savedComposerKeyboardHeight(), 300.0);
  EXPECT_EQ(resolveComposerAccessoryHeight(1000, 250.0, 500.0), 250.0);  // an active slot wins
  EXPECT_EQ(resolveComposerAccessoryHeight(1000, std::nullopt, 280.0, 290.0), 300.0);
  EXPECT_EQ(mergeComposerKeyboardHeight(1000, 79), 300.0);
  EXPECT_EQ(mergeComposerKeyboardHeight(1000, 320), 320.0);
  struct Open {
    double keyboard, locked, want;
  };
  for (const auto& c : std::vector<Open>{{0, 300, 0}, {310, 0, 310}, {310, 300, 300}, {320, 300, 320}})
    EXPECT_EQ(accessoryHeightForOpenKeyboard(c.keyboard, c.locked), c.want) << c.keyboard << "/" << c.locked;
  EXPECT_FALSE(keyboardHeightDeltaStable(std::nullopt, 300));
  EXPECT_TRUE(keyboardHeightDeltaStable(300, 302.9));
  EXPECT_FALSE(keyboardHeightDeltaStable(300, 303));
}

TEST_F(KeyboardSlotTest, HandoffCompletionVerdicts) {
  struct Case {
    int ticks;
    double h, target;
    std::optional<HandoffCompletion> want;
  };
  const std::vector<Case> cases = {
      {9, 79, 320, std::nullopt},
      // Threshold 306: 305 is short of it and needs more than 5 stable ticks, stored unmerged.
      {5, 305, 320, std::nullopt},
      {6, 305, 320, HandoffCompletion{true, false}},
      // Threshold 301: reached, more than 1 stable tick, stored merged.
      {1, 305, 315, std::nullopt},
      {2, 305, 315, HandoffCompletion{true, true}},
      // Reached below 200: done, nothing stored.
      {2, 190, 200, HandoffCompletion{false, true}},
      {9, 150, 320, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(evaluateHandoffCompletion(c.ticks, c.h, c.target), c.want) << c.ticks << " " << c.h << " " << c.target;
}

// A composer as the slot sees it; frames run when the test says so.
struct FakeComposer {
  bool mounted = true, focus = false, currentRoute = true;
  int changes = 0, focusRequests = 0;
  std::vector<std::function<void()>> frames;
  ComposerKeyboardSlot::Host host() {
    return {.changed = [this] { ++changes; },
            .mounted = [this] { return mounted; },
            .fieldHasFocus = [this] { return focus; },
            .requestFocus = [this] {
              ++focusRequests;
              focus = true;
            },
            .unfocus = [this] { focus = false; },
            .isCurrentRoute = [this] { return currentRoute; },
            .afterNextFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); },
            .screenHeight = 1000};
  }
  void frame() {
    auto f = std::move(frames);
    frames.clear();
    for (auto& x : f) x();
  }
};

TEST_F(KeyboardSlotTest, HandOffFromAPanelRefocusesAfterAFrameAndEndsOnStableTicks) {
  FakeComposer c;
  auto host = c.host();
  ComposerKeyboardSlot slot;
  slot.sessionSlotHeight = 320;
  slot.stickerDrawerOpen = true;  // the sticker panel holds the keyboard's space
  bool panelClosed = false;
  slot.openKeyboardFromSlot(host, [&] { panelClosed = true; });
  EXPECT_TRUE(panelClosed);
  EXPECT_TRUE(slot.handOffInProgress);
  EXPECT_FALSE(slot.stickerDrawerOpen);
  EXPECT_EQ(slot.lockedHandOffHeight, 320.0);
  EXPECT_FALSE(c.focus);
  // A second request while it runs (the drawer flag is already cleared) only focuses the field.
  slot.openKeyboardFromSlot(host, [&] { ADD_FAILURE() << "panel closed twice"; });
  EXPECT_EQ(c.focusRequests, 1);
  EXPECT_TRUE(slot.handOffInProgress);
  c.frame();
  EXPECT_EQ(c.focusRequests, 2);
  // The keyboard slides in: 200, then 318 three times (threshold 306).
  for (double h : {200.0, 318.0, 318.0}) slot.onMetricsTick(host, h);
  EXPECT_TRUE(slot.handOffInProgress);
  slot.onMetricsTick(host, 318);
  EXPECT_FALSE(slot.handOffInProgress);
  EXPECT_FALSE(slot.lockedHandOffHeight);
  // Merged with the saved height (none yet), not the slot's own: 318 is kept.
  EXPECT_EQ(slot.activeSlotHeight, 318.0);
  EXPECT_EQ(slot.sessionSlotHeight, 318.0);
  EXPECT_EQ(savedComposerKeyboardHeight(), 318.0);
}

TEST_F(KeyboardSlotTest, ALaterClearOrLeavingThePageDropsTheWaitingFocus) {
  FakeComposer c;
  auto host = c.host();
  ComposerKeyboardSlot slot;
  slot.stickerDrawerOpen = true;
  slot.openKeyboardFromSlot(host, {});
  slot.clearPanel();
  c.frame();
  EXPECT_EQ(c.focusRequests, 0);
  // Another page on top when the frame comes: the hand-off is aborted.
  slot.stickerDrawerOpen = true;
  slot.openKeyboardFromSlot(host, {});
  c.currentRoute = false;
  const int before = c.changes;
  c.frame();
  EXPECT_EQ(c.focusRequests, 0);
  EXPECT_FALSE(slot.handOffInProgress);
  EXPECT_GT(c.changes, before);
  // Disposed: nothing runs.
  slot.stickerDrawerOpen = true;
  c.currentRoute = true;
  slot.openKeyboardFromSlot(host, {});
  slot.onDispose();
  c.frame();
  EXPECT_EQ(c.focusRequests, 0);
  // Without a drawer the field is just focused.
  ComposerKeyboardSlot plain;
  plain.openKeyboardFromSlot(host, [&] { ADD_FAILURE(); });
  EXPECT_EQ(c.focusRequests, 1);
  EXPECT_FALSE(plain.handOffInProgress);
}

TEST_F(KeyboardSlotTest, OutsideAHandOffTheReservationEndsWhenTheFieldLosesFocus) {
  FakeComposer c;
  c.focus = true;
  auto host = c.host();
  ComposerKeyboardSlot slot;
  for (double h : {300.0, 300.0, 300.0}) slot.onMetricsTick(host, h);
  EXPECT_EQ(slot.sessionSlotHeight, 300.0);
  EXPECT_EQ(slot.activeSlotHeight, 300.0);
  // A keyboard measured at 79 is none: the peeked height is 0, so nothing collapses.
  int before = c.changes;
  for (double h : {79.0, 0.0, 0.0}) slot.onMetricsTick(host, h);
  EXPECT_EQ(slot.activeSlotHeight, 300.0);
  EXPECT_EQ(c.changes, before);
  // The field loses focus while the keyboard still stands: the reservation goes.
  c.focus = false;
  slot.onMetricsTick(host, 300);
  EXPECT_FALSE(slot.activeSlotHeight);
  EXPECT_EQ(slot.sessionSlotHeight, 300.0);
  EXPECT_GT(c.changes, before);
}

}  // namespace
}  // namespace vantrel
