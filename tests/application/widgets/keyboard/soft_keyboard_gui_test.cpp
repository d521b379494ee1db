// The built-in keyboard under a real display: real pointer events on its keys type into real
// GtkTextView and GtkEntry fields; timers run on the fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "application/widgets/keyboard/soft_keyboard_behaviour.h"
#include "soft_keyboard_fixture.h"

using namespace vantrel;
using namespace std::chrono_literals;
using keyboardtest::Field;
using testsupport::pumpUntilIdle;

namespace {

// Types on the built-in keyboard through key events and reads the result back from the text field,
// the keyboard's shift mode and page, and the callbacks given in its inputs. The class adds
// nothing to the shared fixture and only gives these tests their own suite name. A test first
// calls show() with its inputs, then looks keys up by their current name and taps, holds or
// touches them. Delays such as the long press, deferred letters and backspace repeat pass only
// when the test advances the fake clock. After a change that redraws keys, the event loop is
// pumped before new ones are looked up.
class SoftKeyboardGuiTest : public keyboardtest::SoftKeyboardGuiTest {};

}  // namespace

TEST_F(SoftKeyboardGuiTest, TappedKeysTypeIntoATextViewWithSentenceCapitals) {
  // Built directly rather than with plain(), whose inputs leave an empty field in lower case;
  // automatic capitals are what this test is about.
  VantrelSoftKeyboardInputs in;
  in.splitView = false;
  show(in);
  // An empty field opens with shift once.
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::once);
  EXPECT_EQ(key("h")->config().label, "H");
  type("hi");
  EXPECT_EQ(text(), "Hi");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off);
  EXPECT_EQ(key("h")->config().label, "h");
  tap(".");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off) << "right after a full stop";
  // The space after the full stop turns shift on once, so the o that follows arrives as a capital.
  type(" o");
  EXPECT_EQ(text(), "Hi. O");
  tap("Enter");
  EXPECT_EQ(text(), "Hi. O\n");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::once) << "after a line feed";
  EXPECT_TRUE(target_->hasFocus());
  // A caret moved into a word by the user turns it off.
  setText(u"Hello", 2);
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off);
}

TEST_F(SoftKeyboardGuiTest, ShiftDoubleTapLocksWithin360Milliseconds) {
  show(plain());
  tap("Shift");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::once);
  // Exactly 360 ms still counts as a double tap; the 361 ms further down is the first gap that
  // does not.
  clock_.advance(360ms);
  tap("Shift");
  ASSERT_EQ(keyboard_->shiftMode(), VantrelShiftMode::locked);
  EXPECT_TRUE(key("Caps lock"));
  type("ab");
  EXPECT_EQ(text(), "AB") << "caps lock stays through letters";
  clock_.advance(1000ms);
  // The shift key changes its name while locked, so it has to be looked up as Caps lock here.
  tap("Caps lock");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off) << "a third tap";
  // A long pause keeps the next tap from pairing with the one that ended caps lock.
  clock_.advance(2000ms);
  tap("Shift");
  clock_.advance(361ms);
  tap("Shift");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off) << "361 ms apart: once, then off";
  // Leaving the letters page turns caps lock off.
  clock_.advance(2000ms);
  // No clock time passes between these two taps, so they lock.
  tap("Shift");
  tap("Shift");
  ASSERT_EQ(keyboard_->shiftMode(), VantrelShiftMode::locked);
  tap("?123");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off);
}

