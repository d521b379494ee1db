#pragma once
// The knocked-out label badge ("HQ", "HD", a duration): a white plate at 92 % with the label's
// glyphs cut out, so the picture beneath shows through the letters. 10 px text with margins of 5
// and 2, corner radius 4.
#include <cairo.h>

#include <string>
#include <utility>

namespace vantrel {

// The badge's width and height for `label`.
std::pair<double, double> videoKnockoutBadgeSize(const std::string& label);
// Paints the badge with its top-left corner at (x, y).
void paintVideoKnockoutBadge(cairo_t* cr, double x, double y, const std::string& label);


}  // namespace vantrel
