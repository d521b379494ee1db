// Picture in picture in a real chat against the development server: a 20 s video tapped in the
// chat plays in the gallery, goes to the floating window (the gallery closes), keeps playing
// after the chat is left, drags and resizes inside the window's insets, steps to the next video,
// pauses on its first frame at the end, opens into the expanded view and back, and ends at
// sign-out with its video and its screen hold. Over local clips: steps keep the window's place, a
// failed step keeps the clip, pointer drags and the grip, and an encrypted clip's decrypted copy
// leaving with the window. No URI the player gets carries the token. The
// floating and expanded windows are compared with references in reference/.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/media_viewer/pip_video.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/keep_screen_on.h"
#include "application/core/transport/media_cache_api.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/features.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/media_viewer/pip_video_overlay.h"
#include "platform/async/clock.h"
#include "support/capture_uncaught.h"
#include "support/on_scope_exit.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

namespace fs = std::filesystem;

vantrel::MediaGalleryScreen* topGallery() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
}

// Twenty seconds of 320 x 240 colour bars (a still picture, so drawings compare), Theora in Ogg.
void writeClip(const fs::path& path) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  const std::string line = "videotestsrc pattern=smpte100 num-buffers=300 ! video/x-raw,width=320,height=240,framerate=15/1 ! "
                           "videoconvert ! theoraenc ! oggmux ! filesink location=\"" + path.string() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : line);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  ASSERT_TRUE(eos) << line;
}

constexpr const char* kReferences = "tests/application/widgets/media_viewer/reference";

class PipVideoGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  PipVideoGuiTest() : ChatPageTest(1000, 760) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    saved_ = vantrel::appNavigator().host();
    vantrel::appNavigator().setHomePage({"PipVideoHome", ""});
    stackHost_ = std::make_unique<testsupport::chatpage::StackHost>(*stack_);
    vantrel::appNavigator().setHost(stackHost_.get());
    // The window above every page, as the root view mounts it.
    pip_ = Gtk::make_managed<vantrel::PipVideoOverlay>(*stack_);
    host_->add(*pip_);
  }
  void TearDown() override {
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::appNavigator().setHost(saved_);
    ChatPageTest::TearDown();
  }

  const std::optional<vantrel::PipSession>& session() { return container_->read(vantrel::pipVideoProvider); }
  vantrel::VideoController* video() { return session() ? session()->controller : nullptr; }

  // The clip uploaded by me and sent by the peer as a video message; the message's id.
  // `damaged`: the server hands downloads of it out as zeros, its signed links the real clip.
  std::string peerSendsVideo(const std::string& conv, const fs::path& clip, const std::string& name, bool damaged = false) {
    auto body = platform::http::MultipartBody::fromFile("file", clip.string(), name, "video/ogg");
    const auto res = platform::blockOn(api_->http().postMultipart("/api/media/upload", std::move(body)));
    json media = res.data["media"];
    media["mimeType"] = "video/ogg";
    media["name"] = name;
    media["width"] = 320;
    media["height"] = 240;
    media["durationMs"] = 20000;
    if (damaged) server_->call("POST", "/api/dev/media/damage", {{"url", media["url"]}});
    sentMedia_ = media;
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "video"}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }

  std::optional<std::array<double, 2>> mediaCentre(const std::string& id) {
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return std::nullopt;
    const auto plan = b->layoutAt(b->get_allocated_width());
    for (const auto& h : plan->hits)
      if (h.kind == vantrel::BubbleHit::media) return std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
    return std::nullopt;
  }

  // The window's widget laid out where its rectangle says, in the overlay's coordinates.
  void expectWindowAt(const vantrel::PipRect& r) {
    ASSERT_TRUE(pumpUntilPainted(*window_));
    int x = -1, y = -1;
    ASSERT_TRUE(pip_->window().translate_coordinates(*pip_, 0, 0, x, y));
    EXPECT_NEAR(x, r.x, 1);
    EXPECT_NEAR(y, r.y, 1);
    EXPECT_NEAR(pip_->window().get_allocated_width(), r.width, 1);
    EXPECT_NEAR(pip_->window().get_allocated_height(), r.height, 1);
  }

  vantrel::GalleryMediaItem video(const std::string& id, std::optional<fs::path> file) {
    vantrel::GalleryMediaItem item;
    item.id = id;
    item.type = "video";
    item.media.name = id + ".ogv";
    item.media.mimeType = "video/ogg";
    if (file) item.localPath = file->string();
    return item;
  }
  // The gallery at `start`, its video playing, sent to the window.
  void sendToPip(std::vector<vantrel::GalleryMediaItem> items, std::size_t start) {
    vantrel::openChatMediaGallery(start, std::move(items)).detach();
    ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
    auto& player = topGallery()->videoPlayer();
    ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.pipOffered(); }));
    player.pipButton().clicked();
    ASSERT_TRUE(pumpUntilDone([&] { return topGallery() == nullptr && pip_->showing(); }))
        << "gallery " << (topGallery() != nullptr) << " session " << session().has_value() << " window "
        << pip_->window().get_visible() << " rect " << pip_->displayedRect().width << " overlay "
        << pip_->get_allocated_width() << "x" << pip_->get_allocated_height();
  }
  void expectRect(const vantrel::PipRect& want) {
    const auto got = pip_->displayedRect();
    EXPECT_NEAR(got.x, want.x, 0.5);
    EXPECT_NEAR(got.y, want.y, 0.5);
    EXPECT_NEAR(got.width, want.width, 0.5);
    EXPECT_NEAR(got.height, want.height, 0.5);
  }
  void stepToNeighbour() {
    if (!pip_->controlsVisible()) pip_->tapWindow();
    pip_->neighborButton().clicked();
  }

  void writeLocalClip() {
    clip_ = files_.path() / "bars.ogv";
    writeClip(clip_);
  }

  testsupport::TempDir files_;
  fs::path clip_;
  json sentMedia_;
  Gtk::Stack* stack_ = nullptr;
  std::unique_ptr<testsupport::chatpage::StackHost> stackHost_;
  vantrel::NavigatorHost* saved_ = nullptr;
  vantrel::PipVideoOverlay* pip_ = nullptr;
};

