// The scrambled PIN pad as real widgets in a window: taps and hardware keys, the sixth digit
// submitting once, the busy look ignoring everything, the change callback coming before the
// entry changes, and the shuffle being fresh per pad and fixed for one pad's life.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <set>

#include "application/widgets/vault/personal_vault_pin_pad.h"
#include "support/gui_helpers.h"
#include "support/key_events.h"

namespace {

using testsupport::pumpUntilIdle;
using vantrel::PersonalVaultPinPad;

// The pad's two callbacks write into the fixture: submitted_ collects each PIN handed over and
// changedAt_ the entry length seen at each change. Both lists grow for the whole test, also across
// several show() calls, so the expected values count from the start of the test.
class PersonalVaultPinPadGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(400, 760);
  }
  // Replaces the pad in the window, which destroys the earlier one, so a reference returned by an
  // earlier call must not be used afterwards.
  PersonalVaultPinPad& show(bool busy = false, std::optional<std::string> error = std::nullopt) {
    if (pad_) window_->remove();
    PersonalVaultPinPad::Settings s;
    s.key = "unlock-0";
    s.title = "Enter vault PIN";
    s.subtitle = "Your media is encrypted. Enter your 6-digit vault PIN.";
    s.submitLabel = "Unlock";
    s.errorText = std::move(error);
    s.busy = busy;
    s.onSubmit = [this](const std::string& pin) { submitted_.push_back(pin); };
    // Reads pad_ when it runs, not when it is set up. pad_ is assigned only after the constructor
    // returns, so this relies on the pad not calling it while being built.
    s.onChanged = [this] { changedAt_.push_back(pad_->enteredCount()); };
    pad_ = Gtk::make_managed<PersonalVaultPinPad>(std::move(s));
    window_->add(*pad_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*pad_));
    return *pad_;
  }
  // Keys are looked up by the digit they show, not by their place, so the taps give the same PIN
  // under any shuffle.
  void tap(const std::string& digits) {
    for (char c : digits) pad_->digitKey(c - '0').clicked();
  }

  std::unique_ptr<Gtk::Window> window_;
  PersonalVaultPinPad* pad_ = nullptr;
  std::vector<std::string> submitted_;
  std::vector<std::size_t> changedAt_;  // the entry's length each time the change callback ran
};

