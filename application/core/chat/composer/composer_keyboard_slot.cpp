/*
 * Decides how tall the space under the composer is while the soft keyboard and a panel take turns.
 * The free functions are threshold rules; the slot's methods feed them with its own state and one
 * process-wide saved height. Each metrics tick updates the stability count first, then either
 * tries to finish a running hand-off or stores a settled keyboard height and considers collapsing
 * the space. openKeyboardFromSlot starts a hand-off, which a tick, abortHandoff or clearPanel
 * ends. Raising the generation turns a step already queued for the next frame into a no-op.
 */
#include "application/core/chat/composer/composer_keyboard_slot.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs/preferences.h"

namespace vantrel {

double measureComposerKeyboardHeight(double contextInset, std::optional<double> viewInset) {
  const double h = viewInset ? std::max(contextInset, *viewInset) : contextInset;
  return h > kKeyboardInsetFloor ? h : 0;
}

bool keepKeyboardOnTap(bool keyboardOpen, double areaWidth, double areaHeight, double x, double y) {
  if (!keyboardOpen) return false;
  if (x < 0 || y < 0 || x > areaWidth || y > areaHeight) return false;
  // With an area 600 high, a tap at y 536 to 600 keeps the keyboard and one at 535 does not.
  return y >= areaHeight - kChatTapGuardHeight;
}

std::optional<double> composerKeyboardHeightToSave(std::optional<double> saved, double height, bool allowShrink) {
  if (height < 200) return std::nullopt;
  if (saved) {
    // With 300 saved, 260 lies below the limit of 270 and needs allowShrink; 280 is accepted
    // either way, and 301 is dropped by the next test as no change.
    if (!allowShrink && height < *saved * 0.9) return std::nullopt;
    if (std::abs(height - *saved) < 2) return std::nullopt;
  }
  return height;
}

namespace {

std::optional<double>& savedHeight() {
  static std::optional<double> saved;
  return saved;
}

bool positive(const std::optional<double>& v) { return v && *v > 0; }

}  // namespace

double defaultComposerKeyboardHeight(double screenHeight) { return std::clamp(screenHeight * 0.36, 280.0, 400.0); }

std::optional<double> savedComposerKeyboardHeight() { return savedHeight(); }

void resetSavedComposerKeyboardHeightForTesting() { savedHeight().reset(); }

bool saveComposerKeyboardHeight(bool allowShrink, double height) {
  const auto keep = composerKeyboardHeightToSave(savedHeight(), height, allowShrink);
  if (!keep) return false;
  savedHeight() = *keep;
  platform::prefs::Preferences::instance().setDouble(kComposerImeHeightKey, *keep);
  return true;
}

double resolveComposerAccessoryHeight(double screenHeight, std::optional<double> activeSlot,
                                      std::optional<double> liveKeyboard, std::optional<double> sessionSlot) {
  if (positive(activeSlot)) return *activeSlot;
  double h = positive(liveKeyboard) ? *liveKeyboard : 0;
  if (sessionSlot && *sessionSlot > h) h = *sessionSlot;
  if (savedHeight() && *savedHeight() > h) h = *savedHeight();
  return h > 0 ? h : defaultComposerKeyboardHeight(screenHeight);
}

// Never gives less than the saved height: with 300 saved, 260 gives 300 and 320 gives 320. A
// height under 80 is ignored, leaving the saved height or the default.
double mergeComposerKeyboardHeight(double screenHeight, double height) {
  if (height < 80) return resolveComposerAccessoryHeight(screenHeight);
  return std::max(height, resolveComposerAccessoryHeight(screenHeight, std::nullopt, height));
}

double accessoryHeightForOpenKeyboard(double keyboard, double locked) {
  if (keyboard <= 0) return 0;
  if (locked <= 0) return keyboard;
  // Small differences keep the locked height so the layout does not jump: against 300 locked, a
  // keyboard of 290 gives 300, but 280 gives 280.
  if (std::abs(locked - keyboard) <= 14) return locked;
  return keyboard;
}

bool keyboardHeightDeltaStable(std::optional<double> previous, double height) {
  return previous && std::abs(*previous - height) < 3;
}

// For a target of 300, a height of 286 or more finishes after two stable ticks. A keyboard that
// settles lower, say at 240, needs six, since it may still be rising, and is stored without
// merging. A height of 80 to 200 that stays short of the target gives no verdict.
std::optional<HandoffCompletion> evaluateHandoffCompletion(int stableTicks, double height, double target) {
  if (height < 80) return std::nullopt;
  if (height >= target - 14) {
    if (stableTicks > 1) return HandoffCompletion{height > 200, true};
    return std::nullopt;
  }
  if (stableTicks > 5 && height > 200) return HandoffCompletion{true, false};
  return std::nullopt;
}

double ComposerKeyboardSlot::lockedAccessoryHeight(double screenHeight) const {
  return resolveComposerAccessoryHeight(screenHeight, activeSlotHeight, std::nullopt, sessionSlotHeight);
}

double ComposerKeyboardSlot::peekAccessoryHeight(double screenHeight, double keyboard) const {
  // While a drawer or hand-off reserves the space, the live keyboard height is ignored, so the
  // layout holds still as the keyboard moves.
  if (usesReservedHolder()) return lockedHandOffHeight.value_or(lockedAccessoryHeight(screenHeight));
  if (keyboard > 0) return accessoryHeightForOpenKeyboard(keyboard, lockedAccessoryHeight(screenHeight));
  return 0;
}

void ComposerKeyboardSlot::trackKeyboardInsetStability(double height) {
  // The first measurement after a reset has nothing to compare with and counts as unstable.
  stableTicks = keyboardHeightDeltaStable(lastInset, height) ? stableTicks + 1 : 0;
  lastInset = height;
}

void ComposerKeyboardSlot::persistAccessoryHeight(double height, bool allowShrink) {
  if (height < 200) return;
  // Both slot heights are set even when the saved-height rule then refuses the value.
  sessionSlotHeight = height;
  activeSlotHeight = height;
  saveComposerKeyboardHeight(allowShrink, height);
}

void ComposerKeyboardSlot::onMetricsTick(Host& host, double measured) {
  const double h = measured > kKeyboardInsetFloor ? measured : 0;
  trackKeyboardInsetStability(h);
  if (handOffInProgress) {
    const double target = lockedHandOffHeight.value_or(lockedAccessoryHeight(host.screenHeight));
    const auto done = evaluateHandoffCompletion(stableTicks, h, target);
    if (!done) return;
    // The hand-off is cleared before `changed`, so a rebuild already follows the live keyboard.
    handOffInProgress = false;
    lockedHandOffHeight.reset();
    if (host.changed) host.changed();
    if (done->store) {
      const double keep = done->merge ? mergeComposerKeyboardHeight(host.screenHeight, h) : h;
      // Shrinking is allowed only for a keyboard that settled below its target: with 300 saved and
      // locked, a steady 240 replaces the saved 300.
      persistAccessoryHeight(keep, !done->merge);
    }
    return;
  }
  if (h > 200 && stableTicks > 1 && !stickerDrawerOpen) {
    const double m = mergeComposerKeyboardHeight(host.screenHeight, h);
    // The comparison with the session height stops a steady keyboard from being stored again on
    // each tick.
    if (!sessionSlotHeight || std::abs(m - *sessionSlotHeight) >= 2) persistAccessoryHeight(m, false);
  }
  maybeCollapseHolder(host, h);
}

void ComposerKeyboardSlot::maybeCollapseHolder(Host& host, double height) {
  if (usesReservedHolder()) return;
  const bool focused = host.fieldHasFocus && host.fieldHasFocus();
  if (!((height < 8 && stableTicks > 1) || !focused)) return;
  if (peekAccessoryHeight(host.screenHeight, height) <= 0) return;
  handOffInProgress = false;
  lockedHandOffHeight.reset();
  activeSlotHeight.reset();
  if (host.changed) host.changed();
}

void ComposerKeyboardSlot::openKeyboardFromSlot(Host& host, const std::function<void()>& onOpen) {
  if (!stickerDrawerOpen) {
    if (host.requestFocus) host.requestFocus();
    return;
  }
  if (handOffInProgress) return;
  // Old measurements must not count towards this hand-off; it needs fresh stable ticks.
  lastInset.reset();
  stableTicks = 0;
  lockedHandOffHeight = lockedAccessoryHeight(host.screenHeight);
  // Set before the drawer flag is cleared, so usesReservedHolder stays true and the space does not
  // collapse in between.
  handOffInProgress = true;
  stickerDrawerOpen = false;
  if (onOpen) onOpen();
  if (host.changed) host.changed();
  if (host.unfocus) host.unfocus();
  const int mine = ++generation;
  if (!host.afterNextFrame) return;
  // The host outlives its slot's delayed steps only by this check: a later abort, clear or
  // disposal raises the generation.
  host.afterNextFrame([this, &host, mine] {
    if (!host.mounted || !host.mounted() || !handOffInProgress || generation != mine) return;
    if (host.isCurrentRoute && host.isCurrentRoute()) {
      if (host.requestFocus) host.requestFocus();
    } else {
      abortHandoff(host);
    }
  });
}

void ComposerKeyboardSlot::abortHandoff(Host& host, bool closeStickerDrawer) {
  ++generation;
  // Worked out before the resets below erase the evidence; `changed` is called only if something
  // was reserved.
  const bool reserved = handOffInProgress || lockedHandOffHeight || activeSlotHeight || (closeStickerDrawer && stickerDrawerOpen);
  handOffInProgress = false;
  lockedHandOffHeight.reset();
  activeSlotHeight.reset();
  if (closeStickerDrawer) stickerDrawerOpen = false;
  if (reserved && host.mounted && host.mounted() && host.changed) host.changed();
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
