/*
 * Checks the start-up sequence that loads stored preferences into process-wide preloaded values
 * and hydrates the notifiers of a provider container. Most cases write raw keys to a temporary
 * store, run the whole bootstrap to its end and then compare the preloaded values, the container
 * and the store itself. Others call single loaders, savers or clamps directly. Because preloaded
 * values outlive a test, the fixture swaps the store in and resets what the cases change, and the
 * container is new for each test.
 */
#include "application/prefs_bootstrap.h"

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/shell/app_identity.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/session_position.h"
#include "application/core/appearance/appearance_feature.h"
#include "application/core/home/home_feature.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_feature.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/local_db/local_db.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/pets/kitten_map_prefs.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/pets/pets_feature.h"
#include "application/core/session/session_state.h"
#include "application/core/privacy/privacy_feature.h"
#include "application/core/read_aloud/read_aloud_feature.h"
#include "application/core/shell/preloaded_value.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "application/core/vault/vault_feature.h"
#include "application/core/weather/weather_location_prefs.h"
#include "application/core/web_apps/web_apps_cache.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

// Gives each test its own store and container. Preloaded values and the session position cache are
// process-wide, so they need an explicit reset.
class BootstrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    // A position cached by an earlier test would hide what this test's store holds, since later
    // reads come from memory.
    resetSessionPositionCacheForTesting();
  }
  void TearDown() override {
    // The process-wide pointer must leave prefs_ before the fixture destroys it. The resets that
    // follow put back the values a fresh process would start with, so that the order of the tests
    // does not matter.
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    preloadAppIdentityIndex(0);
    preloadAppLayoutPreference(AppLayoutPreference::auto_);
    preloadAppLanguage(AppLanguage::system);
    setPreloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled, true);
    resetSessionPositionCacheForTesting();
    resetPreloadsForTesting();
    resetChatPreferencesForTesting();
    // Removes the hook that a test may have set; it captures a local of that test by reference and
    // would dangle in the next bootstrap.
    setHomePrefsHydration({});
    UbuntuTouchSystemKeyboard::preload().detach();
  }
  // Members are destroyed in reverse order: the container first, then the store, and the directory
  // last.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
  // Notifiers are built on first read, so a test decides by an early read whether one exists
  // before the bootstrap or is created after it.
  platform::state::ProviderContainer container_;
};

}  // namespace

// The trace receives the number of each step as it runs, so a skipped, repeated or swapped step
// shows up as a wrong number.
TEST_F(BootstrapTest, RunsEveryStepInOrder) {
  std::vector<int> trace;
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_, &trace));
  // Must stop the test on a mismatch, because the loop below indexes 29 entries.
  ASSERT_EQ(trace.size(), 29u);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(trace[i], i + 1);
}

