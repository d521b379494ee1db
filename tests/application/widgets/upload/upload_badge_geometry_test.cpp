// Where the chat's upload badge and its panel sit: the band under the header, the collapsed box
// with a clamped vertical drag, the panel's box for 0, 1 and many jobs, with the keyboard and in
// a short host, and the morph's values between them.
#include <gtest/gtest.h>

#include "application/widgets/upload/upload_badge_geometry.h"

namespace vantrel {
namespace {

TEST(UploadBadgeGeometry, BandRunsFromUnderTheHeaderToTheBottom) {
  struct Case {
    double inset, height, top, bottom;
  } cases[] = {
      {56, 700, 68, 688},
      {0, 700, 12, 688},
      {-20, 700, 12, 688},  // a negative inset counts as none
      {56, 60, 68, 68},     // no room: the band closes at its top
  };
  for (const auto& c : cases) {
    const auto band = uploadBadgeBand(c.inset, c.height);
    EXPECT_EQ(band.top, c.top) << c.inset << " " << c.height;
    EXPECT_EQ(band.bottom, c.bottom) << c.inset << " " << c.height;
    EXPECT_GE(band.free(), 0);
  }
}

TEST(UploadBadgeGeometry, CollapsedBoxFollowsTheDragVerticallyOnlyInsideTheBand) {
  const auto band = uploadBadgeBand(56, 700);  // 68 .. 688
  struct Case {
    double dragX, dragY, x, y;
  } cases[] = {
      {0, 0, 306, 337},        // end edge, centred in the band
      {-40, 25, 266, 362},     // moved
      {0, -1000, 306, 68},     // stops under the header
      {0, 1000, 306, 606},     // stops 12 above the bottom
      {-500, 0, -194, 337},    // sideways it is not held
      {300, -269, 606, 68},
  };
  for (const auto& c : cases) {
    const auto box = uploadBadgeCollapsedBox(band, 400, c.dragX, c.dragY);
    EXPECT_EQ(box, (UploadBadgeRect{c.x, c.y, 82, 82})) << c.dragX << ", " << c.dragY;
  }
  // A band lower than the badge keeps it at the band's top.
  EXPECT_EQ(uploadBadgeCollapsedBox(uploadBadgeBand(56, 100), 400, 0, 0).y, 68);
}

TEST(UploadBadgeGeometry, PanelBoxForItsJobsTheKeyboardAndAShortHost) {
  EXPECT_EQ(uploadPanelWantedHeight(0), 72);
  EXPECT_EQ(uploadPanelWantedHeight(1), 166);
  EXPECT_EQ(uploadPanelWantedHeight(3), 338);
  struct Case {
    const char* what;
    double inset;
    UploadPanelHost host;
    std::size_t jobs;
    UploadBadgeRect box;
  } cases[] = {
      {"no job: raised to 120", 56, {400, 700, 400, 700, 0}, 0, {16, 318, 368, 120}},
      {"one job", 56, {400, 700, 400, 700, 0}, 1, {16, 295, 368, 166}},
      {"three jobs", 56, {400, 700, 400, 700, 0}, 3, {16, 209, 368, 338}},
      {"many jobs stop at 420", 56, {400, 700, 400, 700, 0}, 10, {16, 168, 368, 420}},
      {"many jobs stop at 78 % of the free height", 56, {400, 500, 400, 500, 0}, 10, {16, 114.2, 368, 327.6}},
      {"keyboard open", 56, {400, 700, 400, 700, 300}, 10, {16, 262, 368, 232}},
      {"a small keyboard inset is none", 56, {400, 700, 400, 700, 40}, 10, {16, 168, 368, 420}},
      {"short host", 56, {400, 380, 400, 700, 0}, 10, {16, 102, 368, 232}},
      {"no room for 120", 56, {400, 180, 400, 180, 0}, 1, {16, 79, 368, 78}},
      {"narrower screen than host", 56, {400, 700, 300, 700, 0}, 1, {66, 295, 268, 166}},
      {"no band at all", 56, {400, 60, 400, 60, 0}, 2, {16, 68, 368, 0}},
  };
  for (const auto& c : cases) {
    const auto band = uploadBadgeBand(c.inset, c.host.height);
    const auto box = uploadPanelBox(band, c.host, c.jobs);
    EXPECT_NEAR(box.x, c.box.x, 1e-9) << c.what;
    EXPECT_NEAR(box.y, c.box.y, 1e-9) << c.what;
    EXPECT_NEAR(box.width, c.box.width, 1e-9) << c.what;
    EXPECT_NEAR(box.height, c.box.height, 1e-9) << c.what;
    EXPECT_GE(box.y, band.top) << c.what;
    EXPECT_LE(box.y + box.height, band.bottom + 1e-9) << c.what;
  }
}

TEST(UploadBadgeGeometry, MorphGoesFromTheBadgeToThePanel) {
  const UploadBadgeRect badge{306, 337, 82, 82}, panel{16, 209, 368, 338};
  EXPECT_EQ(uploadBadgeMorphBox(badge, panel, 0), badge);
  EXPECT_EQ(uploadBadgeMorphBox(badge, panel, 1), panel);
  EXPECT_EQ(uploadBadgeMorphBox(badge, panel, 0.5), (UploadBadgeRect{161, 273, 225, 210}));
  struct Case {
    double t, radius, shellRadius, shell, panelOpacity, scrim;
    bool built;
  } cases[] = {
      {0, 41, 35, 1, 0, 0, false},
      {0.35, 36.45, 32.55, 0.5, 0, 0.098, false},
      {0.55, 33.85, 31.15, 1 - 0.55 / 0.7, 0, 0.154, false},
      {0.7, 31.9, 30.1, 0, 1 / 3.0, 0.196, true},
      {0.775, 30.925, 29.575, 0, 0.5, 0.217, true},
      {1, 28, 28, 0, 1, 0.28, true},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(uploadBadgeMorphRadius(c.t), c.radius, 1e-9) << c.t;
    EXPECT_NEAR(uploadBadgeShellRadius(c.t), c.shellRadius, 1e-9) << c.t;
    EXPECT_NEAR(uploadBadgeShellOpacity(c.t), c.shell, 1e-9) << c.t;
    EXPECT_NEAR(uploadPanelOpacity(c.t), c.panelOpacity, 1e-9) << c.t;
    EXPECT_NEAR(uploadBadgeScrimAlpha(c.t), c.scrim, 1e-9) << c.t;
    EXPECT_EQ(uploadPanelBuilt(c.t), c.built) << c.t;
  }
}

TEST(UploadBadgeGeometry, MorphCurveEasesInAndOutForwardAndOutInReverse) {
  for (bool opening : {true, false}) {
    EXPECT_EQ(uploadBadgeMorphCurve(0, opening), 0);
    EXPECT_EQ(uploadBadgeMorphCurve(1, opening), 1);
    double last = 0;
    for (double v = 0.05; v < 1; v += 0.05) {
      const double t = uploadBadgeMorphCurve(v, opening);
      EXPECT_GT(t, last) << v;
      last = t;
    }
  }
  EXPECT_LT(uploadBadgeMorphCurve(0.2, true), 0.1);   // starts slowly
  EXPECT_GT(uploadBadgeMorphCurve(0.8, true), 0.9);   // and lands softly
  EXPECT_NEAR(uploadBadgeMorphCurve(0.5, true), 0.5, 0.02);  // about half way at half time
  EXPECT_GT(uploadBadgeMorphCurve(0.5, false), 0.8);  // the clock runs 1 to 0: closing starts slowly
}

}  // namespace
}  // namespace vantrel
