// The keyboard settings page on a real display: every control shows its preference and writes
// through the preference's notifier (state first, then the stored value), the built-in
// keyboard's controls follow the chosen source, and the system keyboard follows the probe.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/keyboard/key_border_swatch.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"

using namespace vantrel;
namespace keys = vantrel::in_app_keyboard_keys;
using testsupport::pumpUntilIdle;

namespace {

// Drives the page alone in a window, without a server or a navigator. A test puts its preloads and
// saved values in place, calls open once, and then works on the page with real pointer events or
// through its accessors.
class SettingsInAppKeyboardScreenGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    // Values preloaded by an earlier test are dropped before the base set-up, so the providers of
    // this test do not start from them.
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
    GuiTest::SetUp();
    window_->set_default_size(420, 900);
  }
  void TearDown() override {
    // The window owns the page, so the pointer is cleared before the base tear-down can leave it
    // dangling.
    screen_ = nullptr;
    GuiTest::TearDown();
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
  }
  // Opens the page with the probe armed or not.
  SettingsInAppKeyboardScreen& open(bool armed) {
    // The probe's variable is set or left out before the page is built. Keeping the guard in a
    // member holds the environment in place for the rest of the test, not just for this call.
    env_.emplace(std::vector<std::string>{"VANTREL_UT_MALIIT"},
                 armed ? std::map<std::string, std::string>{{"VANTREL_UT_MALIIT", "1"}}
                       : std::map<std::string, std::string>{});
    // A managed widget belongs to the container it is added to, so nothing here deletes it.
    screen_ = Gtk::make_managed<SettingsInAppKeyboardScreen>();
    window_->add(*screen_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*window_));
    return *screen_;
  }
  // A real click in the middle of the picker's tile.
  void click(SettingsChoiceGrid& grid, int index) {
    // A grid just shown is placed with a later layout; its tiles follow its allocated width.
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return grid.get_mapped() && grid.get_allocated_width() > 1; }));
    ASSERT_TRUE(pumpUntilIdle());
    // The rectangle is x, y, width and height, so a tile at 10, 20 that is 100 wide and 40 high is
    // clicked at 60, 40. An index without a tile makes at() throw.
    const auto r = grid.tileRects(grid.get_allocated_width()).at(index);
    const double x = r[0] + r[2] / 2, y = r[1] + r[3] / 2;
    testsupport::sendButton(grid.get_window()->gobj(), GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(grid.get_window()->gobj(), GDK_BUTTON_RELEASE, x, y);
    pumpUntilIdle();
  }
  template <class T>
  int selectedIndex(const SettingsChoicePicker<T>& p) {
    // Gives the first selected tile, or -1 when none is selected.
    for (std::size_t i = 0; i < p.tiles().size(); ++i)
      if (p.tiles()[i].selected) return static_cast<int>(i);
    return -1;
  }
  // A real click on the row at `x`, through the row's own input window.
  void clickRow(Gtk::Widget& row, double x) {
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.get_mapped(); }));
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), row.gobj());
    ASSERT_TRUE(input);
    // Dividing by 2.0 keeps the half: a row 61 high is clicked at 30.5.
    const double y = row.get_allocated_height() / 2.0;
    testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
    pumpUntilIdle();
  }
  platform::prefs::Preferences& prefs() { return prefs_.prefs(); }

  testsupport::TempDir dir_;
  // Has to stay below dir_, since members are initialised in the order of their declaration and
  // this one takes its path from there.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  std::optional<testsupport::ScopedEnvironment> env_;
  SettingsInAppKeyboardScreen* screen_ = nullptr;
};

}  // namespace

TEST_F(SettingsInAppKeyboardScreenGuiTest, NotArmedKeepsTheBuiltInKeyboard) {
  auto& screen = open(false);
  EXPECT_TRUE(screen.showsUnarmedNote());
  auto& source = screen.sourcePicker();
  EXPECT_FALSE(source.tiles()[0].enabled);
  EXPECT_TRUE(source.tiles()[1].selected);
  click(source, 0);
  EXPECT_EQ(container_.read(inAppKeyboardSourceProvider), InAppKeyboardSource::vantrel);
  // The key must be missing altogether: a click on a disabled tile may not even write the value
  // that is already in force.
  EXPECT_FALSE(prefs().contains(keys::kSource));
  testsupport::screenshot(*window_, "keyboard_settings_unarmed", "settings");
}