// The order as the start-up rules fix it: each step belongs to its owner, and a stored value is
// in place exactly once its own step has run (not before, so no later step reads it early).
TEST_F(BootstrapTest, EachStepIsItsOwnersAndLoadsItsKeysAtItsPlace) {
  // Keyed by step number. A step with an unknown number makes at() throw below, which fails the
  // test.
  const std::map<int, const char*> owners = {
      {1, "pet map tile cache"}, {2, "app identity"},     {3, "pet tracking cache"}, {4, "chat preferences"},
      {5, "chat upload preferences"}, {6, "personal vault"}, {7, "media prefetch"},  {8, "chat bubble text"},
      {9, "car mode"},           {10, "read aloud"},      {11, "car mode Bluetooth"}, {12, "screen capture protection"},
      {13, "home"},              {14, "seasonal decor"},  {15, "weather"},           {16, "home chat count"},
      {17, "assistant"},         {18, "pet map layers"},  {19, "journal"},           {20, "pet tracking panels"},
      {21, "web apps"},          {22, "session position"}, {23, "layout mode"},      {24, "in-app keyboard"},
      {25, "bubble outline"},    {26, "chat wallpaper"},  {27, "app configuration"}, {28, "pet health"},
      {29, "language"}};
  ensureFeaturesRegistered();
  const auto steps = featureRegistry().preloadSteps();
  ASSERT_EQ(steps.size(), owners.size());
  for (const auto& step : steps) EXPECT_EQ(step.owner, owners.at(step.number)) << "step " << step.number;

  // Each value differs from its default, so its check is false before the step and true after it.
  // The bubble font size, for example, is 15 by default and 20 here.
  prefs_->setInt("app_identity_index", 1);
  prefs_->setBool("page_animations_enabled", false);
  prefs_->setInt("chat_bubble_font_size", 20);
  prefs_->setBool("open_last_tab_on_start", true);
  prefs_->setString("app_layout_preference_v1", "desktop");
  prefs_->setString("app_locale", "hu");
  // What each stored value changes, and the step the rules give it.
  struct Watched {
    const char* key;
    int step;
    std::function<bool()> loaded;
  } watched[] = {
      {"app_identity_index", 2, [] { return preloadedAppIdentityIndex() == 1; }},
      {"page_animations_enabled", 4, [] { return !preloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled); }},
      {"chat_bubble_font_size", 8, [] { return preloadedChatBubbleFontSize() == 20; }},
      {"open_last_tab_on_start", 22, [] { return preloadedOpenLastTabOnStart(); }},
      {"app_layout_preference_v1", 23, [] { return preloadedAppLayoutPreference() == AppLayoutPreference::desktop; }},
      {"app_locale", 29, [] { return preloadedAppLanguage() == AppLanguage::hu; }},
  };
  // A value that already looked loaded would be credited to step 1, so the test stops before
  // running anything.
  for (const auto& w : watched) ASSERT_FALSE(w.loaded()) << w.key << " is loaded before any step";
  std::map<std::string, int> loadedAt;
  for (const auto& step : steps) {
    // A step may have no function to run; it still has its place in the order. Each step is
    // finished before the values are looked at, so a change belongs to the step just run.
    if (step.run) platform::blockOn(step.run(container_));
    // Keeps the first step after which a value appears. If step 22 makes open_last_tab_on_start
    // visible, 22 is noted and later steps do not overwrite it.
    for (const auto& w : watched)
      if (!loadedAt.count(w.key) && w.loaded()) loadedAt[w.key] = step.number;
  }
  // For a value that never appeared, the lookup creates 0, which is no step's number, so the
  // comparison fails.
  for (const auto& w : watched) EXPECT_EQ(loadedAt[w.key], w.step) << w.key;
}

// With an empty store the bootstrap must not fail or invent a session: the position is tab 0 with
// no conversation and no routes.
TEST_F(BootstrapTest, FreshInstallGivesDefaultsAndWritesTheIdentity) {
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  EXPECT_EQ(preloadedAppIdentityIndex(), 0);
  // The index is the one value checked in the store here: the bootstrap writes the default instead
  // of only keeping it in memory.
  EXPECT_EQ(prefs_->getInt("app_identity_index"), 0);
  EXPECT_EQ(preloadedAppLayoutPreference(), AppLayoutPreference::auto_);
  EXPECT_EQ(preloadedAppLanguage(), AppLanguage::system);
  EXPECT_FALSE(preloadedOpenLastTabOnStart());
  auto pos = platform::blockOn(loadSavedSessionPosition());
  EXPECT_EQ(pos.homeTab, 0);
  EXPECT_FALSE(pos.hasConversation());
  EXPECT_TRUE(platform::blockOn(loadSavedRouteStack()).empty());
}

// Covers values that are accepted as stored and one that is corrected, the identity index.
TEST_F(BootstrapTest, StoredValuesArePreloadedAndNormalised) {
  prefs_->setInt("app_identity_index", 5);
  prefs_->setString("app_layout_preference_v1", "desktop");
  prefs_->setString("app_locale", "hu");
  prefs_->setBool("open_last_tab_on_start", true);
  prefs_->setInt("last_home_tab", 2);
  prefs_->setString("last_conversation_id", "c1");
  // The language notifier already exists: it is hydrated.
  EXPECT_EQ(container_.read(appLocaleProvider), resolveAppLocale(AppLanguage::system, deviceLanguageCode()));
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  // The stored 5 becomes 1 in memory, and the next line checks that the store was corrected too,
  // so the following start reads a valid index.
  EXPECT_EQ(preloadedAppIdentityIndex(), 1);
  EXPECT_EQ(prefs_->getInt("app_identity_index"), 1);
  EXPECT_EQ(appIdentityOption(preloadedAppIdentityIndex()).displayName, "B&T");
  EXPECT_EQ(preloadedAppLayoutPreference(), AppLayoutPreference::desktop);
  // This notifier was built from the device language before the bootstrap, so "hu" can only have
  // come through hydration.
  EXPECT_EQ(container_.read(appLocaleProvider), "hu");
  EXPECT_TRUE(preloadedOpenLastTabOnStart());
  EXPECT_EQ(platform::blockOn(loadSavedSessionPosition()), (SessionPosition{2, std::string("c1")}));
}