TEST_F(PipVideoGuiTest, AVideoGoesOnPlayingInTheFloatingWindowAfterTheGalleryAndTheChatCloseUntilSignOut) {
  signIn();
  const auto me = container_->read(vantrel::signedInUserInputProvider);
  ASSERT_TRUE(me);
  platform::state::notifierOf(*container_, vantrel::sessionProvider).setSession(vantrel::SessionState::online(*me));
  const auto conv = newGroup("picture in picture");
  const auto clip = files_.path() / "bars.ogv";
  writeClip(clip);
  const auto first = peerSendsVideo(conv, clip, "first.ogv");
  peerSays(conv, "and another one");  // two videos in a row would share one mosaic row
  peerSendsVideo(conv, clip, "second.ogv");
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  stack_->add(*screen_, "chat");
  stack_->set_visible_child(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_FALSE(pip_->window().get_visible()) << "no session: the overlay shows nothing";

  // Sound on at the start, so the mute below is the user's own.
  platform::state::notifierOf(*container_, vantrel::videoStartMutedProvider).setStartMuted(false).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !container_->read(vantrel::videoStartMutedProvider); }));

  // The chat's first video opens in the gallery and plays there, the screen held awake.
  ASSERT_TRUE(pumpUntilDone([&] { return mediaCentre(first).has_value(); }));
  const auto at = *mediaCentre(first);
  ASSERT_TRUE(bubbleOf(first)->activateAt(at[0], at[1]));
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  auto& player = topGallery()->videoPlayer();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.framesShown() > 0 && player.pipOffered(); }));
  EXPECT_EQ(player.pipelineUri().find("token"), std::string::npos) << player.pipelineUri();
  EXPECT_TRUE(player.pipButton().get_visible());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 1);
  ASSERT_TRUE(pumpUntilDone([&] { return player.positionMs().value_or(0) > 300; }));
  const std::int64_t inGallery = player.positionMs().value_or(0);
  player.muteButton().clicked();  // the window takes the sound over as the gallery left it
  EXPECT_TRUE(player.muted());

  // Sent to picture in picture: the gallery closes, the same video flies to the centre.
  player.pipButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topGallery() == nullptr && pip_->showing(); }));
  ASSERT_TRUE(session());
  EXPECT_EQ(session()->index, 0);
  EXPECT_EQ(session()->clips.size(), 2u);
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->animating(); }));
  // A 320 x 240 video's chat thumbnail is 300 x 225, centred in the 1000 x 760 window.
  expectWindowAt({350, 267.5, 300, 225});
  EXPECT_DOUBLE_EQ(pip_->cornerRadius(), 16);
  EXPECT_GE(video()->positionMs(), inGallery) << "it goes on from where the gallery was";
  EXPECT_TRUE(video()->playing());
  EXPECT_TRUE(session()->muted);
  EXPECT_TRUE(pip_->muted());
  EXPECT_DOUBLE_EQ(video()->volume(), 0);
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 1) << "the window holds the screen, the gallery let go";

  // Leaving the chat does not end it: the position keeps advancing.
  stack_->remove(*screen_);
  delete screen_;
  screen_ = nullptr;
  ASSERT_TRUE(pumpUntilIdle());
  const std::int64_t afterChat = video()->positionMs();
  ASSERT_TRUE(pumpUntilDone([&] { return video() && video()->positionMs() > afterChat + 500; }));
  EXPECT_EQ(video()->uri().find("token"), std::string::npos) << video()->uri();

  // Dragging stops at the insets; the grip grows it up to 2.5 times, from its top-left corner.
  pip_->dragBy(-5000, -5000);
  expectWindowAt({12, 12, 300, 225});
  pip_->resizeBy(10000, 0);
  expectWindowAt({12, 12, 750, 562.5});
  EXPECT_DOUBLE_EQ(pip_->scale(), 2.5);
  pip_->resizeBy(-10000, 0);
  expectWindowAt({12, 12, 300, 225});
  pip_->dragBy(338, 255.5);
  expectWindowAt({350, 267.5, 300, 225});

  // A tap shows the controls, which hide again by themselves.
  pip_->tapWindow();
  EXPECT_TRUE(pip_->controlsVisible());
  ASSERT_EQ(pip_->offeredNeighbor(), vantrel::PipVideoOverlay::Neighbor::next);
  EXPECT_EQ(pip_->neighborButton().get_tooltip_text(), "Next video");
  ASSERT_TRUE(pumpUntilDone([&] { return video()->positionMs() > 6000; }));
  const std::int64_t beforeBack = video()->positionMs();
  if (!pip_->controlsVisible()) pip_->tapWindow();  // hidden meanwhile: a hidden control takes no input
  pip_->backFiveButton().clicked();
  // Still playing: the clip's end also rewinds, but pauses there.
  ASSERT_TRUE(pumpUntilDone([&] { return video()->positionMs() < beforeBack - 3000 && video()->playing(); }))
      << "back five seconds";
  video()->pause();
  video()->seek(0);
  ASSERT_TRUE(pumpUntilDone([&] { return video()->positionMs() < 100; }));
  pip_->tapWindow();
  pip_->tapWindow();  // shown again, the countdown restarted
  ASSERT_TRUE(testsupport::chatpage::pumpUntilStill(pip_->window()));
  EXPECT_TRUE(testsupport::looksLikeReference(pip_->window(), kReferences, "media_viewer", "pip_floating"));
  testsupport::chatpage::screenshot(*window_, "media_viewer", "pip_floating_window");
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->controlsVisible(); })) << "the controls never hid";

  // The next video replaces this one in place; the old one is gone with the session's step.
  video()->play();
  pip_->tapWindow();
  vantrel::VideoController* firstVideo = video();
  pip_->neighborButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return session() && session()->index == 1 && video() != firstVideo; }));
  ASSERT_TRUE(pumpUntilDone([&] { return video()->playing(); }));
  EXPECT_EQ(video()->uri().find("token"), std::string::npos) << video()->uri();
  EXPECT_DOUBLE_EQ(video()->volume(), 0) << "still muted";
  EXPECT_EQ(pip_->offeredNeighbor(), vantrel::PipVideoOverlay::Neighbor::previous);
  expectWindowAt({350, 267.5, 300, 225});

  // At its end the clip pauses on its first frame; the window stays with its controls.
  video()->seek(19500);
  ASSERT_TRUE(pumpUntilDone([&] { return !video()->playing() && video()->positionMs() < 1000; }));
  EXPECT_TRUE(pip_->showing());
  EXPECT_TRUE(pip_->controlsVisible());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 0) << "a paused video lets the screen sleep";

  // Expanded: the whole window on black, its bar stays; back to floating where it was.
  pip_->fullscreenButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return pip_->expandedShown(); }));
  expectWindowAt({0, 0, 1000, 760});
  EXPECT_DOUBLE_EQ(pip_->cornerRadius(), 0);
  pip_->dragBy(100, 100);
  expectWindowAt({0, 0, 1000, 760});
  EXPECT_EQ(pip_->positionClock().get_text(), "0:00");
  EXPECT_EQ(pip_->durationClock().get_text(), "0:20");
  pip_->expandedPlayButton().clicked();
  EXPECT_TRUE(video()->playing());
  pip_->expandedPlayButton().clicked();
  EXPECT_FALSE(video()->playing());
  video()->seek(0);
  ASSERT_TRUE(pumpUntilDone([&] { return video()->positionMs() < 100 && pip_->positionClock().get_text() == "0:00"; }));
  ASSERT_TRUE(testsupport::chatpage::pumpUntilStill(pip_->window()));
  EXPECT_TRUE(testsupport::looksLikeReference(pip_->window(), kReferences, "media_viewer", "pip_expanded"));
  pip_->floatButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->expanded() && !pip_->animating(); }));
  expectWindowAt({350, 267.5, 300, 225});

  // Signing out ends the session, its video and its hold.
  pip_->tapWindow();
  pip_->playButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return video()->playing(); }));
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 1);
  platform::state::notifierOf(*container_, vantrel::sessionProvider).setSession(vantrel::SessionState::signedOut());
  EXPECT_FALSE(session().has_value());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 0);
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_FALSE(pip_->window().get_visible());
}

