// The stack under the chat header against the development server's pet tracker: the danger
// panel lists the pets outside their safe zones, the paw shows every pet for a while, the pinned
// banner moves below the panel, and a running live-location share gets its banner under both.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/data/conversations_notifier.h"
#include "application/models/common/json_time.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/services/audio/nudge_sound.h"
#include "application/widgets/nudges/nudge_flying_banner.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/widgets/kit/app_theme.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using vantrel::ChatHeaderAction;

namespace {

json squareZone(const std::string& id, const std::string& type, double lat, double lng, double half) {
  return {{"id", id},
          {"name", id},
          {"type", type},
          {"polygon", json::array({{{"lat", lat - half}, {"lng", lng - half}}, {{"lat", lat - half}, {"lng", lng + half}},
                                   {{"lat", lat + half}, {"lng", lng + half}}, {{"lat", lat + half}, {"lng", lng - half}}})}};
}

class ChatBannerStackGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatBannerStackGuiTest() : ChatPageTest(900, 640) {}

  bool shows(ChatHeaderAction a) {
    const auto actions = screen_->headerActions();
    return std::find(actions.begin(), actions.end(), a) != actions.end();
  }
  void trackPets(bool enabled) {
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", enabled},
                   {"access", true},
                   {"zones", json::array({squareZone("Garden", "safe", 47.5, 19.0, 0.002)})},
                   {"pets", json::array({{{"id", "p1"}, {"name", "Mirr"}, {"lat", 47.5}, {"lng", 19.0}},
                                         {{"id", "p2"}, {"name", "Cirmi"}, {"lat", 47.6}, {"lng", 19.2}}})}});
  }
  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }
};

TEST_F(ChatBannerStackGuiTest, PetsOutsideTheirZonesThePawThePinAndALiveShareStackUnderTheHeader) {
  trackPets(true);
  signIn();
  const auto conv = newGroup("pets");
  const auto pinned = peerSays(conv, "pin me");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::kittenTrackingProvider).pets.size() == 2; }));
  // Tracking available: the paw takes the shared-media place.
  ASSERT_TRUE(pumpUntilDone([&] { return shows(ChatHeaderAction::kittenZones); }));
  EXPECT_FALSE(shows(ChatHeaderAction::sharedMedia));
  EXPECT_EQ(screen.kittenPawButton().get_tooltip_text(), "Show kitten zones");
  // Cirmi is outside the garden: the panel lists it alone.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.dangerPanel().shown(); }));
  EXPECT_EQ(screen.dangerPanel().rowTexts(), (std::vector<std::string>{"Cirmi · Outside zones"}));

  // The pinned banner sits 4 below the panel's one row.
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::pin, pinned);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.pinnedBannerShown(); }));
  EXPECT_EQ(screen.pinnedBannerTop(), 28 + 4);

  // A running live share of the other member: its banner comes 64 below the pinned one.
  const auto expires = vantrel::formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now() + std::chrono::hours(1)));
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"},
                 {"event", "message:send"},
                 {"payload",
                  {{"conversationId", conv},
                   {"type", "location"},
                   {"location", {{"lat", 47.49}, {"lng", 19.04}, {"isLive", true}, {"sessionId", "s1"}, {"expiresAt", expires}}}}}});
  ASSERT_TRUE(pumpUntilDone([&] { return screen.liveLocationBanner().titles().size() == 1; }));
  EXPECT_EQ(screen.liveLocationBanner().titles().front(), "Demo Two is sharing live location");
  EXPECT_EQ(screen.liveLocationBanner().timeTexts().front().rfind("Live until 0:5", 0), 0u);
  EXPECT_EQ(screen.liveLocationBanner().stopChip(0), nullptr) << "only the sharer stops a share";
  EXPECT_EQ(screen.liveLocationBannerTop(), 28 + 4 + 64);

  // The paw shows every pet, those outside first, and the banners move down with the rows.
  screen.kittenPawButton().clicked();
  ASSERT_TRUE(screen.controller().kittenPawReveal());
  EXPECT_EQ(screen.dangerPanel().rowTexts(), (std::vector<std::string>{"Cirmi · Outside zones", "Mirr · Garden"}));
  EXPECT_EQ(screen.pinnedBannerTop(), 2 * 28 + 4);
  EXPECT_EQ(screen.liveLocationBannerTop(), 2 * 28 + 4 + 64);
  shot("chat_banner_stack_light");
  vantrel::AppTheme::dark().apply();
  shot("chat_banner_stack_dark");
  vantrel::AppTheme::light(false).apply();

  // The reveal ends after 6 s: back to the one pet outside.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.controller().kittenPawReveal(); }));
  EXPECT_EQ(screen.dangerPanel().rowTexts(), (std::vector<std::string>{"Cirmi · Outside zones"}));
  EXPECT_EQ(screen.pinnedBannerTop(), 28 + 4);
}

