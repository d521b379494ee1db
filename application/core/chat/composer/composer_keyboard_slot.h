#pragma once
// Keyboard height rules, the composer's keyboard slot and the chat tap guard's test. On the
// desktop the layout is expanded and the guard disabled; the rules serve the compact layout of
// touch sessions, where the soft keyboard and the composer's panels take turns.
#include <functional>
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

inline constexpr const char* kComposerImeHeightKey = "composer_ime_height_px_v3";

// The screen height x 0.36, within 280..400.
double defaultComposerKeyboardHeight(double screenHeight);
// The process-wide saved keyboard height (memory only; the preference is written, never read).
std::optional<double> savedComposerKeyboardHeight();
void resetSavedComposerKeyboardHeightForTesting();
// Applies composerKeyboardHeightToSave to the saved height; an accepted height is kept and
// written to the preference. True when kept.
bool saveComposerKeyboardHeight(bool allowShrink, double height);
// An active slot height above 0 wins; otherwise the largest of the live keyboard, the session
// slot and the saved height, or the default when none is above 0.
double resolveComposerAccessoryHeight(double screenHeight, std::optional<double> activeSlot = std::nullopt,
                                      std::optional<double> liveKeyboard = std::nullopt,
                                      std::optional<double> sessionSlot = std::nullopt);
double mergeComposerKeyboardHeight(double screenHeight, double height);
double accessoryHeightForOpenKeyboard(double keyboard, double locked);
bool keyboardHeightDeltaStable(std::optional<double> previous, double height);

// The verdict of a finished hand-off from a panel back to the keyboard.
struct HandoffCompletion {
  bool store = false;
  bool merge = false;
  bool operator==(const HandoffCompletion&) const = default;
};
std::optional<HandoffCompletion> evaluateHandoffCompletion(int stableTicks, double height, double target);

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

  // What the slot asks of its composer.
  struct Host {
    std::function<void()> changed;        // rebuild (only while mounted)
    std::function<bool()> mounted;
    std::function<bool()> fieldHasFocus;
    std::function<void()> requestFocus;
    std::function<void()> unfocus;
    std::function<bool()> isCurrentRoute;  // the composer's page is on top
    // Runs `step` after the next frame; the slot checks its generation itself.
    std::function<void(std::function<void()> step)> afterNextFrame;
    double screenHeight = 0;
  };

  double lockedAccessoryHeight(double screenHeight) const;
  bool usesReservedHolder() const { return stickerDrawerOpen || handOffInProgress; }
  double peekAccessoryHeight(double screenHeight, double keyboard) const;
  void trackKeyboardInsetStability(double height);
  void persistAccessoryHeight(double height, bool allowShrink);
  // One measuring tick with the keyboard height measured now (0 when none).
  void onMetricsTick(Host& host, double measured);
  void maybeCollapseHolder(Host& host, double height);
  // Brings the keyboard back from a panel; `onOpen` closes the composer's panel.
  void openKeyboardFromSlot(Host& host, const std::function<void()>& onOpen);
  void abortHandoff(Host& host, bool closeStickerDrawer = false);
  void dismissForNavigation(Host& host) { abortHandoff(host, true); }
  void onDispose() { ++generation; }
};

}  // namespace vantrel
