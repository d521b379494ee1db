// The space bar's cursor scrub and the dismiss swipe, driven by real pointer events.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "soft_keyboard_fixture.h"

using namespace vantrel;
using namespace std::chrono_literals;
using testsupport::pumpUntilIdle;

namespace {

// Sends press, motion and release events to single keys and checks what a scrub or swipe leaves
// behind: caret, text, haptic clicks, dismiss requests and focus. Motion offsets count from the
// key's centre, not from the previous event, so a smaller offset moves the gesture back. A scrub
// needs a fixed order: press the space bar, let the fake clock run through the long-press time,
// and only then move. The swipe tests move at once, with no long press in between.
class SoftKeyboardGesturesGuiTest : public keyboardtest::SoftKeyboardGuiTest {
 protected:
  // Drags the held key to (dx, dy) from its centre in a few steps.
  void drag(VantrelKeyboardKey& k, double dx, double dy) {
    for (int step = 1; step <= 4; ++step) pointer(k, GDK_MOTION_NOTIFY, dx * step / 4, dy * step / 4);
  }
};

}  // namespace

TEST_F(SoftKeyboardGesturesGuiTest, FastestSpaceTypesOnContactAndTheScrubTakesItBack) {
  show(plain(InAppKeyboardResponseSpeed::fastest));
  setText(u"hello", 5);
  auto* space = key("Space");
  pointer(*space, GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "hello ");
  advanceInFrames(std::chrono::milliseconds(VantrelKeyboardKey::kLongPressMs));
  ASSERT_TRUE(keyboard_->scrubActive());
  // The caret stands at 6 after the typed space. Removing that space brings it back to 5, and one
  // step of 18 px to the left then gives 4.
  pointer(*space, GDK_MOTION_NOTIFY, -18, 0);
  EXPECT_EQ(text(), "hello") << "the first step removes the space this press typed";
  EXPECT_EQ(caret(), 4);
  pointer(*space, GDK_BUTTON_RELEASE, -18, 0);
  EXPECT_FALSE(keyboard_->scrubActive());
}

TEST_F(SoftKeyboardGesturesGuiTest, NormalScrubMovesByStepsOf18PxAndNeverTypesASpace) {
  show(plain());
  setText(u"hello world", 5);
  // Bound by reference so the later checks read the running count.
  const int& clicks = countHaptics();
  auto* space = key("Space");
  pointer(*space, GDK_BUTTON_PRESS);
  advanceInFrames(std::chrono::milliseconds(VantrelKeyboardKey::kLongPressMs));
  ASSERT_TRUE(keyboard_->scrubActive());
  EXPECT_EQ(clicks, 1) << "the scrub starts with one click";
  // The motions arrive at 10, 20, 30 and 40 px. 40 / 18 makes two whole steps, so the caret goes
  // from 5 to 7.
  drag(*space, 40, 0);
  EXPECT_EQ(caret(), 7) << "40 px are two steps";
  EXPECT_EQ(clicks, 3) << "one click per unit moved";
  pointer(*space, GDK_MOTION_NOTIFY, 10, 0);
  EXPECT_EQ(caret(), 5) << "back to step 0";
  // 200 px would be eleven steps, but only five units lie before the starting caret.
  pointer(*space, GDK_MOTION_NOTIFY, -200, 0);
  EXPECT_EQ(caret(), 0) << "clamped at the start";
  pointer(*space, GDK_BUTTON_RELEASE, -200, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(text(), "hello world");
  // A quick tap types one space, on release.
  setText(u"ab", 1);
  pointer(*key("Space"), GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "ab");
  pointer(*key("Space"), GDK_BUTTON_RELEASE);
  EXPECT_EQ(text(), "a b");
}

TEST_F(SoftKeyboardGesturesGuiTest, VerticalScrubFollowsWrappedLines) {
  show(plain());
  const std::u16string paragraph =
      u"The quick brown fox jumps over the lazy dog while the keyboard scrub walks its caret down the wrapped lines "
      u"of one long paragraph without a single line feed in it at all.";
  setText(paragraph, 6);
  // The caret rectangles below depend on the wrapped layout, so the view has to be painted first.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*view_));
  const auto before = target_->caretRect(6);
  const auto lineHeight = target_->preferredLineHeight();
  ASSERT_TRUE(before && lineHeight);
  auto* space = key("Space");
  pointer(*space, GDK_BUTTON_PRESS);
  advanceInFrames(std::chrono::milliseconds(VantrelKeyboardKey::kLongPressMs));
  // 1.2 line heights is past one line but short of two, so the caret should move down exactly one
  // wrapped line.
  pointer(*space, GDK_MOTION_NOTIFY, 0, *lineHeight * 1.2);
  const int moved = caret();
  EXPECT_GT(moved, 20) << "on the next visual line";
  const auto after = target_->caretRect(moved);
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->get_y() - before->get_y(), *lineHeight, 3);
  EXPECT_NEAR(after->get_x(), before->get_x(), 12) << "near the same horizontal position";
  EXPECT_EQ(dismissRequests_, 0) << "a scrub never dismisses";
  pointer(*space, GDK_MOTION_NOTIFY, 0, 0);
  EXPECT_NEAR(caret(), 6, 1) << "and back up, by the pixel rule";
  pointer(*space, GDK_BUTTON_RELEASE);
  EXPECT_EQ(keyboardUtf16(text()), paragraph);
}

