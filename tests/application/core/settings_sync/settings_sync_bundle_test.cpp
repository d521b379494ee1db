// The settings bundle with a real preferences file: the export of a device where nothing was
// ever changed is exactly the defaults, an export applied elsewhere reproduces every value, and
// the apply's type checks, fallbacks and clamps, one table row each. A value of the wrong type
// is skipped and the rest of the bundle still applies.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "application/core/appearance/appearance_feature.h"
#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/home/home_feature.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/settings_sync/settings_sync_bundle.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/main_context.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using nlohmann::json;
using platform::state::notifierOf;

namespace {

class SettingsSyncBundleTest : public ::testing::Test {
 protected:
  // The preloads and the device language outlive a single test, so both are set before anything is
  // read. The language must be fixed because the default keyboard layout depends on it. The car
  // settings live in a file of their own, which has to be removed separately from the preferences.
  void SetUp() override {
    resetPreloadsForTesting();
    setDeviceLanguageForTesting("en");
    std::filesystem::remove(carReadingPrefsFile());
  }
  // The container goes first, while the preferences it works with still exist: members are
  // destroyed only after TearDown returns. The file, the preloads and the language are then reset
  // so that the next test does not inherit them.
  void TearDown() override {
    c_.dispose();
    std::filesystem::remove(carReadingPrefsFile());
    resetPreloadsForTesting();
    setDeviceLanguageForTesting("");
  }
  // Going through text gives a plain json whose objects are sorted by key, so comparisons with
  // this result ignore member order. The order check below therefore uses the export itself and
  // not this helper.
  json exported() { return json::parse(platform::blockOn(exportSettingsSyncPayload()).dump()); }
  // Blocks until the apply has finished, so the checks after it see the final state without
  // pumping a loop themselves.
  void apply(const json& bundle) { platform::blockOn(applySettingsSyncPayload(c_, bundle)); }
  static json withDomains(json domains) { return {{"schemaVersion", 1}, {"domains", std::move(domains)}}; }
  platform::prefs::Preferences& prefs() { return prefs_.prefs(); }

  // The order of these members matters: prefs_ is built from the path of dir_, so dir_ has to come
  // first. Destruction runs the other way, so the container goes before the preferences and the
  // directory goes last.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer c_;
};

}  // namespace

TEST_F(SettingsSyncBundleTest, ADeviceWhereNothingWasChangedExportsTheDefaults) {
  const json want = json::parse(R"({
    "schemaVersion": 1,
    "domains": {
      "keyboard": {"layout": "qwerty", "source": "vantrel", "haptics": true, "autoCapitalize": true,
                   "returnToLettersAfterSymbol": true, "responseSpeed": "normal", "appearance": "purple",
                   "size": "normal", "borderEnabled": false, "borderWidth": 0.5, "borderColor": "gray"},
      "car": {"showChatIcon": false, "mode": false, "tts": false, "btAuto": false, "btTriggerMode": "autoGuess",
              "ttsOutput": "bluetooth", "quickReplies": ["OK", "On my way", "Can't talk \u2014 driving", "Call you later"],
              "quickReplySize": "compact", "altitudeBubble": true, "altitudeUnit": "meters", "altitudeOffsetMeters": 0},
      "chat": {"imdbPreviews": true, "youtubePreviews": true, "linkPreviews": true, "instagramPreviews": true,
               "tiktokPreviews": true, "videoStartMuted": true, "cameraVideoStabilization": false,
               "cameraShutterSound": true, "chatBubbleAnimations": true, "pageAnimations": true,
               "composerFormatButton": false, "composerImageButtonMode": "recent", "uploadVideoQuality": "hd",
               "uploadImageHq": false, "uploadVideoEncoder": "auto", "mediaPrefetch": false,
               "compactChatMediaThumbnails": false, "groupConsecutiveChatImages": true,
               "chatBubbleFontSize": 15.0, "chatBubbleFontWeight": 500},
      "bubbleOutline": {"enabled": false, "width": 1.0, "color": "white"},
      "wallpaperFit": "edgeToEdge",
      "layout": "auto",
      "locale": "system",
      "home": {"hideGroupChatCard": false, "hidePeoplePanel": false, "compactIssues": true, "showWebApps": true,
               "ambientDecor": true, "greetingMode": "default", "seasonalTouches": true},
      "readAloud": {"enabled": false, "language": "appLocale", "slangNormalize": true, "huAccentRestore": true,
                    "introduceSender": false, "opponentOnly": false, "autoEnabled": false, "showChatIcon": false,
                    "showSpeakingHighlight": true, "voiceId": null, "engineMode": "piper", "piperGender": "female"},
      "screenSecurity": {"enabled": true}
    }
  })");
  // Whole-object equality works in both directions: a setting added to the export without a line
  // here fails just as a missing one does.
  EXPECT_EQ(exported(), want);
  // The members keep the documented order on the wire.
  const auto ordered = platform::blockOn(exportSettingsSyncPayload());
  std::vector<std::string> order;
  for (const auto& [name, _] : ordered["domains"].items()) order.push_back(name);
  // Compares names and order together, so a domain that is exported but not listed in
  // kSettingsSyncDomains, or the reverse, fails here too.
  EXPECT_EQ(order, (std::vector<std::string>(std::begin(kSettingsSyncDomains), std::end(kSettingsSyncDomains))));
  EXPECT_EQ(ordered.begin().key(), "schemaVersion");
  // French devices start with AZERTY.
  setDeviceLanguageForTesting("fr");
  // No layout has been stored, so the export takes the default from the device language at the
  // moment it runs. The change shows without resetting the preloads.
  EXPECT_EQ(exported()["domains"]["keyboard"]["layout"], "azerty");
}

