// GStreamer's media tools against clips this test encodes itself (videotestsrc through x264 or
// VP8 into MP4 or Matroska): the probe's streams and rotation, frames past a black opening, and
// prepared files probed again; a video sent into an end-to-end chat carrying its upright size.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/async.h"
#include "tests/application/core/chat/chat_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The defaults make a 2 s clip, 60 frames at 30 fps, with H.264 and AAC in MP4. Tests override
// fields with designated initializers, which must follow the order of declaration here.
struct Clip {
  int width = 320, height = 240, fps = 30;
  // The black frames come before the picture frames. At least one of the two counts must be above
  // zero, or the video branch has no source.
  int blackFrames = 0, pictureFrames = 60;
  const char* videoEncoder = "x264enc";
  const char* audioEncoder = "avenc_aac";  // nullptr: no audio
  const char* mux = "mp4mux";
};

// Encodes `clip` into `path`; the path goes in as a property, the rest is a fixed launch line.
void encodeClip(const fs::path& path, const Clip& clip) {
  // A failed ASSERT leaves only this helper, which has to return void for that. The caller goes
  // on, so a clip that could not be encoded shows up again as later failures.
  ASSERT_TRUE(gstMediaReady());
  // Both video sources get the same caps, so the joined stream keeps one format across the cut
  // from black to picture.
  const std::string caps = "video/x-raw,format=I420,width=" + std::to_string(clip.width) + ",height=" + std::to_string(clip.height) +
                           ",framerate=" + std::to_string(clip.fps) + "/1";
  // `concat` plays its inputs one after the other in the order they are linked below. The names
  // let the later branches reach `c` and `mux`, and let the code find the sink. The queues put
  // each encoder's output on its own thread, since the muxer waits for data from both streams.
  std::string line = "concat name=c ! videoconvert ! " + std::string(clip.videoEncoder) + " ! queue ! " + clip.mux +
                     " name=mux ! filesink name=out ";
  if (clip.blackFrames > 0)
    line += "videotestsrc pattern=black num-buffers=" + std::to_string(clip.blackFrames) + " ! " + caps + " ! c. ";
  if (clip.pictureFrames > 0)
    line += "videotestsrc pattern=smpte num-buffers=" + std::to_string(clip.pictureFrames) + " ! " + caps + " ! c. ";
  if (clip.audioEncoder) {
    // Counts hundredths of a second, one audio buffer for each: 441 samples last 10 ms at 44.1
    // kHz. 60 frames at 30 fps give 200 buffers, so the sound ends with the picture.
    const int seconds100 = (clip.blackFrames + clip.pictureFrames) * 100 / clip.fps;
    line += "audiotestsrc num-buffers=" + std::to_string(seconds100) + " samplesperbuffer=441 ! audioconvert ! " +
            clip.audioEncoder + " ! queue ! mux. ";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : line);
  // The lookup returns a reference of its own, released once the property is set.
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", path.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // End of stream is posted after the sink has received everything, including the index the MP4
  // muxer writes last. A timeout returns null and counts as a failure.
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  // An element must be back in the NULL state before its last reference goes; this also closes the
  // file.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  // Asserted after the cleanup, so that a failed encoding does not leave a pipeline running.
  ASSERT_TRUE(eos) << line;
}

// Phones record upright portrait video as landscape frames with a 90° display matrix in the
// track header; the muxer writes none, so the test sets it in the file.
void rotateMp4Track90(const fs::path& path) {
  std::string bytes = testsupport::readFile(path);
  // Only the first track header is changed. A clip that also has sound therefore depends on its
  // video track coming first.
  const auto at = bytes.find("tkhd");
  ASSERT_NE(at, std::string::npos);
  // The offset below holds for version 0 only; version 1 has wider time fields that push the
  // matrix further back.
  ASSERT_EQ(bytes[at + 4], 0) << "version 0 track header";
  const std::uint32_t matrix[9] = {0, 0x00010000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
  for (int i = 0; i < 9; ++i) {
    const std::uint32_t v = matrix[i];
    // MP4 stores numbers with the high byte first, so each value is split by hand and does not
    // depend on the machine's byte order.
    const char be[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                        static_cast<char>(v)};
    // Entry i lies at `at` + 4 for the type's letters, + 40 to the matrix, + 4 for each entry
    // before it: entry 2 at `at` + 52. The bytes are overwritten in place, so the file keeps its
    // length and the offsets stored in it stay valid.
    std::memcpy(&bytes[at + 4 + 40 + i * 4], be, 4);
  }
  testsupport::writeFile(path, bytes);
}

// Goes through the same parsing step as the app, so the tests compare the fields it would use
// rather than the raw probe output.
UploadVideoMeta metaOf(const fs::path& path) { return uploadVideoMetaFromProbe(gstProbeMedia(path.string())); }

// Gives 0 by 0 for bytes that do not decode, so a bad picture fails the comparison instead of
// crashing the test.
std::pair<int, int> jpegSize(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Closing ends the parsing, so the picture is asked for only afterwards.
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  std::pair<int, int> size = pb ? std::pair{gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb)} : std::pair{0, 0};
  // The pixbuf belongs to the loader, so its size had to be read before this.
  g_object_unref(loader);
  return size;
}

class GstMediaToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Prepared files land inside the test's own folder, where preparedFiles() can list them and
    // nothing else gets in the way.
    UploadPrivateFiles::setRootForTesting(dir_.path() / "private");
    installGstMediaTools();
  }
  void TearDown() override {
    // The hooks and the root are process-wide. Left in place, they would serve the next test,
    // including closures that refer to locals of this one.
    setUploadMediaProbe({});
    setVideoFrameGrabber({});
    setVideoFrameFileGrabber({});
    setUploadVideoTranscoder({});
    UploadPrivateFiles::setRootForTesting({});
  }
  std::vector<fs::path> preparedFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code, a folder that was never created counts as empty instead of throwing.
    for (const auto& e : fs::directory_iterator(UploadPrivateFiles::dir(), ec)) out.push_back(e.path());
    return out;
  }
  fs::path clip(const std::string& name, const Clip& c) {
    const fs::path p = dir_.path() / name;
    encodeClip(p, c);
    return p;
  }

  testsupport::TempDir dir_;
};

TEST_F(GstMediaToolsTest, ProbeReportsStreamsDurationAndRotation) {
  // The expected lengths follow from the frame counts at 30 fps: 60 frames last 2000 ms, 30 last
  // 1000 ms and 15 last 500 ms.
  const fs::path mp4 = clip("a.mp4", {.pictureFrames = 60});
  const fs::path mkv = clip("b.mkv", {.width = 176, .height = 144, .pictureFrames = 30, .videoEncoder = "vp8enc",
                                      .audioEncoder = "vorbisenc", .mux = "matroskamux"});
  const fs::path portrait = clip("c.mp4", {.width = 320, .height = 176, .pictureFrames = 15, .audioEncoder = nullptr});
  // The stored frames stay 320 by 176; only the header turns them, so the probe has to report 176
  // by 320.
  rotateMp4Track90(portrait);
  const fs::path text = dir_.path() / "notes.mp4";
  // Named like a video on purpose: the content has to decide, not the extension.
  testsupport::writeFile(text, "not a video at all");

  struct Case {
    fs::path path;
    std::optional<int> width, height;
    std::optional<std::string> video, audio;
    std::int64_t durationMs;
  } cases[] = {
      {mp4, 320, 240, "h264", "aac", 2000},
      {mkv, 176, 144, "vp8", "vorbis", 1000},
      {portrait, 176, 320, "h264", std::nullopt, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    const UploadVideoMeta meta = metaOf(c.path);
    EXPECT_EQ(meta.width, c.width);
    EXPECT_EQ(meta.height, c.height);
    EXPECT_EQ(meta.videoCodec, c.video);
    EXPECT_EQ(meta.audioCodec, c.audio);
    ASSERT_TRUE(meta.durationMs);
    // Containers and audio frames round the length a little; 60 ms is less than two frames at 30
    // fps.
    EXPECT_NEAR(static_cast<double>(*meta.durationMs), static_cast<double>(c.durationMs), 60.0);
  }
  // The raw probe keeps the turn as a text tag, while the parsed sizes above already have it
  // applied.
  EXPECT_EQ(gstProbeMedia(portrait.string())->at("streams")[0]["tags"]["rotate"], "90");
  EXPECT_EQ(gstProbeMedia(text.string()), std::nullopt);
  EXPECT_EQ(gstProbeMedia((dir_.path() / "missing.mp4").string()), std::nullopt);

  // Through the installed hook, as preparation and the viewers ask.
  const VideoFileDimensions dims = platform::blockOn(probeVideoFileDimensions(portrait.string()));
  EXPECT_EQ(dims.width, 176);
  EXPECT_EQ(dims.height, 320);
}

TEST_F(GstMediaToolsTest, ThumbnailSkipsTheBlackOpening) {
  // A black opening: the frame at 1000 ms is refused; the thumbnail is the first frame, in the
  // order the times are tried, that shows a picture.
  const fs::path video = clip("dark.mp4", {.blackFrames = 36, .pictureFrames = 90, .audioEncoder = nullptr});
  // 36 black frames at 30 fps last 1.2 s, so the frame at 1000 ms is still black. The picture runs
  // from there to 4.2 s.
  const auto at1000 = gstGrabFrameJpeg(video.string(), 1000, 160, 85);
  ASSERT_TRUE(at1000);
  EXPECT_TRUE(jpegLooksMostlyBlack(*at1000));
  std::optional<std::string> expected;
  // Repeats the search with the shared list of times, so the expected frame follows that list when
  // it changes.
  for (int t : kVideoThumbTimesMs) {
    auto frame = gstGrabFrameJpeg(video.string(), t, 160, 85);
    if (frame && !jpegLooksMostlyBlack(*frame)) {
      expected = frame;
      break;
    }
  }
  ASSERT_TRUE(expected);
  // 320 by 240 brought down to a width of 160 keeps its shape: 120 high.
  EXPECT_EQ(jpegSize(*expected), std::pair(160, 120));

  const auto thumb = platform::blockOn(extractVideoThumbJpegBytes(video.string(), 160));
  ASSERT_TRUE(thumb);
  // Compared byte for byte, which shows that the same moment was chosen and not just a similar
  // frame.
  EXPECT_EQ(*thumb, *expected);
  EXPECT_EQ(gstGrabFrameJpeg(video.string(), 9000, 160, 85), std::nullopt) << "past the end";

  const fs::path black = clip("black.mp4", {.blackFrames = 45, .pictureFrames = 0, .audioEncoder = nullptr});
  // With 1.5 s of black and nothing else, no frame qualifies, and the result is no thumbnail
  // rather than a black one.
  EXPECT_EQ(platform::blockOn(extractVideoThumbJpegBytes(black.string(), 160)), std::nullopt);

  const auto path = platform::blockOn(extractVideoThumbJpegPath(video.string()));
  ASSERT_TRUE(path);
  // This variant leaves its file behind for the caller, in the private folder.
  EXPECT_TRUE(UploadPrivateFiles::isInside(*path));
  EXPECT_EQ(jpegSize(testsupport::readFile(*path)), std::pair(320, 240)) << "never wider than the source";
}

TEST_F(GstMediaToolsTest, ThumbnailFallsBackToTheFrameWrittenAsAFile) {
  // The bytes road gives nothing at any time: the frame at 1000 ms comes through the file road,
  // and the grabber's file is removed once read.
  int byteRequests = 0;
  // Replaces only the hook that returns bytes; the one that writes files stays as installed. The
  // lambda is a coroutine, so its captures live in the closure, which the installed hook keeps
  // alive.
  setVideoFrameGrabber([&byteRequests](std::string, int, int, int) -> platform::Task<std::optional<std::string>> {
    ++byteRequests;
    co_return std::nullopt;
  });
  const fs::path video = clip("plain.mp4", {.pictureFrames = 60, .audioEncoder = nullptr});
  const auto thumb = platform::blockOn(extractVideoThumbJpegBytes(video.string(), 160));
  // The bytes road is asked eight times before the file road gets its turn.
  EXPECT_EQ(byteRequests, 8);
  ASSERT_TRUE(thumb);
  // Both roads give identical bytes for the same moment, size and quality arguments.
  EXPECT_EQ(*thumb, *gstGrabFrameJpeg(video.string(), 1000, 160, 85));
  EXPECT_TRUE(preparedFiles().empty());

  // Black there too: nothing, and no file stays.
  const fs::path black = clip("black.mp4", {.blackFrames = 45, .pictureFrames = 0, .audioEncoder = nullptr});
  // The black check applies to the file road as well, and the refused frame's file is removed too.
  EXPECT_EQ(platform::blockOn(extractVideoThumbJpegBytes(black.string(), 160)), std::nullopt);
  EXPECT_TRUE(preparedFiles().empty());
  // The file road on its own writes into the folder it is given.
  const auto written = gstGrabFrameJpegToFile(video.string(), 1000, 160, 85, dir_.path().string());
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::path(*written).parent_path(), dir_.path());
  EXPECT_EQ(testsupport::readFile(*written), *thumb);
}

