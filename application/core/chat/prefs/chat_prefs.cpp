/*
 * Keeps each chat preference in three places: the preference store, the process-wide gPreloaded
 * and the state of a notifier. The start-up steps read the store, put the value into gPreloaded
 * and then hydrate the notifier. The setters start from the notifier's state and end at the store,
 * returning a task that waits for the flush. Upload settings and the media prefetch switch are
 * also passed on to the modules that use them. The on/off switches share one table, indexed by the
 * numeric value of ChatBoolPref, for their key, default and setter behaviour.
 */
#include "application/core/chat/prefs/chat_prefs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "application/core/chat/prefs/media_prefetch.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

using platform::prefs::Preferences;
using platform::state::ProviderContainer;

// Used both when nothing is stored and when a size is not finite.
constexpr double kDefaultFontSize = 15;
constexpr int kDefaultFontWeight = 500;

// One row per switch. Loader and setter both take the key from here, so after a key is changed the
// value saved under the old one is no longer read and the default applies.
struct BoolPrefInfo {
  const char* key;
  bool defaultValue;
  bool setterUpdatesPreloaded;  // the others keep their start-up value as the preloaded one
};

// In ChatBoolPref order.
constexpr std::array<BoolPrefInfo, 15> kBoolPrefs = {{
    {"group_consecutive_chat_images", true, true},
    {"compact_chat_media_thumbnails", false, true},
    {"media_prefetch_enabled", false, true},
    {"upload_image_hq", false, true},
    {"composer_format_button_enabled", false, false},
    {"page_animations_enabled", true, true},
    {"chat_bubble_animations", true, false},
    {"camera_shutter_sound", true, false},
    {"camera_video_stabilization", false, false},
    {"video_start_muted", true, false},
    {"tiktok_previews_enabled", true, false},
    {"instagram_previews_enabled", true, false},
    {"link_previews_enabled", true, false},
    {"youtube_previews_enabled", true, false},
    {"imdb_previews_enabled", true, false},
}};

// A plain index without a bounds check: the enumerators must count up from 0 in row order, or one
// switch would read and write another's key.
const BoolPrefInfo& info(ChatBoolPref p) { return kBoolPrefs[static_cast<std::size_t>(p)]; }

// Copies that can be read without a ProviderContainer. Until the start-up steps have run they hold
// the defaults.
struct Preloaded {
  double fontSize = kDefaultFontSize;
  int fontWeight = kDefaultFontWeight;
  UploadVideoQuality quality = UploadVideoQuality::hd;
  UploadVideoEncoder encoder = UploadVideoEncoder::auto_;
  ComposerImageButtonMode imageButton = ComposerImageButtonMode::recentGallery;
  // The size must equal that of kBoolPrefs, because the constructor uses this array's length to
  // index the table.
  std::array<bool, 15> bools{};

  Preloaded() {
    for (std::size_t i = 0; i < bools.size(); ++i) bools[i] = kBoolPrefs[i].defaultValue;
  }
};
// No lock guards it, so readers and writers must share a thread or be ordered by other means. The
// table it is built from is constexpr and therefore ready when this constructor runs.
Preloaded gPreloaded;

// The value, the side values of the table, then the store; done once the store has it on disk.
// (The store reports its own write failures; the new value stays in memory either way.)
platform::Task<void> flushStore() {
  auto flushed = Preferences::instance().flush();
  co_await std::move(flushed);
}

// Covers the switches that have a second copy in another module. The setter reaches them through
// here; at start-up preloadMediaPrefetchEnabled and preloadUploadImageHqSetting do the same work.
void passOnBool(ChatBoolPref p, bool value) {
  if (p == ChatBoolPref::mediaPrefetchEnabled) MediaPrefetch::instance().setEnabled(value);
  if (p == ChatBoolPref::uploadImageHq) setDefaultUploadImageHq(value);
}

template <class N, class T>
void hydrateNotifier(ProviderContainer& c, const platform::state::NotifierProvider<N>& p, T value) {
  platform::state::notifierOf(c, p).hydrate(value);
}


}  // namespace

// ---- kinds and stored forms ----

const char* chatBoolPrefKey(ChatBoolPref p) { return info(p).key; }

