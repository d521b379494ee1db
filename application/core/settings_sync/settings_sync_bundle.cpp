/*
 * Carries user settings between devices as one JSON bundle, split into domains such as keyboard,
 * car and chat. Export reads the saved values and writes them under fixed keys. Apply looks up the
 * same keys and hands the values it can read to the running notifiers, so a missing or mistyped
 * value leaves the setting as it is. Keys and value names are therefore a contract between both
 * halves: renaming one on a single side silently stops that setting from travelling.
 */
#include "application/core/settings_sync/settings_sync_bundle.h"

#include <cmath>
#include <string>

#include "application/core/appearance/appearance_feature.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/home/home_feature.h"
#include "application/core/home/home_prefs.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/privacy/privacy_feature.h"
#include "application/core/privacy/screen_security.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;
using platform::state::notifierOf;
using platform::state::ProviderContainer;

// The normal mode travels as "default". applyHome has no case for that word and reaches normal
// through its last branch, so the round trip still works.
const char* greetingModeName(HomeGreetingMode mode) {
  switch (mode) {
    case HomeGreetingMode::small: return "small";
    case HomeGreetingMode::compact: return "compact";
    case HomeGreetingMode::hidden: return "hidden";
    case HomeGreetingMode::normal: break;
  }
  return "default";
}

// These words are compared literally in applySettingsSyncPayload; auto_ needs its underscore
// because auto is a keyword, while the bundle says "auto".
const char* layoutName(AppLayoutPreference p) {
  switch (p) {
    case AppLayoutPreference::mobile: return "mobile";
    case AppLayoutPreference::desktop: return "desktop";
    case AppLayoutPreference::auto_: break;
  }
  return "auto";
}

// ---- export ----

Task<ordered_json> exportKeyboard() {
  // Enumerations are written by name and not by number, so reordering an enum does not change the
  // meaning of bundles already stored.
  ordered_json d;
  d["layout"] = std::string(inAppKeyboardLayoutName(co_await loadSavedInAppKeyboardLayout()));
  d["source"] = std::string(inAppKeyboardSourceName(co_await loadSavedInAppKeyboardSource()));
  d["haptics"] = co_await loadSavedInAppKeyboardHaptics();
  d["autoCapitalize"] = co_await loadSavedInAppKeyboardAutoCapitalize();
  d["returnToLettersAfterSymbol"] = co_await loadSavedInAppKeyboardReturnToLettersAfterSymbol();
  d["responseSpeed"] = std::string(inAppKeyboardResponseSpeedName(co_await loadSavedInAppKeyboardResponseSpeed()));
  d["appearance"] = std::string(inAppKeyboardAppearanceName(co_await loadSavedInAppKeyboardAppearance()));
  d["size"] = std::string(inAppKeyboardSizeName(co_await loadSavedInAppKeyboardSize()));
  // The border is loaded once as a whole and spread over three keys, which applyKeyboard sets
  // separately.
  const auto border = co_await loadSavedInAppKeyboardBorderSettings();
  d["borderEnabled"] = border.enabled;
  d["borderWidth"] = border.width;
  d["borderColor"] = std::string(inAppKeyboardBorderColorName(border.color));
  co_return d;
}

// The keys must match those in applyChat. Three enumerations go through storedFormOf and come back
// through their parseStored functions.
Task<ordered_json> exportChat() {
  ordered_json d;
  d["imdbPreviews"] = co_await loadSavedImdbPreviewsEnabled();
  d["youtubePreviews"] = co_await loadSavedYoutubePreviewsEnabled();
  d["linkPreviews"] = co_await loadSavedLinkPreviewsEnabled();
  d["instagramPreviews"] = co_await loadSavedInstagramPreviewsEnabled();
  d["tiktokPreviews"] = co_await loadSavedTiktokPreviewsEnabled();
  d["videoStartMuted"] = co_await loadSavedVideoStartMuted();
  d["cameraVideoStabilization"] = co_await loadSavedCameraVideoStabilization();
  d["cameraShutterSound"] = co_await loadSavedCameraShutterSound();
  d["chatBubbleAnimations"] = co_await loadSavedChatBubbleAnimations();
  d["pageAnimations"] = co_await loadSavedPageAnimations();
  d["composerFormatButton"] = co_await loadSavedComposerFormatButtonEnabled();
  d["composerImageButtonMode"] = storedFormOf(co_await loadSavedComposerImageButtonMode());
  d["uploadVideoQuality"] = storedFormOf(co_await loadSavedUploadVideoQuality());
  d["uploadImageHq"] = co_await loadSavedUploadImageHq();
  d["uploadVideoEncoder"] = storedFormOf(co_await loadSavedUploadVideoEncoder());
  d["mediaPrefetch"] = co_await loadSavedMediaPrefetchEnabled();
  d["compactChatMediaThumbnails"] = co_await loadSavedCompactChatMediaThumbnails();
  d["groupConsecutiveChatImages"] = co_await loadSavedGroupConsecutiveChatImages();
  // The cast makes the JSON value a floating-point number whatever numeric type the load returns.
  d["chatBubbleFontSize"] = static_cast<double>(co_await loadSavedChatBubbleFontSize());
  d["chatBubbleFontWeight"] = co_await loadSavedChatBubbleFontWeight();
  co_return d;
}

