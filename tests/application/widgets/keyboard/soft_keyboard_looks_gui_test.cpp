// How the built-in keyboard looks in every appearance and size, split and with its accent strip,
// against committed reference pictures (VANTREL_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include <array>
#include <string>

#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_keyboard_key_host.h"
#include "application/widgets/kit/app_theme.h"
#include "soft_keyboard_fixture.h"
#include "support/widget_snapshot.h"

using namespace vantrel;

namespace {

class SoftKeyboardLooks : public keyboardtest::SoftKeyboardGuiTest {
 protected:
  void expectLooks(const std::string& name) {
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*keyboard_));
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !keyboard_->isAnimating(); })) << "colours settle";
    EXPECT_TRUE(testsupport::looksLikeReference(*keyboard_, "tests/application/widgets/keyboard/reference", "keyboard",
                                                name));
  }
};

const char* appearanceName(InAppKeyboardAppearance a) {
  switch (a) {
    case InAppKeyboardAppearance::purple: return "purple";
    case InAppKeyboardAppearance::white: return "white";
    case InAppKeyboardAppearance::gray: return "gray";
    case InAppKeyboardAppearance::seeThrough: return "see_through";
    case InAppKeyboardAppearance::frostedWhite: return "frosted_white";
  }
  return "?";
}

}  // namespace

TEST_F(SoftKeyboardLooks, EveryAppearance) {
  for (auto a : {InAppKeyboardAppearance::purple, InAppKeyboardAppearance::white, InAppKeyboardAppearance::gray,
                 InAppKeyboardAppearance::seeThrough, InAppKeyboardAppearance::frostedWhite}) {
    VantrelSoftKeyboardInputs in;
    in.appearance = a;
    in.splitView = false;
    show(in);
    expectLooks(std::string("appearance_") + appearanceName(a));
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardLooks, EverySizeAndItsHeight) {
  struct Case {
    InAppKeyboardSize size;
    const char* name;
  } cases[] = {{InAppKeyboardSize::normal, "normal"},
               {InAppKeyboardSize::compact, "compact"},
               {InAppKeyboardSize::mini, "mini"},
               {InAppKeyboardSize::miniRound, "mini_round"}};
  for (const auto& c : cases) {
    VantrelSoftKeyboardInputs in;
    in.size = c.size;
    in.splitView = false;
    show(in);
    // The drawn keyboard is as tall as its estimate, to the pixel.
    EXPECT_NEAR(keyboard_->get_allocated_height(), vantrelSoftKeyboardEstimateHeight(*keyboard_, c.size), 0.5) << c.name;
    expectLooks(std::string("size_") + c.name);
    TearDown();
    SetUp();
  }
}

TEST_F(SoftKeyboardLooks, SplitSymbolsNumericAndAccents) {
  VantrelSoftKeyboardInputs in;
  in.border = {.enabled = true, .width = 1.0, .color = InAppKeyboardBorderColor::black};
  show(in, 900, 640);
  expectLooks("split_bordered");
  tap("Symbols. Long-press to toggle split keyboard");
  expectLooks("symbols");
  tap("Numeric keypad");
  expectLooks("numeric");
  tap("ABC");
  auto& e = hold("e");
  pointer(e, GDK_BUTTON_RELEASE);
  expectLooks("accent_strip");
}

// A key outside the keyboard draws with the palette of its host and follows its changes.
TEST_F(SoftKeyboardLooks, KeyHostGivesItsKeysTheirColours) {
  auto* host = Gtk::make_managed<VantrelKeyboardKeyHost>(InAppKeyboardAppearance::white, InAppKeyboardSize::normal);
  VantrelKeyboardKeyConfig config;
  config.label = "ABC";
  config.functional = true;
  config.height = 44;
  auto* key = Gtk::make_managed<VantrelKeyboardKey>(config);
  host->add(*key);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->pack_start(*host, Gtk::PACK_SHRINK);
  window_->add(*box);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*key));
  EXPECT_EQ(testsupport::drawnPixel(*key, 8, 22), (std::array<int, 3>{0xE5, 0xE5, 0xEA}));
  host->setAppearance(InAppKeyboardAppearance::gray);
  // The fill eases over 200 ms to the new colour.
  const std::array<int, 3> gray{0xBE, 0xC0, 0xC8};
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return testsupport::drawnPixel(*key, 8, 22) == gray; }));
  EXPECT_EQ(key->accessibleName(), "ABC");
  EXPECT_EQ(key->get_accessible()->get_name(), "ABC");
}

// A new size redraws the same keys, which end as a fresh mini-round keyboard once eased.
TEST_F(SoftKeyboardLooks, KeysEaseIntoTheirNewShape) {
  VantrelSoftKeyboardInputs in;
  in.splitView = false;
  show(in);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !keyboard_->isAnimating(); }));
  auto* q = key("q");
  in = keyboard_->inputs();
  in.size = InAppKeyboardSize::miniRound;
  keyboard_->setInputs(in);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(key("q"), q) << "the same key, redrawn";
  expectLooks("size_mini_round");
}

// The purple keyboard is drawn from the theme's roles, so it turns dark with the theme.
TEST_F(SoftKeyboardLooks, PurpleFollowsTheDarkTheme) {
  AppTheme::dark().apply();
  VantrelSoftKeyboardInputs in;
  in.splitView = false;
  show(in);
  expectLooks("appearance_purple_dark");
  AppTheme::light(false).apply();
}