TEST_F(SettingsSyncBundleTest, AnExportAppliedOnAnotherDeviceReproducesEveryValue) {
  // Every value except engineMode differs from the default export above, so a setting that the
  // apply missed would come back as its default and break the final comparison. The numbers are
  // ones that survive clamping and rounding unchanged, such as 19.5 for the font size and 700 for
  // the weight; otherwise the round trip could not be exact.
  const json changed = withDomains(json::parse(R"({
    "keyboard": {"layout": "azerty", "source": "system", "haptics": false, "autoCapitalize": false,
                 "returnToLettersAfterSymbol": false, "responseSpeed": "fastest", "appearance": "frostedWhite",
                 "size": "mini", "borderEnabled": true, "borderWidth": 1.0, "borderColor": "black"},
    "car": {"showChatIcon": true, "mode": true, "tts": true, "btAuto": true, "btTriggerMode": "selectedDevice",
            "ttsOutput": "speaker", "quickReplies": ["Soon", "Driving"], "quickReplySize": "large",
            "altitudeBubble": false, "altitudeUnit": "feet", "altitudeOffsetMeters": -40},
    "chat": {"imdbPreviews": false, "youtubePreviews": false, "linkPreviews": false, "instagramPreviews": false,
             "tiktokPreviews": false, "videoStartMuted": false, "cameraVideoStabilization": true,
             "cameraShutterSound": false, "chatBubbleAnimations": false, "pageAnimations": false,
             "composerFormatButton": true, "composerImageButtonMode": "device", "uploadVideoQuality": "two_k",
             "uploadImageHq": true, "uploadVideoEncoder": "ffmpeg", "mediaPrefetch": true,
             "compactChatMediaThumbnails": true, "groupConsecutiveChatImages": false,
             "chatBubbleFontSize": 19.5, "chatBubbleFontWeight": 700},
    "bubbleOutline": {"enabled": true, "width": 0.5, "color": "black"},
    "wallpaperFit": "belowHeader",
    "layout": "desktop",
    "locale": "hu",
    "home": {"hideGroupChatCard": true, "hidePeoplePanel": true, "compactIssues": false, "showWebApps": false,
             "ambientDecor": false, "greetingMode": "hidden", "seasonalTouches": false},
    "readAloud": {"enabled": true, "language": "detectPerMessage", "slangNormalize": false, "huAccentRestore": false,
                  "introduceSender": true, "opponentOnly": true, "autoEnabled": true, "showChatIcon": true,
                  "showSpeakingHighlight": false, "voiceId": "hu_HU-anna", "engineMode": "piper",
                  "piperGender": "male"},
    "screenSecurity": {"enabled": false}
  })"));
  apply(changed);
  // Every owner's state changed at once, and every value is stored: a fresh export reads it back.
  EXPECT_EQ(c_.read(appLanguageProvider), AppLanguage::hu);
  // These reads use the same container the bundle was applied through, so they show live state
  // changing without a restart. The stored side is covered by the export at the end.
  EXPECT_EQ(c_.read(chatBubbleFontSizeProvider), 19.5);
  EXPECT_EQ(c_.read(inAppKeyboardLayoutProvider), InAppKeyboardLayout::azerty);
  EXPECT_EQ(c_.read(carReadingPrefsProvider).ttsOutput, CarReadingTtsOutput::speaker);
  EXPECT_EQ(c_.read(readAloudSettingsProvider).voiceId, std::optional<std::string>("hu_HU-anna"));
  EXPECT_EQ(c_.read(wallpaperFitModeProvider), WallpaperFitMode::belowHeader);
  // This value is read without a container: the apply has to refresh the preloaded home settings
  // as well as the stored ones, or home would start from old values.
  EXPECT_TRUE(preloadedHomeStartupPrefs().hidePeoplePanelOnHome);
  // Closes the circle: what was applied must equal what is exported, including the schemaVersion
  // that withDomains adds.
  EXPECT_EQ(exported(), changed);
}

