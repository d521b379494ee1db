/*
 * Checks the in-app keyboard's settings along their whole path: stored text is parsed, loaded into
 * a provider container, changed through notifiers and written back. The parser tests need no
 * fixture; the others share one that gives each test its own preference store and container. Some
 * state lives outside both, in the preloaded values and the static `UbuntuTouchSystemKeyboard`, so
 * it is reset around each test. Tests of stored values fill the store first and load afterwards,
 * while the setter tests skip the load and start from the defaults.
 */
#include "application/core/keyboard/in_app_keyboard_prefs.h"

#include <gtest/gtest.h>

#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
namespace keys = vantrel::in_app_keyboard_keys;

namespace {

// Member order matters here: `prefs_` is built from the path of `dir_`, so `dir_` has to be
// declared first. Destruction runs the other way, and the container goes before the store and the
// store before its directory.
class InAppKeyboardPrefsTest : public ::testing::Test {
 protected:
  // Static state survives from one test to the next within the process, so it is cleared before
  // the test as well as after it. The device language is pinned to "en" to keep the expectations
  // independent of the machine running them.
  void SetUp() override {
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
    setDeviceLanguageForTesting("en");
  }
  void TearDown() override {
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
    setDeviceLanguageForTesting("");
  }
  // Blocks until the asynchronous load has finished, so a test can read the providers on the next
  // line.
  void load() { platform::blockOn(loadAndHydrateInAppKeyboardPrefs(container_)); }
  platform::prefs::Preferences& prefs() { return prefs_.prefs(); }

  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer container_;
};

}  // namespace

TEST(InAppKeyboardParsers, NamesAndCaseRules) {
  using S = std::optional<std::string>;
  EXPECT_EQ(parseInAppKeyboardSource(S("system")), InAppKeyboardSource::system);
  EXPECT_EQ(parseInAppKeyboardSource(S("vantrel")), InAppKeyboardSource::vantrel);
  // Source, layout and speed: exact names only.
  for (const S& text : {S(), S(""), S("System"), S("VANTREL"), S(" system")})
    EXPECT_FALSE(parseInAppKeyboardSource(text)) << text.value_or("<none>");
  // "Fast" differs from a valid name by its case alone and is still refused, unlike the appearance
  // and size names further down.
  EXPECT_FALSE(parseInAppKeyboardResponseSpeed(S("Fast")));
  EXPECT_EQ(parseInAppKeyboardResponseSpeed(S("fastest")), InAppKeyboardResponseSpeed::fastest);
  EXPECT_FALSE(parseInAppKeyboardLayout(S("QWERTY")));
  // One legacy text has two meanings: "MINI_ROUND" read as an appearance gives purple, and read as
  // a size gives miniRound. The migration test below relies on this split.
  EXPECT_EQ(parseInAppKeyboardLayout(S("azerty")), InAppKeyboardLayout::azerty);
  // Appearance and size also ignore case; the legacy mini-round value maps per option.
  const std::vector<std::pair<S, std::optional<InAppKeyboardAppearance>>> appearances = {
      {S("seeThrough"), InAppKeyboardAppearance::seeThrough}, {S("SEETHROUGH"), InAppKeyboardAppearance::seeThrough},
      {S("frostedwhite"), InAppKeyboardAppearance::frostedWhite}, {S("Mini_Round"), InAppKeyboardAppearance::purple},
      {S("MINIROUND"), InAppKeyboardAppearance::purple}, {S("blue"), std::nullopt}, {S(""), std::nullopt},
      {S(), std::nullopt}};
  for (const auto& [text, want] : appearances) EXPECT_EQ(parseInAppKeyboardAppearance(text), want) << *text;
  // The underscore is optional in the mini-round size, while "mini" stays a size of its own and is
  // not taken for a shortened miniRound.
  const std::vector<std::pair<S, std::optional<InAppKeyboardSize>>> sizes = {
      {S("MiniRound"), InAppKeyboardSize::miniRound}, {S("MINI_ROUND"), InAppKeyboardSize::miniRound},
      {S("miniround"), InAppKeyboardSize::miniRound}, {S("Compact"), InAppKeyboardSize::compact},
      {S("mini"), InAppKeyboardSize::mini}, {S("huge"), std::nullopt}, {S(""), std::nullopt}};
  for (const auto& [text, want] : sizes) EXPECT_EQ(parseInAppKeyboardSize(text), want) << *text;
  // The names used for writing are camel case, which the parsers above accept, so a stored value
  // reads back as the same option.
  EXPECT_EQ(inAppKeyboardAppearanceName(InAppKeyboardAppearance::frostedWhite), "frostedWhite");
  EXPECT_EQ(inAppKeyboardSizeName(InAppKeyboardSize::miniRound), "miniRound");
}

