#include "application/core/chat/composer/composer_keyboard_slot.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

double measureComposerKeyboardHeight(double contextInset, std::optional<double> viewInset) {
  const double h = viewInset ? std::max(contextInset, *viewInset) : contextInset;
  return h > kKeyboardInsetFloor ? h : 0;
}

bool keepKeyboardOnTap(bool keyboardOpen, double areaWidth, double areaHeight, double x, double y) {
  if (!keyboardOpen) return false;
  if (x < 0 || y < 0 || x > areaWidth || y > areaHeight) return false;
  return y >= areaHeight - kChatTapGuardHeight;
}

std::optional<double> composerKeyboardHeightToSave(std::optional<double> saved, double height, bool allowShrink) {
  if (height < 200) return std::nullopt;
  if (saved) {
    if (!allowShrink && height < *saved * 0.9) return std::nullopt;
    if (std::abs(height - *saved) < 2) return std::nullopt;
  }
  return height;
}

void ComposerKeyboardSlot::clearPanel() {
  ++generation;
  activeSlotHeight.reset();
  lockedHandOffHeight.reset();
  lastInset.reset();
  handOffInProgress = false;
  stableTicks = 0;
}

}  // namespace vantrel
