#pragma once
// The Ubuntu Touch interface scale: in a Lomiri session a window whose logical shortest side is
// 500 or more is drawn magnified by a whole factor from 2 to 4, taken from the environment the
// runner prepares (GDK_SCALE, GRID_UNIT_PX) or from the window size.
#include <optional>

namespace vantrel {

// 1 (no scaling), 2, 3 or 4 for a window of this logical size. Never fails: unset or malformed
// variables count as absent.
double resolveUbuntuTouchUiScale(double width, double height);
// The viewport height to lay out with: a growth of up to 96 logical pixels (a keyboard or bar
// going away for a moment) keeps the previous height; a shrink or a larger growth is taken.
double stabilizeUbuntuTouchViewportHeight(std::optional<double> previous, double height);

}  // namespace vantrel
