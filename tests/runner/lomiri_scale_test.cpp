/*
 * Checks how a Lomiri mobile session is recognised, which scale it gets, and where its window
 * belongs. Inputs are maps and plain numbers, so no display or real environment has to be
 * prepared. In the scale decision a desktop session gets nothing, a usable grid unit comes next,
 * and the screen width is asked for only when the grid unit gives no scale.
 */
#include "runner/lomiri_scale.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Env = std::map<std::string, std::string>;

runner::EnvLookup lookup(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

TEST(LomiriScale, EnvContainsCi) {
  EXPECT_TRUE(runner::envContainsCi(std::string("X-Lomiri:GNOME"), "lomiri"));
  EXPECT_FALSE(runner::envContainsCi(std::nullopt, "lomiri"));
  EXPECT_FALSE(runner::envContainsCi(std::string(""), "lomiri"));
  // An empty search text would be found in every string by an ordinary search, so it has to be
  // refused separately.
  EXPECT_FALSE(runner::envContainsCi(std::string("lomiri"), ""));
}

// FORM_FACTOR decides first: "DeskTop" gives false even with Lomiri and a grid unit set. Without
// it, a Lomiri or Unity desktop also needs a non-empty GRID_UNIT_PX, while the session name
// "ubuntu-touch" is enough alone.
TEST(LomiriScale, MobileTest) {
  struct Case {
    Env env;
    bool mobile;
  } cases[] = {
      {{{"FORM_FACTOR", "DeskTop"}, {"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", "18"}}, false},
      {{{"FORM_FACTOR", "LAPTOP"}}, false},
      {{{"FORM_FACTOR", "Tablet"}}, true},
      {{{"FORM_FACTOR", "handset"}}, true},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", "18"}}, true},
      {{{"XDG_CURRENT_DESKTOP", "Unity:Unity7"}, {"GRID_UNIT_PX", "8"}}, true},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}}, false},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", ""}}, false},
      {{{"XDG_SESSION_DESKTOP", "ubuntu-touch"}}, true},
      {{{"FORM_FACTOR", "phone"}, {"XDG_SESSION_DESKTOP", "Ubuntu-Touch"}}, true},
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GRID_UNIT_PX", "18"}}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so the environment is printed to show which row failed.
    std::string desc;
    for (const auto& [k, v] : c.env) desc += k + "=" + v + " ";
    EXPECT_EQ(runner::isLomiriMobile(lookup(c.env)), c.mobile) << desc;
  }
}

TEST(LomiriScale, GridUnitAndScreenWidth) {
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("18")), 2);
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("27")), 3);
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("40")), 4);
  // Too small, non-numeric and negative values give nullopt instead of a scale, which leaves the
  // choice to the screen width.
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("8")), std::nullopt);
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("abc")), std::nullopt);
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("-20")), std::nullopt);
  // Only the leading number counts: "20px" is read as 20 and gives 3, although 18 still gives 2.
  EXPECT_EQ(runner::scaleFromGridUnit(std::string("20px")), 3);
  EXPECT_EQ(runner::scaleFromScreenWidth(1080, false), 3);
  // The flag lowers the scale for the same 1080 pixels from 3 to 2, the value the tablet case in
  // ScaleDecision expects.
  EXPECT_EQ(runner::scaleFromScreenWidth(1080, true), 2);
  EXPECT_EQ(runner::scaleFromScreenWidth(720, false), 2);
  // An unknown width of 0 still gives a scale of 2.
  EXPECT_EQ(runner::scaleFromScreenWidth(0, false), 2);
  EXPECT_EQ(runner::scaleFromScreenWidth(4000, false), 4);
}

