// Encrypted media through the media cache against the development server: the blob is cached
// as served, its plaintext view lives only in the private folder, a sealed copy beside the blob
// brings the view back after a restart, and the file stream reports progress.
#include "application/services/media/cache/media_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/decrypted_view_files.h"
#include "platform/async/async.h"
#include "platform/http/download_sink.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class MemoryKeys : public SealingKeySource {
 public:
  platform::Task<std::optional<std::string>> read(const std::string& key) override {
    auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Task<void> write(const std::string& key, const std::string& value) override {
    values[key] = value;
    co_return;
  }
  bool isMemoryOnly(const std::string&) const override { return false; }
  std::map<std::string, std::string> values;
};

class MediaCacheEncryptedTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
    api_ = server_->signedInClient();
  }
  void TearDown() override {
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    ChatLocalCrypto::resetProcessInstanceForTesting();
    ChatLocalCrypto::setProcessKeySource(nullptr);
  }
  void readySealer() {
    ChatLocalCrypto::resetProcessInstanceForTesting();
    ChatLocalCrypto::setProcessKeySource(keys_);
    platform::blockOn(ChatLocalCrypto::ensureReady());
  }
  MediaInfo uploadSecret(const std::string& content) {
    const fs::path photo = dir_.path() / "photo.jpg";
    testsupport::writeFile(photo, content);
    return MediaInfo::fromJson(platform::blockOn(E2eMediaTransfer::uploadEncrypted(api_, photo, true, false)));
  }
  // The view files of `media`'s cached blob.
  DecryptedViewFiles::ViewIdentity viewIdOf(const MediaInfo& media) {
    const auto blob = MediaCache::cachedFile(api_, media.url);
    const nlohmann::json map = media.toJson();
    return DecryptedViewFiles::identify(blob.value_or(fs::path()), media.url,
                                        E2eMediaCrypto::keyBytesFrom(map).value(), E2eMediaCrypto::nonceFrom(map).value());
  }

  testsupport::TempDir dir_;
  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<MemoryKeys> keys_ = std::make_shared<MemoryKeys>();
};

TEST_F(MediaCacheEncryptedTest, TheBlobIsCachedAndTheViewComesBackFromItsSealedCopy) {
  readySealer();
  std::string content;
  for (int i = 0; i < 5000; ++i) content += "a very private picture ";
  const MediaInfo media = uploadSecret(content);

  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, media));
  EXPECT_EQ(testsupport::readFile(view), content);
  EXPECT_EQ(view.parent_path(), E2ePrivateFiles::dir());
  const auto blob = MediaCache::cachedFile(api_, media.url);
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->parent_path(), MediaCache::filesDir());
  // Nothing in the cache folder holds the plaintext: the blob and its sealed copy only.
  for (const auto& e : fs::directory_iterator(MediaCache::filesDir()))
    EXPECT_EQ(testsupport::readFile(e.path()).find("private picture"), std::string::npos) << e.path();
  const fs::path sealed = DecryptedViewFiles::sealedPath(viewIdOf(media));
  EXPECT_TRUE(fs::exists(sealed));
  EXPECT_TRUE(MediaCache::isCachedForMedia(api_, media));
  EXPECT_EQ(platform::blockOn(MediaCache::getForMedia(api_, media)), view);

  // A restart empties the private folder: the view is restored from the sealed copy, without
  // the network.
  E2ePrivateFiles::clear();
  EXPECT_TRUE(MediaCache::isCachedForMedia(api_, media));
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getForMedia(api_, media))), content);
  const auto log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"]) EXPECT_NE(r["path"].get<std::string>().rfind("/api/media/", 0), 0u);

  // A reload of the store keeps the sealed copy beside its blob; evicting the blob drops both.
  platform::blockOn(MediaCache::manager()->flush());
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  ASSERT_TRUE(MediaCache::cachedFile(api_, media.url));
  EXPECT_TRUE(fs::exists(sealed));
  MediaCache::evictUrl(api_, media.url);
  EXPECT_FALSE(fs::exists(sealed));
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, media));
}

TEST_F(MediaCacheEncryptedTest, WithoutTheSealerNoCopyIsWrittenAndAWrongKeyLeavesNoView) {
  const std::string content(70000, 'q');
  const MediaInfo media = uploadSecret(content);
  MediaInfo wrong = media;
  wrong.fileKey = e2ecrypto::base64Encode(e2ecrypto::Bytes(32, 9));
  EXPECT_THROW(platform::blockOn(MediaCache::getForMedia(api_, wrong)), e2ecrypto::AuthenticationFailed);
  EXPECT_TRUE(fs::is_empty(E2ePrivateFiles::dir()));

  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, media));
  EXPECT_EQ(testsupport::readFile(view), content);
  for (const auto& e : fs::directory_iterator(MediaCache::filesDir()))
    EXPECT_NE(e.path().extension(), ".vnxvault") << "only the blob: " << e.path();
  E2ePrivateFiles::clear();
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, media));
}