// A download that arrives damaged does not open: the gallery and the floating window's step
// both play the signed stream instead, and no URI carries the token.
TEST_F(PipVideoGuiTest, ADamagedDownloadPlaysFromTheSignedStreamInTheGalleryAndInTheWindowsStep) {
  signIn();
  window_->show_all();
  const auto conv = newGroup("damaged clip");
  const auto clip = files_.path() / "bars.ogv";
  writeClip(clip);
  std::vector<vantrel::GalleryMediaItem> items;
  for (const bool damaged : {false, true}) {
    auto item = video(peerSendsVideo(conv, clip, damaged ? "damaged.ogv" : "good.ogv", damaged), std::nullopt);
    item.media = vantrel::MediaInfo::fromJson(sentMedia_);
    items.push_back(std::move(item));
  }

  // The stream's first request gets the zeros too: a stream that fails before its first frame is
  // opened again, in the gallery as in the floating window below.
  server_->call("POST", "/api/dev/media/damage", {{"url", items[1].media.url}, {"signedTimes", 1}});
  vantrel::openChatMediaGallery(1, items).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  auto& player = topGallery()->videoPlayer();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.framesShown() > 0; }, 30000))
      << "error view " << topGallery()->videoErrorShown();
  EXPECT_NE(player.pipelineUri().find("sig="), std::string::npos) << player.pipelineUri();
  EXPECT_EQ(player.pipelineUri().find("token"), std::string::npos) << player.pipelineUri();
  topGallery()->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));

  sendToPip(items, 0);
  EXPECT_EQ(video()->uri().rfind("http", 0), std::string::npos) << "the good clip plays from its file: " << video()->uri();
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->animating(); }));
  server_->call("POST", "/api/dev/media/damage", {{"url", items[1].media.url}, {"signedTimes", 1}});
  stepToNeighbour();
  ASSERT_TRUE(pumpUntilDone([&] { return session() && session()->index == 1; }, 30000));
  // The damaged download must first fail to open before the signed stream starts: as long a wait
  // as the gallery's above.
  ASSERT_TRUE(pumpUntilDone([&] { return video()->playing(); }, 30000));
  EXPECT_NE(video()->uri().find("sig="), std::string::npos) << video()->uri();
  EXPECT_EQ(video()->uri().find("token"), std::string::npos) << video()->uri();
  if (!pip_->controlsVisible()) pip_->tapWindow();
  pip_->closeButton().clicked();
  EXPECT_FALSE(session().has_value());
}

}  // namespace