TEST_F(SoftKeyboardGuiTest, LongPressOpensTheAccentStripAtEverySpeed) {
  struct Case {
    InAppKeyboardResponseSpeed speed;
    std::string beforeStrip;  // what a held e leaves when the strip opens
  } cases[] = {{InAppKeyboardResponseSpeed::normal, ""},
               {InAppKeyboardResponseSpeed::fast, "e"},  // typed at 110 ms, before the long press
               {InAppKeyboardResponseSpeed::fastest, ""}};  // typed on contact, withdrawn by the long press
  for (const auto& c : cases) {
    show(plain(c.speed));
    auto* e = key("e");
    ASSERT_TRUE(e);
    pointer(*e, GDK_BUTTON_PRESS);
    if (c.speed == InAppKeyboardResponseSpeed::fastest) {
      EXPECT_EQ(text(), "e") << "typed on contact";
    }
    // One advance covers the whole long press. At fast speed the 110 ms timer fires on the way,
    // which is why the e is already in the field when the strip opens.
    clock_.advance(std::chrono::milliseconds(VantrelKeyboardKey::kLongPressMs));
    ASSERT_TRUE(pumpUntilIdle());
    // Letting go after a long press must not type the base letter as well, so the text is checked
    // only after the release.
    pointer(*e, GDK_BUTTON_RELEASE);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(text(), c.beforeStrip);
    EXPECT_EQ(keyboard_->accents(), (std::vector<std::string>{"é", "è", "ê", "ë"}));
    clock_.advance(200ms);
    tap("é");
    // At fast speed the earlier e stays and the accent is added behind it, giving eé; at the other
    // two speeds the field holds only é.
    EXPECT_EQ(text(), c.beforeStrip + "é");
    EXPECT_TRUE(keyboard_->accents().empty()) << "picking closes the strip";
    // The close button closes it without typing; the shift key closes it too.
    hold("o");
    pointer(*key("o"), GDK_BUTTON_RELEASE);
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_EQ(keyboard_->accents().size(), 7u);
    // What the field holds at this point depends on the speed, so the close button is checked
    // against a snapshot.
    const std::string before = text();
    tap("Close accents");
    EXPECT_TRUE(keyboard_->accents().empty());
    EXPECT_EQ(text(), before);
    // Starts the next speed with an empty field and a new keyboard. SetUp comes last so that
    // gtest's own TearDown has a fixture to take down.
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, AccentsFollowShift) {
  show(plain());
  tap("Shift");
  // Opening the strip keeps the single shift in force; only picking an accent uses it up.
  auto& a = hold("a");
  pointer(a, GDK_BUTTON_RELEASE);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_FALSE(keyboard_->accents().empty());
  EXPECT_EQ(keyboard_->accents().front(), "Á");
  tap("Á");
  EXPECT_EQ(text(), "Á");
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off) << "the accent used up the shift";
}

TEST_F(SoftKeyboardGuiTest, FastSpeedDefersLettersWith110Milliseconds) {
  show(plain(InAppKeyboardResponseSpeed::fast));
  // A quick tap types on release.
  auto* a = key("a");
  pointer(*a, GDK_BUTTON_PRESS);
  clock_.advance(50ms);
  EXPECT_EQ(text(), "");
  pointer(*a, GDK_BUTTON_RELEASE);
  EXPECT_EQ(text(), "a");
  // A held press types at 110 ms.
  pointer(*a, GDK_BUTTON_PRESS);
  // 109 ms is one short of the limit, so the field still shows just the letter from the first tap.
  clock_.advance(109ms);
  EXPECT_EQ(text(), "a");
  clock_.advance(1ms);
  EXPECT_EQ(text(), "aa");
  pointer(*a, GDK_BUTTON_RELEASE);
  EXPECT_EQ(text(), "aa") << "nothing waits any more";
  // Contacts in quick succession arrive in contact order, also with a key without accents.
  auto* e = key("e");
  auto* b = key("b");
  pointer(*a, GDK_BUTTON_PRESS);
  // The contact on e first lets the waiting a in, turning aa into aaa, and e then starts to wait
  // itself.
  pointer(*e, GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "aaa");
  // b has no accents and so nothing to wait for: it flushes the e and types at once, which gives
  // aaaeb.
  pointer(*b, GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "aaaeb");
  for (auto* k : {a, e, b}) pointer(*k, GDK_BUTTON_RELEASE);
  clock_.advance(200ms);
  EXPECT_EQ(text(), "aaaeb");
  // Backspace first lets a waiting letter in, then deletes it.
  pointer(*a, GDK_BUTTON_PRESS);
  auto* backspace = key("Backspace");
  // The a goes in and is deleted again, so the text looks untouched. Had the deletion come first,
  // the b would be lost and the a would follow, leaving aaaea.
  pointer(*backspace, GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "aaaeb");
  pointer(*backspace, GDK_BUTTON_RELEASE);
  pointer(*a, GDK_BUTTON_RELEASE);
  clock_.advance(200ms);
  EXPECT_EQ(text(), "aaaeb");
}

