/*
 * Checks that chat preferences agree in the three places they live: the stored file, the preloaded
 * process-wide values, and the notifiers in a provider container. Loading reads the file,
 * normalises the value and sets the preloaded one, from which a new notifier starts. Setting goes
 * the other way, changing state first and the file last. Some settings also drive another part,
 * such as the upload defaults or the media prefetch queue. As the preloaded values outlive a test,
 * the fixture resets them before and after each one.
 */
#include "application/core/chat/prefs/chat_prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/chat/prefs/upload_defaults.h"
#include "application/prefs_bootstrap.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "platform/state/state.h"
#include "support/test_env.h"

using namespace vantrel;
using platform::blockOn;
using platform::state::notifierOf;

namespace {

// Installs a store in a temporary directory as the process-wide instance and gives each test a
// fresh container. Tests read and write the store through prefs() to play the part of the saved
// file.
class ChatPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetChatPreferencesForTesting();
    open();
  }
  void TearDown() override {
    // The store is freed with the fixture, after this method, so the global pointer must leave it
    // first.
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    resetChatPreferencesForTesting();
    // A test's fetcher may capture its local variables by reference, so it must not stay installed
    // after the test.
    MediaPrefetch::instance().setFetcher({});
  }
  // (Re)opens the store file, as a new process would.
  void open() {
    // On a reopen the earlier instance goes back in before the current store is freed. Otherwise
    // the global pointer would dangle, and previous_ would next receive the freed store.
    if (prefs_) platform::prefs::Preferences::setInstanceForTesting(previous_);
    prefs_.reset();
    // Writing in the foreground means a finished setter has reached the file, so a reopen can read
    // it straight away.
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
  }
  platform::prefs::Preferences& prefs() { return *prefs_; }

  // Declared before the store, so the directory is removed only after the store is gone.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
  platform::state::ProviderContainer c_;
};

// The fifteen on/off preferences. With the five loaded by name in the first test they make up the
// twenty defaults.
const ChatBoolPref kAllBools[] = {
    ChatBoolPref::groupConsecutiveChatImages, ChatBoolPref::compactChatMediaThumbnails,
    ChatBoolPref::mediaPrefetchEnabled,       ChatBoolPref::uploadImageHq,
    ChatBoolPref::composerFormatButtonEnabled, ChatBoolPref::pageAnimationsEnabled,
    ChatBoolPref::chatBubbleAnimations,       ChatBoolPref::cameraShutterSound,
    ChatBoolPref::cameraVideoStabilization,   ChatBoolPref::videoStartMuted,
    ChatBoolPref::tiktokPreviewsEnabled,      ChatBoolPref::instagramPreviewsEnabled,
    ChatBoolPref::linkPreviewsEnabled,        ChatBoolPref::youtubePreviewsEnabled,
    ChatBoolPref::imdbPreviewsEnabled,
};

TEST_F(ChatPrefsTest, WithAnEmptyStoreTheTwentyDefaultsLoadAndStartTheNotifiers) {
  EXPECT_EQ(blockOn(loadSavedChatBubbleFontSize()), 15);
  EXPECT_EQ(blockOn(loadSavedChatBubbleFontWeight()), 500);
  EXPECT_EQ(blockOn(loadSavedUploadVideoQuality()), UploadVideoQuality::hd);
  EXPECT_EQ(blockOn(loadSavedUploadVideoEncoder()), UploadVideoEncoder::auto_);
  EXPECT_EQ(blockOn(loadSavedComposerImageButtonMode()), ComposerImageButtonMode::recentGallery);
  const std::map<std::string, bool> expected = {
      {"group_consecutive_chat_images", true}, {"compact_chat_media_thumbnails", false},
      {"media_prefetch_enabled", false},       {"upload_image_hq", false},
      {"composer_format_button_enabled", false}, {"page_animations_enabled", true},
      {"chat_bubble_animations", true},        {"camera_shutter_sound", true},
      {"camera_video_stabilization", false},   {"video_start_muted", true},
      {"tiktok_previews_enabled", true},       {"instagram_previews_enabled", true},
      {"link_previews_enabled", true},         {"youtube_previews_enabled", true},
      {"imdb_previews_enabled", true},
  };
  std::map<std::string, bool> loaded;
  // Collected by stored key, so a changed key name, a missing entry or a wrong default each make
  // the maps differ.
  for (auto p : kAllBools) loaded[chatBoolPrefKey(p)] = blockOn(loadSavedChatBoolPref(p));
  EXPECT_EQ(loaded, expected);

  // These reads come after the loads, so the notifiers are created from the values just loaded.
  EXPECT_EQ(c_.read(chatBubbleFontSizeProvider), 15);
  EXPECT_EQ(c_.read(chatBubbleFontWeightProvider), 500);
  EXPECT_EQ(c_.read(groupConsecutiveChatImagesProvider), true);
  EXPECT_EQ(c_.read(videoStartMutedProvider), true);
  EXPECT_EQ(c_.read(cameraVideoStabilizationProvider), false);
  EXPECT_EQ(preloadedChatBubbleFontWeight(), 500);
}

