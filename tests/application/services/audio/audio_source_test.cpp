/*
 * Pins down where audio may play from, first as a pure rule on a media record and URL, then
 * through the asynchronous resolution that tries a local file before a signed URL. The second half
 * feeds stubbed steps into the resolver and pumps the event loop until its coroutine finishes. An
 * empty result means nothing may be played.
 */
#include "application/services/audio/audio_source.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_helpers.h"

namespace vantrel {
namespace {

TEST(AudioSourceRule, TheStreamNeverCarriesTheTokenNorCiphertext) {
  MediaInfo plain{.url = "/api/media/file/a.m4a"};
  MediaInfo e2e = plain;
  e2e.encryptedFile = true;
  MediaInfo keyed = plain;
  // The encrypted flag stays false here, so the key fields alone must be enough to refuse
  // streaming.
  keyed.fileKey = "a2V5";
  keyed.fileNonce = "bm9uY2U=";
  struct Case {
    const char* name;
    MediaInfo media;
    std::string url;
    bool streams;
  };
  // Parameter names are compared whole, ignoring case and after percent-decoding: %74 is "t", so
  // "%74oken" is refused while "tokens" passes.
  const Case cases[] = {
      {"signed", plain, "https://h/api/media/file/a.m4a?exp=99&sig=ab", true},
      {"signed http", plain, "http://127.0.0.1:9/api/media/file/a.m4a?sig=ab", true},
      {"token fallback", plain, "https://h/api/media/file/a.m4a?token=eyJ", false},
      {"token after others", plain, "https://h/x?exp=1&token=eyJ", false},
      {"access_token", plain, "https://h/x?access_token=eyJ", false},
      {"upper case", plain, "https://h/x?TOKEN=eyJ", false},
      {"escaped name", plain, "https://h/x?%74oken=eyJ", false},
      {"token in the path only", plain, "https://h/token/x?sig=1", true},
      {"tokens is another name", plain, "https://h/x?tokens=1", true},
      {"relative", plain, "/api/media/file/a.m4a", false},
      {"local path", plain, "/home/u/a.m4a", false},
      {"encrypted flag", e2e, "https://h/api/media/file/a.m4a?sig=ab", false},
      {"file key", keyed, "https://h/api/media/file/a.m4a?sig=ab", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(audioStreamSource(c.media, c.url).has_value(), c.streams) << c.name;
  }
}

std::optional<std::string> resolve(AudioSourceSteps steps, MediaInfo media) {
  // The outer optional marks completion and the inner one holds the answer, so finishing without a
  // source differs from still running.
  std::optional<std::optional<std::string>> out;
  auto run = [&]() -> platform::Task<void> {
    auto t = resolveAudioSource(std::move(steps), std::move(media));
    out = co_await std::move(t);
  };
  run().detach();
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return out.has_value(); }));
  // A timeout also yields nullopt, so only the expectation above separates it from a genuine
  // refusal.
  return out.value_or(std::nullopt);
}

AudioSourceSteps steps(std::optional<std::string> local, std::string signedUrl, int* signCalls = nullptr) {
  AudioSourceSteps s;
  s.localFile = [local](const MediaInfo&) -> platform::Task<std::string> {
    // An absent path stands for a failed download, reported by exception rather than an empty
    // string.
    if (!local) throw std::runtime_error("offline");
    co_return *local;
  };
  s.signedUrl = [signedUrl, signCalls](const std::string&) -> platform::Task<std::string> {
    if (signCalls) ++*signCalls;
    co_return signedUrl;
  };
  return s;
}

TEST(AudioSourceResolve, LocalFileFirstThenOnlyAPermittedStream) {
  MediaInfo plain{.url = "/api/media/file/a.m4a"};
  MediaInfo e2e = plain;
  e2e.encryptedFile = true;
  int signs = 0;
  EXPECT_EQ(resolve(steps("/cache/a.m4a", "https://h/a?sig=1", &signs), plain), "/cache/a.m4a");
  EXPECT_EQ(signs, 0);  // a local file needs no signature
  EXPECT_EQ(resolve(steps(std::nullopt, "https://h/a?sig=1"), plain), "https://h/a?sig=1");
  EXPECT_EQ(resolve(steps(std::nullopt, "https://h/a?token=t"), plain), std::nullopt);
  EXPECT_EQ(resolve(steps("/cache/view/a.m4a", "https://h/a?sig=1"), e2e), "/cache/view/a.m4a");
  // The same signed URL streamed for the plain media above; only the encrypted flag differs.
  EXPECT_EQ(resolve(steps(std::nullopt, "https://h/a?sig=1"), e2e), std::nullopt);
}

}  // namespace
}  // namespace vantrel
