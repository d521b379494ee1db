#pragma once
// The twenty chat preferences: bubble text, media grouping and thumbnails, prefetch, upload
// defaults, composer buttons, animations, camera and video switches, link-preview kinds. Each is
// one flat key of the preferences store, a process-wide preloaded value (the default until
// start-up loads the key), a loader, and a notifier that lives for the whole process and starts
// from the preloaded value. A setter changes the state, then the values its table names, then
// writes the store, and completes once the store is on disk; it writes even an unchanged value.
#include <string>

#include "application/core/chat/prefs/upload_defaults.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// What the composer's image button opens.
enum class ComposerImageButtonMode { recentGallery, inAppCamera, deviceCameraApp };

inline constexpr const char* kChatBubbleFontSizeKey = "chat_bubble_font_size";
inline constexpr const char* kChatBubbleFontWeightKey = "chat_bubble_font_weight";
inline constexpr const char* kUploadVideoQualityKey = "upload_video_quality";
inline constexpr const char* kUploadVideoEncoderKey = "upload_video_encoder";
inline constexpr const char* kComposerImageButtonModeKey = "composer_image_button_mode";

// The fifteen on/off preferences.
enum class ChatBoolPref {
  groupConsecutiveChatImages,   // "group_consecutive_chat_images", default on
  compactChatMediaThumbnails,   // "compact_chat_media_thumbnails", off
  mediaPrefetchEnabled,         // "media_prefetch_enabled", off
  uploadImageHq,                // "upload_image_hq", off
  composerFormatButtonEnabled,  // "composer_format_button_enabled", off
  pageAnimationsEnabled,        // "page_animations_enabled", on
  chatBubbleAnimations,         // "chat_bubble_animations", on
  cameraShutterSound,           // "camera_shutter_sound", on
  cameraVideoStabilization,     // "camera_video_stabilization", off
  videoStartMuted,              // "video_start_muted", on
  tiktokPreviewsEnabled,        // "tiktok_previews_enabled", on
  instagramPreviewsEnabled,     // "instagram_previews_enabled", on
  linkPreviewsEnabled,          // "link_previews_enabled", on
  youtubePreviewsEnabled,       // "youtube_previews_enabled", on
  imdbPreviewsEnabled,          // "imdb_previews_enabled", on
};
const char* chatBoolPrefKey(ChatBoolPref p);

// Stored forms ("sd" / "hd" / "two_k", "auto" / "native" / "ffmpeg", "recent" / "in_app" /
// "device"); reading compares exactly and takes the default for anything else.
const char* storedFormOf(UploadVideoQuality q);
const char* storedFormOf(UploadVideoEncoder e);
const char* storedFormOf(ComposerImageButtonMode m);
UploadVideoQuality parseStoredUploadVideoQuality(const std::string& s);
UploadVideoEncoder parseStoredUploadVideoEncoder(const std::string& s);
ComposerImageButtonMode parseStoredComposerImageButtonMode(const std::string& s);

// 12 .. 22 (a non-finite size gives the default 15).
double clampChatBubbleFontSize(double size);
// Rounded to the nearest hundred (halves away from zero), then 300 .. 700.
int clampChatBubbleFontWeight(double weight);
// The text weight (Pango's numeric scale: 300 light .. 700 bold) of the clamped weight.
int chatBubbleFontWeightOf(double weight);