TEST_F(ChatPrefsTest, StoredValuesAreNormalisedOnLoad) {
  struct SizeCase {
    double stored, loaded;
  };
  // Sizes are held between 12 and 22 and are not rounded: 30 becomes 22, 8 becomes 12, and 12.5
  // stays.
  for (auto [stored, loaded] : {SizeCase{30, 22}, SizeCase{8, 12}, SizeCase{12.5, 12.5}}) {
    prefs().setDouble(kChatBubbleFontSizeKey, stored);
    EXPECT_EQ(blockOn(loadSavedChatBubbleFontSize()), loaded) << stored;
  }
  struct WeightCase {
    double weight;
    int normalised;
  };
  // Weights go to the nearest hundred, halves upward, and are then held between 300 and 700. So
  // 349 gives 300 and 350 gives 400, while 751 rounds to 800 and is cut to 700.
  const WeightCase weights[] = {{250, 300}, {349, 300}, {350, 400}, {450, 500}, {749, 700},
                                {751, 700}, {1000, 700}, {-20, 300}, {-250, 300}, {600, 600}};
  for (auto [weight, normalised] : weights) {
    EXPECT_EQ(clampChatBubbleFontWeight(weight), normalised) << weight;
    // The weights in the table are whole numbers, so the cast loses nothing and both routes get
    // the same input.
    prefs().setInt(kChatBubbleFontWeightKey, static_cast<std::int64_t>(weight));
    EXPECT_EQ(blockOn(loadSavedChatBubbleFontWeight()), normalised) << weight;
  }
  struct QualityCase {
    const char* stored;
    UploadVideoQuality loaded;
  };
  // Names must match exactly. "SD" and "2k" are unknown and fall back to hd, and "HD" gives hd by
  // that same fallback.
  for (auto [stored, loaded] : {QualityCase{"HD", UploadVideoQuality::hd}, QualityCase{"SD", UploadVideoQuality::hd},
                                QualityCase{"sd", UploadVideoQuality::sd}, QualityCase{"two_k", UploadVideoQuality::twoK},
                                QualityCase{"2k", UploadVideoQuality::hd}}) {
    prefs().setString(kUploadVideoQualityKey, stored);
    EXPECT_EQ(blockOn(loadSavedUploadVideoQuality()), loaded) << stored;
  }
  prefs().setString(kUploadVideoEncoderKey, "ffmpeg");
  EXPECT_EQ(blockOn(loadSavedUploadVideoEncoder()), UploadVideoEncoder::ffmpeg);
  // The capital makes this name unknown. The result is the default, not the ffmpeg choice loaded
  // just before.
  prefs().setString(kUploadVideoEncoderKey, "Native");
  EXPECT_EQ(blockOn(loadSavedUploadVideoEncoder()), UploadVideoEncoder::auto_);
  prefs().setString(kComposerImageButtonModeKey, "device");
  EXPECT_EQ(blockOn(loadSavedComposerImageButtonMode()), ComposerImageButtonMode::deviceCameraApp);
  prefs().setString(kComposerImageButtonModeKey, "camera");
  EXPECT_EQ(blockOn(loadSavedComposerImageButtonMode()), ComposerImageButtonMode::recentGallery);
  // A value of another kind reads as the default.
  prefs().setString(kChatBubbleFontSizeKey, "big");
  prefs().setString("video_start_muted", "no");
  EXPECT_EQ(blockOn(loadSavedChatBubbleFontSize()), 15);
  EXPECT_TRUE(blockOn(loadSavedVideoStartMuted()));
}