TEST_F(GstMediaToolsTest, VideoSendMetadataCarriesTheUprightSize) {
  const fs::path portrait = clip("p.mp4", {.width = 320, .height = 176, .pictureFrames = 15, .audioEncoder = nullptr});
  rotateMp4Track90(portrait);
  const fs::path text = dir_.path() / "notes.mp4";
  testsupport::writeFile(text, "not a video at all");
  struct Case {
    const char* what;
    fs::path path;
    std::optional<std::int64_t> durationMs;
    json expected;
    // What the upload already returned. Last and with a default, so that only the rows about an
    // existing size need to give it.
    json given = {{"url", "/u"}};
  } cases[] = {
      {"rotated clip", portrait, 1234, {{"url", "/u"}, {"durationMs", 1234}, {"width", 176}, {"height", 320}}},
      {"no duration given", portrait, 0, {{"url", "/u"}, {"width", 176}, {"height", 320}}},
      {"not media", text, 900, {{"url", "/u"}, {"durationMs", 900}}},
      {"missing file", dir_.path() / "gone.mp4", std::nullopt, {{"url", "/u"}}},
      {"the uploader's size of what it sent stays", portrait, 500,
       {{"url", "/u"}, {"durationMs", 500}, {"width", 90}, {"height", 160}}, {{"url", "/u"}, {"width", 90}, {"height", 160}}},
      {"half a size is replaced", portrait, 0, {{"url", "/u"}, {"width", 176}, {"height", 320}}, {{"url", "/u"}, {"width", 90}}},
      {"a zero size is replaced", portrait, 0, {{"url", "/u"}, {"width", 176}, {"height", 320}},
       {{"url", "/u"}, {"width", 0}, {"height", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows together show the rule. A duration is added only when it is above zero. A size is
    // probed from the file unless the given one has both sides above zero, so 90 by 160 stays
    // while 90 alone or 0 by 0 is replaced. A file that cannot be probed adds no size and does not
    // fail the send.
    EXPECT_EQ(platform::blockOn(stampVideoSendMetadata(c.given, c.durationMs, c.path.string())), c.expected);
  }
}

TEST_F(GstMediaToolsTest, ThumbnailOfARotatedClipIsUpright) {
  const fs::path video = clip("turned.mp4", {.width = 320, .height = 176, .pictureFrames = 45, .audioEncoder = nullptr});
  rotateMp4Track90(video);
  const auto frame = gstGrabFrameJpeg(video.string(), 1000, 88, 85);
  ASSERT_TRUE(frame);
  // The width limit applies after the turn: 176 by 320 at width 88 is 160 high. Scaling the stored
  // 320 by 176 frame first would have given a height of about 48.
  EXPECT_EQ(jpegSize(*frame), std::pair(88, 160));
}

TEST_F(GstMediaToolsTest, OversizedVideoIsReencodedUprightWithinThePreset) {
  // A portrait phone clip (landscape frames turned by the header) over the SD bound.
  const fs::path video = clip("phone.mp4", {.width = 1280, .height = 960, .fps = 15, .pictureFrames = 15});
  rotateMp4Track90(video);
  std::vector<double> progress;
  auto onProgress = [&progress](double f) { progress.push_back(f); };
  const PreparedUploadFile prepared = platform::blockOn(
      prepareFileForUpload(video.string(), {}, onProgress, UploadVideoEncoder::auto_, UploadVideoQuality::sd));
  ASSERT_TRUE(prepared.temporary);
  EXPECT_EQ(prepared.mimeOverride, "video/mp4");
  EXPECT_TRUE(UploadPrivateFiles::isInside(prepared.path));
  ASSERT_FALSE(progress.empty());
  // The last report is exactly 1.0, so a progress bar fed from it ends full.
  EXPECT_EQ(progress.back(), 1.0);

  const UploadVideoMeta meta = metaOf(prepared.path);
  // Upright, the clip is 960 by 1280. The preset brings the short edge to 720, and the long one
  // follows: 1280 * 720 / 960 = 960.
  EXPECT_EQ(meta.width, 720);
  EXPECT_EQ(meta.height, 960);
  EXPECT_EQ(meta.videoCodec, "h264");
  EXPECT_EQ(meta.audioCodec, "aac");
  // The frames are now stored upright. A tag carried over from the source would make a player turn
  // them a second time.
  EXPECT_FALSE(gstProbeMedia(prepared.path)->at("streams")[0].contains("tags")) << "the turn is baked in";
  ASSERT_TRUE(meta.durationMs);
  EXPECT_NEAR(static_cast<double>(*meta.durationMs), 1000.0, 80.0);

  // The native encoder choice keeps the original.
  const PreparedUploadFile kept = platform::blockOn(
      prepareFileForUpload(video.string(), {}, nullptr, UploadVideoEncoder::native, UploadVideoQuality::sd));
  // The path is the source itself and is not marked temporary, so nobody may delete it after the
  // send.
  EXPECT_EQ(kept, (PreparedUploadFile{video.string(), false, std::nullopt}));
}

TEST_F(GstMediaToolsTest, VaultOriginalInMatroskaIsRemuxedWithoutReencoding) {
  // H.264 by default, which MP4 can hold, but with Vorbis sound: the video can be copied while the
  // audio has to be converted.
  const fs::path video = clip("holiday.mkv", {.pictureFrames = 30, .audioEncoder = "vorbisenc", .mux = "matroskamux"});
  const PreparedUploadFile prepared = platform::blockOn(prepareFileForVaultOriginal(video.string(), {}, nullptr));
  ASSERT_TRUE(prepared.temporary);
  // The container changes, and the new extension says so.
  EXPECT_EQ(fs::path(prepared.path).extension(), ".mp4");
  const UploadVideoMeta meta = metaOf(prepared.path);
  EXPECT_EQ(meta.videoCodec, "h264");
  EXPECT_EQ(meta.width, 320);
  EXPECT_EQ(meta.height, 240);
  EXPECT_EQ(meta.audioCodec, "aac") << "Vorbis has no place in MP4";
}

TEST_F(GstMediaToolsTest, MediaToolFailuresSendTheOriginal) {
  const fs::path vp8 = clip("web.mkv", {.width = 1280, .height = 960, .fps = 15, .pictureFrames = 10,
                                        .videoEncoder = "vp8enc", .audioEncoder = nullptr, .mux = "matroskamux"});
  // Writes next to the clip and not into the private folder, so whatever this call leaves does not
  // count in preparedFiles() below.
  UploadVideoTranscodeRequest copy{.source = vp8.string(), .destination = (dir_.path() / "out.mp4").string(),
                                   .copyVideo = true};
  try {
    platform::blockOn(gstTranscodeVideo(copy, {}, nullptr));
    // Reached only if nothing was thrown; without it a copy that went through would pass
    // unnoticed.
    FAIL() << "VP8 cannot be copied into MP4";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, "TRANSCODE_FAILED");
  }

  // Without a transcoder the media tool error is recorded and the video goes up unchanged.
  setUploadVideoTranscoder({});
  // Emptied so that the entry found below must come from the preparation that follows.
  DeviceIssueLog::instance().clear();
  const PreparedUploadFile kept = platform::blockOn(
      prepareFileForUpload(vp8.string(), {}, nullptr, UploadVideoEncoder::ffmpeg, UploadVideoQuality::sd));
  // A tool error does not stop the send: the result is the source path, with no temporary file and
  // no type override.
  EXPECT_EQ(kept, (PreparedUploadFile{vp8.string(), false, std::nullopt}));
  const auto& entries = DeviceIssueLog::instance().entries();
  // Searches for the code inside the message, so the wording around it may change.
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const IssueLogEntry& e) {
    return e.message.find("ENCODER_MISSING") != std::string::npos;
  }));
  EXPECT_TRUE(preparedFiles().empty());
}

