/*
 * Chooses a whole-number interface scale for Ubuntu Touch and steadies the viewport height. Other
 * sessions, and windows whose shorter side is under 500, keep scale 1. GDK_SCALE from 2 to 4 wins,
 * then GRID_UNIT_PX from 16 up, then the window size.
 */
#include "application/core/shell/ubuntu_touch_ui_scale.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "application/core/shell/layout_mode.h"

namespace vantrel {

namespace {

// The whole variable as a decimal integer, else none.
std::optional<long> integerEnv(const char* name) {
  const char* v = g_getenv(name);
  if (!v) return std::nullopt;
  std::string s = v;
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::nullopt;
  s = s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace

double resolveUbuntuTouchUiScale(double width, double height) {
  if (!isUbuntuTouchSession()) return 1;
  const double side = std::min(width, height);
  // Written as a negation so that a NaN side also gives 1.
  if (!(side >= 500)) return 1;
  if (const auto gdk = integerEnv("GDK_SCALE"); gdk && *gdk >= 2 && *gdk <= 4) return static_cast<double>(*gdk);
  const long grid = integerEnv("GRID_UNIT_PX").value_or(0);
  // A grid of 16 gives 20 / 8 = 2.5, rounded to 3.
  if (grid >= 16) return std::clamp(std::round((grid + 4) / 8.0), 2.0, 4.0);
  return std::round(std::clamp(side / 390.0, 2.0, 4.0));
}

double stabilizeUbuntuTouchViewportHeight(std::optional<double> previous, double height) {
  if (std::isfinite(height) && height > 1) {
    if (!previous || !(*previous > 1)) return height;
    const double growth = height - *previous;
    // Small growth is ignored: after 800, a height of 860 stays 800, while 900 or any shrink is
    // taken.
    if (growth > 0 && growth <= 96) return *previous;
    return height;
  }
  return previous ? *previous : height;
}

}  // namespace vantrel