// These strings are what lies on disk, and parseStoredUploadVideoQuality must know each of them
// except the fallback. Renaming two_k on one side only would turn a saved twoK into hd at the next
// load.
const char* storedFormOf(UploadVideoQuality q) {
  switch (q) {
    case UploadVideoQuality::sd: return "sd";
    case UploadVideoQuality::twoK: return "two_k";
    default: return "hd";
  }
}
// The enumerator is auto_ because auto is a C++ keyword; the stored form has no underscore.
const char* storedFormOf(UploadVideoEncoder e) {
  switch (e) {
    case UploadVideoEncoder::native: return "native";
    case UploadVideoEncoder::ffmpeg: return "ffmpeg";
    default: return "auto";
  }
}
const char* storedFormOf(ComposerImageButtonMode m) {
  switch (m) {
    case ComposerImageButtonMode::inAppCamera: return "in_app";
    case ComposerImageButtonMode::deviceCameraApp: return "device";
    default: return "recent";
  }
}
// Unknown text, and the empty text the loader passes when nothing is stored, end as hd, so hd
// needs no test of its own.
UploadVideoQuality parseStoredUploadVideoQuality(const std::string& s) {
  if (s == "sd") return UploadVideoQuality::sd;
  if (s == "two_k") return UploadVideoQuality::twoK;
  return UploadVideoQuality::hd;
}
// The stored form auto reaches auto_ through the fallback, like any unknown text.
UploadVideoEncoder parseStoredUploadVideoEncoder(const std::string& s) {
  if (s == "native") return UploadVideoEncoder::native;
  if (s == "ffmpeg") return UploadVideoEncoder::ffmpeg;
  return UploadVideoEncoder::auto_;
}
// A stored recent is not tested for: it takes the same fallback as unknown text.
ComposerImageButtonMode parseStoredComposerImageButtonMode(const std::string& s) {
  if (s == "in_app") return ComposerImageButtonMode::inAppCamera;
  if (s == "device") return ComposerImageButtonMode::deviceCameraApp;
  return ComposerImageButtonMode::recentGallery;
}

// ---- normalisation ----

double clampChatBubbleFontSize(double size) {
  // A non-finite size would reach the text layout as is.
  if (!std::isfinite(size)) return kDefaultFontSize;
  // A size of 8 becomes 12 and 30 becomes 22, while a fraction such as 15.5 is kept.
  return std::clamp(size, 12.0, 22.0);
}

int clampChatBubbleFontWeight(double weight) {
  // Must come first: NaN would pass through round and clamp, and converting it to int is
  // undefined.
  if (!std::isfinite(weight)) return kDefaultFontWeight;
  // 449 gives 4 and 450 gives 5, so they end as 400 and 500.
  double hundreds = std::round(weight / 100.0);  // halves away from zero
  // Clamping before the cast keeps huge weights within the range of int. 950 rounds to 10, is cut
  // to 7 and gives 700.
  return static_cast<int>(std::clamp(hundreds, 3.0, 7.0)) * 100;
}

int chatBubbleFontWeightOf(double weight) { return clampChatBubbleFontWeight(weight); }

// ---- loaders ----

platform::Task<double> loadSavedChatBubbleFontSize() {
  // Clamped on load as well, so an out-of-range stored size is corrected in memory while the store
  // keeps it until the next setSize.
  auto v = Preferences::instance().getDouble(kChatBubbleFontSizeKey);
  return platform::readyTask(clampChatBubbleFontSize(v.value_or(kDefaultFontSize)));
}

platform::Task<int> loadSavedChatBubbleFontWeight() {
  auto& prefs = Preferences::instance();
  // Written as an integer; a real number is accepted and rounded like any other weight.
  auto v = prefs.getDouble(kChatBubbleFontWeightKey);
  return platform::readyTask(clampChatBubbleFontWeight(v.value_or(kDefaultFontWeight)));
}

platform::Task<UploadVideoQuality> loadSavedUploadVideoQuality() {
  return platform::readyTask(parseStoredUploadVideoQuality(
      Preferences::instance().getString(kUploadVideoQualityKey).value_or("")));
}

platform::Task<UploadVideoEncoder> loadSavedUploadVideoEncoder() {
  return platform::readyTask(parseStoredUploadVideoEncoder(
      Preferences::instance().getString(kUploadVideoEncoderKey).value_or("")));
}

platform::Task<ComposerImageButtonMode> loadSavedComposerImageButtonMode() {
  return platform::readyTask(parseStoredComposerImageButtonMode(
      Preferences::instance().getString(kComposerImageButtonModeKey).value_or("")));
}

platform::Task<bool> loadSavedChatBoolPref(ChatBoolPref p) {
  // The default replaces only an absent value; a stored false stays false even where the default
  // is true.
  return platform::readyTask(Preferences::instance().getBool(info(p).key).value_or(info(p).defaultValue));
}