// Sizes stay within 12 to 22 and weights within 300 to 700. A weight between the steps is also
// brought to one of them, as 440 becomes 400.
TEST(BootstrapClamps, ChatBubbleText) {
  EXPECT_EQ(clampChatBubbleFontWeight(440), 400);
  EXPECT_EQ(clampChatBubbleFontWeight(900), 700);
  EXPECT_EQ(clampChatBubbleFontWeight(100), 300);
  EXPECT_EQ(clampChatBubbleFontSize(30), 22);
  EXPECT_EQ(clampChatBubbleFontSize(5), 12);
}

TEST_F(BootstrapTest, SessionPositionSaveRules) {
  // An id of blanks counts as no conversation, and an empty route list is not stored either. The
  // tab is still saved, so the position reads back as tab 1.
  platform::blockOn(saveSessionPosition(std::string("   "), 1, {}));
  EXPECT_FALSE(prefs_->getString("last_conversation_id"));
  EXPECT_FALSE(prefs_->getStringList("last_route_stack"));
  auto pos = platform::blockOn(loadSavedSessionPosition());
  EXPECT_FALSE(pos.hasConversation());
  EXPECT_EQ(pos.homeTab, 1);
  // The id is trimmed before it is kept, so " c9 " is read back as "c9".
  platform::blockOn(saveSessionPosition(std::string(" c9 "), 0, {"settings", "settings/privacy"}));
  // Writes behind the cache on purpose. The next load must still give tab 0 from the save above,
  // not this 7.
  prefs_->setInt("last_home_tab", 7);  // later reads come from memory
  EXPECT_EQ(platform::blockOn(loadSavedSessionPosition()), (SessionPosition{0, std::string("c9")}));
  EXPECT_EQ(platform::blockOn(loadSavedRouteStack()), (std::vector<std::string>{"settings", "settings/privacy"}));
}

// The page-animations choice: default on; a stored value of another type reads as the default;
// a notifier the root view already watches is corrected by the bootstrap.
TEST_F(BootstrapTest, PageAnimationsPreferenceIsPreloadedAndHydrated) {
  // The text case stores "off" under a key meant for a bool; it must give the default true and not
  // be taken as false.
  struct Case {
    const char* stored;  // nullptr: absent; "bad": a text
    bool expected;
  } cases[] = {{nullptr, true}, {"false", false}, {"true", true}, {"bad", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    // The store is shared by all the cases, so the value of the previous one is removed first.
    // Without this the absent case would only work in first place.
    prefs_->remove("page_animations_enabled");
    if (c.stored && std::string(c.stored) == "bad") prefs_->setString("page_animations_enabled", "off");
    else if (c.stored) prefs_->setBool("page_animations_enabled", std::string(c.stored) == "true");
    // A new container per case, because a notifier keeps its state once built and would carry over
    // the result of the case before.
    platform::state::ProviderContainer container;
    // Starts from the opposite of the expected result, so the checks after the bootstrap pass only
    // if its step really changed the value. For "false" the start is true, and both the preloaded
    // value and the notifier must end as false.
    setPreloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled, !c.expected);
    EXPECT_EQ(container.read(pageAnimationsEnabledProvider), !c.expected);  // built before its step
    platform::blockOn(bootstrapPrefsAndDesktopWindow(container));
    EXPECT_EQ(preloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled), c.expected);
    EXPECT_EQ(container.read(pageAnimationsEnabledProvider), c.expected);
  }
}