// Two views of one item (a bubble and a grid cell) asking at once, with the blob already here and
// the sealer ready or not: both get the one view; neither fails on the other's half-written file.
TEST_F(MediaCacheEncryptedTest, OverlappingFetchesOfOneItemShareItsView) {
  std::string content;
  for (int i = 0; content.size() < (6u << 20); ++i) content += "frame " + std::to_string(i) + " ";
  for (const bool sealer : {false, true}) {
    SCOPED_TRACE(sealer ? "with the sealer" : "without the sealer");
    if (sealer) readySealer();
    const MediaInfo media = uploadSecret(content);
    ASSERT_FALSE(platform::blockOn(MediaCache::getFile(api_, media.url)).empty());
    std::vector<platform::Task<fs::path>> fetches;
    for (int i = 0; i < 2; ++i) fetches.push_back(MediaCache::getForMedia(api_, media));
    const auto views = platform::blockOn(platform::whenAll(std::move(fetches)), std::chrono::seconds(60));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0], views[1]);
    EXPECT_EQ(testsupport::readFile(views[0]), content);
    for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir()))
      EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << "left behind: " << e.path();
    E2ePrivateFiles::clear();
  }
}

// A descriptor that looks encrypted by its URL but lacks its nonce fails: handing its blob on
// as the plaintext file would report success for a file nobody can open, and downloading a blob
// nothing here can open is wasted (an envelope that did not open names only that address).
TEST_F(MediaCacheEncryptedTest, AnEncUrlWithoutItsNonceFailsWithoutFetchingTheBlob) {
  readySealer();
  MediaInfo media = uploadSecret(std::string(5000, 's'));
  media.url += "?n=clip.enc";
  media.fileNonce.reset();
  ASSERT_TRUE(E2eMediaCrypto::needsE2eMediaFileDecrypt(media));
  try {
    platform::blockOn(MediaCache::getForMedia(api_, media));
    ADD_FAILURE() << "a blob was handed on as plaintext";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "E2E media keys missing or invalid");
  }
  EXPECT_FALSE(MediaCache::cachedFile(api_, media.url)) << "the blob was downloaded";
  EXPECT_TRUE(fs::is_empty(E2ePrivateFiles::dir()));
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, media));
}

// A peer who learnt another chat's blob URL sends a descriptor with that URL and keys of its own:
// it must not be shown the picture decrypted for the real descriptor, neither from the view nor
// from the sealed copy, and its failure is the failed tag, not a success.
TEST_F(MediaCacheEncryptedTest, ADescriptorWithAnotherKeyNeverGetsTheViewOfTheSameUrl) {
  readySealer();
  const std::string content(40000, 'p');
  const MediaInfo real = uploadSecret(content);
  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, real));
  ASSERT_EQ(testsupport::readFile(view), content);

  MediaInfo otherKey = real, otherNonce = real;
  otherKey.fileKey = e2ecrypto::base64Encode(e2ecrypto::randomBytes(32));
  otherNonce.fileNonce = e2ecrypto::base64Encode(e2ecrypto::randomBytes(12));
  for (const MediaInfo* forged : {&otherKey, &otherNonce}) {
    // With the real view in the private folder, and with only its sealed copy left.
    for (const bool restarted : {false, true}) {
      SCOPED_TRACE(std::string(forged == &otherKey ? "another key" : "another nonce") + (restarted ? ", restarted" : ""));
      if (restarted) E2ePrivateFiles::clear();
      // Offline it is not available: its fetch would fail.
      EXPECT_FALSE(MediaCache::isCachedForMedia(api_, *forged));
      EXPECT_TRUE(MediaCache::isCachedForMedia(api_, real));
      EXPECT_THROW(platform::blockOn(MediaCache::getForMedia(api_, *forged)), e2ecrypto::AuthenticationFailed);
      for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir()))
        EXPECT_EQ(e.path(), view) << "no view for the forged descriptor";
      EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getForMedia(api_, real))), content);
    }
  }

  // Files named by URL alone, as before views carried the tag, are never served: an old view and
  // an old sealed copy (no associated data) are ignored and the blob is decrypted again.
  const auto blob = MediaCache::cachedFile(api_, real.url);
  ASSERT_TRUE(blob);
  const std::string name = blob->filename().string();
  E2ePrivateFiles::clear();
  testsupport::writeFile(E2ePrivateFiles::dir() / ("dec_" + name), "an older picture");
  const fs::path plain = dir_.path() / "older.jpg";
  testsupport::writeFile(plain, "an older picture");
  const auto& k = ChatLocalCrypto::current()->sealingKey();
  const fs::path sealed = DecryptedViewFiles::sealedPath(viewIdOf(real));
  const fs::path legacy = DecryptedViewFiles::legacySealedPath(blob->parent_path(), name);
  fs::remove(sealed);
  DecryptedViewFiles::sealFile(plain, legacy, e2ecrypto::Bytes(k.begin(), k.end()));
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, real));
  const fs::path again = platform::blockOn(MediaCache::getForMedia(api_, real));
  EXPECT_EQ(testsupport::readFile(again), content);
  EXPECT_NE(again.filename().string(), "dec_" + name);
  EXPECT_TRUE(fs::exists(sealed));
  EXPECT_FALSE(fs::exists(legacy)) << "nobody's copy goes once the blob is decrypted again";
}