// Reads without suspending, so it is a plain function; the keys are short because the domain
// already names the outline.
ordered_json exportBubbleOutline() {
  const auto s = loadSavedBubbleOutlineSettings();
  ordered_json d;
  d["enabled"] = s.enabled;
  d["width"] = s.width;
  d["color"] = bubbleOutlineColorName(s.color);
  return d;
}

ordered_json exportHome() {
  const auto h = loadSavedHomeStartupPrefs();
  ordered_json d;
  d["hideGroupChatCard"] = h.hideGroupChatCardOnHome;
  d["hidePeoplePanel"] = h.hidePeoplePanelOnHome;
  d["compactIssues"] = h.compactIssuesOnHome;
  d["showWebApps"] = h.showWebAppsOnHome;
  d["ambientDecor"] = h.homeAmbientDecorEnabled;
  d["greetingMode"] = greetingModeName(h.greetingMode);
  // This flag has its own store and is not part of the startup preferences above, but it travels
  // in the home domain.
  d["seasonalTouches"] = loadSavedSeasonalTouchesEnabled();
  return d;
}

ordered_json exportReadAloud() {
  const auto p = loadSavedReadAloudPrefs();
  ordered_json d;
  d["enabled"] = p.enabled;
  // Going through the enumeration and back writes a name the mode function produces, instead of
  // passing the stored text on as it is.
  d["language"] = readAloudLanguageModeName(readAloudLanguageModeFromStorage(p.languageMode));
  d["slangNormalize"] = p.slangNormalize;
  d["huAccentRestore"] = p.huAccentRestore;
  d["introduceSender"] = p.introduceSender;
  d["opponentOnly"] = p.opponentOnly;
  d["autoEnabled"] = p.autoEnabled;
  d["showChatIcon"] = p.showChatIcon;
  d["showSpeakingHighlight"] = p.showSpeakingHighlight;
  // The key is written even without a chosen voice. The null matters: applyReadAloud takes it as
  // an order to clear the voice, while a missing key would leave it alone.
  d["voiceId"] = p.voiceId ? ordered_json(*p.voiceId) : ordered_json(nullptr);
  d["engineMode"] = p.engineMode;
  d["piperGender"] = p.piperGender == PiperVoiceGender::male ? "male" : "female";
  return d;
}

// ---- apply ----

