// The shutter's hold, lock and tap while the camera records, the recording badge's time, and
// where a tap on the preview focuses.
#include "application/widgets/camera/camera_record_gesture.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// One gesture object runs through the whole table, so each row starts from the state the row
// before left. Inserting or moving a row changes what the later ones must expect.
TEST(CameraRecordGesture, HoldLockAndTap) {
  struct Step {
    const char* what;
    std::function<bool(CameraRecordGesture&)> act;  // what the step returns
    // The getters are read after the step. A tap that answers stopAndKeep leaves both true; they
    // fall only once recordingStopped() is called.
    bool returns, recording, locked;
    // The values fit a linear ramp from 0.35 at rest to 1.0 at 72 px: 36 px gives 0.35 + 0.65 * 36
    // / 72 = 0.675. At 8 px the ramp has risen by about 0.072, less than the 0.08 step, so 0.35
    // stays.
    double opacity;
  };
  const std::vector<Step> steps = {
      {"tap while idle takes a photo",
       [](auto& g) { return g.tap() == CameraRecordGesture::TapAction::takePhoto; }, true, false, false, 0.35},
      {"a move before the recording runs does nothing", [](auto& g) { return g.move(100); }, false, false, false, 0.35},
      {"hold starts", [](auto& g) { g.holdStarted(); g.recordingStarted(); return g.holding(); }, true, true, false, 0.35},
      {"a small slide stays below the redraw step", [](auto& g) { return g.move(8); }, false, true, false, 0.35},
      {"half way brightens the hint", [](auto& g) { return g.move(36); }, true, true, false, 0.675},
      {"back a little: within 0.08, kept", [](auto& g) { return g.move(30); }, false, true, false, 0.675},
      {"72 px locks", [](auto& g) { return g.move(72); }, true, true, true, 1.0},
      {"moves after the lock are ignored", [](auto& g) { return g.move(0); }, false, true, true, 1.0},
      {"the release keeps a locked recording", [](auto& g) { return g.holdEnded(); }, false, true, true, 1.0},
      {"a tap stops it", [](auto& g) { return g.tap() == CameraRecordGesture::TapAction::stopAndKeep; }, true, true,
       true, 1.0},
      {"stopped", [](auto& g) { g.recordingStopped(); return g.recording(); }, false, false, false, 0.35},
      {"a second hold, released unlocked, stops",
       [](auto& g) { g.holdStarted(); g.recordingStarted(); return g.holdEnded(); }, true, true, false, 0.35},
      {"the click that ends a hold takes no photo",
       [](auto& g) { g.recordingStopped(); g.holdStarted(); return g.tap() == CameraRecordGesture::TapAction::endHold; },
       true, false, false, 0.35},
      {"and the next tap does", [](auto& g) { return g.tap() == CameraRecordGesture::TapAction::takePhoto; }, true,
       false, false, 0.35},
  };
  CameraRecordGesture g;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // The step must run before the getters below, which check the state it leaves.
    EXPECT_EQ(s.act(g), s.returns);
    EXPECT_EQ(g.recording(), s.recording);
    EXPECT_EQ(g.locked(), s.locked);
    EXPECT_NEAR(g.lockHintOpacity(), s.opacity, 1e-9);
  }
}

TEST(CameraRecordGesture, BadgeTime) {
  struct Case {
    std::chrono::milliseconds elapsed;
    // Part seconds are cut, not rounded, so 59999 ms is still 00:59. A full hour shows 00:00, and
    // so does a negative time.
    const char* text;
  } cases[] = {{0ms, "00:00"},  {999ms, "00:00"}, {7s, "00:07"},    {59999ms, "00:59"},
               {60s, "01:00"}, {300s, "05:00"},  {3600s, "00:00"}, {-5s, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(formatCameraRecordDuration(c.elapsed), c.text) << c.elapsed.count();
}

TEST(CameraRecordGesture, TapToFocusPoint) {
  // A 400 × 800 view over a 1280 × 720 picture shown upright (720 wide): the cover crop widens it
  // by 25 px on each side.
  struct Case {
    double x, y;
    bool mirror;
    // Each row must hold a point, since the loop dereferences it unchecked; taps that give none
    // are tested after the loop.
    std::optional<NormalizedPoint> expected;
  } cases[] = {
      {200, 400, false, NormalizedPoint{0.5, 0.5}},
      {200, 400, true, NormalizedPoint{0.5, 0.5}},
      {100, 400, false, NormalizedPoint{125.0 / 450, 0.5}},
      {100, 400, true, NormalizedPoint{1 - 125.0 / 450, 0.5}},
      {0, 0, false, NormalizedPoint{25.0 / 450, 0}},
      {400, 800, false, NormalizedPoint{425.0 / 450, 1}},
  };
  for (const auto& c : cases) {
    // The scale is max(400 / 720, 800 / 1280) = 0.625, so the picture is 450 x 800. A tap at x =
    // 100 is 125 px into it, 125 / 450; mirroring takes that from 1.
    const auto p = previewTapToFocusPoint(c.x, c.y, 400, 800, 1280, 720, c.mirror);
    ASSERT_TRUE(p.has_value()) << c.x << "," << c.y;
    EXPECT_NEAR(p->x, c.expected->x, 1e-9);
    EXPECT_NEAR(p->y, c.expected->y, 1e-9);
  }
  EXPECT_NEAR(previewTapToFocusPoint(100, 400, 400, 800, 1280, 720, true)->x, 0.722, 0.001);
  // A wide view crops top and bottom; a tap beyond the picture's edge gives none.
  const auto wide = previewTapToFocusPoint(400, 0, 800, 400, 720, 1280, false);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->x, 0.5, 1e-9);
  // The upright picture is 1280 x 720, shown as 800 x 450 with 25 px cut at the top, so y = 0
  // gives 25 / 450.
  EXPECT_NEAR(wide->y, (0 + (720 * 800.0 / 1280 - 400) / 2) / (720 * 800.0 / 1280), 1e-9);
  // The crop hides only 25 px on the left, so -30 falls 5 px outside the picture.
  EXPECT_FALSE(previewTapToFocusPoint(-30, 400, 400, 800, 1280, 720, false));
  // A view with no width gives no point.
  EXPECT_FALSE(previewTapToFocusPoint(200, 400, 0, 800, 1280, 720, false));
}

}  // namespace
}  // namespace vantrel