// A fresh store: every owner gets its default; the read-aloud engine is written once.
TEST_F(BootstrapTest, FreshInstallLeavesOwnerDefaults) {
  std::vector<std::string> hydrated;
  // Records each call of the home hook; the list compared at the end shows that it ran exactly
  // once.
  setHomePrefsHydration([&](platform::state::ProviderContainer&) { hydrated.push_back("home"); });
  // A keyboard notifier that exists before its step takes the loaded value.
  platform::state::notifierOf(container_, inAppKeyboardSourceProvider).hydrate(InAppKeyboardSource::system);
  // A leftover count. The store has none, so the bootstrap must replace 42 with -1 instead of
  // keeping it.
  preloadLastVisibleChatCount(42);
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  // These switches are on by default and the next group is off; a single wrong one fails its whole
  // group.
  EXPECT_TRUE(preloadedChatBoolPref(ChatBoolPref::linkPreviewsEnabled) &&
              preloadedChatBoolPref(ChatBoolPref::videoStartMuted) &&
              preloadedChatBoolPref(ChatBoolPref::cameraShutterSound));
  EXPECT_FALSE(preloadedChatBoolPref(ChatBoolPref::cameraVideoStabilization) ||
               preloadedChatBoolPref(ChatBoolPref::composerFormatButtonEnabled) ||
               preloadedChatBoolPref(ChatBoolPref::mediaPrefetchEnabled));
  EXPECT_EQ(preloadedComposerImageButtonMode(), ComposerImageButtonMode::recentGallery);
  EXPECT_EQ(preloadedUploadVideoQuality(), UploadVideoQuality::hd);
  EXPECT_EQ(preloadedVaultVideoUploadMode(), VaultVideoUploadMode::original);
  EXPECT_EQ(preloadedChatBubbleFontSize(), 15);
  EXPECT_EQ(preloadedChatBubbleFontWeight(), 500);
  EXPECT_EQ(preloadedReadAloudPrefs().engineMode, "piper");
  // An absent language mode is an empty optional, distinct from any stored text.
  EXPECT_FALSE(preloadedReadAloudPrefs().languageMode);
  // The default engine is written to the store as well.
  EXPECT_EQ(prefs_->getString("read_aloud_engine_mode"), std::optional<std::string>("piper"));
  EXPECT_TRUE(preloadedScreenSecurityEnabled());
  EXPECT_EQ(preloadedHomeStartupPrefs().greetingMode, HomeGreetingMode::normal);
  EXPECT_TRUE(preloadedHomeStartupPrefs().compactIssuesOnHome);
  EXPECT_EQ(preloadedLastVisibleChatCount(), -1);
  // With nothing stored there is no snoozed event at all, rather than an empty key.
  EXPECT_FALSE(preloadedSeasonalSnoozeEventKey());
  EXPECT_EQ(preloadedWeatherLocation().mode, WeatherLocationMode::device);
  // Fails if either cache holds something: a fresh store must leave both without a value.
  EXPECT_FALSE(preloadedKittenTrackingCache() || webAppsCacheCopy());
  // The notifier was set to the system source before the bootstrap, so this shows that an existing
  // state is overwritten by the default as well.
  EXPECT_EQ(container_.read(inAppKeyboardSourceProvider), InAppKeyboardSource::vantrel);
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::inAppSourceSelected());
  EXPECT_FALSE(preloadedBubbleOutline().enabled);
  EXPECT_EQ(preloadedWallpaperFitMode(), WallpaperFitMode::edgeToEdge);
  EXPECT_EQ(hydrated, (std::vector<std::string>{"home"}));
}