// One row per case of the tables: what a received value does to the stored setting.
TEST_F(SettingsSyncBundleTest, ReceivedValuesAreTypeCheckedMappedAndClamped) {
  // Rows tell two outcomes apart. A value of the wrong type writes nothing, so the check is that
  // the key is absent: the number 3 as wallpaperFit. A value of the right type but with an unknown
  // name is stored as a fallback: "tiled" becomes false for below-header, and the key exists.
  struct Case {
    const char* name;
    // Only the content of "domains"; the loop wraps it with withDomains before applying.
    json domains;
    // Gets both the store and the container, because some rows check what was written, some check
    // live state, and some check both.
    std::function<void(platform::prefs::Preferences&, platform::state::ProviderContainer&)> check;
  };
  using P = platform::prefs::Preferences;
  using C = platform::state::ProviderContainer;
  // The numeric rows, traced: an altitude offset of 250.4 rounds to 250 and is then held at 200,
  // while -12.5 becomes -13 and not -12. A font weight of 450.9 is cut to 450, which rounds up to
  // 500. For quick replies, " Hi " is trimmed, "hi" is a duplicate of it when case is ignored, and
  // the number 4 is dropped, which leaves one entry.
  const Case cases[] = {
      {"an unknown wallpaper fit is edge to edge", {{"wallpaperFit", "tiled"}},
       [](P& p, C&) { EXPECT_EQ(p.getBool("chat_wallpaper_fit_below_header"), std::optional<bool>(false)); }},
      {"a number as wallpaper fit changes nothing", {{"wallpaperFit", 3}},
       [](P& p, C&) { EXPECT_FALSE(p.contains("chat_wallpaper_fit_below_header")); }},
      {"an unknown locale is the system's", {{"locale", "de"}},
       [](P& p, C& c) {
         // The fallback is written as well as shown: the store and the live provider must agree.
         EXPECT_EQ(p.getString("app_locale"), std::optional<std::string>("system"));
         EXPECT_EQ(c.read(appLanguageProvider), AppLanguage::system);
       }},
      {"an unknown layout is auto", {{"layout", "tv"}},
       [](P& p, C&) { EXPECT_EQ(p.getString("app_layout_preference_v1"), std::optional<std::string>("auto")); }},
      {"the legacy mini-round appearance is purple with the mini-round size", {{"keyboard", {{"appearance", "miniRound"}}}},
       [](P& p, C&) {
         // One received name sets two stored settings here. Both keys have to be written, or the
         // old look would be only half reproduced.
         EXPECT_EQ(p.getString("in_app_keyboard_appearance_v1"), std::optional<std::string>("purple"));
         EXPECT_EQ(p.getString("in_app_keyboard_size_v1"), std::optional<std::string>("miniRound"));
       }},
      {"a size named as the appearance sets only the size", {{"keyboard", {{"appearance", "compact"}}}},
       [](P& p, C&) {
         // "compact" names a size, so it goes to the size key, and the appearance is left
         // unwritten instead of being given a fallback.
         EXPECT_FALSE(p.contains("in_app_keyboard_appearance_v1"));
         EXPECT_EQ(p.getString("in_app_keyboard_size_v1"), std::optional<std::string>("compact"));
       }},
      {"a keyboard layout of the wrong type is skipped, the rest applies",
       {{"keyboard", {{"layout", 7}, {"haptics", false}, {"size", "mini"}}}},
       [](P& p, C&) {
         // The type check is made per key: the number 7 costs only the layout, and its neighbours
         // in the same object are still stored.
         EXPECT_FALSE(p.contains("in_app_keyboard_layout_v1"));
         EXPECT_EQ(p.getBool("in_app_keyboard_haptics_v1"), std::optional<bool>(false));
         EXPECT_EQ(p.getString("in_app_keyboard_size_v1"), std::optional<std::string>("mini"));
       }},
      {"any other border colour is gray, widths snap", {{"keyboard", {{"borderColor", "pink"}, {"borderWidth", 0.8}}}},
       [](P& p, C&) {
         EXPECT_EQ(p.getString("in_app_keyboard_border_color_v1"), std::optional<std::string>("gray"));
         // 0.8 is stored as 1.0, which is 0.2 away, and not as 0.5, which is 0.3 away.
         EXPECT_EQ(p.getDouble("in_app_keyboard_border_width_v1"), std::optional<double>(1.0));
       }},
      {"a car mode of the wrong type is skipped, the other car keys apply",
       {{"car", {{"mode", "yes"}, {"tts", true}, {"quickReplySize", "Large"}}}},
       [](P&, C& c) {
         const auto& car = c.read(carReadingPrefsProvider);
         // The string "yes" is not read as true; only a JSON boolean can switch the mode.
         EXPECT_FALSE(car.mode);
         EXPECT_TRUE(car.tts);
         EXPECT_EQ(car.quickReplySize, CarQuickReplySize::compact) << "no case folding";
         // Loads from the file again instead of reading the provider, which proves that the change
         // was saved and not only held in memory.
         EXPECT_EQ(loadCarReadingPrefs().tts, true) << "stored in the car prefs file";
       }},
      {"an altitude offset rounds half away from zero and clamps", {{"car", {{"altitudeOffsetMeters", 250.4}}}},
       [](P&, C&) { EXPECT_EQ(loadCarReadingPrefs().altitudeOffsetMeters, 200); }},
      {"a negative half rounds away from zero", {{"car", {{"altitudeOffsetMeters", -12.5}}}},
       [](P&, C&) { EXPECT_EQ(loadCarReadingPrefs().altitudeOffsetMeters, -13); }},
      {"quick replies are normalised, a non-list leaves them",
       {{"car", {{"quickReplies", json::array({" Hi ", "hi", 4, ""})}}}},
       [](P&, C&) { EXPECT_EQ(loadCarReadingPrefs().quickReplies, std::vector<std::string>{"Hi"}); }},
      {"a font weight truncates, then rounds to the hundred", {{"chat", {{"chatBubbleFontWeight", 450.9}}}},
       [](P& p, C&) { EXPECT_EQ(p.getInt("chat_bubble_font_weight"), std::optional<std::int64_t>(500)); }},
      {"a font size clamps to 22", {{"chat", {{"chatBubbleFontSize", 30}}}},
       [](P& p, C&) { EXPECT_EQ(p.getDouble("chat_bubble_font_size"), std::optional<double>(22)); }},
      {"an unknown upload quality is hd, a number leaves the switch",
       {{"chat", {{"uploadVideoQuality", "8k"}, {"linkPreviews", 0}}}},
       [](P& p, C&) {
         // The two keys fail in different ways: "8k" is a string with an unknown name and is
         // stored as hd, while 0 is not a boolean, so the link preview key is never written.
         EXPECT_EQ(p.getString("upload_video_quality"), std::optional<std::string>("hd"));
         EXPECT_FALSE(p.contains("link_previews_enabled"));
       }},
      {"an unknown outline colour is white", {{"bubbleOutline", {{"color", "teal"}, {"width", 0.2}}}},
       [](P& p, C&) {
         EXPECT_EQ(p.getString("bubble_outline_color"), std::optional<std::string>("white"));
         // The default width is 1.0, so 0.5 shows that the received 0.2 was used and raised to the
         // lower width, not skipped.
         EXPECT_EQ(p.getDouble("bubble_outline_width"), std::optional<double>(0.5));
       }},
      {"an unknown greeting is the default one", {{"home", {{"greetingMode", "huge"}, {"ambientDecor", "no"}}}},
       [](P& p, C&) {
         EXPECT_EQ(p.getString("home_greeting_mode"), std::optional<std::string>("default"));
         // "no" is a string and not a boolean, so the decor keeps its default of true even though
         // the greeting beside it was replaced.
         EXPECT_TRUE(preloadedHomeStartupPrefs().homeAmbientDecorEnabled);
       }},
      {"a voice of null clears the chosen voice", {{"readAloud", {{"voiceId", nullptr}}}},
       [](P& p, C& c) {
         // Null is a real value for this key and removes the stored voice. That differs from a
         // bundle without voiceId, which leaves the voice alone, as a later row checks.
         EXPECT_FALSE(p.contains("read_aloud_voice_id"));
         EXPECT_FALSE(c.read(readAloudSettingsProvider).voiceId);
       }},
      {"a voice id of a megabyte is refused: the voice stays, the rest applies",
       {{"readAloud", {{"voiceId", std::string(1u << 20, 'v')}, {"showChatIcon", true}}}},
       [](P& p, C& c) {
         // Only the first 20 characters are compared, so a failure does not print a megabyte.
         // "kept" fits whole, and a wrongly stored id would show as twenty letters v.
         EXPECT_EQ(p.getString("read_aloud_voice_id").value_or("").substr(0, 20), "kept");
         EXPECT_TRUE(c.read(readAloudSettingsProvider).showChatIcon);
       }},
      {"a name longer than any choice's is refused: the layout stays", {{"layout", std::string(257, 'a')}},
       [](P& p, C&) { EXPECT_FALSE(p.contains("app_layout_preference_v1")); }},
      {"read aloud without a voice keeps it", {{"readAloud", {{"enabled", true}}}},
       [](P& p, C&) { EXPECT_EQ(p.getString("read_aloud_voice_id"), std::optional<std::string>("kept")); }},
      {"an unknown engine is the system's, an unknown language the app's",
       {{"readAloud", {{"engineMode", "robot"}, {"language", "klingon"}}}},
       [](P& p, C&) {
         // The fallback for an unknown name need not be the default: an untouched device exports
         // piper, but "robot" is stored as system.
         EXPECT_EQ(p.getString("read_aloud_engine_mode"), std::optional<std::string>("system"));
         EXPECT_EQ(p.getString("read_aloud_language_mode"), std::optional<std::string>("appLocale"));
       }},
      {"screen security needs a boolean", {{"screenSecurity", {{"enabled", "off"}}}},
       [](P& p, C&) { EXPECT_FALSE(p.contains("screen_security_enabled")); }},
      {"a domain that is not an object applies nothing", {{"keyboard", "qwerty"}, {"car", json::array({true})}},
       [](P& p, C&) {
         // Neither the string nor the array is searched for usable parts; a domain of the wrong
         // shape is passed over as a whole.
         EXPECT_FALSE(p.contains("in_app_keyboard_layout_v1"));
         EXPECT_FALSE(p.contains("car_reading_mode_enabled"));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each row must start from the same state, or an absent key would prove nothing. The voice is
    // stored after the clear, which would otherwise wipe it, and is the only key present when the
    // apply begins. Disposing the container drops provider state from the row before, and the same
    // container is then used again.
    prefs().clear();
    prefs().setString("read_aloud_voice_id", "kept");
    std::filesystem::remove(carReadingPrefsFile());
    resetPreloadsForTesting();
    c_.dispose();
    apply(withDomains(k.domains));
    k.check(prefs(), c_);
  }
}

TEST_F(SettingsSyncBundleTest, OlderNewerAndBrokenBundlesApplyWhatTheyShare) {
  // No domains, or domains of another type: nothing applies, nothing fails.
  for (const json& b : {json::object(), json{{"domains", "all"}}, json{{"domains", json::array()}}, json("x")}) {
    // None of these four bundles may write anything, and they run before the one that does, so an
    // empty store after each is enough proof. The last is not even an object.
    apply(b);
    EXPECT_TRUE(prefs().keys().empty()) << b.dump();
  }
  // A newer version with an extra domain: the known ones apply, the stranger is dropped.
  const json newer = {{"schemaVersion", 2},
                      {"domains", {{"layout", "mobile"}, {"holograms", {{"enabled", true}}}, {"locale", "hu"}}}};
  // A higher schemaVersion is no reason to refuse the bundle; domains are picked by name, so
  // holograms disappears and the other two remain.
  EXPECT_EQ(settingsSyncDomainsFromPayload(newer), (json{{"layout", "mobile"}, {"locale", "hu"}}));
  apply(newer);
  EXPECT_EQ(prefs().getString("app_layout_preference_v1"), std::optional<std::string>("mobile"));
  EXPECT_EQ(c_.read(appLanguageProvider), AppLanguage::hu);
  // A known name is not enough: the value must also have the type its domain needs, so null and an
  // array are removed here, while the strings for layout and locale above were kept.
  EXPECT_EQ(settingsSyncDomainsFromPayload(json{{"domains", {{"car", nullptr}, {"chat", json::array()}}}}), json::object());
}