// The window over local clips, with a fake clock (timers fire only when advanced).
class PipVideoLocalGuiTest : public PipVideoGuiTest {
 protected:
  void SetUp() override {
    PipVideoGuiTest::SetUp();
    window_->show_all();
    writeLocalClip();
  }

  platform::ScopedFakeClock clock_;
};

TEST_F(PipVideoLocalGuiTest, StepsKeepThePlaceAFailedStepKeepsTheClipAndANewVideoTakesTheWindowInPlace) {
  testsupport::CaptureUncaught uncaught;
  // A video that cannot load (no file, no address), then two that play.
  const std::vector<vantrel::GalleryMediaItem> items{video("broken", std::nullopt), video("a", clip_), video("c", clip_)};
  sendToPip(items, 1);
  ASSERT_TRUE(session());
  EXPECT_EQ(session()->index, 1) << "videos before it are counted";
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->animating(); }));
  EXPECT_FALSE(pip_->controlsVisible()) << "the fly-in shows no controls";

  // Moved and grown, the window keeps its place and scale through a step.
  pip_->dragBy(-250, -187.5);
  pip_->resizeBy(150, 0);
  const vantrel::PipRect placed{100, 80, 450, 337.5};
  expectRect(placed);
  ASSERT_EQ(pip_->offeredNeighbor(), vantrel::PipVideoOverlay::Neighbor::next);
  vantrel::VideoController* before = session()->controller;
  stepToNeighbour();
  ASSERT_TRUE(pumpUntilDone([&] { return session() && session()->index == 2 && session()->controller != before; }));
  ASSERT_TRUE(pumpUntilDone([&] { return session()->controller->playing(); }));
  expectRect(placed);
  EXPECT_DOUBLE_EQ(pip_->scale(), 1.5);
  EXPECT_TRUE(pip_->controlsVisible());

  // The controls hide 3 s after the last show, not before.
  clock_.advance(std::chrono::milliseconds(2900));
  EXPECT_TRUE(pip_->controlsVisible());
  clock_.advance(std::chrono::milliseconds(200));
  EXPECT_FALSE(pip_->controlsVisible());

  // Back once: from then on the control offers the previous clip.
  ASSERT_EQ(pip_->offeredNeighbor(), vantrel::PipVideoOverlay::Neighbor::previous);
  stepToNeighbour();
  ASSERT_TRUE(pumpUntilDone([&] { return session()->index == 1 && session()->controller->playing(); }));
  EXPECT_EQ(pip_->offeredNeighbor(), vantrel::PipVideoOverlay::Neighbor::previous);
  EXPECT_EQ(pip_->neighborButton().get_tooltip_text(), "Previous video");

  // A clip that fails to load: the current one plays on where it is; the failure goes to the
  // app's error handling.
  vantrel::VideoController* playing = session()->controller;
  stepToNeighbour();
  ASSERT_TRUE(pumpUntilDone([&] { return !uncaught.errors.empty(); }));
  EXPECT_EQ(session()->index, 1);
  EXPECT_EQ(session()->controller, playing);
  EXPECT_TRUE(playing->playing());
  expectRect(placed);

  // A new video sent from the gallery while the window floats takes its place, unanimated.
  sendToPip(items, 2);
  EXPECT_EQ(session()->index, 2);
  EXPECT_FALSE(pip_->animating());
  expectRect(placed);
  EXPECT_TRUE(pip_->controlsVisible());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 1);

  // In Hungarian the controls say so at once.
  platform::state::notifierOf(*container_, vantrel::appLanguageProvider).hydrate(vantrel::AppLanguage::hu);
  EXPECT_EQ(pip_->neighborButton().get_tooltip_text(), "Előző videó");
  EXPECT_EQ(pip_->fullscreenButton().get_tooltip_text(), "Teljes képernyő");
  EXPECT_EQ(pip_->backFiveButton().get_tooltip_text(), "Vissza 5 másodperccel");
  EXPECT_EQ(pip_->floatButton().get_tooltip_text(), "Kép a képben");
  platform::state::notifierOf(*container_, vantrel::appLanguageProvider).hydrate(vantrel::AppLanguage::en);
  EXPECT_EQ(pip_->floatButton().get_tooltip_text(), "Picture in picture");

  // Its close button ends the session.
  pip_->closeButton().clicked();
  EXPECT_FALSE(session().has_value());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 0);
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_FALSE(pip_->window().get_visible());
}