TEST_F(GstMediaToolsTest, CancelledPreparationLeavesNoFile) {
  const fs::path video = clip("long.mp4", {.width = 1280, .height = 960, .fps = 15, .pictureFrames = 30});
  // Outlives the blocking call below, which matters because the hook holds it by reference.
  platform::CancellationSource cancel;
  // Cancels once the pipeline runs, so the cut lands mid-file.
  setUploadVideoTranscoder([&cancel](UploadVideoTranscodeRequest request, platform::CancellationToken token,
                                     std::function<void(double)> progress) -> platform::Task<void> {
    // The task is kept while the cancel is issued and awaited afterwards, so the error from the
    // cut pipeline travels on through the preparation.
    auto running = gstTranscodeVideo(std::move(request), token, std::move(progress));
    cancel.cancel();
    co_await std::move(running);
  });
  std::exception_ptr failure;
  try {
    platform::blockOn(
        prepareFileForUpload(video.string(), cancel.token(), nullptr, UploadVideoEncoder::auto_, UploadVideoQuality::sd));
  } catch (...) {
    // Kept for after the block, where it can be told apart from a preparation that threw nothing
    // at all.
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  EXPECT_TRUE(isUploadCancellation(failure));
  // The half-written output is removed on the way out, although the caller never learned its path.
  EXPECT_TRUE(preparedFiles().empty());
}

// The composer's send of a video into an end-to-end chat: the blob is encrypted whole, and the
// descriptor (which travels only inside the encrypted payload) carries the same upright size the
// clear send stamps, beside its key.
class EncryptedVideoSendTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // Uploads, encrypted files and the cache each get their own folder below the test's, so none
    // of them meets files of another test.
    UploadPrivateFiles::setRootForTesting(dir_.path() / "upload");
    E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    installGstMediaTools();
    setChatMediaUploader(uploadChatMedia);
  }
  void TearDown() override {
    setChatMediaUploader({});
    setUploadMediaProbe({});
    setVideoFrameGrabber({});
    setVideoFrameFileGrabber({});
    setUploadVideoTranscoder({});
    // The cache finishes its pending work while its roots still point at the test's folders.
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    UploadPrivateFiles::setRootForTesting({});
    // Last, in the reverse of SetUp, so that the base's objects are still there for the flush
    // above.
    ChatTest::TearDown();
  }
  testsupport::TempDir dir_;
};