// Loaders: the stored value, normalised, or the default when the key is absent (or holds a value
// of another kind).
platform::Task<double> loadSavedChatBubbleFontSize();
platform::Task<int> loadSavedChatBubbleFontWeight();
platform::Task<UploadVideoQuality> loadSavedUploadVideoQuality();
platform::Task<UploadVideoEncoder> loadSavedUploadVideoEncoder();
platform::Task<ComposerImageButtonMode> loadSavedComposerImageButtonMode();
platform::Task<bool> loadSavedChatBoolPref(ChatBoolPref p);
inline platform::Task<bool> loadSavedGroupConsecutiveChatImages() { return loadSavedChatBoolPref(ChatBoolPref::groupConsecutiveChatImages); }
inline platform::Task<bool> loadSavedCompactChatMediaThumbnails() { return loadSavedChatBoolPref(ChatBoolPref::compactChatMediaThumbnails); }
inline platform::Task<bool> loadSavedMediaPrefetchEnabled() { return loadSavedChatBoolPref(ChatBoolPref::mediaPrefetchEnabled); }
inline platform::Task<bool> loadSavedUploadImageHq() { return loadSavedChatBoolPref(ChatBoolPref::uploadImageHq); }
inline platform::Task<bool> loadSavedComposerFormatButtonEnabled() { return loadSavedChatBoolPref(ChatBoolPref::composerFormatButtonEnabled); }
inline platform::Task<bool> loadSavedPageAnimations() { return loadSavedChatBoolPref(ChatBoolPref::pageAnimationsEnabled); }
inline platform::Task<bool> loadSavedChatBubbleAnimations() { return loadSavedChatBoolPref(ChatBoolPref::chatBubbleAnimations); }
inline platform::Task<bool> loadSavedCameraShutterSound() { return loadSavedChatBoolPref(ChatBoolPref::cameraShutterSound); }
inline platform::Task<bool> loadSavedCameraVideoStabilization() { return loadSavedChatBoolPref(ChatBoolPref::cameraVideoStabilization); }
inline platform::Task<bool> loadSavedVideoStartMuted() { return loadSavedChatBoolPref(ChatBoolPref::videoStartMuted); }
inline platform::Task<bool> loadSavedTiktokPreviewsEnabled() { return loadSavedChatBoolPref(ChatBoolPref::tiktokPreviewsEnabled); }
inline platform::Task<bool> loadSavedInstagramPreviewsEnabled() { return loadSavedChatBoolPref(ChatBoolPref::instagramPreviewsEnabled); }
inline platform::Task<bool> loadSavedLinkPreviewsEnabled() { return loadSavedChatBoolPref(ChatBoolPref::linkPreviewsEnabled); }
inline platform::Task<bool> loadSavedYoutubePreviewsEnabled() { return loadSavedChatBoolPref(ChatBoolPref::youtubePreviewsEnabled); }
inline platform::Task<bool> loadSavedImdbPreviewsEnabled() { return loadSavedChatBoolPref(ChatBoolPref::imdbPreviewsEnabled); }

// Preloaded values. The preloaders normalise and pass the value on where the table says so
// (media prefetch switch, upload defaults); the other values are stored as they are.
double preloadedChatBubbleFontSize();
void preloadChatBubbleFontSize(double size);
int preloadedChatBubbleFontWeight();
void preloadChatBubbleFontWeight(int weight);
void preloadMediaPrefetchEnabled(bool on);
void preloadUploadImageHqSetting(bool hq);
UploadVideoQuality preloadedUploadVideoQuality();
void preloadUploadVideoQualitySetting(UploadVideoQuality q);
UploadVideoEncoder preloadedUploadVideoEncoder();
void preloadUploadVideoEncoderSetting(UploadVideoEncoder e);
ComposerImageButtonMode preloadedComposerImageButtonMode();
void setPreloadedComposerImageButtonMode(ComposerImageButtonMode m);
bool preloadedChatBoolPref(ChatBoolPref p);
void setPreloadedChatBoolPref(ChatBoolPref p, bool value);

// ---- notifiers ----

class ChatBubbleFontSizeNotifier : public platform::state::Notifier<double> {
 public:
  double build() override { return preloadedChatBubbleFontSize(); }
  platform::Task<void> setSize(double size);
  void hydrate(double size) { setState(clampChatBubbleFontSize(size)); }
};

class ChatBubbleFontWeightNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return preloadedChatBubbleFontWeight(); }
  platform::Task<void> setWeight(double weight);
  void hydrate(int weight) { setState(clampChatBubbleFontWeight(weight)); }
};