// Choosing a value sets the notifier's state before its preference is written.
TEST_F(SettingsInAppKeyboardScreenGuiTest, ChoicesSetTheStateFirstThenTheStoredValue) {
  auto& screen = open(true);
  EXPECT_FALSE(screen.showsUnarmedNote());
  std::vector<std::optional<std::string>> storedAtNotify;
  // The callback records what is stored at the moment of the notification. An empty entry shows
  // that the state changed before the write. With the order reversed it would hold "seeThrough".
  // The subscription lasts as long as sub does.
  auto sub = container_.listen(inAppKeyboardAppearanceProvider, [&](const auto*, const auto&) {
    storedAtNotify.push_back(prefs().getString(keys::kAppearance));
  });
  click(screen.appearancePicker(), 3);
  ASSERT_EQ(storedAtNotify.size(), 1u);
  EXPECT_FALSE(storedAtNotify[0]);
  EXPECT_EQ(prefs().getString(keys::kAppearance), std::optional<std::string>("seeThrough"));
  EXPECT_EQ(selectedIndex(screen.appearancePicker()), 3);

  // The grid is a function, so the picker is fetched from the screen at the moment of its click
  // and not when the table is built.
  struct Case {
    std::function<SettingsChoiceGrid&()> grid;
    int index;
    const char* key;
    const char* stored;
  };
  // The source comes last on purpose: choosing the system keyboard disables the size and speed
  // pickers, and clicks on them would then change nothing.
  const std::vector<Case> cases = {
      {[&]() -> SettingsChoiceGrid& { return screen.sizePicker(); }, 3, keys::kSize, "miniRound"},
      {[&]() -> SettingsChoiceGrid& { return screen.layoutPicker(); }, 1, keys::kLayout, "azerty"},
      {[&]() -> SettingsChoiceGrid& { return screen.speedPicker(); }, 2, keys::kResponseSpeed, "fastest"},
      {[&]() -> SettingsChoiceGrid& { return screen.sourcePicker(); }, 0, keys::kSource, "system"},
  };
  for (const auto& c : cases) {
    click(c.grid(), c.index);
    EXPECT_EQ(prefs().getString(c.key), std::optional<std::string>(c.stored)) << c.key;
  }
  EXPECT_EQ(container_.read(inAppKeyboardSizeProvider), InAppKeyboardSize::miniRound);
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::isActive());

  // A switch: tapping the row (not the switch) asks for the opposite value.
  auto* haptics = screen.feedbackSwitches()[0];
  EXPECT_TRUE(haptics->value());
  // The last case left the system keyboard chosen, under which the haptics switch is disabled. The
  // built-in source has to be back before the row can react.
  platform::blockOn(platform::state::notifierOf(container_, inAppKeyboardSourceProvider).setSource(InAppKeyboardSource::vantrel));
  pumpUntilIdle();
  clickRow(*haptics, 120);
  EXPECT_FALSE(container_.read(inAppKeyboardHapticsProvider));
  EXPECT_EQ(prefs().getBool(keys::kHaptics), false);
  EXPECT_FALSE(haptics->value());
  EXPECT_FALSE(haptics->toggle().get_active());
}

// With the system keyboard chosen only the layout and capitals still work.
TEST_F(SettingsInAppKeyboardScreenGuiTest, SystemSourceDisablesTheBuiltInKeyboardsControls) {
  // Set before the page opens, so the page is built with the system source already chosen and no
  // click has to bring it about.
  preloadInAppKeyboardSource(InAppKeyboardSource::system);
  auto& screen = open(true);
  for (const auto& t : screen.appearancePicker().tiles()) EXPECT_FALSE(t.enabled);
  for (const auto& t : screen.sizePicker().tiles()) EXPECT_FALSE(t.enabled);
  for (const auto& t : screen.speedPicker().tiles()) EXPECT_FALSE(t.enabled);
  EXPECT_FALSE(screen.borderSwitch().enabled());
  const auto& flags = screen.feedbackSwitches();
  ASSERT_EQ(flags.size(), 5u);
  for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i]->enabled(), i == 1) << i;
  click(screen.sizePicker(), 2);
  screen.feedbackSwitches()[0]->toggle().set_active(false);  // a disabled switch cannot be moved
  pumpUntilIdle();
  EXPECT_EQ(container_.read(inAppKeyboardSizeProvider), InAppKeyboardSize::normal);
  EXPECT_TRUE(container_.read(inAppKeyboardHapticsProvider));
  // The switch must show its old position again, so that it does not disagree with the preference
  // that was kept.
  EXPECT_TRUE(screen.feedbackSwitches()[0]->toggle().get_active());
  // The same kinds of action as above, now on controls that are still enabled. That they work
  // shows that the earlier ones were refused because of the disabled state and not lost on the
  // way.
  click(screen.layoutPicker(), 1);
  screen.feedbackSwitches()[1]->toggle().set_active(false);
  pumpUntilIdle();
  EXPECT_EQ(container_.read(inAppKeyboardLayoutProvider), InAppKeyboardLayout::azerty);
  EXPECT_FALSE(container_.read(inAppKeyboardAutoCapitalizeProvider));
  EXPECT_EQ(prefs().getBool(keys::kAutoCapitalize), false);
  testsupport::screenshot(*window_, "keyboard_settings_system_source", "settings");
}