// Each setter is awaited to its end, then its state and side value are checked. The file is
// checked at the end, after a reopen.
TEST_F(ChatPrefsTest, SettersChangeStateThenSideValuesThenTheStore) {
  auto& size = notifierOf(c_, chatBubbleFontSizeProvider);
  blockOn(size.setSize(12.5));
  EXPECT_EQ(c_.read(chatBubbleFontSizeProvider), 12.5);
  EXPECT_EQ(preloadedChatBubbleFontSize(), 12.5);
  // 449 is normalised to 400 before it is published, so state, preloaded value and file hold the
  // same number.
  blockOn(notifierOf(c_, chatBubbleFontWeightProvider).setWeight(449));
  EXPECT_EQ(c_.read(chatBubbleFontWeightProvider), 400);
  EXPECT_EQ(preloadedChatBubbleFontWeight(), 400);
  blockOn(notifierOf(c_, uploadVideoQualityProvider).setQuality(UploadVideoQuality::twoK));
  // Video preparation reads the upload pipeline's current values: the choice must reach them.
  EXPECT_EQ(currentUploadVideoQuality(), UploadVideoQuality::twoK);
  blockOn(notifierOf(c_, uploadVideoEncoderProvider).setEncoder(UploadVideoEncoder::native));
  EXPECT_EQ(currentUploadVideoEncoder(), UploadVideoEncoder::native);
  blockOn(notifierOf(c_, uploadImageHqProvider).setHq(true));
  EXPECT_TRUE(defaultUploadImageHq());
  blockOn(notifierOf(c_, composerImageButtonModeProvider).setMode(ComposerImageButtonMode::inAppCamera));
  EXPECT_EQ(preloadedComposerImageButtonMode(), ComposerImageButtonMode::inAppCamera);
  // Page animations update the preloaded value; bubble animations only their state and store.
  blockOn(notifierOf(c_, pageAnimationsEnabledProvider).setEnabled(false));
  blockOn(notifierOf(c_, chatBubbleAnimationsEnabledProvider).setEnabled(false));
  EXPECT_FALSE(preloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled));
  // Still the default, although the state below is already false: this setting has no preloaded
  // side value to update.
  EXPECT_TRUE(preloadedChatBoolPref(ChatBoolPref::chatBubbleAnimations));
  EXPECT_FALSE(c_.read(chatBubbleAnimationsEnabledProvider));
  // An unchanged value is written all the same.
  blockOn(notifierOf(c_, imdbPreviewsEnabledProvider).setEnabled(true));

  // A new store object reads the file again, so the checks below cannot be met from memory.
  open();  // what a later start reads from the file
  EXPECT_EQ(prefs().getDouble(kChatBubbleFontSizeKey), 12.5);
  EXPECT_EQ(prefs().getInt(kChatBubbleFontWeightKey), 400);
  EXPECT_EQ(prefs().getString(kUploadVideoQualityKey), "two_k");
  EXPECT_EQ(prefs().getString(kUploadVideoEncoderKey), "native");
  EXPECT_EQ(prefs().getString(kComposerImageButtonModeKey), "in_app");
  EXPECT_EQ(prefs().getBool("upload_image_hq"), true);
  EXPECT_EQ(prefs().getBool("page_animations_enabled"), false);
  EXPECT_EQ(prefs().getBool("chat_bubble_animations"), false);
  EXPECT_EQ(prefs().getBool("imdb_previews_enabled"), true);
}

// Builds the message through the JSON parser. The id is part of both addresses, so a recorded
// fetch names its message and shows whether the thumbnail or the full file was asked for.
Message mediaMessage(const std::string& id, const std::string& type, const std::string& sender, bool deleted = false) {
  nlohmann::json j = {{"id", id}, {"conversationId", "c1"}, {"senderId", sender}, {"type", type},
                      {"createdAt", "2024-05-01T10:00:00Z"}, {"deleted", deleted},
                      {"media", {{"url", "/f/" + id}, {"thumbUrl", "/t/" + id}}}};
  return Message::fromJson(j);
}