class UploadVideoQualityNotifier : public platform::state::Notifier<UploadVideoQuality> {
 public:
  UploadVideoQuality build() override { return preloadedUploadVideoQuality(); }
  platform::Task<void> setQuality(UploadVideoQuality q);
  void hydrate(UploadVideoQuality q) { setState(q); }
};

class UploadVideoEncoderNotifier : public platform::state::Notifier<UploadVideoEncoder> {
 public:
  UploadVideoEncoder build() override { return preloadedUploadVideoEncoder(); }
  platform::Task<void> setEncoder(UploadVideoEncoder e);
  void hydrate(UploadVideoEncoder e) { setState(e); }
};

class ComposerImageButtonModeNotifier : public platform::state::Notifier<ComposerImageButtonMode> {
 public:
  ComposerImageButtonMode build() override { return preloadedComposerImageButtonMode(); }
  platform::Task<void> setMode(ComposerImageButtonMode m);
  void hydrate(ComposerImageButtonMode m) { setState(m); }
};

// One on/off preference; the named subclasses below give each its setter.
class ChatBoolPrefNotifier : public platform::state::Notifier<bool> {
 public:
  explicit ChatBoolPrefNotifier(ChatBoolPref pref) : pref_(pref) {}
  bool build() override { return preloadedChatBoolPref(pref_); }
  void hydrate(bool value) { setState(value); }
  ChatBoolPref pref() const { return pref_; }

 protected:
  platform::Task<void> apply(bool value);

 private:
  ChatBoolPref pref_;
};