TEST(InAppKeyboardParsers, BorderWidthSnapsAtThreeQuarters) {
  const std::vector<std::pair<double, double>> cases = {{0.8, 1.0}, {0.75, 0.5}, {3, 1.0}, {0.2, 0.5}, {1.0, 1.0}, {-1, 0.5}};
  for (auto [in, want] : cases) EXPECT_EQ(snapInAppKeyboardBorderWidth(in), want) << in;
}

TEST_F(InAppKeyboardPrefsTest, NothingStoredGivesTheDefaults) {
  load();
  EXPECT_EQ(container_.read(inAppKeyboardSourceProvider), InAppKeyboardSource::vantrel);
  EXPECT_EQ(container_.read(inAppKeyboardLayoutProvider), InAppKeyboardLayout::qwerty);
  EXPECT_EQ(container_.read(inAppKeyboardAppearanceProvider), InAppKeyboardAppearance::purple);
  EXPECT_EQ(container_.read(inAppKeyboardSizeProvider), InAppKeyboardSize::normal);
  EXPECT_EQ(container_.read(inAppKeyboardResponseSpeedProvider), InAppKeyboardResponseSpeed::normal);
  for (bool on : {container_.read(inAppKeyboardReturnToLettersAfterSymbolProvider),
                  container_.read(inAppKeyboardAutoCapitalizeProvider), container_.read(inAppKeyboardSplitViewProvider),
                  container_.read(inAppKeyboardHapticsProvider), container_.read(inAppKeyboardDigitHintsProvider),
                  container_.read(inAppKeyboardXdKeyProvider)})
    EXPECT_TRUE(on);
  EXPECT_EQ(container_.read(inAppKeyboardBorderSettingsProvider), InAppKeyboardBorderSettings{});
  // The comparison above would hold for whatever a default-constructed value contains; this line
  // pins the actual default colour.
  EXPECT_EQ(InAppKeyboardBorderSettings{}.color, InAppKeyboardBorderColor::gray);
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::inAppSourceSelected());
  EXPECT_TRUE(prefs().keys().empty());  // the loads write nothing
}

// Presence of the current key decides, not whether its text is valid. A stored "" with a legacy
// "system" still gives vantrel: the key exists, so the legacy one is ignored, and the unreadable
// text falls to the default.
TEST_F(InAppKeyboardPrefsTest, SourceFallsBackToTheLegacyKeyOnlyWhenAbsent) {
  struct Case {
    // No value means the key is not stored at all, which is a different case from a stored empty
    // string.
    std::optional<std::string> current, legacy;
    InAppKeyboardSource want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "system", InAppKeyboardSource::system},
      {"", "system", InAppKeyboardSource::vantrel},
      {"vantrel", "system", InAppKeyboardSource::vantrel},
      {"system", std::nullopt, InAppKeyboardSource::system},
      {"System", std::nullopt, InAppKeyboardSource::vantrel},
      {std::nullopt, "bogus", InAppKeyboardSource::vantrel},
  };
  for (const auto& c : cases) {
    // The cases share one store, so both keys are removed first; otherwise a value from the
    // previous case would stand in for an absent one.
    prefs().remove(keys::kSource);
    prefs().remove(keys::kLegacySource);
    if (c.current) prefs().setString(keys::kSource, *c.current);
    if (c.legacy) prefs().setString(keys::kLegacySource, *c.legacy);
    EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardSource()), c.want)
        << c.current.value_or("<absent>") << " / " << c.legacy.value_or("<absent>");
  }
}

TEST_F(InAppKeyboardPrefsTest, StoredValuesAndLegacyMiniRoundMigrate) {
  prefs().setString(keys::kAppearance, "mini_round");
  prefs().setString(keys::kSize, "compact");  // the legacy appearance wins over it
  prefs().setString(keys::kResponseSpeed, "fast");
  prefs().setBool(keys::kHaptics, false);
  prefs().setString(keys::kXdKey, "yes");  // not a bool: the default
  prefs().setBool(keys::kBorderEnabled, true);
  prefs().setDouble(keys::kBorderWidth, 0.8);
  prefs().setString(keys::kBorderColor, "Black");
  // All keys have to be in place by now, because this one load both migrates the store and fills
  // the container.
  load();
  // The migration is written back, not just applied in memory: "mini_round" becomes "purple" under
  // the appearance key, and "miniRound" replaces the stored "compact" under the size key.
  EXPECT_EQ(prefs().getString(keys::kAppearance), std::optional<std::string>("purple"));
  EXPECT_EQ(prefs().getString(keys::kSize), std::optional<std::string>("miniRound"));
  EXPECT_EQ(container_.read(inAppKeyboardAppearanceProvider), InAppKeyboardAppearance::purple);
  EXPECT_EQ(container_.read(inAppKeyboardSizeProvider), InAppKeyboardSize::miniRound);
  EXPECT_EQ(container_.read(inAppKeyboardResponseSpeedProvider), InAppKeyboardResponseSpeed::fast);
  EXPECT_FALSE(container_.read(inAppKeyboardHapticsProvider));
  EXPECT_TRUE(container_.read(inAppKeyboardXdKeyProvider));
  const auto border = container_.read(inAppKeyboardBorderSettingsProvider);
  EXPECT_TRUE(border.enabled);
  // The stored 0.8 is snapped on loading, by the three-quarters rule tested above.
  EXPECT_EQ(border.width, 1.0);
  EXPECT_EQ(border.color, InAppKeyboardBorderColor::gray);  // only the exact "black" is black
  for (auto [text, want] : {std::pair{"white", InAppKeyboardBorderColor::white}, {"black", InAppKeyboardBorderColor::black},
                            {"WHITE", InAppKeyboardBorderColor::gray}}) {
    prefs().setString(keys::kBorderColor, text);
    // The loader is called directly, so each new text is read from the store again and the values
    // already in the container play no part.
    EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardBorderSettings()).color, want) << text;
  }
}