// A pointer event at a point of the screen, to the input window of `widget` (as the display
// delivers it under the pointer).
void sendPointer(GdkEventType type, Gtk::Widget& widget, double rootX, double rootY) {
  GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(widget.get_toplevel()->gobj()));
  GdkWindow* window = testsupport::inputWindowOf(top, widget.gobj());
  ASSERT_TRUE(window) << "no input window";
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  GdkEvent* e = gdk_event_new(type);
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (type == GDK_MOTION_NOTIFY) {
    e->motion.window = GDK_WINDOW(g_object_ref(window));
    e->motion.x = rootX - ox;
    e->motion.y = rootY - oy;
    e->motion.x_root = rootX;
    e->motion.y_root = rootY;
    e->motion.state = GDK_BUTTON1_MASK;
    e->motion.time = GDK_CURRENT_TIME;
  } else {
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.button = 1;
    e->button.x = rootX - ox;
    e->button.y = rootY - oy;
    e->button.x_root = rootX;
    e->button.y_root = rootY;
    e->button.time = GDK_CURRENT_TIME;
  }
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// A press on `widget` at (x, y) of it, moved by (dx, dy) in 10 px steps, released.
void dragOn(Gtk::Widget& widget, double x, double y, double dx, double dy) {
  GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(widget.get_toplevel()->gobj()));
  int tx = 0, ty = 0, wx = 0, wy = 0;
  gdk_window_get_origin(top, &tx, &ty);
  ASSERT_TRUE(widget.translate_coordinates(*widget.get_toplevel(), static_cast<int>(x), static_cast<int>(y), wx, wy));
  const double rx = tx + wx, ry = ty + wy;
  sendPointer(GDK_BUTTON_PRESS, widget, rx, ry);
  const int steps = static_cast<int>(std::max(std::abs(dx), std::abs(dy)) / 10);
  for (int i = 1; i <= steps; ++i) sendPointer(GDK_MOTION_NOTIFY, widget, rx + dx * i / steps, ry + dy * i / steps);
  sendPointer(GDK_BUTTON_RELEASE, widget, rx + dx, ry + dy);
}

