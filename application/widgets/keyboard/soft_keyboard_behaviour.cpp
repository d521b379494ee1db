/*
 * Turns key contacts into text edits and keeps the state behind the keys: page, shift, open
 * accents, split layout and a running cursor scrub. configFor describes each key as a set of
 * callbacks chosen by the response speed; these end in insert() or backspace(), which build a
 * complete new value and hand it to the target through applyValue(). The target's change signal
 * then brings automatic capitals up to date, except during an insertion, which does so itself at
 * the end. State that alters the keys is set first and then shown by a queued rebuild.
 */
#include "application/widgets/keyboard/soft_keyboard_behaviour.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "application/core/keyboard/keyboard_text_rules.h"
#include "application/widgets/keyboard/keyboard_haptics.h"

namespace vantrel {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Converts the whole string, and the result may be longer than the input, as when "ß" becomes
// "SS". GLib hands over the buffer, which is freed after the copy.
std::string upperCase(const std::string& s) {
  gchar* up = g_utf8_strup(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(up);
  g_free(up);
  return out;
}

std::string lowerCase(const std::string& s) {
  gchar* down = g_utf8_strdown(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(down);
  g_free(down);
  return out;
}

// The caret: the extent clamped into the text, or the end without a valid selection.
int caretOf(const KeyboardTextValue& v) {
  const int length = static_cast<int>(v.text.size());
  return v.hasValidSelection() ? std::clamp(v.selectionExtent, 0, length) : length;
}

}  // namespace

// Page and split view start from the keyboard's inputs, so those must be filled in before this
// object is constructed.
SoftKeyboardBehaviour::SoftKeyboardBehaviour(VantrelSoftKeyboard& keyboard)
    : keyboard_(keyboard), page_(keyboard.inputs_.firstPage), splitView_(keyboard.inputs_.splitView) {
  bindTarget();
}

// The signal handler and all timers capture this object, so they have to stop before it goes away.
SoftKeyboardBehaviour::~SoftKeyboardBehaviour() {
  targetChanged_.disconnect();
  stopBackspaceRepeat();
  cancelDeferred();
}

KeyboardTextTarget* SoftKeyboardBehaviour::target() const { return keyboard_.inputs_.target; }

void SoftKeyboardBehaviour::bindTarget() {
  // The old connection is dropped first, or the previous field would go on driving the shift
  // state.
  targetChanged_.disconnect();
  boundTarget_ = target();
  if (boundTarget_)
    targetChanged_ = boundTarget_->connectChanged([this] {
      // One insertion can raise several change signals, some with the caret not yet placed. They
      // are ignored here, and insert() evaluates the finished state once.
      if (!inserting_) syncAutoCapitalizeShift();
    });
}

void SoftKeyboardBehaviour::inputsChanged(const VantrelSoftKeyboardInputs& before) {
  const auto& now = keyboard_.inputs_;
  // Followed only when the input itself changed, so a split the user toggled survives unrelated
  // updates.
  if (now.splitView != before.splitView) splitView_ = now.splitView;
  const bool newTarget = now.target != boundTarget_;
  // Binding comes before the shift update below, which reads the new field.
  if (newTarget) bindTarget();
  // A different field or first page starts afresh, even from caps lock. Merely switching automatic
  // capitals off drops a one-letter shift but leaves caps lock alone.
  if (newTarget || now.firstPage != before.firstPage) {
    page_ = now.firstPage;
    shift_ = VantrelShiftMode::off;
    accents_.clear();
    syncAutoCapitalizeShift();
  } else if (now.autoCapitalize != before.autoCapitalize) {
    if (now.autoCapitalize) syncAutoCapitalizeShift();
    else if (shift_ == VantrelShiftMode::once) shift_ = VantrelShiftMode::off;
  }
}

void SoftKeyboardBehaviour::afterFirstFrame() { syncAutoCapitalizeShift(); }

// --- editing ---

std::pair<int, int> SoftKeyboardBehaviour::selectionRange() const {
  if (!target()) return {0, 0};
  const auto v = target()->value();
  const int length = static_cast<int>(v.text.size());
  if (!v.hasValidSelection()) return {length, length};
  // Gives the ends in text order whichever way the selection was made: base 5 and extent 2 in a
  // long enough text become {2, 5}. Without a valid selection both ends are the end of the text,
  // and without a target they are 0.
  return {std::clamp(std::min(v.selectionBase, v.selectionExtent), 0, length),
          std::clamp(std::max(v.selectionBase, v.selectionExtent), 0, length)};
}

void SoftKeyboardBehaviour::applyValue(const KeyboardTextValue& value) {
  auto* t = target();
  if (!t) return;
  KeyboardTextValue v = value;
  v.composingStart = v.composingEnd = -1;  // the keyboard never composes
  t->applyUserEdit(v, "keyboard");
  // Typing into a field that lost focus gives it back. The owner's onChanged comes last, when the
  // edit and the focus request have been made.
  if (!t->hasFocus()) t->requestFocus();
  if (keyboard_.inputs_.onChanged) keyboard_.inputs_.onChanged();
}

void SoftKeyboardBehaviour::insert(const std::u16string& text, bool consumesShift) {
  if (!target()) return;
  // A one-letter shift is spent before the edit; the update after the edit may switch it on again,
  // for example where a new sentence begins.
  if (consumesShift && shift_ == VantrelShiftMode::once) queueShiftUi(VantrelShiftMode::off);
  const auto [start, end] = selectionRange();
  auto value = target()->value();
  // Replaces the selection, or inserts at the caret when it is empty. In "abcd" with 1 to 3
  // selected, typing x gives "axd" and a caret at 2.
  value.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
  const int caret = start + static_cast<int>(text.size());
  value.selectionBase = value.selectionExtent = caret;
  inserting_ = true;
  // The flag must be reset even when a handler throws; left set, it would block automatic capitals
  // from then on.
  try {
    applyValue(value);
  } catch (...) {
    inserting_ = false;
    throw;
  }
  inserting_ = false;
  // Has to follow the reset of inserting_, because the update returns at once while that flag is
  // set.
  syncAutoCapitalizeShift();
  // After certain symbols the keyboard goes back to letters by itself, if the setting asks for it.
  // The text rule decides which ones.
  if (keyboard_.inputs_.returnToLettersAfterSymbol &&
      (page_ == VantrelKeyboardPage::symbols || page_ == VantrelKeyboardPage::symbolsMore) &&
      inAppKeyboardReturnsToLettersAfter(keyboardUtf8(text)))
    setPage(VantrelKeyboardPage::letters);
}

// Deletes the selection, or the character before the caret when nothing is selected. An empty
// field or a caret at the start returns early, so no edit or onChanged is triggered.
void SoftKeyboardBehaviour::backspace() {
  if (!target()) return;
  auto value = target()->value();
  if (value.text.empty()) return;
  auto [start, end] = selectionRange();
  if (start == end) {
    if (start == 0) return;
    // A character made of a surrogate pair goes as a whole. With the units a, high, low and the
    // caret at 3, units 1 and 2 are erased and the caret lands at 1; removing just one would leave
    // broken text.
    const bool pair = start >= 2 && isLowSurrogate(value.text[static_cast<std::size_t>(start - 1)]) &&
                      isHighSurrogate(value.text[static_cast<std::size_t>(start - 2)]);
    end = start;
    start -= pair ? 2 : 1;
  }
  value.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  value.selectionBase = value.selectionExtent = start;
  applyValue(value);
}

void SoftKeyboardBehaviour::haptic() {
  if (keyboard_.inputs_.haptics) vantrelKeyboardSelectionClick();
}

void SoftKeyboardBehaviour::press(const std::function<void()>& action) {
  haptic();
  if (action) action();
}

// --- response speeds ---

void SoftKeyboardBehaviour::responseHandlers(VantrelKeyboardKeyConfig& config, std::function<void()> action,
                                             std::function<void()> onLongPress, bool conflictsWithLongPress) {
  // A conflict needs both the flag and an actual long-press handler. A letter without accents
  // passes an empty handler, so it acts on contact at the two faster speeds.
  const bool conflicts = conflictsWithLongPress && onLongPress;
  switch (keyboard_.inputs_.responseSpeed) {
    case InAppKeyboardResponseSpeed::normal:
      // The action waits for a completed tap, so a long press needs nothing taken back.
      config.onTap = [this, action] { press(action); };
      config.onLongPress = onLongPress;
      return;
    case InAppKeyboardResponseSpeed::fast:
      if (!conflicts) {
        // A letter still waiting from an earlier contact goes first, so text keeps contact order.
        config.onPointerDown = [this, action] {
          flushDeferred();
          undoArmed_ = false;
          press(action);
        };
        config.onLongPress = onLongPress;
        return;
      }
      // The contact only starts a short wait. The action runs when the wait ends, when the pointer
      // is released or when another contact flushes it, whichever comes first; a long press or a
      // cancel before that drops it.
      config.onPointerDown = [this, action] { scheduleDeferred(action); };
      config.onPointerUp = [this] { commitDeferred(); };
      config.onPointerCancel = [this] { cancelDeferred(); };
      config.onLongPress = [this, onLongPress] {
        cancelDeferred();
        onLongPress();
      };
      return;
    case InAppKeyboardResponseSpeed::fastest:
      if (!conflicts) {
        config.onPointerDown = [this, action] {
          undoArmed_ = false;
          press(action);
        };
        config.onLongPress = onLongPress;
        return;
      }
      // For a letter with accents, the plain letter is typed on contact and undoArmed_ remembers
      // it. If the contact turns into a long press, the letter is deleted again before the accents
      // open.
      config.onPointerDown = [this, action] {
        cancelDeferred();
        press(action);
        undoArmed_ = true;
      };
      config.onLongPress = [this, onLongPress] {
        if (undoArmed_) {
          // Disarmed before the deletion, so one contact is taken back once at most.
          undoArmed_ = false;
          backspace();
        }
        onLongPress();
      };
      return;
  }
}

void SoftKeyboardBehaviour::scheduleDeferred(std::function<void()> action) {
  // There is room for one waiting action. If b is touched while a still waits, a is typed now and
  // b starts its own wait, which keeps fast typing in order.
  flushDeferred();
  undoArmed_ = false;
  deferred_ = std::move(action);
  deferredTimer_ = platform::Timer::once(std::chrono::milliseconds(kDeferralMs), [this] {
    // The action is moved out before it runs, so the slot is free if the action leads back here. A
    // moved-from std::function has no specified content, hence the explicit reset.
    auto run = std::move(deferred_);
    deferred_ = nullptr;
    press(run);
  });
}

void SoftKeyboardBehaviour::flushDeferred() {
  // An active timer is the sign that something is waiting. If the wait already ended, releasing
  // the key finds it inactive and does not type the letter a second time.
  if (!deferredTimer_.isActive()) return;
  deferredTimer_.cancel();
  auto run = std::move(deferred_);
  deferred_ = nullptr;
  press(run);
}

void SoftKeyboardBehaviour::commitDeferred() { flushDeferred(); }

void SoftKeyboardBehaviour::cancelDeferred() {
  deferredTimer_.cancel();
  deferred_ = nullptr;
}

// --- pages, shift, accents ---

void SoftKeyboardBehaviour::setPage(VantrelKeyboardPage page) {
  // Changing the page counts as using the keyboard, so the field gets its focus back if it had
  // lost it.
  if (target() && !target()->hasFocus()) target()->requestFocus();
  page_ = page;
  accents_.clear();
  // Shift exists on the letter page only; leaving that page also ends caps lock.
  if (page != VantrelKeyboardPage::letters) shift_ = VantrelShiftMode::off;
  keyboard_.queueRebuild();
  // Runs after page_ is set, because the update does nothing on other pages.
  if (page == VantrelKeyboardPage::letters) syncAutoCapitalizeShift();
}

// One tap switches between off and one-letter shift, a second within kShiftDoubleTapMs locks, and
// a tap while locked unlocks. If automatic capitals had already switched shift on, the first tap
// turns it off and a quick second one still locks.
void SoftKeyboardBehaviour::toggleShift() {
  closeAccents();
  const auto now = platform::clock().steadyNow();
  if (shift_ == VantrelShiftMode::locked) {
    shift_ = VantrelShiftMode::off;
  } else if (lastShiftTap_ && now - *lastShiftTap_ <= std::chrono::milliseconds(kShiftDoubleTapMs)) {
    shift_ = VantrelShiftMode::locked;
  } else {
    shift_ = shift_ == VantrelShiftMode::once ? VantrelShiftMode::off : VantrelShiftMode::once;
  }
  // Recorded for the unlocking tap as well, so another tap soon after it locks again.
  lastShiftTap_ = now;
  keyboard_.queueRebuild();
}

void SoftKeyboardBehaviour::queueShiftUi(VantrelShiftMode mode) {
  // Setting the current mode again causes no rebuild; this matters because the automatic update
  // runs on every caret or text signal it is not told to skip.
  if (mode == shift_) return;
  shift_ = mode;
  keyboard_.queueRebuild();  // one redraw per frame, and only while the keyboard exists
}

// Recomputes shift from the text before the caret. Caps lock is left alone, but a one-letter shift
// set by hand is overwritten at the next caret move or text change.
void SoftKeyboardBehaviour::syncAutoCapitalizeShift() {
  if (!keyboard_.inputs_.autoCapitalize || inserting_ || page_ != VantrelKeyboardPage::letters ||
      shift_ == VantrelShiftMode::locked || !target())
    return;
  const auto v = target()->value();
  const auto [start, end] = selectionRange();
  // With text selected there is no single caret to judge by, so shift keeps its state.
  if (start != end) return;
  queueShiftUi(shouldAutoCapitalizeFirstLetter(v.text, start) ? VantrelShiftMode::once : VantrelShiftMode::off);
}

void SoftKeyboardBehaviour::showAccents(const std::string& lowerLetter) {
  haptic();
  // The accent table is looked up by the lower-case letter, and the results are raised to upper
  // case while shift or caps lock is on.
  auto list = softKeyboardAccentsFor(lowerLetter);
  if (shift_ != VantrelShiftMode::off)
    for (auto& accent : list) accent = upperCase(accent);
  accents_ = std::move(list);
  keyboard_.queueRebuild();
}

void SoftKeyboardBehaviour::closeAccents() {
  // Nothing open means nothing to redraw; toggleShift calls this on each tap.
  if (accents_.empty()) return;
  accents_.clear();
  keyboard_.queueRebuild();
}

void SoftKeyboardBehaviour::typeCharacter(const std::string& shown, bool letterPage) {
  // Symbols and digits go in as shown and do not use up shift.
  if (!letterPage) {
    insert(keyboardUtf16(shown));
    return;
  }
  // The case of the moment, not of the last redraw.
  const std::string lower = lowerCase(shown);
  // The case is worked out before insert() runs and spends the one-letter shift. A key still
  // labelled "A" therefore types "a" if shift went off since it was drawn.
  insert(keyboardUtf16(shift_ != VantrelShiftMode::off ? upperCase(lower) : lower), true);
}

// --- backspace, enter, xD, split ---

void SoftKeyboardBehaviour::startBackspaceRepeat() {
  // Stopping first ensures that two repeats never run side by side. The first timer waits out the
  // initial delay, then starts the periodic one.
  stopBackspaceRepeat();
  backspaceDelay_ = platform::Timer::once(std::chrono::milliseconds(kBackspaceDelayMs), [this] {
    backspaceRepeat_ = platform::Timer::periodic(std::chrono::milliseconds(kBackspaceRepeatMs), [this] { backspace(); });
  });
}

void SoftKeyboardBehaviour::stopBackspaceRepeat() {
  // Both are cancelled because a release can come during the delay or during the repeat.
  backspaceDelay_.cancel();
  backspaceRepeat_.cancel();
}

void SoftKeyboardBehaviour::enter() {
  // With a submit handler no line feed is typed. That handler may change things, so the target is
  // looked up again before focus is requested.
  if (keyboard_.inputs_.onSubmit) keyboard_.inputs_.onSubmit();
  else insert(u"\n");
  if (target() && !target()->hasFocus()) target()->requestFocus();
}

void SoftKeyboardBehaviour::onXd() {
  if (!target()) return;
  const auto [start, end] = selectionRange();
  const auto action = resolveInAppXdAction(target()->value().text, start, end);
  // The rule decides from the text and selection whether to send or to insert something else. When
  // sending, "xD" is inserted first, so it is already in the field when the owner is asked to
  // send.
  if (action.kind == InAppXdActionKind::send) {
    insert(u"xD");
    if (keyboard_.inputs_.onSendRequest) keyboard_.inputs_.onSendRequest();
    return;
  }
  insert(action.text);
}

void SoftKeyboardBehaviour::toggleSplitView() {
  // Split view can be toggled only in the wide layout. The new state is stored before the owner
  // hears of it.
  if (!keyboard_.wide_) return;
  splitView_ = !splitView_;
  keyboard_.queueRebuild();
  if (keyboard_.inputs_.onSplitViewChanged) keyboard_.inputs_.onSplitViewChanged(splitView_);
  haptic();
}

// --- key descriptions ---

VantrelKeyboardKeyConfig SoftKeyboardBehaviour::configFor(const SoftKeyModel& m, double height) {
  VantrelKeyboardKeyConfig config;
  config.height = height;
  config.functional = m.functional;
  config.elongated = m.elongated;
  config.semanticLabel = m.semanticLabel;
  config.hint = m.hint;
  switch (m.kind) {
    case SoftKeyKind::character: {
      config.label = m.label;
      const bool letterPage = page_ == VantrelKeyboardPage::letters;
      // Keys may show capitals, so accents are looked up in lower case. Other pages get an empty
      // list and with it no long press.
      const std::string lower = lowerCase(m.label);
      const auto accents = letterPage ? softKeyboardAccentsFor(lower) : std::vector<std::string>{};
      std::function<void()> longPress;
      if (!accents.empty()) longPress = [this, lower] { showAccents(lower); };
      // The label is captured by value, because the handler lives on after the model reference
      // passed in here.
      responseHandlers(config, [this, label = m.label, letterPage] { typeCharacter(label, letterPage); }, longPress, true);
      break;
    }
    case SoftKeyKind::spacer: break;
    case SoftKeyKind::shift:
      config.icon = shift_ == VantrelShiftMode::locked ? VantrelKeyIcon::capsLock : VantrelKeyIcon::shift;
      config.semanticLabel = shift_ == VantrelShiftMode::locked ? "Caps lock" : "Shift";
      config.highlighted = shift_ != VantrelShiftMode::off;
      responseHandlers(config, [this] { toggleShift(); }, nullptr, false);
      break;
    case SoftKeyKind::backspace:
      config.icon = VantrelKeyIcon::backspace;
      // A waiting letter must go in before the deletion. With "ab" typed and c waiting, flushing
      // gives "abc" and the deletion "ab"; in the other order b would be lost and c would follow.
      config.onPointerDown = [this] {
        flushDeferred();
        haptic();
        backspace();
        startBackspaceRepeat();
      };
      config.onPointerUp = [this] { stopBackspaceRepeat(); };
      config.onPointerCancel = [this] { stopBackspaceRepeat(); };
      break;
    case SoftKeyKind::page: {
      config.label = m.label;
      std::function<void()> longPress;
      if (m.splitToggle) longPress = [this] { toggleSplitView(); };
      // A page key that also toggles the split is marked as conflicting, so at the fast speed its
      // page change waits and a long press can cancel it.
      responseHandlers(config, [this, target = m.target] { setPage(target); }, longPress, m.splitToggle);
      break;
    }
    case SoftKeyKind::emoji:
      config.icon = VantrelKeyIcon::emoji;
      responseHandlers(config, [this] {
        if (keyboard_.inputs_.onEmojiRequest) keyboard_.inputs_.onEmojiRequest();
      }, nullptr, false);
      break;
    case SoftKeyKind::space:
      config.caption = "Vantrel";
      // Space sets its own handlers, because its long press moves the cursor and may have to take
      // back a space typed on contact. At normal speed the space comes with the tap, so there is
      // none to take back.
      switch (keyboard_.inputs_.responseSpeed) {
        case InAppKeyboardResponseSpeed::normal: config.onTap = [this] { press([this] { insert(u" "); }); }; break;
        case InAppKeyboardResponseSpeed::fast:
          config.onPointerDown = [this] {
            scheduleDeferred([this] {
              insert(u" ");
              // Tells a long press in the same contact that its space is already in the text.
              spaceJustInserted_ = true;
            });
          };
          config.onPointerUp = [this] {
            // Commit first, then clear: the committed action sets the flag itself, and in the
            // other order it would still be set after the release.
            commitDeferred();
            spaceJustInserted_ = false;
          };
          config.onPointerCancel = [this] {
            cancelDeferred();
            spaceJustInserted_ = false;
          };
          break;
        case InAppKeyboardResponseSpeed::fastest:
          config.onPointerDown = [this] {
            undoArmed_ = false;
            press([this] {
              insert(u" ");
              spaceJustInserted_ = true;
            });
          };
          config.onPointerUp = [this] { spaceJustInserted_ = false; };
          config.onPointerCancel = [this] { spaceJustInserted_ = false; };
          break;
      }
      config.onLongPressStart = [this] { onSpaceLongPressStart(); };
      config.onLongPressMoveUpdate = [this](double dx, double dy) { onSpaceLongPressMove(dx, dy); };
      config.onLongPressEnd = [this] { onSpaceLongPressEnd(); };
      config.onLongPressCancel = [this] { onSpaceLongPressEnd(); };
      break;
    case SoftKeyKind::xd:
      config.label = m.label;
      // Only a long-press handler is set, and press() adds the haptic.
      config.onLongPress = [this] { press([this] { onXd(); }); };
      break;
    case SoftKeyKind::enter:
      config.icon = VantrelKeyIcon::enter;
      config.primary = true;
      responseHandlers(config, [this] { enter(); }, nullptr, false);
      break;
  }
  // Comes after the switch because it wraps whichever cancel handler the case has set.
  reportCancel(config);
  return config;
}

// A cancelled mouse contact also ends the swipe and the keyboard's contact (touches end there).
void SoftKeyboardBehaviour::reportCancel(VantrelKeyboardKeyConfig& config) {
  // The earlier handler is moved into the new one before being replaced, so both run. Keys without
  // one pass an empty function, which is why it is tested.
  config.onPointerCancel = [this, own = std::move(config.onPointerCancel)] {
    if (own) own();
    onDismissPointerUp();
    keyboard_.contactEnds(nullptr, true);
  };
}

VantrelKeyboardKeyConfig SoftKeyboardBehaviour::accentConfig(const std::string& accent, double height) {
  VantrelKeyboardKeyConfig config;
  config.label = accent;
  config.height = height;
  // Accents follow the response speed but have no long press, so nothing is delayed. Picking one
  // also spends a one-letter shift and closes the row.
  responseHandlers(config, [this, accent] {
    insert(keyboardUtf16(accent), true);
    closeAccents();
  }, nullptr, false);
  reportCancel(config);
  return config;
}

VantrelKeyboardKeyConfig SoftKeyboardBehaviour::accentCloseConfig(double height) {
  VantrelKeyboardKeyConfig config;
  config.icon = VantrelKeyIcon::close;
  config.semanticLabel = "Close accents";
  config.functional = true;
  config.height = height;
  // Closing waits for a full tap at all response speeds.
  config.onTap = [this] { closeAccents(); };
  reportCancel(config);
  return config;
}

// --- space bar scrub ---

void SoftKeyboardBehaviour::onSpaceLongPressStart() {
  // A space still waiting at this point is dropped, since the contact has turned into a scrub.
  cancelDeferred();
  // A space already typed is not removed yet, only marked. Holding the bar without moving keeps
  // it; the first step of movement deletes it.
  undoSpaceOnMove_ = spaceJustInserted_;
  spaceJustInserted_ = false;
  undoArmed_ = false;
  scrubActive_ = true;
  hSteps_ = vSteps_ = 0;
  const auto lineHeight = target() ? target()->preferredLineHeight() : std::nullopt;
  // The line height is fixed for the whole scrub; a field that cannot tell, or reports none, gets
  // the default.
  scrubLineHeight_ = lineHeight && *lineHeight > 0 ? *lineHeight : kDefaultScrubLineHeight;
  haptic();
  if (target() && !target()->hasFocus()) target()->requestFocus();
}

void SoftKeyboardBehaviour::onSpaceLongPressMove(double dx, double dy) {
  if (!scrubActive_ || !target()) return;
  // dx and dy are totals since the long press began. Truncation towards zero leaves a dead zone of
  // one step either way, and only the difference to the last count is applied: going from 2.5 to
  // 4.1 steps moves the cursor by 2.
  const int h = static_cast<int>(std::trunc(dx / kScrubStepPx));
  const int v = static_cast<int>(std::trunc(dy / scrubLineHeight_));
  if (h == hSteps_ && v == vSteps_) return;
  // Happens before the caret is read, because deleting the space shifts it; otherwise that shift
  // would be counted as cursor travel below.
  consumeSpaceScrubUndoIfNeeded();
  const int previousH = hSteps_, previousV = vSteps_;
  hSteps_ = h;
  vSteps_ = v;
  const int before = caretOf(target()->value());
  if (v != previousV) moveCursorByLines(v - previousV);
  if (h != previousH) moveCursorBy(h - previousH);
  if (keyboard_.inputs_.haptics) {
    const int after = caretOf(target()->value());
    // Gives one click for each UTF-16 unit between the old and the new caret, so a jump between
    // lines can produce many.
    for (int i = std::abs(after - before); i > 0; --i) vantrelKeyboardSelectionClick();
  }
}

void SoftKeyboardBehaviour::onSpaceLongPressEnd() {
  undoSpaceOnMove_ = false;
  scrubActive_ = false;
  hSteps_ = vSteps_ = 0;
}

void SoftKeyboardBehaviour::consumeSpaceScrubUndoIfNeeded() {
  if (!undoSpaceOnMove_) return;
  undoSpaceOnMove_ = false;
  backspace();
}

void SoftKeyboardBehaviour::moveCursorBy(int delta) {
  if (delta == 0 || !target()) return;
  const auto value = target()->value();
  const int length = static_cast<int>(value.text.size());
  const int c = caretOf(value);
  // The caret stops at the ends of the text: at 4 of 5, a delta of 3 gives 5. If it does not move,
  // no edit is applied and onChanged stays silent.
  const int t = std::clamp(c + delta, 0, length);
  if (t != c) applyValue(KeyboardTextValue::collapsed(value.text, t));
}

// Moves by lines as displayed when the field can report its geometry, so wrapped lines count.
// Otherwise, or if the geometry leads back to the same place, it moves by line feeds.
void SoftKeyboardBehaviour::moveCursorByLines(int delta) {
  if (delta == 0 || !target()) return;
  auto* field = target();
  const auto value = field->value();
  const int length = static_cast<int>(value.text.size());
  const int c = caretOf(value);
  const auto rect = field->caretRect(c);
  const auto lineHeight = field->preferredLineHeight();
  if (rect && lineHeight) {
    const double x = rect->get_x();
    // Aims from the middle of the caret, which tolerates small differences in line height. A caret
    // at y 40 and 20 high with 20 px lines and delta -1 gives y 30, the middle of the line above.
    const double y = rect->get_y() + rect->get_height() / 2.0 + delta * *lineHeight;
    if (const auto at = field->offsetAtPoint(x, y)) {
      const int position = std::clamp(*at, 0, length);
      if (position != c) {
        applyValue(KeyboardTextValue::collapsed(value.text, position));
        return;
      }
    }
  }
  const int moved = spaceScrubMoveByHardLines(value.text, c, delta);
  if (moved != c) applyValue(KeyboardTextValue::collapsed(value.text, moved));
}

// Moves between lines separated by line feeds, keeping the column where the line is long enough.
// In "abcd\nxy" from caret 3 one line down, the column is 3, the next line spans 5 to 7, and 8 is
// clamped to 7.
int SoftKeyboardBehaviour::spaceScrubMoveByHardLines(std::u16string_view text, int caret, int lines) {
  const int length = static_cast<int>(text.size());
  const int clamped = std::clamp(caret, 0, length);
  if (lines == 0 || text.empty()) return clamped;
  auto lastFeedAtOrBefore = [&](int i) {
    for (; i >= 0; --i)
      if (text[static_cast<std::size_t>(i)] == u'\n') return i;
    return -1;
  };
  auto firstFeedAtOrAfter = [&](int i) {
    for (; i < length; ++i)
      if (text[static_cast<std::size_t>(i)] == u'\n') return i;
    return length;
  };
  int r = clamped;
  for (int n = std::abs(lines); n > 0; --n) {
    // The search starts before the caret because a line feed at the caret ends the current line
    // rather than starting it.
    const int start = r == 0 ? 0 : lastFeedAtOrBefore(r - 1) + 1;
    const int end = firstFeedAtOrAfter(r);
    // Taken again for each line from the clamped position, so passing through a short line gives
    // up the original column.
    const int column = r - start;
    if (lines < 0) {
      // On the first line, and likewise on the last when going down, the caret stays where the
      // earlier steps left it.
      if (start == 0) break;
      // The feed at start - 1 ends the previous line, so the search for that line's start begins
      // one before it. In "ab\ncd" from caret 4, start is 3, the previous line spans 0 to 2, and
      // the caret goes to 1.
      const int previousStart = start == 1 ? 0 : lastFeedAtOrBefore(start - 2) + 1;
      const int previousEnd = start - 1;
      r = std::clamp(previousStart + column, previousStart, previousEnd);
    } else {
      if (end == length) break;
      const int nextStart = end + 1;
      const int nextEnd = firstFeedAtOrAfter(nextStart);
      r = std::clamp(nextStart + column, nextStart, nextEnd);
    }
  }
  return r;
}

// --- dismiss swipe ---

void SoftKeyboardBehaviour::onDismissPointerDown(double x, double y) {
  swipeTracking_ = true;
  swipeX_ = x;
  swipeY_ = y;
}

void SoftKeyboardBehaviour::onDismissPointerMove(double x, double y) {
  // A scrub also moves the pointer downwards, so it must not be taken for a dismissal.
  if (!swipeTracking_ || scrubActive_) return;
  const double dy = y - swipeY_, dx = std::abs(x - swipeX_);
  // The movement must be long enough and clearly downward: with 50 px sideways it has to exceed 60
  // px down.
  if (dy >= kSwipeDismissPx && dy > 1.2 * dx) {
    // Tracking ends with the first match, so further moves of the same contact do not dismiss
    // again.
    swipeTracking_ = false;
    dismissBySwipe();
  }
}

void SoftKeyboardBehaviour::onDismissPointerUp() { swipeTracking_ = false; }

void SoftKeyboardBehaviour::dismissBySwipe() {
  // The host may take the keyboard down at once; the keys' handlers are still on the stack, so
  // the dismissal runs from the main loop, and never once the keyboard is gone.
  keyboard_.queueDismiss();
}

}  // namespace vantrel