TEST_F(EncryptedVideoSendTest, AnEncryptedVideoCarriesItsUprightSizeBesideItsKey) {
  signIn("demo1@example.com", false);
  const std::string conv = newGroup();
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  // The switch was made on the server, so the client has to fetch its list again to learn of it.
  platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider).refreshList());
  // The upload picks its road by what the client knows. Starting before the flag has arrived could
  // send the video in the clear.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return container_->read(conversationByIdProvider(conv))->e2eEnabled; }));
  const fs::path video = dir_.path() / "turned.mp4";
  encodeClip(video, {.width = 320, .height = 176, .pictureFrames = 15, .audioEncoder = nullptr});
  rotateMp4Track90(video);

  ComposerMediaRequest req{.conversationId = conv, .path = video.string(), .type = "video", .fileName = "turned.mp4"};
  req.durationMs = 500;
  const json media = platform::blockOn(uploadComposerMedia(*container_, req, {}));
  EXPECT_EQ(media["encryptedFile"], true);
  EXPECT_EQ(media["fileKey"].get<std::string>().size(), 44u);
  EXPECT_EQ(media["width"], 176);
  EXPECT_EQ(media["height"], 320);
  // The length comes from the request as given.
  EXPECT_EQ(media["durationMs"], 500);
  EXPECT_EQ(media["mimeType"], "video/mp4");
  // The stored blob is the encrypted file, and it opens to the clip again.
  const std::string url = media["url"];
  // The server is told a neutral name, not the clip's own.
  EXPECT_EQ(server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1))["name"], "file.enc");
  // Goes the receiver's way: the descriptor alone has to be enough to fetch and open the file.
  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, MediaInfo::fromJson(media)));
  // Identical bytes, turned header included: the small clip was encrypted as it stood, without a
  // new encoding.
  EXPECT_EQ(testsupport::readFile(view), testsupport::readFile(video));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The server cannot re-encode what it cannot read: the quality chosen for this clip brings an