TEST_F(SoftKeyboardGesturesGuiTest, HardLinesWhenTheFieldCannotMoveVisually) {
  show(plain(), 420, 800, keyboardtest::Field::entry);
  setText(u"ab", 2);
  auto* space = key("Space");
  pointer(*space, GDK_BUTTON_PRESS);
  advanceInFrames(std::chrono::milliseconds(VantrelKeyboardKey::kLongPressMs));
  // With a single line there is nowhere to go up to; the caret must not jump to the start instead.
  pointer(*space, GDK_MOTION_NOTIFY, 0, -80);
  EXPECT_EQ(caret(), 2) << "the only line: the caret stays";
  pointer(*space, GDK_BUTTON_RELEASE);
}

TEST_F(SoftKeyboardGesturesGuiTest, FirmDownwardSwipeDismisses) {
  struct Case {
    double dx, dy;
    bool dismisses;
  } cases[] = {{40, 60, true}, {55, 60, false}, {0, 50, false}, {-40, 70, true}};
  // 60 px down with 40 px sideways is enough, while 55 px sideways is too slanted, and 50 px
  // straight down is too short.
  for (const auto& c : cases) {
    show(plain());
    auto* g = key("g");
    pointer(*g, GDK_BUTTON_PRESS);
    for (int step = 1; step <= 6; ++step) pointer(*g, GDK_MOTION_NOTIFY, c.dx * step / 6, c.dy * step / 6);
    pointer(*g, GDK_BUTTON_RELEASE, c.dx, c.dy);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(dismissRequests_, c.dismisses ? 1 : 0) << c.dx << "," << c.dy;
    EXPECT_EQ(target_->hasFocus(), !c.dismisses) << "the field is unfocused by the swipe";
    EXPECT_EQ(text(), "") << "a drag is no tap";
    // A fresh fixture resets the request count, focus and text for the next case. The closing
    // SetUp leaves one for the TearDown that gtest runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGesturesGuiTest, ATouchSwipeDismissesToo) {
  show(plain());
  auto* g = key("g");
  touch(*g, GDK_TOUCH_BEGIN, 7);
  // The updates run from 10 to 60 px down and carry the same sequence number as the begin and end
  // events, because a key follows its own touch.
  for (int step = 1; step <= 6; ++step) touch(*g, GDK_TOUCH_UPDATE, 7, 0, 10.0 * step);
  touch(*g, GDK_TOUCH_END, 7, 0, 60);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(dismissRequests_, 1);
  EXPECT_EQ(text(), "");
}