class GroupConsecutiveChatImagesNotifier : public ChatBoolPrefNotifier {
 public:
  GroupConsecutiveChatImagesNotifier() : ChatBoolPrefNotifier(ChatBoolPref::groupConsecutiveChatImages) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class CompactChatMediaThumbnailsNotifier : public ChatBoolPrefNotifier {
 public:
  CompactChatMediaThumbnailsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::compactChatMediaThumbnails) {}
  platform::Task<void> setCompact(bool on) { return apply(on); }
};
class MediaPrefetchEnabledNotifier : public ChatBoolPrefNotifier {
 public:
  MediaPrefetchEnabledNotifier() : ChatBoolPrefNotifier(ChatBoolPref::mediaPrefetchEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class UploadImageHqNotifier : public ChatBoolPrefNotifier {
 public:
  UploadImageHqNotifier() : ChatBoolPrefNotifier(ChatBoolPref::uploadImageHq) {}
  platform::Task<void> setHq(bool hq) { return apply(hq); }
};
class ComposerFormatButtonNotifier : public ChatBoolPrefNotifier {
 public:
  ComposerFormatButtonNotifier() : ChatBoolPrefNotifier(ChatBoolPref::composerFormatButtonEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class PageAnimationsNotifier : public ChatBoolPrefNotifier {
 public:
  PageAnimationsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::pageAnimationsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class ChatBubbleAnimationsNotifier : public ChatBoolPrefNotifier {
 public:
  ChatBubbleAnimationsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::chatBubbleAnimations) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class CameraShutterSoundNotifier : public ChatBoolPrefNotifier {
 public:
  CameraShutterSoundNotifier() : ChatBoolPrefNotifier(ChatBoolPref::cameraShutterSound) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class CameraVideoStabilizationNotifier : public ChatBoolPrefNotifier {
 public:
  CameraVideoStabilizationNotifier() : ChatBoolPrefNotifier(ChatBoolPref::cameraVideoStabilization) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class VideoStartMutedNotifier : public ChatBoolPrefNotifier {
 public:
  VideoStartMutedNotifier() : ChatBoolPrefNotifier(ChatBoolPref::videoStartMuted) {}
  platform::Task<void> setStartMuted(bool muted) { return apply(muted); }
};
class TiktokPreviewsNotifier : public ChatBoolPrefNotifier {
 public:
  TiktokPreviewsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::tiktokPreviewsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class InstagramPreviewsNotifier : public ChatBoolPrefNotifier {
 public:
  InstagramPreviewsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::instagramPreviewsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class LinkPreviewsNotifier : public ChatBoolPrefNotifier {
 public:
  LinkPreviewsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::linkPreviewsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class YoutubePreviewsNotifier : public ChatBoolPrefNotifier {
 public:
  YoutubePreviewsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::youtubePreviewsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};
class ImdbPreviewsNotifier : public ChatBoolPrefNotifier {
 public:
  ImdbPreviewsNotifier() : ChatBoolPrefNotifier(ChatBoolPref::imdbPreviewsEnabled) {}
  platform::Task<void> setEnabled(bool on) { return apply(on); }
};

template <class N>
using ChatPrefProvider = platform::state::NotifierProvider<N>;
extern const ChatPrefProvider<ChatBubbleFontSizeNotifier> chatBubbleFontSizeProvider;
extern const ChatPrefProvider<ChatBubbleFontWeightNotifier> chatBubbleFontWeightProvider;
extern const ChatPrefProvider<GroupConsecutiveChatImagesNotifier> groupConsecutiveChatImagesProvider;
extern const ChatPrefProvider<CompactChatMediaThumbnailsNotifier> compactChatMediaThumbnailsProvider;
extern const ChatPrefProvider<MediaPrefetchEnabledNotifier> mediaPrefetchEnabledProvider;
extern const ChatPrefProvider<UploadImageHqNotifier> uploadImageHqProvider;
extern const ChatPrefProvider<UploadVideoQualityNotifier> uploadVideoQualityProvider;
extern const ChatPrefProvider<UploadVideoEncoderNotifier> uploadVideoEncoderProvider;
extern const ChatPrefProvider<ComposerImageButtonModeNotifier> composerImageButtonModeProvider;
extern const ChatPrefProvider<ComposerFormatButtonNotifier> composerFormatButtonEnabledProvider;
extern const ChatPrefProvider<PageAnimationsNotifier> pageAnimationsEnabledProvider;
extern const ChatPrefProvider<ChatBubbleAnimationsNotifier> chatBubbleAnimationsEnabledProvider;
extern const ChatPrefProvider<CameraShutterSoundNotifier> cameraShutterSoundProvider;
extern const ChatPrefProvider<CameraVideoStabilizationNotifier> cameraVideoStabilizationProvider;
extern const ChatPrefProvider<VideoStartMutedNotifier> videoStartMutedProvider;
extern const ChatPrefProvider<TiktokPreviewsNotifier> tiktokPreviewsEnabledProvider;
extern const ChatPrefProvider<InstagramPreviewsNotifier> instagramPreviewsEnabledProvider;
extern const ChatPrefProvider<LinkPreviewsNotifier> linkPreviewsEnabledProvider;
extern const ChatPrefProvider<YoutubePreviewsNotifier> youtubePreviewsEnabledProvider;
extern const ChatPrefProvider<ImdbPreviewsNotifier> imdbPreviewsEnabledProvider;

// ---- start-up ----

// The start-up steps of these preferences (steps 4, 5, 7 and 8 of prefs_bootstrap.h), one loader
// after another; each stores the preloaded values and then brings the notifiers (created when
// missing) to the loaded values.
platform::Task<void> loadChatPreferenceStep(platform::state::ProviderContainer& c);        // the ten switches of chats, camera, links
platform::Task<void> loadChatUploadPreferenceStep(platform::state::ProviderContainer& c);  // photo HQ, video quality and encoder
platform::Task<void> loadMediaPrefetchStep(platform::state::ProviderContainer& c);
platform::Task<void> loadChatBubbleTextStep(platform::state::ProviderContainer& c);        // font size and weight

// Tests: every preloaded value back to its default.
void resetChatPreferencesForTesting();

}  // namespace vantrel