// encrypted video within its preset on the device, and the working copy goes after the send.
TEST_F(EncryptedVideoSendTest, TheClipsChosenQualityPreparesTheEncryptedVideo) {
  signIn("demo1@example.com", false);
  const std::string conv = newGroup();
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider).refreshList());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return container_->read(conversationByIdProvider(conv))->e2eEnabled; }));
  // Short edge 960: over the SD bound, inside HD's.
  const fs::path video = dir_.path() / "wide.mp4";
  encodeClip(video, {.width = 1280, .height = 960, .fps = 15, .pictureFrames = 15, .audioEncoder = nullptr});
  struct Row {
    UploadVideoQuality quality;
    int width, height;
    // Whether the receiver should get the sent file byte for byte.
    bool original;
  };
  // At SD the short edge goes from 960 to 720 and the long one from 1280 to 1280 * 720 / 960 =
  // 960. At HD nothing exceeds the bound, so the size stays.
  for (const Row& row : {Row{UploadVideoQuality::sd, 960, 720, false}, Row{UploadVideoQuality::hd, 1280, 960, true}}) {
    SCOPED_TRACE(storedFormOf(row.quality));
    ComposerMediaRequest req{.conversationId = conv, .path = video.string(), .type = "video", .fileName = "wide.mp4"};
    req.uploadQuality = row.quality;
    const json media = platform::blockOn(uploadComposerMedia(*container_, req, {}), std::chrono::seconds(120));
    EXPECT_EQ(media["encryptedFile"], true);
    EXPECT_EQ(media["width"], row.width) << "the size of the file the receiver gets";
    EXPECT_EQ(media["height"], row.height);
    const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, MediaInfo::fromJson(media)));
    // Measured on the opened file, so the descriptor and the content are checked separately and
    // cannot agree by mistake.
    const UploadVideoMeta got = metaOf(view);
    EXPECT_EQ(got.width, row.width);
    EXPECT_EQ(got.height, row.height);
    // Compares two booleans, so the HD row fails on any change and the SD row fails if the
    // original was sent.
    EXPECT_EQ(testsupport::readFile(view) == testsupport::readFile(video), row.original);
    std::error_code ec;
    // Looks only for MP4 files, as the folder may hold other kinds.
    for (const auto& e : fs::directory_iterator(UploadPrivateFiles::dir(), ec))
      EXPECT_NE(e.path().extension(), ".mp4") << "a prepared copy left behind: " << e.path();
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A video sent into a chat without end-to-end encryption carries a poster: a frame of it,
// uploaded as a plain picture beside it; the frame's file goes after the send. An encrypted
// chat's video carries none the server could read.
class VideoSendPosterTest : public EncryptedVideoSendTest {};