// The user's own share: its time line counts down by itself, and its stop chip ends the share on
// the server, which takes its row away.
TEST_F(ChatBannerStackGuiTest, TheOwnLiveShareCountsDownAndItsStopChipEndsIt) {
  trackPets(false);
  signIn();
  const auto conv = newGroup("live");
  peerSays(conv, "where are you?");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  // 70 s left: a minute shows for ten seconds, then no whole minute, with nothing new arriving.
  const auto expires = vantrel::formatIsoTime(
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() + 70s));
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo1@example.com"},
                 {"event", "message:send"},
                 {"payload",
                  {{"conversationId", conv},
                   {"type", "location"},
                   {"location", {{"lat", 47.49}, {"lng", 19.04}, {"isLive", true}, {"sessionId", "own-1"}, {"expiresAt", expires}}}}}});
  auto& banner = screen.liveLocationBanner();
  ASSERT_TRUE(pumpUntilDone([&] { return banner.titles().size() == 1; }));
  EXPECT_EQ(banner.titles().front(), "You're sharing live location");
  EXPECT_EQ(banner.timeTexts().front(), "Live until 0:01");
  ASSERT_NE(banner.stopChip(0), nullptr);
  EXPECT_EQ(banner.stopChip(0)->get_label(), "Stop");
  shot("chat_live_banner_own_light");
  ASSERT_TRUE(pumpUntilDone([&] { return banner.timeTexts().front() == "Live until 0:00"; }));
  EXPECT_EQ(banner.titles().size(), 1u);

  banner.stopChip(0)->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return banner.titles().empty(); }));
  EXPECT_FALSE(banner.get_visible());
  const auto m = state(conv).messages.front();
  ASSERT_TRUE(m.location.has_value());
  EXPECT_TRUE(m.location->endedAt.has_value()) << "the server ended the share";
}

TEST_F(ChatBannerStackGuiTest, WithoutTrackingThePinnedBannerSitsUnderTheHeaderAndSharedMediaStays) {
  trackPets(false);
  signIn();
  const auto conv = newGroup("no pets");
  const auto pinned = peerSays(conv, "pin me");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::kittenTrackingProvider).loaded; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(shows(ChatHeaderAction::sharedMedia));
  EXPECT_FALSE(shows(ChatHeaderAction::kittenZones));
  EXPECT_FALSE(screen.dangerPanel().shown());
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::pin, pinned);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.pinnedBannerShown(); }));
  EXPECT_EQ(screen.pinnedBannerTop(), 4);
}

