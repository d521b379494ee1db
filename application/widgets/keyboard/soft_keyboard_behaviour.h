#pragma once
// What the keys of VantrelSoftKeyboard do: edits through the bound field, the three response
// speeds, shift and caps lock, automatic capitals, accents, backspace repeat, Enter, the xD key,
// page switching, the split toggle, the space-bar cursor scrub and the dismiss swipe.
#include <sigc++/connection.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/widgets/keyboard/soft_keyboard_pages.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"
#include "platform/async/timer.h"

namespace vantrel {

class SoftKeyboardBehaviour {
 public:
  static constexpr int kDeferralMs = 110;
  static constexpr int kBackspaceDelayMs = 420;
  static constexpr int kBackspaceRepeatMs = 55;
  static constexpr int kShiftDoubleTapMs = 360;
  static constexpr double kScrubStepPx = 18;
  static constexpr double kDefaultScrubLineHeight = 28;
  static constexpr double kSwipeDismissPx = 56;

  explicit SoftKeyboardBehaviour(VantrelSoftKeyboard& keyboard);
  ~SoftKeyboardBehaviour();

  // The inputs were replaced (old ones given); applies the state changes a rebuild implies.
  void inputsChanged(const VantrelSoftKeyboardInputs& before);
  void afterFirstFrame();

  // The key description of one page key, with its callbacks.
  VantrelKeyboardKeyConfig configFor(const SoftKeyModel& model, double height);
  VantrelKeyboardKeyConfig accentConfig(const std::string& accent, double height);
  VantrelKeyboardKeyConfig accentCloseConfig(double height);

  VantrelKeyboardPage page() const { return page_; }
  VantrelShiftMode shiftMode() const { return shift_; }
  bool splitView() const { return splitView_; }
  const std::vector<std::string>& accents() const { return accents_; }
  bool scrubActive() const { return scrubActive_; }

  // The dismiss swipe, fed with the keyboard's pointer events (root coordinates).
  void onDismissPointerDown(double x, double y);
  void onDismissPointerMove(double x, double y);
  void onDismissPointerUp();

  // Exposed for the rules' tests: the caret after moving `lines` hard lines (line feeds).
  static int spaceScrubMoveByHardLines(std::u16string_view text, int caret, int lines);

 private:
  KeyboardTextTarget* target() const;
  std::pair<int, int> selectionRange() const;
  void applyValue(const KeyboardTextValue& value);
  void insert(const std::u16string& text, bool consumesShift = false);
  void backspace();
  void press(const std::function<void()>& action);
  void haptic();
  void responseHandlers(VantrelKeyboardKeyConfig& config, std::function<void()> action, std::function<void()> onLongPress,
                        bool conflictsWithLongPress);
  void scheduleDeferred(std::function<void()> action);
  void commitDeferred();
  void cancelDeferred();
  void flushDeferred();
  void setPage(VantrelKeyboardPage page);
  void toggleShift();
  void showAccents(const std::string& lowerLetter);
  void closeAccents();
  void startBackspaceRepeat();
  void stopBackspaceRepeat();
  void enter();
  void onXd();
  void toggleSplitView();
  void syncAutoCapitalizeShift();
  void queueShiftUi(VantrelShiftMode mode);
  void typeCharacter(const std::string& shown, bool letterPage);
  void bindTarget();
  void reportCancel(VantrelKeyboardKeyConfig& config);

  void onSpaceLongPressStart();
  void onSpaceLongPressMove(double dx, double dy);
  void onSpaceLongPressEnd();
  void moveCursorBy(int delta);
  void moveCursorByLines(int delta);
  void consumeSpaceScrubUndoIfNeeded();
  void dismissBySwipe();

  VantrelSoftKeyboard& keyboard_;
  VantrelKeyboardPage page_;
  bool splitView_;
  VantrelShiftMode shift_ = VantrelShiftMode::off;
  std::optional<std::chrono::steady_clock::time_point> lastShiftTap_;
  std::vector<std::string> accents_;
  platform::Timer backspaceDelay_, backspaceRepeat_;
  std::function<void()> deferred_;
  platform::Timer deferredTimer_;
  bool undoArmed_ = false;
  bool spaceJustInserted_ = false;
  bool inserting_ = false;
  sigc::connection targetChanged_;
  KeyboardTextTarget* boundTarget_ = nullptr;

  bool undoSpaceOnMove_ = false;
  bool scrubActive_ = false;
  int hSteps_ = 0, vSteps_ = 0;
  double scrubLineHeight_ = kDefaultScrubLineHeight;

  bool swipeTracking_ = false;
  double swipeX_ = 0, swipeY_ = 0;
};

}  // namespace vantrel