TEST_F(PipVideoLocalGuiTest, APointerDragMovesTheWindowAndTheGripResizesItWhileTheControlsShow) {
  // Until a video comes the overlay holds the pages alone: its window is built with the first.
  EXPECT_EQ(pip_->get_children().size(), 1u);
  sendToPip({video("a", clip_)}, 0);
  EXPECT_EQ(pip_->get_children().size(), 4u) << "the pages, the shadow, the backdrop and the window";
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->animating(); }));
  const vantrel::PipRect start = pip_->displayedRect();
  EXPECT_FALSE(pip_->offeredNeighbor().has_value()) << "a single clip has no neighbour";

  // With the controls hidden a drag anywhere moves it.
  dragOn(pip_->window(), 150, 100, -60, 40);
  expectRect({start.x - 60, start.y + 40, start.width, start.height});

  // A tap shows the controls (a press that stays put is no drag).
  dragOn(pip_->window(), 150, 10, 0, 0);
  ASSERT_TRUE(pip_->controlsVisible());
  ASSERT_TRUE(pumpUntilPainted(*window_));
  expectRect({start.x - 60, start.y + 40, start.width, start.height});

  // From the grip (the bottom-right 36 x 36) while the controls show, it resizes with the aspect.
  ASSERT_TRUE(pip_->controlsVisible());
  const vantrel::PipRect before = pip_->displayedRect();
  dragOn(pip_->window(), before.width - 10, before.height - 10, 60, 0);
  expectRect({before.x, before.y, before.width + 60, (before.width + 60) * 0.75});

  // A still press outside the buttons (the top row beside close) is a tap again: the controls go.
  ASSERT_TRUE(pip_->controlsVisible());
  dragOn(pip_->window(), pip_->displayedRect().width / 2, 10, 0, 0);
  EXPECT_FALSE(pip_->controlsVisible());
  // With the controls hidden the grip drags instead.
  const vantrel::PipRect grown = pip_->displayedRect();
  dragOn(pip_->window(), grown.width - 10, grown.height - 10, -40, -20);
  expectRect({grown.x - 40, grown.y - 20, grown.width, grown.height});
}