// The first frame does not wait for the bootstrap: a chat's bubbles and wallpaper built before
// their steps show the defaults and take the stored choices once the steps have run. Home's
// seasonal decor is on that first frame, so its switch and snooze read the stored choice at once
// (a decor switched off must not show for a frame on a holiday); the step changes nothing then.
TEST_F(BootstrapTest, AppearanceStatesBuiltBeforeTheirStepsTakeTheStoredChoices) {
  // All four stored choices differ from their defaults, so a state showing the default can be told
  // from one that read the store.
  prefs_->setBool("seasonal_touches_v1", false);
  prefs_->setString("seasonal_snooze_event_v1", " xmas ");
  prefs_->setBool(kBubbleOutlineEnabledKey, true);
  prefs_->setBool("chat_wallpaper_fit_below_header", true);
  ASSERT_FALSE(container_.read(seasonalTouchesEnabledProvider));
  // The blanks around the stored key are trimmed on this direct read too, so it agrees with what
  // the step yields later.
  ASSERT_EQ(container_.read(seasonalSnoozeEventKeyProvider), std::optional<std::string>("xmas"));
  ASSERT_FALSE(container_.read(bubbleOutlineSettingsProvider).enabled);
  ASSERT_EQ(container_.read(wallpaperFitModeProvider), WallpaperFitMode::edgeToEdge);
  // What the step read is kept: a later change in the store reaches a state first read afterwards
  // only through its own notifier.
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  // Changes only the store, after the step has run. Both the notifier and the preloaded copy must
  // keep false; a true here would mean that something read the store again.
  prefs_->setBool("seasonal_touches_v1", true);
  EXPECT_FALSE(container_.read(seasonalTouchesEnabledProvider));
  EXPECT_FALSE(preloadedSeasonalTouchesEnabled());
  EXPECT_EQ(container_.read(seasonalSnoozeEventKeyProvider), std::optional<std::string>("xmas"));
  // The outline and the wallpaper fit were built with defaults above, so these two values prove
  // that their steps hydrate existing notifiers.
  EXPECT_TRUE(container_.read(bubbleOutlineSettingsProvider).enabled);
  EXPECT_EQ(container_.read(wallpaperFitModeProvider), WallpaperFitMode::belowHeader);
}

