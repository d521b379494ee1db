#pragma once
// Where the chat list's action card opens: near its anchor, fully on screen.
#include <optional>

namespace vantrel {

inline constexpr double kChatListMenuWidth = 300;
inline constexpr double kChatListMenuAssumedHeight = 210;
inline constexpr double kChatListMenuMargin = 12;

// The minimum when the range is empty (max < min), else v clamped to [min, max].
double chatListMenuClamp(double v, double min, double max);

struct MenuPoint {
  double x = 0;
  double y = 0;
};
// The card's top-left corner. Without an anchor it opens at (width × 0.5, height × 0.4).
MenuPoint chatListMenuOrigin(std::optional<MenuPoint> anchor, double screenWidth, double screenHeight,
                             double topInset, double bottomInset);

}  // namespace vantrel