// ---- preloaded values ----

double preloadedChatBubbleFontSize() { return gPreloaded.fontSize; }
void preloadChatBubbleFontSize(double size) { gPreloaded.fontSize = clampChatBubbleFontSize(size); }
int preloadedChatBubbleFontWeight() { return gPreloaded.fontWeight; }
// Goes through the same rounding as the setter, so 650 is kept as 700.
void preloadChatBubbleFontWeight(int weight) { gPreloaded.fontWeight = clampChatBubbleFontWeight(weight); }
// Both copies have to change together: the array answers preloadedChatBoolPref, while
// MediaPrefetch works from its own setting.
void preloadMediaPrefetchEnabled(bool on) {
  setPreloadedChatBoolPref(ChatBoolPref::mediaPrefetchEnabled, on);
  MediaPrefetch::instance().setEnabled(on);
}
void preloadUploadImageHqSetting(bool hq) {
  // The array entry serves readers of the preference; the call below sets the default that uploads
  // use.
  setPreloadedChatBoolPref(ChatBoolPref::uploadImageHq, hq);
  setDefaultUploadImageHq(hq);
}
UploadVideoQuality preloadedUploadVideoQuality() { return gPreloaded.quality; }
// Used by setQuality too, so the preloaded value and the current upload quality change in step at
// start-up and later.
void preloadUploadVideoQualitySetting(UploadVideoQuality q) {
  gPreloaded.quality = q;
  setCurrentUploadVideoQuality(q);
}
UploadVideoEncoder preloadedUploadVideoEncoder() { return gPreloaded.encoder; }
// Shared with setEncoder for the same reason: the encoder in gPreloaded and the current one must
// not differ.
void preloadUploadVideoEncoderSetting(UploadVideoEncoder e) {
  gPreloaded.encoder = e;
  setCurrentUploadVideoEncoder(e);
}
ComposerImageButtonMode preloadedComposerImageButtonMode() { return gPreloaded.imageButton; }
void setPreloadedComposerImageButtonMode(ComposerImageButtonMode m) { gPreloaded.imageButton = m; }
bool preloadedChatBoolPref(ChatBoolPref p) { return gPreloaded.bools[static_cast<std::size_t>(p)]; }
// Changes only the array. The prefetch and image quality switches need their own preload functions
// to reach the other modules.
void setPreloadedChatBoolPref(ChatBoolPref p, bool value) { gPreloaded.bools[static_cast<std::size_t>(p)] = value; }

// ---- setters ----

platform::Task<void> ChatBubbleFontSizeNotifier::setSize(double size) {
  // The clamped value is used from here on, so setSize(30) shows, keeps and stores 22.
  double v = clampChatBubbleFontSize(size);
  setState(v);
  gPreloaded.fontSize = v;
  Preferences::instance().setDouble(kChatBubbleFontSizeKey, v);
  // The setter is no coroutine: state, gPreloaded and the store entry have been set by the time it
  // returns, and the task covers only the flush.
  return flushStore();
}

platform::Task<void> ChatBubbleFontWeightNotifier::setWeight(double weight) {
  // Rounded once for all copies: a weight of 560 puts 600 into the state, gPreloaded and the
  // store.
  int v = clampChatBubbleFontWeight(weight);
  setState(v);
  gPreloaded.fontWeight = v;
  Preferences::instance().setInt(kChatBubbleFontWeightKey, v);
  return flushStore();
}

platform::Task<void> UploadVideoQualityNotifier::setQuality(UploadVideoQuality q) {
  setState(q);
  // Also makes q the current upload quality, which setting the state alone would not do.
  preloadUploadVideoQualitySetting(q);
  Preferences::instance().setString(kUploadVideoQualityKey, storedFormOf(q));
  return flushStore();
}

platform::Task<void> UploadVideoEncoderNotifier::setEncoder(UploadVideoEncoder e) {
  setState(e);
  preloadUploadVideoEncoderSetting(e);
  Preferences::instance().setString(kUploadVideoEncoderKey, storedFormOf(e));
  return flushStore();
}

platform::Task<void> ComposerImageButtonModeNotifier::setMode(ComposerImageButtonMode m) {
  setState(m);
  gPreloaded.imageButton = m;
  Preferences::instance().setString(kComposerImageButtonModeKey, storedFormOf(m));
  return flushStore();
}