// A playing clip whose end is reported by its pipeline (as GStreamer's end-of-stream message
// does) rather than seen by a frame tick in its last 250 ms: under load the message can come
// after the tick that took the last frames. No real pipeline orders the two on demand, so this
// controller reports its end when told; like the player, every pause and seek notifies.
class EndingController : public vantrel::VideoController {
 public:
  bool initialized() const override { return true; }
  bool playing() const override { return playing_; }
  bool failed() const override { return false; }
  bool ended() const override { return ended_; }
  std::int64_t positionMs() const override { return position_; }
  std::int64_t durationMs() const override { return 20000; }
  int videoWidth() const override { return 320; }
  int videoHeight() const override { return 240; }
  void play() override {
    playing_ = true;
    notifyListeners();
  }
  void pause() override {
    ++pauses;
    playing_ = false;
    // A view that pauses again on each change would never return: stop it here, not in a crash.
    if (pauses < 50) notifyListeners();
  }
  void seek(std::int64_t ms) override {
    ended_ = false;
    position_ = ms;
    notifyListeners();
  }
  void setVolume(double) override {}
  double volume() const override { return 1; }
  std::string uri() const override { return "file:///clip.ogv"; }
  bool pullFrame() override { return false; }
  const vantrel::VideoFrame& frame() const override { return frame_; }
  int framesDecoded() const override { return 1; }
  platform::Task<void> initialize() override { co_return; }

  void reachEnd() {
    playing_ = false;
    ended_ = true;
    position_ = 20000;
    notifyListeners();
  }
  int pauses = 0;

 private:
  bool playing_ = true, ended_ = false;
  std::int64_t position_ = 12000;
  vantrel::VideoFrame frame_;
};

TEST_F(PipVideoLocalGuiTest, AClipWhoseEndIsReportedRatherThanSeenStopsOnItsFirstFrame) {
  auto owned = std::make_unique<EndingController>();
  EndingController* clip = owned.get();
  platform::state::notifierOf(*container_, vantrel::pipVideoProvider)
      .open(vantrel::galleryPipClips({video("a", clip_)}), std::move(owned), {100, 100, 320, 240}, 0, true, {320, 240});
  ASSERT_TRUE(pumpUntilDone([&] { return pip_->showing() && !pip_->animating(); }));
  const int before = clip->pauses;
  clip->reachEnd();
  EXPECT_EQ(clip->pauses - before, 1);
  EXPECT_FALSE(clip->ended());
  EXPECT_EQ(clip->positionMs(), 0) << "back on its first frame";
  EXPECT_EQ(video(), clip) << "the window stays with its clip";
  EXPECT_TRUE(pip_->controlsVisible());
  EXPECT_EQ(vantrel::keepScreenOnHolds(), 0);
  pip_->closeButton().clicked();
  EXPECT_FALSE(session().has_value());
}

TEST_F(PipVideoGuiTest, AnEncryptedClipPlaysDecryptedAndItsCopyLeavesWithTheWindow) {
  testsupport::CaptureUncaught uncaught;
  window_->show_all();
  writeLocalClip();
  signIn();
  testsupport::OnScopeExit restore([] {
    vantrel::setMediaCacheApiClient({});
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::E2ePrivateFiles::setRootForTesting({});
    vantrel::E2eMediaDisplayCache::clearForTesting();
  });
  vantrel::setMediaCacheApiClient(api_);
  vantrel::MediaCache::setRootsForTesting(files_.path() / "support", files_.path() / "cache");
  vantrel::E2ePrivateFiles::setRootForTesting(files_.path() / "private");
  vantrel::E2eMediaDisplayCache::clearForTesting();
  vantrel::GalleryMediaItem secret = video("secret", std::nullopt);
  secret.media = vantrel::MediaInfo::fromJson(platform::blockOn(vantrel::E2eMediaTransfer::uploadEncrypted(api_, clip_, false, false)));
  secret.media.mimeType = "video/ogg";
  secret.media.name = "secret.ogv";
  ASSERT_TRUE(secret.media.encryptedFile);

  sendToPip({video("a", clip_), secret}, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return !pip_->animating(); }));
  stepToNeighbour();
  ASSERT_TRUE(pumpUntilDone([&] { return session() && session()->index == 1 && session()->controller->playing(); }))
      << (uncaught.errors.empty() ? std::string("no error") : uncaught.errors.front());
  // Played from the decrypted copy in the private folder, never from the blob's address.
  gchar* file = g_filename_from_uri(session()->controller->uri().c_str(), nullptr, nullptr);
  ASSERT_TRUE(file) << session()->controller->uri();
  const fs::path view = file;
  g_free(file);
  EXPECT_EQ(view.parent_path(), vantrel::E2ePrivateFiles::dir());
  EXPECT_TRUE(fs::exists(view));

  pip_->closeButton().clicked();
  EXPECT_FALSE(session().has_value());
  EXPECT_FALSE(fs::exists(view)) << "the window's decrypted copy goes with it";
}