// Stored values go through each owner's reading rules.
TEST_F(BootstrapTest, StoredOwnerValuesAreNormalised) {
  // Raw values as they may be found on a device: out of range, padded, under the wrong key or not
  // parseable. None of them may stop the bootstrap, and each owner brings its own to a value it
  // supports.
  prefs_->setInt("chat_bubble_font_weight", 440);
  prefs_->setInt("chat_bubble_font_size", 30);
  prefs_->setString("composer_image_button_mode", "device");
  prefs_->setString("upload_video_quality", "two_k");
  prefs_->setString("upload_video_encoder", "ffmpeg");
  prefs_->setString("personal_vault_video_upload_mode", "compressed");
  // The engine stored as "system" is not kept: the store must read "piper" afterwards.
  prefs_->setString("read_aloud_engine_mode", "system");
  prefs_->setString("car_reading_tts_language_mode", "hu");
  prefs_->setString("home_greeting_mode", "hidden");
  // The surrounding blanks are dropped, so the key compares equal to a plain "xmas".
  prefs_->setString("seasonal_snooze_event_v1", "  xmas  ");
  prefs_->setBool("chat_wallpaper_fit_below_header", true);
  prefs_->setString("ubuntu_touch_keyboard_source_v1", "system");
  // A size name under the appearance key. The step moves it: the size becomes miniRound, the
  // appearance becomes purple, and both are written under their own keys.
  prefs_->setString("in_app_keyboard_appearance_v1", "miniRound");
  // Broken JSON gives no tracking cache at all, instead of an error or a half-filled state.
  prefs_->setString("kitten_tracking_cache_v1", "{not json");
  // Only iconsPerRow needs correcting here: 9 becomes 4, while the owner, the single entry and the
  // pending mark are kept.
  prefs_->setString("web_apps_cache_v1", R"({"ownerId":"u1","catalog":{"entries":[{"id":"a","name":"A","url":"https://a.example"}],"iconsPerRow":9},"pending":true})");
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  EXPECT_EQ(preloadedChatBubbleFontWeight(), 400);
  EXPECT_EQ(preloadedChatBubbleFontSize(), 22);
  // The stored text is "device" although the enumerator is deviceCameraApp, so the stored names
  // must not be derived from the enum names.
  EXPECT_EQ(preloadedComposerImageButtonMode(), ComposerImageButtonMode::deviceCameraApp);
  EXPECT_EQ(preloadedUploadVideoQuality(), UploadVideoQuality::twoK);
  EXPECT_EQ(preloadedUploadVideoEncoder(), UploadVideoEncoder::ffmpeg);
  EXPECT_EQ(preloadedVaultVideoUploadMode(), VaultVideoUploadMode::compressed);
  EXPECT_EQ(prefs_->getString("read_aloud_engine_mode"), std::optional<std::string>("piper"));
  EXPECT_EQ(preloadedReadAloudPrefs().languageMode, std::optional<std::string>("hu"));
  EXPECT_EQ(preloadedHomeStartupPrefs().greetingMode, HomeGreetingMode::hidden);
  EXPECT_EQ(preloadedSeasonalSnoozeEventKey(), std::optional<std::string>("xmas"));
  EXPECT_EQ(preloadedWallpaperFitMode(), WallpaperFitMode::belowHeader);
  EXPECT_EQ(container_.read(inAppKeyboardSourceProvider), InAppKeyboardSource::system);
  EXPECT_EQ(container_.read(inAppKeyboardAppearanceProvider), InAppKeyboardAppearance::purple);
  // The size key was never set by this test, so the value can only come from the text found under
  // the appearance key.
  EXPECT_EQ(container_.read(inAppKeyboardSizeProvider), InAppKeyboardSize::miniRound);
  EXPECT_EQ(prefs_->getString("in_app_keyboard_appearance_v1"), std::optional<std::string>("purple"));
  EXPECT_EQ(prefs_->getString("in_app_keyboard_size_v1"), std::optional<std::string>("miniRound"));
  EXPECT_FALSE(preloadedKittenTrackingCache());
  // The lines below dereference the copy, so the test must stop here if it is missing.
  ASSERT_TRUE(webAppsCacheCopy());
  EXPECT_EQ(webAppsCacheCopy()->ownerId, "u1");
  EXPECT_EQ(webAppsCacheCopy()->catalog.entries.size(), 1u);
  EXPECT_EQ(webAppsCacheCopy()->catalog.iconsPerRow, 4);
  EXPECT_TRUE(webAppsCacheCopy()->pending);
}

// Works without the fixture, so it installs its own store and has to put the previous one back
// itself.
TEST(BootstrapLoaders, KeyboardLayoutFollowsTheDeviceLanguage) {
  testsupport::TempDir dir;
  platform::prefs::Preferences prefs(dir.path() / "prefs.json", {.writeInBackground = false});
  auto* previous = platform::prefs::Preferences::setInstanceForTesting(&prefs);
  // The plain language and both ways of adding a region, with an underscore and with a hyphen,
  // must count as French.
  for (const char* french : {"fr", "fr_CA", "fr-BE"}) {
    setDeviceLanguageForTesting(french);
    EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardLayout()), InAppKeyboardLayout::azerty) << french;
  }
  setDeviceLanguageForTesting("hu");
  EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardLayout()), InAppKeyboardLayout::qwerty);
  EXPECT_FALSE(prefs.contains("in_app_keyboard_layout_v1"));  // the default is never written back
  // An unknown stored layout reads as the device's; a stored one wins.
  setDeviceLanguageForTesting("fr");
  // "qwertz" is not a known layout here, so it is ignored and French gives azerty.
  prefs.setString("in_app_keyboard_layout_v1", "qwertz");
  EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardLayout()), InAppKeyboardLayout::azerty);
  // The device is still French and would give azerty, so qwerty proves that a valid stored layout
  // has priority.
  prefs.setString("in_app_keyboard_layout_v1", "qwerty");
  EXPECT_EQ(platform::blockOn(loadSavedInAppKeyboardLayout()), InAppKeyboardLayout::qwerty);
  setDeviceLanguageForTesting("");
  // The store is a local of this test, so the process-wide pointer has to be put back before it is
  // destroyed.
  platform::prefs::Preferences::setInstanceForTesting(previous);
}