// Common setter of the on/off notifiers; pref_ selects the table row and so the key and the rules
// that apply.
platform::Task<void> ChatBoolPrefNotifier::apply(bool value) {
  setState(value);
  // Where the flag is false, as for link_previews_enabled, preloadedChatBoolPref keeps returning
  // the earlier value although the state and the store have the new one.
  if (info(pref_).setterUpdatesPreloaded) setPreloadedChatBoolPref(pref_, value);
  // Independent of the flag above, so a switch added to passOnBool takes effect whatever its row
  // says.
  passOnBool(pref_, value);
  Preferences::instance().setBool(info(pref_).key, value);
  return flushStore();
}

// ---- providers ----

const ChatPrefProvider<ChatBubbleFontSizeNotifier> chatBubbleFontSizeProvider({.name = "chatBubbleFontSizeProvider"});
const ChatPrefProvider<ChatBubbleFontWeightNotifier> chatBubbleFontWeightProvider({.name = "chatBubbleFontWeightProvider"});
const ChatPrefProvider<GroupConsecutiveChatImagesNotifier> groupConsecutiveChatImagesProvider(
    {.name = "groupConsecutiveChatImagesProvider"});
const ChatPrefProvider<CompactChatMediaThumbnailsNotifier> compactChatMediaThumbnailsProvider(
    {.name = "compactChatMediaThumbnailsProvider"});
const ChatPrefProvider<MediaPrefetchEnabledNotifier> mediaPrefetchEnabledProvider({.name = "mediaPrefetchEnabledProvider"});
const ChatPrefProvider<UploadImageHqNotifier> uploadImageHqProvider({.name = "uploadImageHqProvider"});
const ChatPrefProvider<UploadVideoQualityNotifier> uploadVideoQualityProvider({.name = "uploadVideoQualityProvider"});
const ChatPrefProvider<UploadVideoEncoderNotifier> uploadVideoEncoderProvider({.name = "uploadVideoEncoderProvider"});
const ChatPrefProvider<ComposerImageButtonModeNotifier> composerImageButtonModeProvider(
    {.name = "composerImageButtonModeProvider"});
const ChatPrefProvider<ComposerFormatButtonNotifier> composerFormatButtonEnabledProvider(
    {.name = "composerFormatButtonEnabledProvider"});
const ChatPrefProvider<PageAnimationsNotifier> pageAnimationsEnabledProvider({.name = "pageAnimationsEnabledProvider"});
const ChatPrefProvider<ChatBubbleAnimationsNotifier> chatBubbleAnimationsEnabledProvider(
    {.name = "chatBubbleAnimationsEnabledProvider"});
const ChatPrefProvider<CameraShutterSoundNotifier> cameraShutterSoundProvider({.name = "cameraShutterSoundProvider"});
const ChatPrefProvider<CameraVideoStabilizationNotifier> cameraVideoStabilizationProvider(
    {.name = "cameraVideoStabilizationProvider"});
const ChatPrefProvider<VideoStartMutedNotifier> videoStartMutedProvider({.name = "videoStartMutedProvider"});
const ChatPrefProvider<TiktokPreviewsNotifier> tiktokPreviewsEnabledProvider({.name = "tiktokPreviewsEnabledProvider"});
const ChatPrefProvider<InstagramPreviewsNotifier> instagramPreviewsEnabledProvider(
    {.name = "instagramPreviewsEnabledProvider"});
const ChatPrefProvider<LinkPreviewsNotifier> linkPreviewsEnabledProvider({.name = "linkPreviewsEnabledProvider"});
const ChatPrefProvider<YoutubePreviewsNotifier> youtubePreviewsEnabledProvider({.name = "youtubePreviewsEnabledProvider"});
const ChatPrefProvider<ImdbPreviewsNotifier> imdbPreviewsEnabledProvider({.name = "imdbPreviewsEnabledProvider"});

// ---- start-up ----

namespace {

// Loads one switch, stores it as the preloaded value and brings its notifier to it.
template <class N>
platform::Task<void> loadBool(ProviderContainer& c, const platform::state::NotifierProvider<N>& provider, ChatBoolPref p) {
  // The provider and p are separate arguments and nothing checks that they belong together; a
  // wrong pair would put one switch's value into another's notifier.
  auto load = loadSavedChatBoolPref(p);
  bool v = co_await std::move(load);
  // Set before the notifier, so code that reacts to the new state already finds the preloaded
  // value up to date. Nothing is passed on to other modules here, which is why the prefetch and
  // image quality switches go through loadInto.
  setPreloadedChatBoolPref(p, v);
  hydrateNotifier(c, provider, v);
}

// Awaits a loader, hands the value to its preloader and brings the notifier to it.
template <class N, class T>
platform::Task<void> loadInto(ProviderContainer& c, const platform::state::NotifierProvider<N>& provider,
                              platform::Task<T> load, void (*preload)(T)) {
  // T is deduced from both the task and the preloader, so a preloader with another parameter type
  // does not compile. This is why preloadChatBubbleFontWeight takes an int.
  T v = co_await std::move(load);
  preload(v);
  hydrateNotifier(c, provider, v);
}

}  // namespace