Task<void> applyKeyboard(ProviderContainer& c, const json& d) {
  // The parser gets the optional text directly, and when it yields no value the current layout
  // stays.
  if (const auto v = parseInAppKeyboardLayout(settingsSyncTextAt(d, "layout")))
    co_await notifierOf(c, inAppKeyboardLayoutProvider).setLayout(*v);
  if (const auto v = parseInAppKeyboardSource(settingsSyncTextAt(d, "source")))
    co_await notifierOf(c, inAppKeyboardSourceProvider).setSource(*v);
  // The condition tests whether a value is present, not whether it is true, so a stored false is
  // applied as well. The same holds for the other boolean keys.
  if (const auto v = settingsSyncBoolAt(d, "haptics")) co_await notifierOf(c, inAppKeyboardHapticsProvider).setEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "autoCapitalize"))
    co_await notifierOf(c, inAppKeyboardAutoCapitalizeProvider).setEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "returnToLettersAfterSymbol"))
    co_await notifierOf(c, inAppKeyboardReturnToLettersAfterSymbolProvider).setEnabled(*v);
  if (const auto v = parseInAppKeyboardResponseSpeed(settingsSyncTextAt(d, "responseSpeed")))
    co_await notifierOf(c, inAppKeyboardResponseSpeedProvider).setSpeed(*v);
  // Kept in a variable because it is used twice: for the appearance itself and, further down, as a
  // substitute for the size.
  const auto appearanceText = settingsSyncTextAt(d, "appearance");
  if (const auto v = parseInAppKeyboardAppearance(appearanceText))
    co_await notifierOf(c, inAppKeyboardAppearanceProvider).setAppearance(*v);
  // An older bundle named the size through the appearance ("miniRound").
  auto size = parseInAppKeyboardSize(settingsSyncTextAt(d, "size"));
  // Only a missing or unreadable size falls back to the appearance text, so a bundle with its own
  // size is never overridden by it.
  if (!size) size = parseInAppKeyboardSize(appearanceText);
  if (size) co_await notifierOf(c, inAppKeyboardSizeProvider).setSize(*size);
  // The reference is used across several awaits, so the container has to keep this notifier until
  // the last border setter is done.
  auto& border = notifierOf(c, inAppKeyboardBorderSettingsProvider);
  if (const auto v = settingsSyncBoolAt(d, "borderEnabled")) co_await border.setEnabled(*v);
  if (const auto v = settingsSyncNumberAt(d, "borderWidth")) co_await border.setWidth(*v);
  if (const auto v = settingsSyncTextAt(d, "borderColor")) {
    // Any text other than "white" or "black" becomes gray; only a value that cannot be read as
    // text leaves the colour untouched.
    const auto color = *v == "white"   ? InAppKeyboardBorderColor::white
                       : *v == "black" ? InAppKeyboardBorderColor::black
                                       : InAppKeyboardBorderColor::gray;
    co_await border.setColor(color);
  }
}

// Reads the keys written by buildCarSettingsSyncDomain. The setters are called without awaiting,
// so the whole domain is handed over in one go.
void applyCar(ProviderContainer& c, const json& d) {
  auto& car = notifierOf(c, carReadingPrefsProvider);
  if (const auto v = settingsSyncBoolAt(d, "showChatIcon")) car.setShowChatIcon(*v);
  if (const auto v = settingsSyncBoolAt(d, "mode")) car.setMode(*v);
  if (const auto v = settingsSyncBoolAt(d, "tts")) car.setTtsEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "btAuto")) car.setBtAutoEnabled(*v);
  if (const auto v = settingsSyncTextAt(d, "btTriggerMode")) car.setBtTriggerMode(carBluetoothTriggerModeFromStorage(*v));
  if (const auto v = settingsSyncTextAt(d, "ttsOutput")) car.setTtsOutput(carReadingTtsOutputFromStorage(*v));
  // Needs its own lookup because the value is a list. An empty array is still passed on, while any
  // other type keeps the current replies.
  if (const auto it = d.find("quickReplies"); it != d.end() && it->is_array())
    car.setQuickReplies(normalizeCarQuickReplies(*it));
  if (const auto v = settingsSyncTextAt(d, "quickReplySize")) car.setQuickReplySize(carQuickReplySizeFromStorage(*v));
  if (const auto v = settingsSyncBoolAt(d, "altitudeBubble")) car.setAltitudeBubbleEnabled(*v);
  if (const auto v = settingsSyncTextAt(d, "altitudeUnit")) car.setAltitudeUnit(carAltitudeUnitFromStorage(*v));
  if (const auto v = settingsSyncNumberAt(d, "altitudeOffsetMeters")) {
    // Far outside the clamp either way; keeps the rounding defined for any JSON number.
    car.setAltitudeOffsetMeters(std::llround(std::clamp(*v, -1e6, 1e6)));
  }
}

// Applies one boolean through a setter given as a member pointer. N is deduced from both the
// provider and the setter, so a pair that does not belong together fails to compile. The
// parameters are references, so callers must await the task at once, while container, JSON object
// and provider are alive.
template <class N>
Task<void> applyChatBool(ProviderContainer& c, const json& d, const char* key,
                         const platform::state::NotifierProvider<N>& provider, Task<void> (N::*set)(bool)) {
  if (const auto v = settingsSyncBoolAt(d, key)) co_await (notifierOf(c, provider).*set)(*v);
}