TEST_F(ChatBannerStackGuiTest, AReceivedNudgeWavesThroughTheOpenChatsBubblesOrFliesABannerAcrossTheWindow) {
  trackPets(false);
  signIn();
  const auto conv = newGroup("nudged");
  const auto other = newGroup("elsewhere");
  const auto hello = peerSays(conv, "hello");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1 && bubbleOf(hello); }));
  // For the chat on screen (claimed as the app in front does): the wave, no banner.
  const int claim = vantrel::ChatVisibility::claim(conv);
  // What the chat page's feature registers at start-up.
  vantrel::setNudgeInChatPlayer([](const std::string& id) { vantrel::ChatScreen::playNudgeWave(id); });
  vantrel::setDefaultAudioSinkForTesting("fakesink");
  vantrel::installNudgeSound();
  const int sounds = vantrel::nudgeSoundProbe().starts;
  vantrel::handleIncomingNudge({{"conversationId", conv}, {"fromDisplayName", " Demo Two "}});
  EXPECT_TRUE(screen.nudgeWaveRunning());
  EXPECT_EQ(vantrel::nudgeSoundProbe().starts, sounds + 1);
  EXPECT_EQ(vantrel::NudgeFlyingBanner::current(), nullptr);
  // The bubble itself moves (the newest row rises first); the message area stays in place.
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(hello) && bubbleOf(hello)->waveOffset().y < 0; }));
  EXPECT_EQ(screen.list().view().get_margin_start(), 0);
  EXPECT_EQ(screen.list().view().get_margin_end(), 0);
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.nudgeWaveRunning(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(hello) && bubbleOf(hello)->waveOffset().y == 0; }));
  vantrel::ChatVisibility::release(claim, conv);
  // For another chat: the banner with the trimmed name, gone after its run.
  vantrel::handleIncomingNudge({{"conversationId", other}, {"fromDisplayName", " Demo Two "}});
  auto* banner = vantrel::NudgeFlyingBanner::current();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->text(), "Demo Two nudged you");
  EXPECT_EQ(vantrel::nudgeSoundProbe().starts, sounds + 2);  // the banner plays it too
  ASSERT_TRUE(pumpUntilDone([&] { auto* b = vantrel::NudgeFlyingBanner::current(); return b && b->progress() > 0.4; }));
  shot("chat_nudge_banner_light");
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::NudgeFlyingBanner::current() == nullptr; }));
  // Without a conversation id nothing shows; without a name it is "Someone".
  vantrel::handleIncomingNudge({{"fromDisplayName", "x"}});
  EXPECT_EQ(vantrel::NudgeFlyingBanner::current(), nullptr);
  EXPECT_EQ(vantrel::readReceivedNudge({{"conversationId", "c"}, {"fromDisplayName", nullptr}})->fromName, "Someone");
}

// Files dropped on the message area: sent in the expanded layout, ignored in the compact one.
TEST_F(ChatBannerStackGuiTest, FilesDroppedOnTheChatAreSentOnlyInTheExpandedLayout) {
  trackPets(false);
  signIn();
  const auto conv = newGroup("drops");
  peerSays(conv, "send me the notes");
  open(conv);
  testsupport::TempDir files;
  const auto notes = files.path() / "notes.txt";
  testsupport::writeFile(notes, "the notes\n");
  const std::string uri = "file://" + notes.string() + "\r\n";
  auto countFiles = [&] {
    int n = 0;
    for (const auto& m : state(conv).messages)
      if (m.type == "file") ++n;
    return n;
  };
  // Compact: nothing is sent.
  window_->set_default_size(390, 760);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  screen.dropFiles(uri);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(countFiles(), 0);
  // Expanded: the file goes out through the upload queue.
  window_->resize(1280, 720);
  ASSERT_TRUE(pumpUntilDone([&] { return window_->get_allocated_width() > 1000; }));
  ASSERT_TRUE(pumpUntilIdle());
  screen.dropFiles(uri);
  ASSERT_TRUE(pumpUntilDone([&] { return countFiles() == 1; }));
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : state(conv).messages)
      if (m.type == "file" && !m.pending && m.media && m.media->url.rfind("pending:", 0) != 0) return true;
    return false;
  }, 30000));
}

TEST_F(ChatBannerStackGuiTest, TheChatsPhotoWallpaperIsDownloadedOnceAndDrawnBehindTheMessages) {
  trackPets(false);
  signIn();
  const auto conv = newGroup("wallpaper");
  std::error_code ec;
  std::filesystem::remove(*vantrel::localWallpaperFileFor("photo:nature/lake.png"), ec);
  peerSays(conv, "look at the lake");
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs",
                {{"wallpaperId", "photo:nature/lake.png"}, {"wallpaperOpacity", 0.55}, {"wallpaperDimTint", "gray"}}, token_);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.wallpaperPath().empty(); }));
  EXPECT_TRUE(std::filesystem::file_size(screen.wallpaperPath()) > 0);
  EXPECT_NE(screen.wallpaperPath().find("chat_wallpapers/nature/lake.png"), std::string::npos);
  EXPECT_EQ(server_->call("GET", "/api/dev/wallpaper-downloads")["count"], 1);
  shot("chat_wallpaper_light");
  vantrel::AppTheme::dark().apply();
  screen.list().refreshAll();
  shot("chat_wallpaper_dark");
  vantrel::AppTheme::light(false).apply();
  // Removed on the server: the photo goes once the state is read again.
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs", {{"wallpaperId", nullptr}}, token_);
  container_->invalidate(vantrel::conversationMeStateProvider(conv));
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaperPath().empty(); }));
}

}  // namespace