// A sealed copy under the name earlier builds gave it (one per blob, bound by associated data)
// still restores its view without the network; it then takes the tagged name, which the
// availability check reads.
TEST_F(MediaCacheEncryptedTest, ASealedCopyUnderTheEarlierNameIsRestoredAndRenamed) {
  readySealer();
  const std::string content(30000, 'o');
  const MediaInfo media = uploadSecret(content);
  ASSERT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getForMedia(api_, media))), content);
  const auto id = viewIdOf(media);
  const fs::path legacy = DecryptedViewFiles::legacySealedPath(id.folder(), id.blobName());
  fs::rename(DecryptedViewFiles::sealedPath(id), legacy);
  E2ePrivateFiles::clear();
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, media)) << "whose copy it is shows only when it opens";

  // A restart of the store keeps it beside its blob.
  platform::blockOn(MediaCache::manager()->flush());
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  ASSERT_TRUE(fs::exists(legacy));

  server_->call("POST", "/api/dev/reset-log");
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getForMedia(api_, media))), content);
  const nlohmann::json log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"]) EXPECT_NE(r["path"].get<std::string>().rfind("/api/media/", 0), 0u);
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_TRUE(fs::exists(DecryptedViewFiles::sealedPath(id)));
  E2ePrivateFiles::clear();
  EXPECT_TRUE(MediaCache::isCachedForMedia(api_, media));
}

TEST(DecryptedViewFilesRules, SealedCopiesOpenOnlyWhenWhole) {
  testsupport::TempDir dir;
  E2ePrivateFiles::setRootForTesting(dir.path() / "private");
  const e2ecrypto::Bytes key(32, 7), other(32, 8);
  struct Case {
    const char* what;
    std::string plain;
    std::size_t cut;  // bytes dropped from the end of the sealed file
    const e2ecrypto::Bytes* openWith;
    bool opens;
    std::string openTag = "tag-a";  // sealed under "tag-a"
  };
  const Case cases[] = {
      {"one byte", "x", 0, &key, true},
      {"one byte, 28 bytes left", "x", 1, &key, false},
      {"a larger file", std::string(3 * 1048576 + 5, 'z'), 0, &key, true},
      {"a foreign key", "hello", 0, &other, false},
      {"a cut tag", "hello", 3, &key, false},
      {"another descriptor's tag", "hello", 0, &key, false, "tag-b"},
      {"no tag", "hello", 0, &key, false, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path plain = dir.path() / ("plain" + std::to_string(n));
    const fs::path sealed = dir.path() / ("sealed" + std::to_string(n));
    const fs::path view = E2ePrivateFiles::dir() / ("view" + std::to_string(n++));
    testsupport::writeFile(plain, c.plain);
    const std::string sealTag = "tag-a";
    DecryptedViewFiles::sealFile(plain, sealed, key, e2ecrypto::Bytes(sealTag.begin(), sealTag.end()));
    EXPECT_EQ(fs::file_size(sealed), c.plain.size() + 28) << c.what;
    if (c.cut) fs::resize_file(sealed, fs::file_size(sealed) - c.cut);
    const e2ecrypto::Bytes openAad(c.openTag.begin(), c.openTag.end());
    EXPECT_EQ(DecryptedViewFiles::openSealedFile(sealed, view, *c.openWith, openAad), c.opens) << c.what;
    EXPECT_EQ(fs::exists(view), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(testsupport::readFile(view), c.plain) << c.what;
    }
  }
  for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir()))
    EXPECT_EQ(e.path().filename().string().rfind("view", 0), 0u) << "no partial file left: " << e.path();
  E2ePrivateFiles::setRootForTesting({});
}