TEST_F(SettingsInAppKeyboardScreenGuiTest, BorderControlsShowWhileBordersAreOn) {
  // Width and colour are saved without the setting that turns borders on, so the page must start
  // with the border controls hidden and still know both values once they appear.
  prefs().setDouble(keys::kBorderWidth, 0.8);
  prefs().setString(keys::kBorderColor, "black");
  preloadInAppKeyboardBorderSettings(platform::blockOn(loadSavedInAppKeyboardBorderSettings()));
  auto& screen = open(true);
  EXPECT_FALSE(screen.showsBorderControls());
  screen.borderSwitch().toggle().set_active(true);
  pumpUntilIdle();
  EXPECT_TRUE(container_.read(inAppKeyboardBorderSettingsProvider).enabled);
  ASSERT_TRUE(screen.showsBorderControls());
  EXPECT_EQ(selectedIndex(screen.borderWidthPicker()), 1);  // 0.8 reads as 1 px
  const auto& swatches = screen.borderSwatches();
  // The swatch at index 2 is the saved black, and index 0 is white.
  ASSERT_EQ(swatches.size(), 3u);
  EXPECT_TRUE(swatches[2]->selected());
  click(screen.borderWidthPicker(), 0);
  swatches[0]->tap();
  pumpUntilIdle();
  EXPECT_EQ(prefs().getDouble(keys::kBorderWidth), 0.5);
  EXPECT_EQ(prefs().getString(keys::kBorderColor), std::optional<std::string>("white"));
  EXPECT_TRUE(swatches[0]->selected() && !swatches[2]->selected());
  // Scrolled to the border card for the look.
  auto adj = screen.scroller().get_vadjustment();
  // A third or so of the way down: with an upper bound of 2000 this asks for 700. The adjustment
  // limits the value to its own range, so a short page does no harm.
  adj->set_value(adj->get_upper() * 0.35);
  testsupport::screenshot(*window_, "keyboard_settings_borders", "settings");
}

// Plain functions without a widget, so no fixture or window is needed.
TEST(SettingsBlocks, PickerColumnsAndPastelPairs) {
  // The pairs mark the breakpoints. With 3, a width of 319 gives two columns and 320 gives three,
  // so the limit itself belongs to the wider form. With 1 it goes the other way, one column at 400
  // and two at 300, and 4 and 5 stay at two even at 800.
  const std::vector<std::tuple<int, double, int>> cases = {
      {0, 400, 1}, {1, 400, 1}, {1, 300, 2}, {3, 319, 2}, {3, 320, 3}, {4, 800, 2}, {5, 800, 2}, {2, 500, 2}};
  for (auto [n, w, want] : cases) EXPECT_EQ(settingsChoiceColumns(n, w), want) << n << " @ " << w;
  EXPECT_EQ(settingsPastelIndex("KbSource"), settingsPastelIndex("KbSource"));
  for (const char* key : {"KbSource", "KbAppearance", "", "Billentyűzet"}) {
    // An index from 0 to 4 must come out for an empty key and for one with letters outside ASCII,
    // too.
    EXPECT_GE(settingsPastelIndex(key), 0);
    EXPECT_LT(settingsPastelIndex(key), 5);
  }
}


// The Hungarian text tables give the page its Hungarian texts.
TEST_F(SettingsInAppKeyboardScreenGuiTest, HungarianTexts) {
  // The language is set before the page is built, so its pickers are created with Hungarian labels
  // from the start.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  auto& screen = open(false);
  EXPECT_EQ(screen.sourcePicker().tiles()[0].label, "Rendszerbillentyűzet");
  EXPECT_EQ(screen.sourcePicker().tiles()[1].label, "Vantrel-billentyűzet");
  // Hungarian writes the decimal with a comma, so the width label needs translating as much as the
  // words do.
  EXPECT_EQ(screen.borderWidthPicker().tiles()[0].label, "0,5 px");
  EXPECT_EQ(screen.speedPicker().tiles()[2].label, "Leggyorsabb");
  testsupport::screenshot(*window_, "keyboard_settings_hu", "settings");
}