// The loads run strictly one after another. An exception from one ends the step, and the
// preferences after it keep the values they had. The container is held by reference and must
// outlive the task.
platform::Task<void> loadChatPreferenceStep(ProviderContainer& c) {
  co_await loadBool(c, groupConsecutiveChatImagesProvider, ChatBoolPref::groupConsecutiveChatImages);
  co_await loadBool(c, compactChatMediaThumbnailsProvider, ChatBoolPref::compactChatMediaThumbnails);
  co_await loadInto(c, composerImageButtonModeProvider, loadSavedComposerImageButtonMode(),
                    setPreloadedComposerImageButtonMode);
  co_await loadBool(c, composerFormatButtonEnabledProvider, ChatBoolPref::composerFormatButtonEnabled);
  co_await loadBool(c, pageAnimationsEnabledProvider, ChatBoolPref::pageAnimationsEnabled);
  co_await loadBool(c, chatBubbleAnimationsEnabledProvider, ChatBoolPref::chatBubbleAnimations);
  co_await loadBool(c, cameraShutterSoundProvider, ChatBoolPref::cameraShutterSound);
  co_await loadBool(c, cameraVideoStabilizationProvider, ChatBoolPref::cameraVideoStabilization);
  co_await loadBool(c, videoStartMutedProvider, ChatBoolPref::videoStartMuted);
  co_await loadBool(c, tiktokPreviewsEnabledProvider, ChatBoolPref::tiktokPreviewsEnabled);
  co_await loadBool(c, instagramPreviewsEnabledProvider, ChatBoolPref::instagramPreviewsEnabled);
  co_await loadBool(c, linkPreviewsEnabledProvider, ChatBoolPref::linkPreviewsEnabled);
  co_await loadBool(c, youtubePreviewsEnabledProvider, ChatBoolPref::youtubePreviewsEnabled);
  co_await loadBool(c, imdbPreviewsEnabledProvider, ChatBoolPref::imdbPreviewsEnabled);
}

platform::Task<void> loadChatUploadPreferenceStep(ProviderContainer& c) {
  // A switch, but loaded with its own preloader so that the upload default follows the stored
  // value as well.
  co_await loadInto(c, uploadImageHqProvider, loadSavedUploadImageHq(), preloadUploadImageHqSetting);
  co_await loadInto(c, uploadVideoQualityProvider, loadSavedUploadVideoQuality(), preloadUploadVideoQualitySetting);
  co_await loadInto(c, uploadVideoEncoderProvider, loadSavedUploadVideoEncoder(), preloadUploadVideoEncoderSetting);
}

platform::Task<void> loadMediaPrefetchStep(ProviderContainer& c) {
  // The prefetch switch is not part of loadChatPreferenceStep; it is this preloader that turns
  // MediaPrefetch on or off at start-up.
  co_await loadInto(c, mediaPrefetchEnabledProvider, loadSavedMediaPrefetchEnabled(), preloadMediaPrefetchEnabled);
}

platform::Task<void> loadChatBubbleTextStep(ProviderContainer& c) {
  // The loader has already clamped the size and the preloader clamps it again, which changes
  // nothing: 22 stays 22. The weight behaves the same way.
  co_await loadInto(c, chatBubbleFontSizeProvider, loadSavedChatBubbleFontSize(), preloadChatBubbleFontSize);
  co_await loadInto(c, chatBubbleFontWeightProvider, loadSavedChatBubbleFontWeight(), preloadChatBubbleFontWeight);
}

// Resets the process-wide copies only. The store and existing notifiers keep their values, so a
// test that needs those fresh has to replace them itself.
void resetChatPreferencesForTesting() {
  gPreloaded = Preloaded();
  // The copies in other modules are not part of gPreloaded and are reset one by one. The values
  // repeat the defaults of Preloaded and kBoolPrefs and must change along with them.
  setCurrentUploadVideoQuality(UploadVideoQuality::hd);
  setCurrentUploadVideoEncoder(UploadVideoEncoder::auto_);
  setDefaultUploadImageHq(false);
  MediaPrefetch::instance().setEnabled(false);
}

}  // namespace vantrel
