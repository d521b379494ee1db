// The pure rules of the upload pipeline, as tables: MIME types, kinds, byte and speed texts, the
// progress contract, video preparation decisions, probe reading, presets and resume records.
#include <gtest/gtest.h>

#include "application/core/errors/app_errors.h"
#include "application/core/upload/media_upload_job.h"
#include "application/core/upload/resumable_upload.h"
#include "application/core/upload/upload_image_prepare.h"
#include "application/core/upload/upload_mime_types.h"
#include "application/core/upload/upload_retries.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_settings.h"
#include "application/l10n/app_localizations_en.h"
#include "application/l10n/app_localizations_hu.h"
#include "platform/async/async.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Pins the outcome of small upload rules by feeding fixed inputs to functions and value types and
// comparing exact results. Larger rule sets are local tables walked by one loop, and most of these
// put the row's input or name into the failure message. The tests don't depend on each other. The
// one shared setting they change, the current video quality, is saved and put back. The
// asynchronous metadata stamping is run to its end with blockOn.
TEST(UploadMimeTypes, NameThenKindThenOverride) {
  // A known extension beats the kind: photo.JPG sent as "video" is still image/jpeg, and case
  // doesn't matter. The kind decides when no extension helps, so a bare blob sent as audio becomes
  // audio/mp4. An override wins over both, but an empty one counts as absent.
  struct Case {
    std::string path, kind;
    std::optional<std::string> fileName, override;
    std::string want;
  } cases[] = {
      {"/x/photo.JPG", "video", {}, {}, "image/jpeg"},
      {"/x/blob", "file", "a.opus", {}, "audio/ogg"},
      {"/x/blob", "file", {}, {}, "application/octet-stream"},
      {"/x/blob", "audio", {}, {}, "audio/mp4"},
      {"/x/blob", "image", {}, {}, "image/jpeg"},
      {"/x/blob", "video", {}, {}, "video/mp4"},
      {"/x/a.png", "image", {}, "", "image/png"},
      {"/x/a.png", "image", {}, "image/webp", "image/webp"},
      {"/x/scan.tif", "file", {}, {}, "image/tiff"},
      {"/x/SCAN.TIF", "file", {}, {}, "image/tiff"},
      {"/x/clip.3gpp", "file", {}, {}, "video/3gpp"},
      {"/x/clip.mov", "file", {}, {}, "video/quicktime"},
      {"/x/log.mdxd", "file", {}, {}, "application/x-brennic-mdxd"},
      {"/x/log.mdx", "file", {}, {}, "application/x-brennic-mdx"},
      {"/x/app.apk", "file", {}, {}, "application/vnd.android.package-archive"},
      {"/x/t.docx", "file", {}, {}, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"/x/vnx_upload_1.tmp", "image", "cat.png", {}, "image/png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(guessUploadMimeType(c.path, c.kind, c.fileName, c.override), c.want) << c.path << " " << c.kind;
}

TEST(UploadJobRules, KindFromPathAndMessageType) {
  EXPECT_EQ(mediaUploadKindFromPath("/a/CLIP.MOV"), MediaUploadKind::video);
  EXPECT_EQ(mediaUploadKindFromPath("/a/b.jpeg"), MediaUploadKind::image);
  EXPECT_EQ(mediaUploadKindFromPath("/a/b.m4a"), MediaUploadKind::audio);
  EXPECT_EQ(mediaUploadKindFromPath("/a/b.txt"), MediaUploadKind::file);
  // The last extension decides, so a .jpeg in the middle of the name doesn't make this an image.
  EXPECT_EQ(mediaUploadKindFromPath("/a/b.jpeg.txt"), MediaUploadKind::file);
  EXPECT_EQ(mediaUploadKindFromMessageType("video"), MediaUploadKind::video);
  EXPECT_EQ(mediaUploadKindFromMessageType("sticker"), MediaUploadKind::image);
}

// An absent, zero, negative or infinite speed gives an empty text rather than a number. The unit
// changes exactly at the power of 1024: 1023 stays in bytes, 1024 becomes 1 kB/s.
TEST(UploadJobRules, SpeedAndByteTexts) {
  constexpr double MiB = 1048576.0;
  EXPECT_EQ(formatUploadSpeed(std::nullopt), "");
  EXPECT_EQ(formatUploadSpeed(0), "");
  EXPECT_EQ(formatUploadSpeed(-3), "");
  EXPECT_EQ(formatUploadSpeed(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(formatUploadSpeed(1023), "1023 B/s");
  EXPECT_EQ(formatUploadSpeed(1024), "1 kB/s");
  EXPECT_EQ(formatUploadSpeed(MiB), "1.0 MB/s");
  EXPECT_EQ(formatUploadByteProgress(500, 800), "500/800B");
  // Both numbers share one unit: 2048 of 10240 is 2/10kB. Megabytes carry one decimal at a total
  // of 27 MiB and none at 340 MiB.
  EXPECT_EQ(formatUploadByteProgress(2048, 10240), "2/10kB");
  EXPECT_EQ(formatUploadByteProgress(static_cast<std::int64_t>(3.4 * MiB), static_cast<std::int64_t>(27 * MiB)),
            "3.4/27.0MB");
  EXPECT_EQ(formatUploadByteProgress(static_cast<std::int64_t>(120 * MiB), static_cast<std::int64_t>(340 * MiB)),
            "120/340MB");
  // The sent amount is held between 0 and the total, so 900 of 800 reads 800/800B. A total of 0
  // gives no text at all.
  EXPECT_EQ(formatUploadByteProgress(900, 800), "800/800B");
  EXPECT_EQ(formatUploadByteProgress(-5, 800), "0/800B");
  EXPECT_EQ(formatUploadByteProgress(5, 0), "");
}

// The fraction doesn't count while a job is queued or preparing, and finalizing reports the full
// total whatever the fraction says. With 1000 bytes and 0.5, uploading gives 500 but finalizing
// gives 1000.
TEST(UploadJobRules, SentBytesByPhase) {
  MediaUploadJobState j;
  j.bytesTotal = 1000;
  j.progress = 0.5;
  struct Case {
    MediaUploadPhase phase;
    std::optional<std::int64_t> want;
  } cases[] = {{MediaUploadPhase::queued, 0},      {MediaUploadPhase::preparing, 0},
               {MediaUploadPhase::uploading, 500}, {MediaUploadPhase::finalizing, 1000},
               {MediaUploadPhase::completed, 500}};
  for (const auto& c : cases) {
    j.phase = c.phase;
    EXPECT_EQ(j.sentBytes(), c.want) << toString(c.phase);
  }
  j.phase = MediaUploadPhase::uploading;
  // A fraction above 1 is cut to the total and a missing one counts as 0 bytes. An unknown total
  // differs from both: the result is then empty, not 0.
  j.progress = 1.7;
  EXPECT_EQ(j.sentBytes(), 1000);
  j.progress.reset();
  EXPECT_EQ(j.sentBytes(), 0);
  j.bytesTotal = 0;
  EXPECT_EQ(j.sentBytes(), std::nullopt);
}

// A fraction of 1 or more switches the phase to finalizing and is reported as exactly 1.0, while a
// negative one becomes 0.0. The third argument is handed through unchanged, present or not.
TEST(UploadJobRules, BodyProgressContract) {
  std::vector<std::tuple<MediaUploadPhase, double, std::optional<std::int64_t>>> got;
  UploadProgressFn fn = [&](MediaUploadPhase p, double f, std::optional<std::int64_t> t) { got.emplace_back(p, f, t); };
  reportUploadBodyProgress(fn, 1.0);
  reportUploadBodyProgress(fn, 1.3, 7);
  reportUploadBodyProgress(fn, 0.5);
  reportUploadBodyProgress(fn, -0.5);
  reportUploadBodyProgress({}, 0.5);
  // Five calls leave four records because an empty callback is skipped without an error. The
  // assertion also guards the indexing below.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::make_tuple(MediaUploadPhase::finalizing, 1.0, std::optional<std::int64_t>()));
  EXPECT_EQ(got[1], std::make_tuple(MediaUploadPhase::finalizing, 1.0, std::optional<std::int64_t>(7)));
  EXPECT_EQ(got[2], std::make_tuple(MediaUploadPhase::uploading, 0.5, std::optional<std::int64_t>()));
  EXPECT_EQ(got[3], std::make_tuple(MediaUploadPhase::uploading, 0.0, std::optional<std::int64_t>()));
}

TEST(UploadJobRules, ListQueries) {
  auto job = [](std::string conv, MediaUploadPhase phase, std::optional<std::string> outbox = {}) {
    MediaUploadJobState j;
    j.conversationId = std::move(conv);
    j.phase = phase;
    j.outboxId = std::move(outbox);
    return j;
  };
  MediaUploadJobList jobs = {job("c1", MediaUploadPhase::uploading, "row1"), job("c1", MediaUploadPhase::queued),
                             job("c1", MediaUploadPhase::failed, "row2"), job("media-bank", MediaUploadPhase::queued),
                             job("c2", MediaUploadPhase::queued, "row3")};
  // Of the three c1 jobs the failed one is not active, which leaves the uploading and the queued
  // one.
  EXPECT_EQ(activeChatUploadJobs(jobs, "c1").size(), 2u);
  EXPECT_EQ(activeMediaBankUploadJobs(jobs).size(), 1u);
  EXPECT_TRUE(isMediaBankUploadJob(jobs[3]));
  EXPECT_FALSE(isPersonalVaultUploadJob(jobs[3]));
  // Outbox rows that an active job already shows are taken off the count. For c1 that is row1
  // alone, since row2 belongs to a failed job and the other job has no row: 3 - 1 = 2.
  EXPECT_EQ(visibleComposerOutboxCount("c1", jobs, 3), 2);
  EXPECT_EQ(visibleComposerOutboxCount("c1", jobs, 0), 0);
  EXPECT_EQ(visibleComposerOutboxCount("c2", jobs, 1), 0);
  // Two jobs against a count of 1 would give -1; the result stops at 0.
  EXPECT_EQ(visibleComposerOutboxCount("c2", {job("c2", MediaUploadPhase::queued, "a"),
                                              job("c2", MediaUploadPhase::queued, "b")}, 1), 0);
  // The key is the last path part in lower case, and backslashes separate parts too. An empty or
  // missing path has no key, so two unknown files can't be matched by it.
  EXPECT_EQ(mediaUploadFileKey(std::string("C:\\Users\\Me\\IMG_1.JPG")), "img_1.jpg");
  EXPECT_EQ(mediaUploadFileKey(std::string("")), std::nullopt);
  EXPECT_EQ(mediaUploadFileKey(std::nullopt), std::nullopt);
}

TEST(UploadJobRules, KindLabelsInBothLanguages) {
  AppLocalizationsEn en;
  AppLocalizationsHu hu;
  EXPECT_EQ(mediaUploadKindLabel(en, MediaUploadKind::audio), "Voice message");
  EXPECT_EQ(mediaUploadKindLabel(hu, MediaUploadKind::audio), "Hangüzenet");
  EXPECT_EQ(mediaUploadKindLabel(hu, MediaUploadKind::image), "Fotó");
  EXPECT_EQ(mediaUploadKindLabel(en, MediaUploadKind::file), "File");
}

// Up to and including 25 MiB the frame size decides: even vp9 passes at exactly 25 MiB. Above that
// the codec and the average bitrate matter as well. 30 MiB over 60 s is 251658240 bits / 60, about
// 4.19 Mbit/s, which fits the hd target but not the sd one. Without a duration no rate can be
// worked out, so a large file is prepared.
TEST(UploadVideoPrep, Decisions) {
  constexpr std::int64_t MiB = 1048576;
  const auto sd = uploadVideoEdgeLimit(UploadVideoQuality::sd);
  const auto hd = uploadVideoEdgeLimit(UploadVideoQuality::hd);
  const auto sdRate = uploadVideoBitrateTarget(UploadVideoQuality::sd);
  const auto hdRate = uploadVideoBitrateTarget(UploadVideoQuality::hd);
  struct Case {
    const char* name;
    std::optional<std::int64_t> duration;
    std::int64_t size;
    // The limit is compared with the short edge, so 1920x1080 fits hd. When the short edge is
    // unknown the long one stands in, and 1920 is then over the same limit.
    std::optional<int> longEdge, shortEdge;
    int limit;
    long long rate;
    std::optional<std::string> codec;
    bool want;
  } cases[] = {
      {"small 720p under sd", 10000, 10 * MiB, 1280, 720, sd, sdRate, "h264", false},
      {"small 1080p under sd", 10000, 10 * MiB, 1920, 1080, sd, sdRate, "h264", true},
      {"small 1080p under hd", 10000, 10 * MiB, 1920, 1080, hd, hdRate, "h264", false},
      {"30 MiB 60 s 1080p hd", 60000, 30 * MiB, 1920, 1080, hd, hdRate, "h264", false},
      {"30 MiB 60 s 720p sd", 60000, 30 * MiB, 1280, 720, sd, sdRate, "h264", true},
      {"30 MiB vp9", 60000, 30 * MiB, 1280, 720, hd, hdRate, "vp9", true},
      {"30 MiB unknown duration", std::nullopt, 30 * MiB, 1280, 720, hd, hdRate, "h264", true},
      {"long edge only", 10000, 10 * MiB, 1920, std::nullopt, hd, hdRate, "h264", true},
      {"portrait", 10000, 10 * MiB, 1920, 1080, hd, hdRate, "hevc", false},
      {"exactly 25 MiB", 1000, 25 * MiB, 1280, 720, hd, hdRate, "vp9", false},
      {"unknown frame, large", 60000, 30 * MiB, std::nullopt, std::nullopt, hd, hdRate, std::nullopt, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(needsUploadVideoPrep(c.duration, c.size, c.longEdge, c.limit, c.shortEdge, c.rate, c.codec), c.want)
        << c.name;
  EXPECT_TRUE(isCopySafeVideoCodec(std::string("h265")));
  EXPECT_FALSE(isCopySafeVideoCodec(std::nullopt));
  UploadVideoMeta h264;
  h264.videoCodec = "h264";
  // An H.264 stream in an .mkv needs a new container, while .MOV is accepted in either case. With
  // an unknown codec no remux is asked for.
  EXPECT_TRUE(needsLosslessRemuxForCompatibility(h264, "/v/clip.mkv"));
  EXPECT_FALSE(needsLosslessRemuxForCompatibility(h264, "/v/clip.MOV"));
  EXPECT_FALSE(needsLosslessRemuxForCompatibility({}, "/v/clip.mkv"));
}

TEST(UploadVideoPrep, ProbeReading) {
  const json info = {
      {"streams",
       {{{"codec_type", "audio"}, {"codec_name", "AAC"}},
        {{"codec_type", "video"}, {"codec_name", "H264"}, {"width", 1920}, {"height", 1080}, {"tags", {{"rotate", "90"}}}},
        {{"codec_type", "video"}, {"codec_name", "mjpeg"}, {"width", 100}, {"height", 100}}}},
      {"format", {{"duration", "12.3456"}}}};
  // The first video stream is used, so the 100x100 mjpeg stream after it is ignored. The rotation
  // of 90 swaps 1920x1080 to 1080x1920, codec names become lower case, and 12.3456 s rounds to
  // 12346 ms.
  const UploadVideoMeta m = uploadVideoMetaFromProbe(info);
  EXPECT_EQ(m.width, 1080);
  EXPECT_EQ(m.height, 1920);
  EXPECT_EQ(m.longEdge, 1920);
  EXPECT_EQ(m.shortEdge, 1080);
  EXPECT_EQ(m.videoCodec, "h264");
  EXPECT_EQ(m.audioCodec, "aac");
  EXPECT_EQ(m.durationMs, 12346);
  EXPECT_EQ(uploadVideoMetaFromProbe(std::nullopt), UploadVideoMeta{});
  // List entries without a rotation are passed over, and fractions are rounded: -90.4 gives -90.
  // Numbers written as text work too, while text that isn't a number counts as no rotation.
  EXPECT_EQ(rotationDegreesFromVideoStream({{"side_data_list", {{{"x", 1}}, {{"rotation", -90.4}}}}}), -90);
  EXPECT_EQ(rotationDegreesFromVideoStream({{"side_data_list", {{{"rotation", "270"}}}}}), 270);
  EXPECT_EQ(rotationDegreesFromVideoStream({{"tags", {{"rotate", "x"}}}}), 0);
  const UploadVideoMeta rotated = uploadVideoMetaFromProbe(
      json{{"streams", {{{"codec_type", "video"}, {"width", 640}, {"height", 480},
                         {"side_data_list", {{{"rotation", -90}}}}}}},
           {"format", {{"duration", "0"}}}});
  // A turn of -90 swaps the edges just as 90 does. The duration "0" is read as unknown, not as a
  // clip of no length.
  EXPECT_EQ(rotated.width, 480);
  EXPECT_EQ(rotated.durationMs, std::nullopt);
  // Without a probe only the duration is stamped.
  EXPECT_EQ(platform::blockOn(stampVideoSendMetadata(json::object(), 0, "/nonexistent/clip.mp4")), json::object());
  // The file doesn't exist, so nothing can be read from it; a positive duration is still recorded,
  // whereas the 0 above leaves the object empty.
  EXPECT_EQ(platform::blockOn(stampVideoSendMetadata(json::object(), 1500, "/nonexistent/clip.mp4")),
            (json{{"durationMs", 1500}}));
}

TEST(UploadVideoSettings, StoredFormsAndDefaults) {
  EXPECT_EQ(parseUploadVideoQuality("two_k"), UploadVideoQuality::twoK);
  // The stored form is "two_k" and not the label "2K", so "2k" falls back to hd like any unknown
  // text. The encoder name is matched with its case, which is why "FFmpeg" becomes auto_.
  EXPECT_EQ(parseUploadVideoQuality("2k"), UploadVideoQuality::hd);
  EXPECT_EQ(parseUploadVideoQuality(""), UploadVideoQuality::hd);
  EXPECT_EQ(parseUploadVideoEncoder("ffmpeg"), UploadVideoEncoder::ffmpeg);
  EXPECT_EQ(parseUploadVideoEncoder("FFmpeg"), UploadVideoEncoder::auto_);
  EXPECT_STREQ(storedName(UploadVideoQuality::twoK), "two_k");
  EXPECT_STREQ(uploadVideoQualityLabel(UploadVideoQuality::twoK), "2K");
  // The setting outlives this test, so the old value is put back. An ASSERT between here and the
  // restore could return early and leave sd behind.
  const auto before = currentUploadVideoQuality();
  setCurrentUploadVideoQuality(UploadVideoQuality::sd);
  EXPECT_EQ(currentUploadVideoQuality(), UploadVideoQuality::sd);
  setCurrentUploadVideoQuality(before);
  PlatformError gone("SESSION_NOT_FOUND", "");
  PlatformError other("OTHER", "");
  // The error's code is enough when an error object is given; without one, the code is looked for
  // in the text.
  EXPECT_TRUE(isExpectedFfmpegSessionGone(&gone, ""));
  EXPECT_FALSE(isExpectedFfmpegSessionGone(&other, "boom"));
  EXPECT_TRUE(isExpectedFfmpegSessionGone(nullptr, "x PlatformError(SESSION_NOT_FOUND, gone)"));
}

TEST(UploadImageRules, Signatures) {
  // Twelve bytes are the least that is judged: four of signature and eight of filler. For RIFF the
  // format name at offset 8 counts as well, so WEBP passes and WAVE doesn't.
  EXPECT_TRUE(looksLikeChatFriendlyImageMagic(std::string("\xFF\xD8\xFF\xE0", 4) + std::string(8, 'x')));
  EXPECT_TRUE(looksLikeChatFriendlyImageMagic(std::string("\x89PNG", 4) + std::string(8, 'x')));
  EXPECT_TRUE(looksLikeChatFriendlyImageMagic("GIF89a......"));
  EXPECT_TRUE(looksLikeChatFriendlyImageMagic("RIFF....WEBP"));
  EXPECT_FALSE(looksLikeChatFriendlyImageMagic("RIFF....WAVE"));
  EXPECT_FALSE(looksLikeChatFriendlyImageMagic(std::string("\xFF\xD8\xFF", 3) + std::string(8, 'x')));  // 11 bytes
  EXPECT_TRUE(looksLikeWindowsBmpBytes("BM"));
  // The explicit length keeps the zero bytes, which a plain literal would lose at the first NUL.
  // Read as little-endian, 40 and 124 are accepted and 41 is not, so all of the value counts.
  EXPECT_TRUE(looksLikeWindowsBmpBytes(std::string("\x28\0\0\0", 4)));
  EXPECT_TRUE(looksLikeWindowsBmpBytes(std::string("\x7C\0\0\0", 4)));
  EXPECT_FALSE(looksLikeWindowsBmpBytes(std::string("\x29\0\0\0", 4)));
  EXPECT_FALSE(looksLikeWindowsBmpBytes("B"));
}

TEST(ResumableUploadRules, ResumeRecordsAndKeys) {
  // The key must be repeatable, or an interrupted upload wouldn't find its record again. A change
  // of 1 in the last argument, or another first argument, gives a different key.
  const auto key = uploadResumeKey("media", "/a/b.mp4", 20971520, 1700000000123);
  EXPECT_EQ(key.size(), 24u);
  EXPECT_EQ(key, uploadResumeKey("media", "/a/b.mp4", 20971520, 1700000000123));
  EXPECT_NE(key, uploadResumeKey("media", "/a/b.mp4", 20971520, 1700000000124));
  EXPECT_NE(key, uploadResumeKey("media-bank", "/a/b.mp4", 20971520, 1700000000123));
  // receivedBytes must be a number from 0 to fileSize: 10.0 passes, while "10", -1 and 21 of 20
  // are refused. A chunkSize may be missing or null, but one that is given must be above 0 and no
  // more than the maximum.
  struct Case {
    json j;
    bool valid;
  } cases[] = {
      {{{"sessionId", "s"}, {"receivedBytes", 10}, {"fileSize", 20}, {"chunkSize", 8388608}}, true},
      {{{"sessionId", "s"}, {"receivedBytes", 10.0}, {"fileSize", 20}, {"chunkSize", nullptr}}, true},
      {{{"sessionId", "s"}, {"receivedBytes", 10}, {"fileSize", 20}}, true},
      {{{"sessionId", 5}, {"receivedBytes", 10}, {"fileSize", 20}}, false},
      {{{"sessionId", "s"}, {"receivedBytes", "10"}, {"fileSize", 20}}, false},
      {{{"sessionId", "s"}, {"receivedBytes", -1}, {"fileSize", 20}}, false},
      {{{"sessionId", "s"}, {"receivedBytes", 21}, {"fileSize", 20}}, false},
      {{{"sessionId", "s"}, {"receivedBytes", 1}, {"fileSize", 20}, {"chunkSize", 0}}, false},
      {{{"sessionId", "s"}, {"receivedBytes", 1}, {"fileSize", 20}, {"chunkSize", kMaxUploadChunkBytes + 1}}, false},
      {json::array(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadResumeState::fromJson(c.j).has_value(), c.valid) << c.j.dump();
  // Index 2 is the row without a chunkSize, so moving rows in the table breaks this check. The
  // default is filled in on reading and then survives being written and read again.
  const auto s = UploadResumeState::fromJson(cases[2].j);
  EXPECT_EQ(s->chunkSize, kDefaultUploadChunkBytes);
  EXPECT_EQ(UploadResumeState::fromJson(s->toJson())->toJson(), s->toJson());
}

// The delay doubles from 500 ms: 500, 1000, 2000. Step 5 would reach 16000 that way, but the wait
// is capped at 8000.
TEST(UploadRetries, BackOffSteps) {
  EXPECT_EQ(uploadRetryDelay(0).count(), 500);
  EXPECT_EQ(uploadRetryDelay(1).count(), 1000);
  EXPECT_EQ(uploadRetryDelay(2).count(), 2000);
  EXPECT_EQ(uploadRetryDelay(5).count(), 8000);
}

}  // namespace
}  // namespace vantrel
