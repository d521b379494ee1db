// The video player over HTTP against the development server: a real Ogg/Theora clip streamed
// from its signed link opens every time, and a stream that fails says why in the log without the
// link's signature.
#include "tests/application/screens/media_viewer/media_viewer_fixture.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/media_viewer/gst_video_controller.h"
#include "support/log_capture.h"
#include "support/on_scope_exit.h"

using namespace vantrel;
using namespace testsupport::mediaviewer;
using testsupport::pumpUntilDone;

namespace {

// The development server, and the app's server address pointing at it while the test runs.
struct Server {
  Server() {
    server.start();
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  }
  ~Server() { g_unsetenv("VANTREL_SERVER_URL"); }
  testsupport::DevServer server;
};

// The clip's server reference once uploaded.
std::string uploaded(const std::shared_ptr<ApiClient>& api, const fs::path& clip) {
  auto body = platform::http::MultipartBody::fromFile("file", clip.string(), "bars.ogv", "video/ogg");
  const auto res = platform::blockOn(api->http().postMultipart("/api/media/upload", std::move(body)));
  return res.data["media"]["url"].get<std::string>();
}

std::string signedLinkOf(testsupport::DevServer& server, const std::shared_ptr<ApiClient>& api, const std::string& ref) {
  std::string link = platform::blockOn(api->signedMediaUrl(ref));
  if (link.rfind("http", 0) != 0) link = server.url() + link;
  return link;
}

// Read as it comes in, the stream used to fail now and then (the demuxer's own seek for the
// duration flushed the decoder while it negotiated): every open of the link shows its frame.
TEST_F(MediaViewerTest, ASignedStreamOpensEveryTime) {
  Server dev;
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto api = dev.server.signedInClient();
  const std::string link = signedLinkOf(dev.server, api, uploaded(api, clip));
  ASSERT_NE(link.find("sig="), std::string::npos) << link;
  for (int open = 0; open < 25; ++open) {
    SCOPED_TRACE(open);
    GstVideoController player(link, false);
    ASSERT_TRUE(pumpUntilDone([&] { return player.initialized() || player.failed(); }, 20000));
    ASSERT_FALSE(player.failed());
    EXPECT_GT(player.framesDecoded(), 0);
    EXPECT_NEAR(static_cast<double>(player.durationMs()), 20000, 200) << "the whole clip's length is known";
  }
}

// A stream that fails says in the log which element failed and GStreamer's words, with no URL's
// query; only a failure on the data itself (not a refused link or an unreachable server, after
// which the source's own stream errors follow) counts as one on its data.
TEST_F(MediaViewerTest, AFailedStreamLogsWhyWithoutTheLinksSignatureAndOnlyBadDataCountsAsSuch) {
  Server dev;
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto api = dev.server.signedInClient();
  const std::string ref = uploaded(api, clip);
  const std::string link = signedLinkOf(dev.server, api, ref);
  const auto sig = link.find("sig=");
  ASSERT_NE(sig, std::string::npos) << link;
  const std::string signature = link.substr(sig + 4);
  struct Case {
    const char* name;
    std::string link;
    bool damage;  // the server sends zeros for the link's next request
    const char* logged;
    bool onItsData;
  };
  const std::vector<Case> cases{
      {"a refused link", link.substr(0, sig + 4) + "0000000000000000", false, "Unauthorized (401)", false},
      {"no server", "http://127.0.0.1:1" + link.substr(dev.server.url().size()), false, "reason error", false},
      {"a damaged response", link, true, "typefind", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.damage) dev.server.call("POST", "/api/dev/media/damage", {{"url", ref}, {"signedTimes", 1}});
    LogCapture log;
    GstVideoController player(c.link, false);
    ASSERT_TRUE(pumpUntilDone([&] { return player.failed(); }, 20000));
    std::string logged;
    for (const auto& line : log.lines)
      if (line.rfind("GstVideoController: ", 0) == 0) logged += line + "\n";
    EXPECT_EQ(player.failedOnItsData(), c.onItsData) << logged;
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_EQ(logged.find(signature), std::string::npos) << logged;
    EXPECT_EQ(logged.find("0000000000000000"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("exp="), std::string::npos) << logged;
  }
}

// The start-up hands the player its options for the platform: on Ubuntu Touch GStreamer's FFmpeg
// decoders come first and frames are bounded to 1280 x 720; elsewhere neither. A bound smaller
// than the clip scales its frames into it.
TEST_F(MediaViewerTest, ThePlayerTakesThePlatformsOptionsAtStartUp) {
  testsupport::OnScopeExit restore([] { configureGstVideoPlayer({}); });
  ensureFeaturesRegistered();
  featureRegistry().runLaunchWork(LaunchPhase::first, LaunchContext{.ubuntuTouch = true});
  EXPECT_TRUE(gstVideoPlayerSettings().ffmpegDecodersFirst);
  EXPECT_EQ(gstVideoPlayerSettings().maxWidth, 1280);
  EXPECT_EQ(gstVideoPlayerSettings().maxHeight, 720);
  featureRegistry().runLaunchWork(LaunchPhase::first, LaunchContext{.ubuntuTouch = false});
  EXPECT_FALSE(gstVideoPlayerSettings().ffmpegDecodersFirst);
  EXPECT_EQ(gstVideoPlayerSettings().maxWidth, 0);

  const auto clip = dir_.path() / "bars.ogv";  // 320 x 240
  writeClip(clip);
  configureGstVideoPlayer({{"video.decoders", "[\"FFmpeg\"]"}, {"maxWidth", "160"}, {"maxHeight", "120"}});
  GstVideoController player(clip.string(), false);
  ASSERT_TRUE(pumpUntilDone([&] { return player.initialized() || player.failed(); }));
  ASSERT_FALSE(player.failed());
  EXPECT_EQ(player.videoWidth(), 160);
  EXPECT_EQ(player.videoHeight(), 120);
  GstElementFactory* ffmpeg = gst_element_factory_find("avdec_theora");
  GstElementFactory* own = gst_element_factory_find("theoradec");
  if (ffmpeg && own) {
    EXPECT_GT(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(ffmpeg)), gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(own)));
  }
  if (ffmpeg) gst_object_unref(ffmpeg);
  if (own) gst_object_unref(own);
}

}  // namespace