// Each setting is awaited before the next begins, so the setters run one at a time. The setter is
// named in every call because not all notifiers call it setEnabled.
Task<void> applyChat(ProviderContainer& c, const json& d) {
  co_await applyChatBool(c, d, "imdbPreviews", imdbPreviewsEnabledProvider, &ImdbPreviewsNotifier::setEnabled);
  co_await applyChatBool(c, d, "youtubePreviews", youtubePreviewsEnabledProvider, &YoutubePreviewsNotifier::setEnabled);
  co_await applyChatBool(c, d, "linkPreviews", linkPreviewsEnabledProvider, &LinkPreviewsNotifier::setEnabled);
  co_await applyChatBool(c, d, "instagramPreviews", instagramPreviewsEnabledProvider,
                         &InstagramPreviewsNotifier::setEnabled);
  co_await applyChatBool(c, d, "tiktokPreviews", tiktokPreviewsEnabledProvider, &TiktokPreviewsNotifier::setEnabled);
  co_await applyChatBool(c, d, "videoStartMuted", videoStartMutedProvider, &VideoStartMutedNotifier::setStartMuted);
  co_await applyChatBool(c, d, "cameraVideoStabilization", cameraVideoStabilizationProvider,
                         &CameraVideoStabilizationNotifier::setEnabled);
  co_await applyChatBool(c, d, "cameraShutterSound", cameraShutterSoundProvider,
                         &CameraShutterSoundNotifier::setEnabled);
  co_await applyChatBool(c, d, "chatBubbleAnimations", chatBubbleAnimationsEnabledProvider,
                         &ChatBubbleAnimationsNotifier::setEnabled);
  co_await applyChatBool(c, d, "pageAnimations", pageAnimationsEnabledProvider, &PageAnimationsNotifier::setEnabled);
  co_await applyChatBool(c, d, "composerFormatButton", composerFormatButtonEnabledProvider,
                         &ComposerFormatButtonNotifier::setEnabled);
  // Unlike the keyboard parsers, this one returns a plain mode, so once the text can be read the
  // setter runs whatever the word was.
  if (const auto v = settingsSyncTextAt(d, "composerImageButtonMode"))
    co_await notifierOf(c, composerImageButtonModeProvider).setMode(parseStoredComposerImageButtonMode(*v));
  if (const auto v = settingsSyncTextAt(d, "uploadVideoQuality"))
    co_await notifierOf(c, uploadVideoQualityProvider).setQuality(parseStoredUploadVideoQuality(*v));
  co_await applyChatBool(c, d, "uploadImageHq", uploadImageHqProvider, &UploadImageHqNotifier::setHq);
  if (const auto v = settingsSyncTextAt(d, "uploadVideoEncoder"))
    co_await notifierOf(c, uploadVideoEncoderProvider).setEncoder(parseStoredUploadVideoEncoder(*v));
  co_await applyChatBool(c, d, "mediaPrefetch", mediaPrefetchEnabledProvider, &MediaPrefetchEnabledNotifier::setEnabled);
  co_await applyChatBool(c, d, "compactChatMediaThumbnails", compactChatMediaThumbnailsProvider,
                         &CompactChatMediaThumbnailsNotifier::setCompact);
  co_await applyChatBool(c, d, "groupConsecutiveChatImages", groupConsecutiveChatImagesProvider,
                         &GroupConsecutiveChatImagesNotifier::setEnabled);
  if (const auto v = settingsSyncNumberAt(d, "chatBubbleFontSize")) co_await notifierOf(c, chatBubbleFontSizeProvider).setSize(*v);
  // The fraction is dropped towards zero, so 650.9 becomes 650. The limits come first and keep the
  // number small enough for a 32-bit integer.
  if (const auto v = settingsSyncNumberAt(d, "chatBubbleFontWeight"))
    co_await notifierOf(c, chatBubbleFontWeightProvider).setWeight(std::trunc(std::clamp(*v, -1e6, 1e6)));
}

// The three properties are independent: a bundle with only a width changes the width and keeps the
// switch and the colour.
Task<void> applyBubbleOutline(ProviderContainer& c, const json& d) {
  auto& outline = notifierOf(c, bubbleOutlineSettingsProvider);
  if (const auto v = settingsSyncBoolAt(d, "enabled")) co_await outline.setEnabled(*v);
  if (const auto v = settingsSyncNumberAt(d, "width")) co_await outline.setWidth(*v);
  if (const auto v = settingsSyncTextAt(d, "color")) co_await outline.setColor(parseBubbleOutlineColor(*v));
}

