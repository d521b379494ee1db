#pragma once
// Keyboard height rules, the composer's keyboard slot and the chat tap guard's test. On the
// desktop the layout is expanded and the guard disabled; the rules serve the compact layout of
// touch sessions, where the soft keyboard and the composer's panels take turns.
#include <optional>

namespace vantrel {

inline constexpr double kKeyboardInsetFloor = 80;  // smaller bottom insets are no keyboard
inline constexpr double kChatTapGuardHeight = 64;

// The larger of the context's and the platform view's bottom inset, when it is a keyboard.
double measureComposerKeyboardHeight(double contextInset, std::optional<double> viewInset);

// Whether a tap keeps the keyboard: it is open and the tap lies inside the guarded area
// (y from its top, `areaHeight` high) within its bottom 64 px.
bool keepKeyboardOnTap(bool keyboardOpen, double areaWidth, double areaHeight, double x, double y);

// The keyboard height kept for the panels: below 200 is ignored, a shrink below 90 % only when
// allowed, changes under 2 are no change. Gives the height to store, or none.
std::optional<double> composerKeyboardHeightToSave(std::optional<double> saved, double height, bool allowShrink);

struct ComposerKeyboardSlot {
  bool stickerDrawerOpen = false;
  std::optional<double> sessionSlotHeight;
  std::optional<double> activeSlotHeight;
  bool handOffInProgress = false;
  std::optional<double> lockedHandOffHeight;
  std::optional<double> lastInset;
  int stableTicks = 0;
  bool tickScheduled = false;
  int generation = 0;  // a waiting hand-off step runs only while this is unchanged

  // Forgets the panel side; the drawer flag and the session height stay.
  void clearPanel();
};

}  // namespace vantrel