TEST_F(PersonalVaultPinPadGuiTest, TheSixthTapSubmitsOnceAndASeventhIsIgnored) {
  auto& pad = show();
  tap("31415");
  EXPECT_TRUE(submitted_.empty());
  EXPECT_FALSE(pad.submitButton().get_sensitive());
  tap("9");
  EXPECT_EQ(submitted_, (std::vector<std::string>{"314159"})) << "in tap order";
  EXPECT_FALSE(pad.digitKey(2).get_sensitive()) << "six entered: digit keys are faded";
  // clicked() emits the signal even on an insensitive GTK button, so this tap tests the pad's own
  // limit and not just the faded look.
  tap("2");
  EXPECT_EQ(pad.enteredCount(), 6u);
  EXPECT_EQ(submitted_.size(), 1u);
  EXPECT_TRUE(pad.submitButton().get_sensitive());
  pad.submitButton().clicked();
  EXPECT_EQ(submitted_.size(), 2u) << "the button submits the same six again";
  // Six accepted digits give the lengths 0 to 5; the ignored seventh tap and the second submit add
  // nothing.
  EXPECT_EQ(changedAt_, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << "before each accepted digit only";
}

TEST_F(PersonalVaultPinPadGuiTest, HardwareKeysTypeDeleteAndSubmitOnlyWithSixDigits) {
  auto& pad = show();
  // Focus settles in the main loop, and the key presses below go to the window, which passes them
  // to its focused widget.
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(pad.is_focus()) << "the pad takes the keyboard when shown";
  testsupport::pressKey(*window_, GDK_KEY_BackSpace);
  EXPECT_TRUE(changedAt_.empty()) << "backspace on an empty entry calls nothing";
  // Six keys, five digits: the keypad 2 counts like a normal 2 and the letter is dropped, leaving
  // 12345.
  for (guint k : {GDK_KEY_1, GDK_KEY_KP_2, GDK_KEY_3, GDK_KEY_a, GDK_KEY_4, GDK_KEY_5}) testsupport::pressKey(*window_, k);
  EXPECT_EQ(pad.enteredCount(), 5u) << "a letter is not a digit";
  testsupport::pressKey(*window_, GDK_KEY_Return);
  EXPECT_TRUE(submitted_.empty()) << "Enter with five digits does nothing";
  testsupport::pressKey(*window_, GDK_KEY_BackSpace);
  EXPECT_EQ(pad.enteredCount(), 4u);
  EXPECT_EQ(changedAt_.back(), 5u) << "the change callback runs before the deletion";
  // The deletion left 1234, so 8 and 9 complete 123489 and the ninth key submits without Enter.
  testsupport::pressKey(*window_, GDK_KEY_8);
  testsupport::pressKey(*window_, GDK_KEY_9);
  EXPECT_EQ(submitted_, (std::vector<std::string>{"123489"}));
  testsupport::pressKey(*window_, GDK_KEY_KP_Enter);
  EXPECT_EQ(submitted_.size(), 2u);
}

TEST_F(PersonalVaultPinPadGuiTest, ABusyPadFadesItsKeysShowsASpinnerAndIgnoresAllInput) {
  auto& pad = show();
  tap("12");
  pad.update("Enter vault PIN", "sub", "Unlock", std::nullopt, true);
  EXPECT_TRUE(pad.submitShowsSpinner());
  EXPECT_FALSE(pad.submitButton().get_sensitive());
  for (int d = 0; d < 10; ++d) EXPECT_FALSE(pad.digitKey(d).get_sensitive());
  EXPECT_TRUE(pad.backspaceKey().get_sensitive()) << "always tappable; the action ignores it";
  pad.backspaceKey().clicked();
  // Calls the handler directly to see its result: false means the key was not taken.
  for (guint k : {GDK_KEY_3, GDK_KEY_BackSpace, GDK_KEY_Return}) EXPECT_FALSE(pad.handleKey(k));
  EXPECT_EQ(pad.enteredCount(), 2u);
  // The two changes are those of the taps made before the pad became busy.
  EXPECT_TRUE(changedAt_.size() == 2 && submitted_.empty());
  pad.update("Enter vault PIN", "sub", "Unlock", std::nullopt, false);
  EXPECT_FALSE(pad.submitShowsSpinner());
  EXPECT_TRUE(pad.digitKey(0).get_sensitive());
}

TEST_F(PersonalVaultPinPadGuiTest, TheErrorLookShowsTheTextAndEachPadHasItsOwnFixedShuffle) {
  // A fixed order makes the drawing repeatable, which the comparison with the reference picture
  // needs. It is lifted again right after the pad is built, so that the later pads shuffle for
  // themselves.
  vantrel::setPinPadDigitOrderForTesting(std::array<std::string, 10>{"5", "3", "2", "4", "8", "0", "7", "1", "9", "6"});
  show(false, "Wrong PIN");
  vantrel::setPinPadDigitOrderForTesting(std::nullopt);
  EXPECT_EQ(pad_->shownError(), std::optional<std::string>("Wrong PIN"));
  testsupport::screenshot(*window_, "pin_pad_error", "vault");
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, "tests/application/widgets/vault/reference", "vault",
                                              "pin_pad_error_ref"));
  auto& first = show();
  // A copy, since it is still needed after the loop below has destroyed this pad.
  const auto order = first.digits();
  tap("7");
  first.update("Enter vault PIN", "sub", "Unlock", "Wrong PIN", false);
  EXPECT_EQ(first.shownError(), std::optional<std::string>("Wrong PIN"));
  first.update("Enter vault PIN", "sub", "Unlock", std::nullopt, false);
  EXPECT_EQ(first.shownError(), std::nullopt);
  EXPECT_EQ(first.enteredCount(), 1u) << "the owner's updates keep the entry";
  EXPECT_EQ(first.digits(), order) << "one pad keeps its order";
  std::set<std::string> keys(order.begin(), order.end());
  // Ten keys with no duplicate: the shuffle loses no digit.
  EXPECT_EQ(keys.size(), 10u);
  // Ten fresh pads: the chance that all share one order by luck is (1/10!)^9.
  std::set<std::array<std::string, 10>> orders{order};
  for (int i = 0; i < 9; ++i) orders.insert(show().digits());
  // The set merges equal orders, so a size of one would mean that all ten pads came out alike.
  EXPECT_GT(orders.size(), 1u);
  EXPECT_EQ(pad_->enteredCount(), 0u) << "a new pad starts empty";
}

TEST(PinPadBoxWidth, FollowsTheScreenWidthWithinItsLimits) {
  // The rows agree with (screen - 168) / 6 held between 28 and 256 / 6. A screen of 360 gives 192
  // / 6 = 32, 308 would give about 23.3 and is raised to 28, and 424 just reaches the upper limit,
  // where 1920 stays too.
  const std::pair<double, double> cases[] = {{200, 28}, {308, 28}, {360, 32}, {424, 256.0 / 6}, {1920, 256.0 / 6}};
  for (const auto& [screen, box] : cases) EXPECT_NEAR(vantrel::pinPadBoxWidth(screen), box, 1e-9) << screen;
}

}  // namespace