TEST_F(MediaCacheEncryptedTest, TheFileStreamReportsProgressThenTheFile) {
  const std::string url = server_->call("POST", "/api/dev/media-file", {{"size", 2 * 1048576}})["url"];
  auto collect = [&](const std::string& u) {
    std::vector<MediaFileResponse> events;
    bool done = false;
    auto stream = MediaCache::getFileStream(api_, u);
    auto sub = stream.listen([&](const MediaFileResponse& r) { events.push_back(r); }, [&] { done = true; });
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return done; }, 60000));
    return events;
  };
  auto events = collect(url);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().kind, MediaFileResponse::Kind::progress);
  EXPECT_EQ(events.back().kind, MediaFileResponse::Kind::file);
  EXPECT_EQ(fs::file_size(events.back().file), 2u * 1048576);
  EXPECT_EQ(events.back().file, *MediaCache::cachedFile(api_, url));
  // A cached file comes at once, without progress.
  events = collect(url);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, MediaFileResponse::Kind::file);

  const auto local = dir_.path() / "staged.jpg";
  testsupport::writeFile(local, "local");
  SentMediaLocalRegistry::instance().registerPath("pending:temp_77", local.string(), "temp_77");
  for (const auto& [u, message] : std::vector<std::pair<std::string, std::string>>{
           {"pending:temp_77", "Pending media is local-only"},
           {"pending:temp_none", "Pending media has no local file"},
           {"bare:word", "Not a downloadable media URL"}}) {
    events = collect(u);
    ASSERT_EQ(events.size(), 1u) << u;
    ASSERT_EQ(events[0].kind, MediaFileResponse::Kind::error) << u;
    try {
      std::rethrow_exception(events[0].error);
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST_F(MediaCacheEncryptedTest, ALargeEncryptedVideoStreamsThroughTheCacheInBoundedChunks) {
  readySealer();
  const std::size_t size = std::size_t{20} * 1024 * 1024 + 777;
  std::string content(size, 'v');
  for (std::size_t i = 0; i < size; i += 4099) content[i] = static_cast<char>('a' + (i / 4099) % 26);
  const std::string marker = "VANTREL-VIDEO-PLAINTEXT";
  for (std::size_t i = 0; i + marker.size() <= size; i += 65536) content.replace(i, marker.size(), marker);
  const MediaInfo media = uploadSecret(content);

  // The body is on disk in the cache folder as it arrives, behind the wire by the writer's
  // buffers at most.
  int reports = 0, onDisk = 0, outOfStep = 0;
  std::int64_t last = 0;
  auto progress = [&](std::int64_t got, std::int64_t) {
    ++reports;
    last = got;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(MediaCache::filesDir(), ec)) {
      if (e.path().filename().string().rfind("vnx_dl_", 0) != 0) continue;
      const auto file = static_cast<std::int64_t>(fs::file_size(e.path(), ec));
      if (file > 0) ++onDisk;
      if (file > got || file < got - platform::http::kBodyFileBacklogBytes) ++outOfStep;
    }
  };
  const auto before = E2eMediaCrypto::streamCounters();
  const fs::path view = platform::blockOn(MediaCache::getForMedia(api_, media, {.onProgress = progress, .priority = true}));
  const auto after = E2eMediaCrypto::streamCounters();
  EXPECT_EQ(last, static_cast<std::int64_t>(size + 16));
  EXPECT_GT(onDisk, reports / 2) << "the body did not stream to its file";
  EXPECT_EQ(outOfStep, 0) << "the file fell further behind the wire than the writer's buffers";
  EXPECT_GE(after.chunks - before.chunks, size / E2eMediaCrypto::kChunkBytes);
  EXPECT_LE(after.largestChunk, E2eMediaCrypto::kChunkBytes);
  EXPECT_EQ(testsupport::readFile(view), content);
  EXPECT_EQ(view.parent_path(), E2ePrivateFiles::dir());
  // Neither the cached blob nor its sealed copy holds the plaintext.
  for (const auto& e : fs::directory_iterator(MediaCache::filesDir()))
    EXPECT_EQ(testsupport::readFile(e.path()).find(marker), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vantrel