void applyHome(ProviderContainer& c, const json& d) {
  // Through the home's own notifiers, so an open home changes at once.
  if (const auto v = settingsSyncBoolAt(d, "hideGroupChatCard")) notifierOf(c, hideGroupChatCardOnHomeProvider).setHidden(*v);
  if (const auto v = settingsSyncBoolAt(d, "hidePeoplePanel")) notifierOf(c, hidePeoplePanelOnHomeProvider).setHidden(*v);
  if (const auto v = settingsSyncBoolAt(d, "compactIssues")) notifierOf(c, compactIssuesOnHomeProvider).setEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "showWebApps")) notifierOf(c, showWebAppsOnHomeProvider).setEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "ambientDecor")) notifierOf(c, homeAmbientDecorEnabledProvider).setEnabled(*v);
  // Unknown words and "default" both end in the normal greeting, so a mode this build does not
  // know resets the greeting instead of being ignored.
  if (const auto v = settingsSyncTextAt(d, "greetingMode")) {
    notifierOf(c, homeGreetingModeProvider)
        .setMode(*v == "small"     ? HomeGreetingMode::small
                 : *v == "compact" ? HomeGreetingMode::compact
                 : *v == "hidden"  ? HomeGreetingMode::hidden
                                   : HomeGreetingMode::normal);
  }
  if (const auto v = settingsSyncBoolAt(d, "seasonalTouches")) notifierOf(c, seasonalTouchesEnabledProvider).setEnabled(*v);
}

// Goes through a single notifier with one setter for each key, so a partial domain changes only
// the settings it names.
void applyReadAloud(ProviderContainer& c, const json& d) {
  auto& aloud = notifierOf(c, readAloudSettingsProvider);
  if (const auto v = settingsSyncBoolAt(d, "enabled")) aloud.setEnabled(*v);
  if (const auto v = settingsSyncTextAt(d, "language")) aloud.setLanguageMode(readAloudLanguageModeFromStorage(*v));
  if (const auto v = settingsSyncBoolAt(d, "slangNormalize")) aloud.setSlangNormalize(*v);
  if (const auto v = settingsSyncBoolAt(d, "huAccentRestore")) aloud.setHuAccentRestore(*v);
  if (const auto v = settingsSyncBoolAt(d, "introduceSender")) aloud.setIntroduceSender(*v);
  if (const auto v = settingsSyncBoolAt(d, "opponentOnly")) aloud.setOpponentOnly(*v);
  if (const auto v = settingsSyncBoolAt(d, "autoEnabled")) aloud.setAutoEnabled(*v);
  if (const auto v = settingsSyncBoolAt(d, "showChatIcon")) aloud.setShowChatIcon(*v);
  if (const auto v = settingsSyncBoolAt(d, "showSpeakingHighlight")) aloud.setShowSpeakingHighlight(*v);
  // Present in any form: a non-empty text chooses that voice, anything else clears the choice; a
  // text too long for an id is refused and the voice stays.
  if (const auto it = d.find("voiceId"); it != d.end()) {
    // Both tests are needed. A null gives no id and is not a string, so the choice is cleared; a
    // refused text gives no id either but is a string, so nothing happens. Without the second
    // test, a bad id would erase the user's voice.
    const auto id = settingsSyncTextAt(d, "voiceId");
    if (id || !it->is_string()) aloud.setVoiceId(id);
  }
  // Export writes the stored engine mode as it is; the conversion from its storage form happens
  // here, on the receiving side.
  if (const auto v = settingsSyncTextAt(d, "engineMode")) aloud.setEngineMode(readAloudEngineModeFromStorage(*v));
  if (const auto v = settingsSyncTextAt(d, "piperGender")) aloud.setPiperGender(piperVoiceGenderFromStorage(*v));
}

}  // namespace

// Takes the preferences as an argument instead of loading them, so the domain can be built from
// any set of values.
ordered_json buildCarSettingsSyncDomain(const CarReadingPrefs& car) {
  ordered_json d;
  d["showChatIcon"] = car.showChatIcon;
  d["mode"] = car.mode;
  d["tts"] = car.tts;
  d["btAuto"] = car.btAuto;
  d["btTriggerMode"] = carBluetoothTriggerModeName(car.btTriggerMode);
  d["ttsOutput"] = carReadingTtsOutputName(car.ttsOutput);
  d["quickReplies"] = car.quickReplies;
  d["quickReplySize"] = carQuickReplySizeName(car.quickReplySize);
  d["altitudeBubble"] = car.altitudeBubble;
  d["altitudeUnit"] = carAltitudeUnitName(car.altitudeUnit);
  // The offset is clamped on the way out too, so a stored value beyond the limits does not reach
  // the bundle.
  d["altitudeOffsetMeters"] = clampCarAltitudeOffsetMeters(car.altitudeOffsetMeters);
  return d;
}