TEST_F(ChatPrefsTest, SwitchingPrefetchOffDropsQueuedJobsBeforeTheStoreWrite) {
  std::vector<std::string> fetched;
  // Holds every started fetch open until the test completes it, which keeps the first job running
  // and the others in the queue.
  std::vector<platform::Completer<void>> running;
  MediaPrefetch::instance().setFetcher([&](std::shared_ptr<ApiClient>, std::string url) {
    fetched.push_back(url);
    running.emplace_back();
    return running.back().task();
  });
  auto& prefetch = notifierOf(c_, mediaPrefetchEnabledProvider);
  blockOn(prefetch.setEnabled(true));
  ASSERT_TRUE(MediaPrefetch::instance().enabled());

  std::vector<Message> page;
  for (int i = 0; i < 12; ++i) page.push_back(mediaMessage("p" + std::to_string(i), "image", "peer"));
  // Three messages that must not be prefetched go in front: a file, a deleted video and the user's
  // own image. If one of them were accepted, the first fetch would not be "/t/p0".
  page.insert(page.begin(), mediaMessage("own", "image", "me"));
  page.insert(page.begin(), mediaMessage("gone", "video", "peer", true));
  page.insert(page.begin(), mediaMessage("doc", "file", "peer"));
  MediaPrefetch::instance().prefetchMessages(nullptr, page, std::string("me"));
  EXPECT_EQ(fetched, std::vector<std::string>{"/t/p0"});  // one at a time
  // Of the twelve images from the peer, ten are taken: one is running and nine wait. The last two
  // are left out.
  EXPECT_EQ(MediaPrefetch::instance().queuedCount(), 9u);  // 10 eligible in all

  // The task is kept and not yet awaited, so the next check sees what the setter does before it
  // first waits.
  auto write = prefetch.setEnabled(false);
  EXPECT_EQ(MediaPrefetch::instance().queuedCount(), 0u);  // before the write is awaited
  blockOn(std::move(write));
  running.front().complete();
  // Gives the continuation of the finished fetch a turn on the main loop. Without it, a job
  // wrongly started next could go unnoticed.
  platform::blockOn(platform::yieldToMain());
  EXPECT_EQ(fetched.size(), 1u);
  // While prefetching is off, a new page must not fill the queue again.
  MediaPrefetch::instance().prefetchMessages(nullptr, page, std::string("me"));
  EXPECT_EQ(MediaPrefetch::instance().queuedCount(), 0u);
}

// Covers both orders: a notifier created before the load has to be updated, and one created later
// has to start from the loaded value.
TEST_F(ChatPrefsTest, StartUpBringsExistingAndNewNotifiersToTheStoredValues) {
  // The application root reads page animations before the load.
  EXPECT_TRUE(c_.read(pageAnimationsEnabledProvider));
  // Written straight to the store, past the setters, so state and side values know nothing of it
  // until start-up loads them.
  prefs().setBool("page_animations_enabled", false);
  prefs().setBool("link_previews_enabled", false);
  prefs().setBool("media_prefetch_enabled", true);
  prefs().setString(kUploadVideoQualityKey, "sd");
  prefs().setDouble(kChatBubbleFontSizeKey, 30);
  prefs().setInt(kChatBubbleFontWeightKey, 650);

  blockOn(bootstrapPrefsAndDesktopWindow(c_));
  EXPECT_FALSE(c_.read(pageAnimationsEnabledProvider));
  EXPECT_FALSE(c_.read(linkPreviewsEnabledProvider));
  EXPECT_FALSE(preloadedChatBoolPref(ChatBoolPref::linkPreviewsEnabled));
  EXPECT_TRUE(c_.read(mediaPrefetchEnabledProvider));
  // Loading has to reach the prefetcher as well as the notifier, just as the setter does.
  EXPECT_TRUE(MediaPrefetch::instance().enabled());
  EXPECT_EQ(c_.read(uploadVideoQualityProvider), UploadVideoQuality::sd);
  EXPECT_EQ(currentUploadVideoQuality(), UploadVideoQuality::sd);
  // The stored 30 and 650 were out of range or between steps; start-up publishes them normalised,
  // as 22 and 700.
  EXPECT_EQ(c_.read(chatBubbleFontSizeProvider), 22);
  EXPECT_EQ(c_.read(chatBubbleFontWeightProvider), 700);
  EXPECT_EQ(preloadedChatBubbleFontWeight(), 700);
  // A notifier first read after start-up starts from the loaded value.
  platform::state::ProviderContainer later;
  // A second container shares no notifiers with the first, so 22 can come only from the preloaded
  // value.
  EXPECT_EQ(later.read(chatBubbleFontSizeProvider), 22);
}

}  // namespace
