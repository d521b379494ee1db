/*
 * Centres the card above its anchor, moves it below when there is no room above, then clamps it to
 * the insets and margins.
 */
#include "application/core/home/chat_list_menu_geometry.h"

#include <algorithm>

namespace vantrel {

double chatListMenuClamp(double v, double min, double max) {
  if (max < min) return min;
  return std::clamp(v, min, max);
}

MenuPoint chatListMenuOrigin(std::optional<MenuPoint> anchor, double w, double h, double topInset,
                             double bottomInset) {
  const MenuPoint a = anchor.value_or(MenuPoint{w * 0.5, h * 0.4});
  const double m = kChatListMenuMargin;
  const double left = chatListMenuClamp(a.x - kChatListMenuWidth / 2, m, w - kChatListMenuWidth - m);
  // With a.y at 150 and no inset, 150 - 210 - 12 = -72 lies above the limit of 12, so the card
  // opens at 162.
  double top = a.y - kChatListMenuAssumedHeight - m;
  if (top < topInset + m) top = a.y + m;
  top = chatListMenuClamp(top, topInset + m, h - kChatListMenuAssumedHeight - bottomInset - m);
  return {left, top};
}

}  // namespace vantrel