TEST(LomiriScale, ScaleDecision) {
  // Counts width requests over all the decisions below.
  int widthAsked = 0;
  auto width = [&] {
    ++widthAsked;
    return 1080;
  };
  // Desktop in mixed case: nothing is set.
  auto d = runner::decideLomiriScale(
      lookup({{"FORM_FACTOR", "dEsKtOp"}, {"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", "18"}}), width);
  EXPECT_FALSE(d.formFactor || d.gdkScale || d.gdkDpiScale);

  d = runner::decideLomiriScale(lookup({{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", "18"}}), width);
  EXPECT_EQ(d.formFactor, "handset");
  EXPECT_EQ(d.gdkScale, "2");
  EXPECT_EQ(d.gdkDpiScale, "1");
  // Grid unit 18 already gave scale 2, so the width was not needed.
  EXPECT_EQ(widthAsked, 0);

  // An existing GDK_SCALE stays, but an empty FORM_FACTOR is still filled in.
  d = runner::decideLomiriScale(
      lookup({{"FORM_FACTOR", ""}, {"XDG_SESSION_DESKTOP", "ubuntu-touch"}, {"GDK_SCALE", "1"}}), width);
  EXPECT_EQ(d.formFactor, "handset");
  // An unset field means that the existing variable is left alone.
  EXPECT_FALSE(d.gdkScale);

  // No usable grid unit: the screen width decides; a set GDK_DPI_SCALE is kept.
  d = runner::decideLomiriScale(
      lookup({{"FORM_FACTOR", "tablet"}, {"GRID_UNIT_PX", "8"}, {"GDK_DPI_SCALE", "1.5"}}), width);
  EXPECT_EQ(d.gdkScale, "2");
  EXPECT_FALSE(d.gdkDpiScale);
  // The total is still 1, so the earlier case with GDK_SCALE set did not ask for the width either.
  EXPECT_EQ(widthAsked, 1);
}

TEST(LomiriScale, ImmodulesCache) {
  // In GTK's module cache the quoted library path comes first, then the line describing its input
  // method, and a blank line ends the entry.
  EXPECT_EQ(runner::immodulesCacheText("/opt/v/lib/maliit/im-maliit.so"),
            "\"/opt/v/lib/maliit/im-maliit.so\"\n"
            "\"Maliit\" \"Maliit Input Method\" \"maliit\" \"\" \"en:ja:ko:zh:*\"\n\n");
}

TEST(LomiriScale, TargetRectAndRepair) {
  runner::Rect g{0, 0, 1080, 2340};
  runner::Rect wa{0, 0, 1080, 2250};
  // The work area keeps its size but moves to the bottom edge: 2340 - 2250 = 90.
  EXPECT_EQ(runner::lomiriTargetRect(g, wa), (runner::Rect{0, 90, 1080, 2250}));
  // A work area too small to be real falls back to the monitor.
  EXPECT_EQ(runner::lomiriTargetRect(g, {0, 0, 50, 2000}), g);
  // A work area already at the bottom stays where it is.
  EXPECT_EQ(runner::lomiriTargetRect(g, {0, 90, 1080, 2250}), (runner::Rect{0, 90, 1080, 2250}));
  // A work area larger than the monitor is clipped.
  EXPECT_EQ(runner::lomiriTargetRect(g, {-10, 0, 1200, 2400}), g);

  // The size is right but y is 0 where the target has 90.
  EXPECT_TRUE(runner::lomiriNeedsRepair({0, 0, 1080, 2250}, g, wa));
  // One pixel of difference in position and size is tolerated.
  EXPECT_FALSE(runner::lomiriNeedsRepair({1, 91, 1079, 2249}, g, wa));
  EXPECT_TRUE(runner::lomiriNeedsRepair({0, 100, 1080, 2250}, g, wa));   // past the bottom
  EXPECT_TRUE(runner::lomiriNeedsRepair({0, 50, 1080, 2339}, g, wa));    // full height, pushed down
  // The same window needed repair on the full monitor, but a monitor 70 wide is not used for a
  // judgement.
  EXPECT_FALSE(runner::lomiriNeedsRepair({0, 0, 1080, 2250}, {0, 0, 70, 2340}, wa));  // tiny monitor
}

}  // namespace