// Collects the domains and wraps them with the schema version. Most domains are objects, but the
// wallpaper fit, layout and locale are plain texts, and apply expects exactly these shapes. An
// exception from any load ends the export without a bundle.
Task<ordered_json> exportSettingsSyncPayload() {
  ordered_json domains;
  domains["keyboard"] = co_await exportKeyboard();
  domains["car"] = buildCarSettingsSyncDomain(loadCarReadingPrefs());
  domains["chat"] = co_await exportChat();
  domains["bubbleOutline"] = exportBubbleOutline();
  domains["wallpaperFit"] = loadSavedWallpaperFitMode() == WallpaperFitMode::belowHeader ? "belowHeader" : "edgeToEdge";
  domains["layout"] = layoutName(co_await loadSavedAppLayoutPreference());
  domains["locale"] = appLanguageName(co_await loadSavedAppLanguage());
  domains["home"] = exportHome();
  domains["readAloud"] = exportReadAloud();
  // The inner braces make this an object with one key; with a single pair of braces it would be a
  // two-element array, which apply would skip.
  domains["screenSecurity"] = ordered_json{{"enabled", loadSavedScreenSecurityEnabled()}};
  ordered_json bundle;
  bundle["schemaVersion"] = kSettingsSyncSchemaVersion;
  bundle["domains"] = std::move(domains);
  co_return bundle;
}

// The bundle is taken by value so that it lives in the coroutine frame, but the container is a
// reference and must outlive the task. Nothing is rolled back: if a setter throws, the domains
// before it stay applied and the later ones are not reached.
Task<void> applySettingsSyncPayload(ProviderContainer& c, json bundle) {
  // The domains are held in a local value because the pointers from the lookup below point into it
  // and are used across awaits.
  const json domains = settingsSyncDomainsFromPayload(bundle);
  // Gives null for a domain that is absent or not an object, so each caller needs only one test to
  // skip it.
  const auto object = [&](const char* name) -> const json* {
    const auto it = domains.find(name);
    return it != domains.end() && it->is_object() ? &*it : nullptr;
  };
  const auto text = [&](const char* name) -> std::optional<std::string> { return settingsSyncTextAt(domains, name); };

  // Domains are applied one after another in the order export writes them, and each awaited one
  // finishes before the next starts.
  if (const json* d = object("keyboard")) co_await applyKeyboard(c, *d);
  if (const json* d = object("car")) applyCar(c, *d);
  if (const json* d = object("chat")) co_await applyChat(c, *d);
  if (const json* d = object("bubbleOutline")) co_await applyBubbleOutline(c, *d);
  if (const auto v = text("wallpaperFit")) {
    // Only the exact word "belowHeader" selects that fit; any other text means edge to edge, as in
    // export.
    co_await notifierOf(c, wallpaperFitModeProvider)
        .setMode(*v == "belowHeader" ? WallpaperFitMode::belowHeader : WallpaperFitMode::edgeToEdge);
  }
  if (const auto v = text("layout")) {
    // "auto" has no case of its own: it and any unknown word end in the automatic layout.
    const auto p = *v == "mobile" ? AppLayoutPreference::mobile
                   : *v == "desktop" ? AppLayoutPreference::desktop
                                     : AppLayoutPreference::auto_;
    co_await notifierOf(c, appLayoutPreferenceProvider).setPreference(p);
  }
  // The interface changes language here, before the rest applies.
  if (const auto v = text("locale")) co_await notifierOf(c, appLanguageProvider).setLanguage(parseAppLanguage(*v));
  if (const json* d = object("home")) applyHome(c, *d);
  if (const json* d = object("readAloud")) applyReadAloud(c, *d);
  if (const json* d = object("screenSecurity")) {
    // Two conditions guard this switch: the domain must be an object and "enabled" must be
    // readable as a boolean. Otherwise the screen protection of this device stays as it was.
    if (const auto v = settingsSyncBoolAt(*d, "enabled")) co_await notifierOf(c, screenSecurityProvider).setEnabled(*v);
  }
}

}  // namespace vantrel
