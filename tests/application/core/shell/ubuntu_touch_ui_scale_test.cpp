// The Ubuntu Touch interface scale from the session's variables and the window size, and the
// viewport height that ignores small growths.
#include "application/core/shell/ubuntu_touch_ui_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/test_env.h"

namespace {

using vantrel::resolveUbuntuTouchUiScale;
using vantrel::stabilizeUbuntuTouchViewportHeight;

TEST(UbuntuTouchUiScale, FactorFromTheEnvironmentOrTheWindowSize) {
  const std::vector<std::string> names = {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX",
                                          "GDK_SCALE"};
  struct Case {
    std::map<std::string, std::string> env;
    double w, h, factor;
  };
  const std::map<std::string, std::string> phone = {{"FORM_FACTOR", "handset"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(phone.begin(), phone.end());
    return more;
  };
  const std::vector<Case> cases = {
      {{}, 1080, 1920, 1},                                   // a desktop is never scaled
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}}, 1080, 1920, 1},  // a Lomiri shell without a grid unit is no session
      {phone, 499, 1920, 1},                                 // too small, whatever the variables say
      {with({{"GDK_SCALE", "3"}}), 499, 900, 1},
      {phone, 1080, 1920, 3},  // 1080 / 390 = 2.77
      {phone, 1920, 1080, 3},  // the shortest side counts
      {phone, 700, 1200, 2},
      {phone, 500, 800, 2},
      {phone, 2000, 2000, 4},
      {with({{"GDK_SCALE", "2"}}), 1080, 1920, 2},
      {with({{"GDK_SCALE", " 4 "}}), 1080, 1920, 4},
      {with({{"GDK_SCALE", "1"}, {"GRID_UNIT_PX", "24"}}), 1080, 1920, 4},  // 1 and 5 fall through
      {with({{"GDK_SCALE", "5"}, {"GRID_UNIT_PX", "18"}}), 1080, 1920, 3},
      {with({{"GDK_SCALE", "2x"}}), 700, 1200, 2},
      {with({{"GRID_UNIT_PX", "16"}}), 700, 1200, 3},  // 2.5 rounds up
      {with({{"GRID_UNIT_PX", "18"}}), 2000, 2000, 3},
      {with({{"GRID_UNIT_PX", "28"}}), 700, 1200, 4},
      {with({{"GRID_UNIT_PX", "80"}}), 700, 1200, 4},
      {with({{"GRID_UNIT_PX", "12"}}), 1080, 1920, 3},  // too small a grid: the size decides
      {with({{"GRID_UNIT_PX", "abc"}}), 700, 1200, 2},
      {{{"XDG_SESSION_DESKTOP", "ubuntu-touch"}}, 1080, 1920, 3},
  };
  for (const auto& c : cases) {
    testsupport::ScopedEnvironment env(names, c.env);
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(resolveUbuntuTouchUiScale(c.w, c.h), c.factor) << what << c.w << "x" << c.h;
  }
}

TEST(UbuntuTouchUiScale, ViewportHeightIgnoresSmallGrowthsOnly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> previous;
    double height, expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 800, 800}, {1, 800, 800},   {0.5, 800, 800},  // no usable previous height
      {800, 860, 800},          {800, 896, 800}, {800, 897, 897},  // up to 96 more is ignored
      {800, 1000, 1000},        {800, 500, 500}, {800, 800, 800},  // shrinks are taken at once
      {800, nan, 800},          {800, 1, 800},   {800, -5, 800},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stabilizeUbuntuTouchViewportHeight(c.previous, c.height), c.expected)
        << (c.previous ? *c.previous : -1) << " -> " << c.height;
  EXPECT_TRUE(std::isnan(stabilizeUbuntuTouchViewportHeight(std::nullopt, nan)));
}

}  // namespace