// Counts in the system's temporary folder, which other programs and runs share. A single count
// says little, so callers compare one from before with one from after.
int posterFilesLeft() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_get_tmp_dir(), ec))
    n += e.path().filename().string().rfind("vnx_vthumb_", 0) == 0;
  return n;
}

TEST_F(VideoSendPosterTest, AClearVideoCarriesAPosterFrameAndAnEncryptedOneNone) {
  signIn("demo1@example.com", false);
  const fs::path video = dir_.path() / "bars.mp4";
  encodeClip(video, {.width = 320, .height = 240, .fps = 15, .pictureFrames = 30, .audioEncoder = nullptr});
  // Taken before any send, so frames that already lay there do not fail the test.
  const int before = posterFilesLeft();

  const std::string clear = newGroup();
  ComposerMediaRequest req{.conversationId = clear, .path = video.string(), .type = "video", .fileName = "bars.mp4"};
  const json media = platform::blockOn(uploadComposerMedia(*container_, req, {}), std::chrono::seconds(120));
  ASSERT_TRUE(media.contains("thumbUrl")) << media.dump();
  const std::string thumb = media["thumbUrl"];
  // A path on the server, not a local file; the name cut off after its last slash below relies on
  // this form.
  ASSERT_EQ(thumb.rfind("/api/media/files/", 0), 0u) << thumb;
  const json stored = server_->call("GET", "/api/dev/media-sha256/" + thumb.substr(thumb.rfind('/') + 1));
  // The poster's name is built around the clip's full name, extension included.
  EXPECT_EQ(stored["name"], "thumb_bars.mp4.jpg");
  EXPECT_EQ(stored["contentType"], "image/jpeg");
  EXPECT_NE(media["url"], media["thumbUrl"]);
  // The frame was written to disk for its upload only and is gone once the send returns.
  EXPECT_EQ(posterFilesLeft(), before) << "the poster's file stayed behind";

  const std::string sealed = newGroup();
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", sealed}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(*container_, conversationsProvider).refreshList());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return container_->read(conversationByIdProvider(sealed))->e2eEnabled; }));
  // The rest of the request stays the same, so the chat's encryption is the only difference
  // between the two sends.
  req.conversationId = sealed;
  const json secret = platform::blockOn(uploadComposerMedia(*container_, req, {}), std::chrono::seconds(120));
  EXPECT_EQ(secret["encryptedFile"], true);
  // The key is absent altogether, not present with an empty value.
  EXPECT_FALSE(secret.contains("thumbUrl")) << secret.dump();
}

}  // namespace
}  // namespace vantrel