// A setter changes the state before it writes; a notifier made later starts from the new value.
TEST_F(InAppKeyboardPrefsTest, SettersPublishFirstThenWrite) {
  auto& size = platform::state::notifierOf(container_, inAppKeyboardSizeProvider);
  std::vector<std::optional<std::string>> storedWhenNotified;
  // The listener records what the store holds at the moment of the notification, which is how the
  // order of publishing and writing becomes visible.
  auto sub = container_.listen(inAppKeyboardSizeProvider, [&](const InAppKeyboardSize*, const InAppKeyboardSize&) {
    storedWhenNotified.push_back(prefs().getString(keys::kSize));
  });
  platform::blockOn(size.setSize(InAppKeyboardSize::mini));
  ASSERT_EQ(storedWhenNotified.size(), 1u);
  EXPECT_FALSE(storedWhenNotified[0]);  // notified before the write
  EXPECT_EQ(prefs().getString(keys::kSize), std::optional<std::string>("mini"));
  // This container never ran a load and shares nothing with `container_`, so the new size must
  // reach it from outside the first container.
  platform::state::ProviderContainer later;
  EXPECT_EQ(later.read(inAppKeyboardSizeProvider), InAppKeyboardSize::mini);

  auto& border = platform::state::notifierOf(container_, inAppKeyboardBorderSettingsProvider);
  // The setter snaps as well: 3 is stored as 1.0. The switch and the colour were never set here,
  // so they are written with their defaults, false and gray.
  platform::blockOn(border.setWidth(3));
  EXPECT_EQ(prefs().getDouble(keys::kBorderWidth), 1.0);
  EXPECT_EQ(prefs().getBool(keys::kBorderEnabled), false);  // all three keys are written
  EXPECT_EQ(prefs().getString(keys::kBorderColor), std::optional<std::string>("gray"));
  platform::blockOn(border.setWidth(0.2));
  platform::blockOn(border.setColor(InAppKeyboardBorderColor::white));
  platform::blockOn(border.setEnabled(true));
  // Each border setter changes its own field and keeps the other two, so the three calls add up to
  // one value, with 0.2 snapped to 0.5.
  EXPECT_EQ(container_.read(inAppKeyboardBorderSettingsProvider),
            (InAppKeyboardBorderSettings{true, 0.5, InAppKeyboardBorderColor::white}));
  EXPECT_EQ(prefs().getDouble(keys::kBorderWidth), 0.5);

  auto& haptics = platform::state::notifierOf(container_, inAppKeyboardHapticsProvider);
  platform::blockOn(haptics.setEnabled(false));
  EXPECT_EQ(prefs().getBool(keys::kHaptics), false);
  EXPECT_TRUE(container_.read(inAppKeyboardXdKeyProvider));  // flags keep their own values
}

// Choosing a source moves the probe: the system one also lifts a forced fallback.
TEST_F(InAppKeyboardPrefsTest, SourceMovesTheProbe) {
  auto& source = platform::state::notifierOf(container_, inAppKeyboardSourceProvider);
  platform::blockOn(source.setSource(InAppKeyboardSource::system));
  EXPECT_FALSE(UbuntuTouchSystemKeyboard::inAppSourceSelected());
  // The fallback is forced while the system source is selected, so the two steps that follow can
  // show which choice clears it.
  platform::blockOn(UbuntuTouchSystemKeyboard::useInAppKeyboard());
  platform::blockOn(source.setSource(InAppKeyboardSource::vantrel));
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::inAppSourceSelected());
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::forcedInAppKeyboard());  // vantrel leaves the force alone
  platform::blockOn(source.setSource(InAppKeyboardSource::system));
  EXPECT_FALSE(UbuntuTouchSystemKeyboard::forcedInAppKeyboard());
  EXPECT_EQ(prefs().getString(keys::kSource), std::optional<std::string>("system"));
}