// Fingers overlap when typing fast: each key follows its own touch.
TEST_F(SoftKeyboardGuiTest, OverlappingTouchesEachType) {
  for (auto speed : {InAppKeyboardResponseSpeed::normal, InAppKeyboardResponseSpeed::fastest}) {
    show(plain(speed));
    // The host's contact mark: down with the first finger, up with the last.
    std::vector<std::string> contact;
    keyboard_->signal_pointer_down().connect([&] { contact.push_back("down"); });
    keyboard_->signal_pointer_up().connect([&] { contact.push_back("up"); });
    keyboard_->signal_pointer_cancel().connect([&] { contact.push_back("cancel"); });
    auto* a = key("a");
    auto* s = key("s");
    // The second touch begins before the first ends. The sequence numbers 1 and 2 tell them apart,
    // and both letters must still arrive in contact order.
    touch(*a, GDK_TOUCH_BEGIN, 1);
    touch(*s, GDK_TOUCH_BEGIN, 2);
    touch(*a, GDK_TOUCH_END, 1);
    touch(*s, GDK_TOUCH_END, 2);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(text(), "as");
    // A touch that ends elsewhere than it began on the same key never types.
    touch(*a, GDK_TOUCH_BEGIN, 3);
    // Number 4 never began on this key, so its end is ignored and touch 3 stays open until the
    // cancel.
    touch(*a, GDK_TOUCH_END, 4);
    touch(*a, GDK_TOUCH_CANCEL, 3);
    ASSERT_TRUE(pumpUntilIdle());
    // At normal speed the letter would come only with a matching release, so none is typed. At
    // fastest speed it went in on contact, and the cancel does not take it back.
    EXPECT_EQ(text(), speed == InAppKeyboardResponseSpeed::normal ? "as" : "asa");
    // The two overlapping touches count as one contact, hence a single down and up; the third
    // touch adds its own down and closes with cancel.
    EXPECT_EQ(contact, (std::vector<std::string>{"down", "up", "down", "cancel"}));
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, HeldBackspaceRepeatsAfter420MsEvery55Ms) {
  show(plain());
  setText(u"abcdefgh", 8);
  const int& clicks = countHaptics();
  auto* backspace = key("Backspace");
  pointer(*backspace, GDK_BUTTON_PRESS);
  EXPECT_EQ(text(), "abcdefg");
  // The first repeat is due one interval after the initial delay, at 420 + 55 = 475 ms, so nothing
  // more is deleted at 474 ms.
  clock_.advance(474ms);
  EXPECT_EQ(text(), "abcdefg");
  clock_.advance(1ms);
  EXPECT_EQ(text(), "abcdef") << "the second deletion comes 475 ms after contact";
  // Two more intervals of 55 ms remove two letters, the f and the e.
  clock_.advance(110ms);
  EXPECT_EQ(text(), "abcd");
  pointer(*backspace, GDK_BUTTON_RELEASE);
  clock_.advance(500ms);
  EXPECT_EQ(text(), "abcd");
  EXPECT_EQ(clicks, 1) << "repeats give no feedback";
}

// The same edits against both toolkit fields, with selections and characters beyond one unit.
TEST_F(SoftKeyboardGuiTest, EditsReachBothFieldKinds) {
  // base and extent are the selection's ends in UTF-16 units, and base may be the larger one.
  // caret is where the collapsed selection must stand after the tap.
  struct Edit {
    std::u16string text;
    int base, extent;
    std::string key;
    std::u16string want;
    int caret;
  };
  const std::vector<Edit> edits = {
      {u"hello", 1, 4, "x", u"hxo", 2},                       // a letter replaces the selection
      {u"hello", 4, 1, "Backspace", u"ho", 1},                 // so does backspace (reversed selection)
      {u"hello", 2, 2, "Backspace", u"hllo", 1},               // one unit before the caret
      {u"a\U0001F600", 3, 3, "Backspace", u"a", 1},            // a surrogate pair goes whole
      {u"\U0001F1ED\U0001F1FA", 4, 4, "Backspace", u"\U0001F1ED", 2},  // a flag loses one indicator
      {u"", 0, 0, "Backspace", u"", 0},
      {u"ab", 0, 0, "Backspace", u"ab", 0},
      {u"\U0001F600b", 2, 2, "c", u"\U0001F600cb", 3},        // offsets count UTF-16 units
  };
  // GTK counts text positions in characters, not UTF-16 units. In the last case offset 2, behind
  // the two-unit emoji, is position 1 in the widget, and after the c the caret has to be reported
  // as 3.
  for (Field field : {Field::textView, Field::entry}) {
    show(plain(), 420, 800, field);
    for (const auto& e : edits) {
      target_->setValue({.text = e.text, .selectionBase = e.base, .selectionExtent = e.extent});
      ASSERT_TRUE(pumpUntilIdle());
      tap(e.key);
      const auto v = target_->value();
      EXPECT_EQ(v.text, e.want) << e.key << (field == Field::entry ? " entry" : " text view");
      EXPECT_EQ(v.selectionBase, e.caret);
      EXPECT_EQ(v.selectionExtent, e.caret);
      EXPECT_EQ(target_->lastEditCause(), "") << "the cause lasts for the edit only";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, EditsRunTheFieldsOwnFilters) {
  show(plain(), 420, 800, Field::entry);
  // The fourth letter finds the entry full, so it is dropped and the caret stays at 3.
  entry_->set_max_length(3);
  std::vector<std::string> causes;
  // The cause has to be read inside the signal handler, because it is cleared once the edit is
  // over.
  entry_->signal_changed().connect([&] { causes.push_back(target_->lastEditCause()); });
  type("abcd");
  EXPECT_EQ(text(), "abc") << "the entry's limit holds for keyboard input";
  EXPECT_EQ(caret(), 3);
  // Stops the test before front() would be called on an empty vector.
  ASSERT_FALSE(causes.empty());
  EXPECT_EQ(causes.front(), "keyboard");
}

TEST_F(SoftKeyboardGuiTest, SymbolsReturnToLettersAfterTheListedSymbols) {
  for (bool returnToLetters : {true, false}) {
    auto in = plain();
    in.returnToLettersAfterSymbol = returnToLetters;
    show(in);
    tap("?123");
    ASSERT_EQ(keyboard_->page(), VantrelKeyboardPage::symbols);
    // The digit and the bracket keep the symbols page open; only the @ leads back to the letters,
    // and only with the option on.
    tap("1");
    tap("(");
    EXPECT_EQ(keyboard_->page(), VantrelKeyboardPage::symbols);
    tap("@");
    EXPECT_EQ(text(), "1(@");
    EXPECT_EQ(keyboard_->page(), returnToLetters ? VantrelKeyboardPage::letters : VantrelKeyboardPage::symbols);
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, PageKeysWalkThePages) {
  show(plain());
  struct Step {
    std::string key;
    VantrelKeyboardPage page;
  } steps[] = {{"?123", VantrelKeyboardPage::symbols},     {"=\\<", VantrelKeyboardPage::symbolsMore},
               {"?123", VantrelKeyboardPage::symbols},     {"Numeric keypad", VantrelKeyboardPage::numeric},
               {"!?#", VantrelKeyboardPage::symbols},      {"Numeric keypad", VantrelKeyboardPage::numeric},
               {"ABC", VantrelKeyboardPage::letters}};
  // The steps form one walk: each key is looked up on the page the previous step opened, so their
  // order matters.
  for (const auto& s : steps) {
    tap(s.key);
    EXPECT_EQ(keyboard_->page(), s.page) << s.key;
  }
  // On the letters page the Emoji key takes the place that the keypad key has among the symbols.
  EXPECT_TRUE(key("Emoji"));
  EXPECT_FALSE(key("Numeric keypad"));
}

TEST_F(SoftKeyboardGuiTest, XdKeyInsertsOrSendsOnLongPress) {
  struct Case {
    std::u16string before;
    std::string after;
    int sends;
  } cases[] = {{u"", "xD", 1}, {u"ok", "ok xD", 0}, {u"ok ", "ok xD", 0}};
  // In an empty field the long press inserts xD and also asks to send. After text it only inserts,
  // putting a space in front unless there already is one.
  for (const auto& c : cases) {
    show(plain());
    // The caret goes to the end of the text, counted in UTF-16 units.
    setText(c.before, static_cast<int>(c.before.size()));
    tap("xD. Long-press to insert");
    EXPECT_EQ(keyboardUtf16(text()), c.before) << "a tap does nothing";
    auto& xd = hold("xD. Long-press to insert");
    pointer(xd, GDK_BUTTON_RELEASE);
    EXPECT_EQ(text(), c.after);
    EXPECT_EQ(sendRequests_, c.sends);
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, EnterRunsTheSubmitActionWhenGiven) {
  int submits = 0;
  auto in = plain();
  in.onSubmit = [&] { ++submits; };
  show(in);
  type("a");
  // With a submit action given, Enter calls it and adds no line feed, so the text stays a single
  // letter.
  tap("Enter");
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(text(), "a");
}

TEST_F(SoftKeyboardGuiTest, EmojiKeyAsksForTheEmojiPanel) {
  // Counts across both speeds, so 2 means one request per tap. A key that asked on contact and
  // again on release would push the total higher.
  int requests = 0;
  for (auto speed : {InAppKeyboardResponseSpeed::normal, InAppKeyboardResponseSpeed::fastest}) {
    auto in = plain(speed);
    in.onEmojiRequest = [&] { ++requests; };
    show(in);
    tap("Emoji");
    TearDown();
    SetUp();
  }
  EXPECT_EQ(requests, 2);
}

// The page key of the letters page: its long press toggles the split keyboard from 600 px on;
// under the faster speeds the page changes on contact and the new key has no long press.
TEST_F(SoftKeyboardGuiTest, PageKeySplitToggleByWidthAndSpeed) {
  struct Case {
    int width;
    InAppKeyboardResponseSpeed speed;
    bool toggles;
    // Read while the key is still down. At normal speed the page would change only on release, so
    // it is still the letters page.
    VantrelKeyboardPage pageWhileHeld;
  } cases[] = {
      {599, InAppKeyboardResponseSpeed::normal, false, VantrelKeyboardPage::letters},
      {600, InAppKeyboardResponseSpeed::normal, true, VantrelKeyboardPage::letters},
      {700, InAppKeyboardResponseSpeed::fast, false, VantrelKeyboardPage::symbols},
      {700, InAppKeyboardResponseSpeed::fastest, false, VantrelKeyboardPage::symbols},
  };
  for (const auto& c : cases) {
    std::vector<bool> changes;
    auto in = plain(c.speed);
    in.onSplitViewChanged = [&](bool on) { changes.push_back(on); };
    show(in, c.width);
    // The key carries the long name only where its long press has a use, so the name to look up
    // depends on the width.
    const bool wide = c.width >= 600;
    ASSERT_TRUE(key(wide ? "Symbols. Long-press to toggle split keyboard" : "?123")) << c.width;
    hold(wide ? "Symbols. Long-press to toggle split keyboard" : "?123");
    EXPECT_EQ(keyboard_->page(), c.pageWhileHeld) << c.width;
    EXPECT_EQ(changes, c.toggles ? std::vector<bool>{true} : std::vector<bool>{}) << c.width;
    EXPECT_EQ(keyboard_->splitView(), c.toggles);
    if (c.toggles) {
      ASSERT_TRUE(pumpUntilIdle());
      EXPECT_TRUE(key("y")) << "the split halves are drawn";
      // Each half has three rows of five keys, making 15, and the shared bottom row has seven: 37
      // in all.
      EXPECT_EQ(keyboard_->keys().size(), 15u + 15 + 7) << "g and v stand on both halves";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardGuiTest, NewInputsResetThePageAndFollowTheCapitalsOption) {
  VantrelSoftKeyboardInputs in;
  in.splitView = false;
  show(in);
  ASSERT_EQ(keyboard_->shiftMode(), VantrelShiftMode::once);
  // Changes a copy of the current inputs, so whatever the test does not touch stays as it was
  // shown.
  auto next = keyboard_->inputs();
  next.autoCapitalize = false;
  // The field is still empty, so shift follows the option at once, without any typing.
  keyboard_->setInputs(next);
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::off);
  next.autoCapitalize = true;
  keyboard_->setInputs(next);
  EXPECT_EQ(keyboard_->shiftMode(), VantrelShiftMode::once);
  // Moves to a third page first, so that the switch to the keypad below can only come from the new
  // inputs.
  tap("?123");
  next.firstPage = VantrelKeyboardPage::numeric;
  keyboard_->setInputs(next);
  EXPECT_EQ(keyboard_->page(), VantrelKeyboardPage::numeric);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(key("ABC"));
  EXPECT_TRUE(key("5"));
}