// The saver runs only once the home screen registered its action; the switch is stored for the
// next start.
TEST_F(BootstrapTest, PositionSaverAndTheOpenLastTabSwitch) {
  auto& saver = platform::state::notifierOf(container_, sessionPositionSaverProvider);
  saver.invoke();  // nothing registered yet: nothing happens
  int saves = 0;
  // The action holds a reference to the local counter, so the saver must not be invoked after this
  // test body ends.
  saver.registerAction([&saves] { ++saves; });
  saver.invoke();
  // One call, not two: the early invoke is dropped and is not replayed when the action is
  // registered.
  EXPECT_EQ(saves, 1);

  auto& sw = platform::state::notifierOf(container_, openLastTabOnStartProvider);
  EXPECT_FALSE(container_.read(openLastTabOnStartProvider));
  // Once the returned task has finished, the notifier shows the new value and the store holds it,
  // so the two cannot disagree at the next start.
  platform::blockOn(sw.setEnabled(true));
  EXPECT_TRUE(container_.read(openLastTabOnStartProvider));
  EXPECT_EQ(prefs_->getBool("open_last_tab_on_start"), std::optional<bool>(true));
}

// The pet steps: the cached tracking state becomes the tracker's one-time seed, the stored
// switches the first states of their notifiers, and the stored pet-health status (read through a
// database connection of the step's own) the status in memory.
TEST_F(BootstrapTest, PetStepsSeedTheTrackerTheSwitchesAndThePetHealthStatus) {
  // Everything the steps should find is prepared before the bootstrap: the tracking cache and the
  // switches in preferences, the health status in a database.
  KittenTrackingState cached;
  cached.serverEnabled = cached.hasAccess = true;
  cached.pets = {TractivePet::fromJson({{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}})};
  saveKittenTrackingCache(cached);
  // Three of the map and home switches are stored and one, the label zones, is left out, so it
  // must keep its default of true after the bootstrap.
  prefs_->setBool("kitten_danger_panel_enabled", false);
  prefs_->setBool("kitten_home_classic_layout", true);
  prefs_->setBool("kitten_map_show_geofences", false);
  // Written through a connection made only for this line; the bootstrap step has to find the same
  // database by its directory.
  platform::blockOn(VetraneHealthCache(std::make_shared<LocalDb>(dir_.path().string())).writeStatus({true, true}));
  // Without this the step's result could not be told from a status still held in memory by this
  // process.
  VetraneHealthCache::forgetStatusInMemory();
  // Tells the step where the database lies, so it must be set before the bootstrap runs.
  platform::state::notifierOf(container_, sessionEnvironmentProvider)
      .set(SessionEnvironment{.localDbDirectory = dir_.path().string()});

  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  EXPECT_FALSE(container_.read(kittenDangerPanelProvider));
  EXPECT_TRUE(container_.read(kittenHomeClassicLayoutProvider));
  EXPECT_FALSE(container_.read(showGeofencesOnMapProvider));
  EXPECT_TRUE(container_.read(showLabelZonesOnMapProvider));
  // A change is published, kept for a later notifier and stored.
  platform::state::notifierOf(container_, showLabelZonesOnMapProvider).toggle();
  // The toggle turns the default true into false. All three places are checked: the live notifier,
  // the preloaded copy that a later notifier starts from, and the store.
  EXPECT_FALSE(container_.read(showLabelZonesOnMapProvider));
  EXPECT_FALSE(preloadedPetMapStartupPrefs().showLabelZones);
  EXPECT_EQ(prefs_->getBool("kitten_map_show_label_zones"), std::optional<bool>(false));

  // Taking the seed also removes it, which the second take further down confirms.
  const auto seed = takeKittenTrackingSeed();
  ASSERT_TRUE(seed);
  // The test never set loaded on the state it saved; it must be set on the seed for the tracker to
  // start from.
  EXPECT_TRUE(seed->loaded && seed->hasAccess);
  ASSERT_EQ(seed->pets.size(), 1u);
  EXPECT_EQ(seed->pets[0].name, "Mici");
  EXPECT_FALSE(takeKittenTrackingSeed());  // a later build starts empty

  // No database behind this cache: the status comes from memory.
  const auto status = platform::blockOn(VetraneHealthCache(nullptr).readStatus());
  // With a null database, {true, true} can only be the status that the step read from disk and
  // kept in memory.
  EXPECT_EQ(status, (VetraneStatus{true, true}));
  // The status in memory is process-wide and TearDown does not clear it by this call, so the test
  // removes it itself.
  VetraneHealthCache::forgetStatusInMemory();
}
