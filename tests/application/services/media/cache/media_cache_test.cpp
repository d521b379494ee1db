// The media cache against the development server: downloads streamed into the private cache
// folder with progress, one refresh on a 401, no token for another origin, a store repaired
// after a crash between the file and its index, and clearing.
#include "application/services/media/cache/media_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/transport/api_client.h"
#include "application/services/media/cache/media_cache_feature.h"
#include "application/services/media/saving/media_metadata_lines.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "platform/async/async.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xff);
  return s;
}

class MediaCacheTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    api_ = server_->signedInClient();
    server_->call("POST", "/api/dev/reset-log");
  }
  void TearDown() override {
    FileCacheStore::setSkipIndexWritesForTesting(false);
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
  }
  std::string seed(testsupport::DevServer& server, std::size_t size, bool isPublic = false) {
    return server.call("POST", "/api/dev/media-file", {{"size", size}, {"public", isPublic}})["url"];
  }
  nlohmann::json requests(testsupport::DevServer& server, const std::string& prefix) {
    nlohmann::json out = nlohmann::json::array();
    const auto log = server.call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["path"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  std::size_t filesInCache() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(MediaCache::filesDir())) ++n;
    return n;
  }

  testsupport::TempDir dir_;
  std::shared_ptr<ApiClient> api_;
};

TEST_F(MediaCacheTest, ADownloadStreamsWithProgressAndRefreshesOnceOn401) {
  const std::size_t size = 1048577;  // one byte over the in-memory limit
  const std::string url = seed(*server_, size);
  server_->call("POST", "/api/dev/expire-tokens");
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  MediaInfo media;
  media.url = url;
  MediaFetchOptions options;
  options.onProgress = [&](std::int64_t received, std::int64_t total) { reports.emplace_back(received, total); };
  const fs::path file = platform::blockOn(MediaCache::getForMedia(api_, media, options));

  EXPECT_EQ(testsupport::readFile(file), pattern(size));
  EXPECT_EQ(file.parent_path(), MediaCache::filesDir());
  EXPECT_EQ(file.extension(), ".bin");
  struct stat st {};
  ASSERT_EQ(::stat(MediaCache::filesDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_GE(reports.size(), 2u);  // streamed in chunks, not at once
  EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>(size, size)));
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
  const auto fetched = requests(*server_, "/api/media/file/");
  ASSERT_EQ(fetched.size(), 2u);  // the 401, then the repeat with the new token
  EXPECT_EQ(server_->call("GET", "/api/dev/requests")["counters"]["refresh"], 1);
  for (const auto& e : fs::directory_iterator(MediaCache::filesDir()))
    EXPECT_EQ(e.path().filename().string().rfind("vnx_dl_", 0), std::string::npos) << "temporary left";

  // A hit goes to no server; small files are stored under the cache's default extension.
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_EQ(platform::blockOn(MediaCache::getFile(api_, url)), file);
  EXPECT_TRUE(MediaCache::isCachedForMedia(api_, media));
  const fs::path small = platform::blockOn(MediaCache::getFile(api_, seed(*server_, 1048576)));
  EXPECT_EQ(small.extension(), ".file");
  EXPECT_EQ(requests(*server_, "/api/media/file/").size(), 1u);
}

TEST_F(MediaCacheTest, ConcurrentFetchesOfOneUrlAllGetAFileThatStays) {
  const std::string url = seed(*server_, 4096);
  std::vector<platform::Task<fs::path>> fetches;
  for (int i = 0; i < 3; ++i) fetches.push_back(MediaCache::getFile(api_, url));
  const auto files = platform::blockOn(platform::whenAll(std::move(fetches)));
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    EXPECT_EQ(f, files.front()) << "every caller is given the one stored file";
    EXPECT_EQ(testsupport::readFile(f), pattern(4096)) << f;
  }
  EXPECT_EQ(filesInCache(), 1u) << "no second copy and no temporary left";
}

TEST_F(MediaCacheTest, TheTokenNeverGoesToAnotherOrigin) {
  testsupport::DevServer other;  // another loopback port: another origin
  other.start();
  const std::string publicUrl = other.url() + seed(other, 4096, true);
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, publicUrl))), pattern(4096));

  const std::string privateUrl = other.url() + seed(other, 10);
  server_->call("POST", "/api/dev/expire-tokens");
  try {
    platform::blockOn(MediaCache::getFile(api_, privateUrl));
    ADD_FAILURE();
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.status(), 401);
  }
  const auto seen = requests(other, "/api/media/file/");
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& r : seen) {
    EXPECT_FALSE(r["hasAuthorization"].get<bool>());
    EXPECT_FALSE(r["hasTokenQuery"].get<bool>());
  }
  // A 401 from elsewhere does not spend the server's refresh token.
  EXPECT_EQ(server_->call("GET", "/api/dev/requests")["counters"]["refresh"], 0);
}

// A thumbnail or poster address is chosen by whoever sent the message: the host it names gets
// neither the bearer nor a token, whichever view loads it (prefetch, the cache, an encrypted
// video's cleartext poster), while the server's own media still get the bearer.
TEST_F(MediaCacheTest, AThumbnailHostTheSenderChoseNeverSeesTheBearer) {
  testsupport::DevServer other;
  other.start();
  const std::string own = seed(*server_, 64);
  const std::string thumb = other.url() + seed(other, 300, true);
  const std::string poster = other.url() + seed(other, 301, true);
  const auto message = Message::fromJson({{"id", "m1"}, {"conversationId", "c"}, {"senderId", "peer"}, {"type", "video"},
                                          {"createdAt", "2026-01-01T00:00:00Z"},
                                          {"media", {{"url", own}, {"thumbUrl", thumb}, {"mimeType", "video/mp4"}}}});
  installMediaPrefetchFetcher();
  auto& prefetch = MediaPrefetch::instance();
  prefetch.setEnabled(true);
  prefetch.prefetchMessages(api_, {message}, std::string("me"));
  const bool done = testsupport::pumpUntilDone([&] { return prefetch.queuedCount() == 0 && prefetch.inFlight() == 0; }, 20000);
  prefetch.setEnabled(false);
  ASSERT_TRUE(done);

  MediaInfo encrypted;
  encrypted.url = own + ".enc";
  encrypted.thumbUrl = poster;
  encrypted.mimeType = "video/mp4";
  try {
    platform::blockOn(loadE2eMediaThumbEntry(api_, encrypted, OfflineMediaKind::video, 240));
  } catch (const std::exception&) {
    // The seeded bytes are no picture; only the request matters here.
  }
  platform::blockOn(MediaCache::getFile(api_, own));

  const auto elsewhere = requests(other, "/api/media/file/");
  ASSERT_FALSE(elsewhere.empty());
  for (const auto& r : elsewhere) {
    EXPECT_FALSE(r["hasAuthorization"].get<bool>()) << r.dump();
    EXPECT_FALSE(r["hasTokenQuery"].get<bool>()) << r.dump();
  }
  const auto home = requests(*server_, own);
  ASSERT_FALSE(home.empty());
  EXPECT_TRUE(home.back()["hasAuthorization"].get<bool>());
}

TEST_F(MediaCacheTest, PendingAndUnfetchableUrlsNeverReachTheNetwork) {
  const auto local = dir_.path() / "staged.jpg";
  testsupport::writeFile(local, "local bytes");
  SentMediaLocalRegistry::instance().registerPath("pending:temp_42", local.string(), "temp_42");
  MediaInfo pending;
  pending.url = "pending:temp_42";
  pending.fileKey = "a2V5";
  pending.fileNonce = "bm9uY2U=";
  pending.encryptedFile = true;  // served from the upload's file, not decrypted
  EXPECT_EQ(platform::blockOn(MediaCache::getForMedia(api_, pending)), local);
  EXPECT_TRUE(MediaCache::isCachedForMedia(api_, pending));
  fs::remove(local);
  EXPECT_FALSE(MediaCache::isCachedForMedia(api_, pending));
  for (const auto& [url, message] : std::vector<std::pair<std::string, std::string>>{
           {"pending:temp_42", "Pending media has no local file"}, {"bare:word", "Not a downloadable media URL"}}) {
    try {
      platform::blockOn(MediaCache::getFile(api_, url));
      ADD_FAILURE() << url;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_TRUE(requests(*server_, "/api/media/").empty());
}

// A media address in a message the server gives, with dot segments: resolved, it would fetch
// another path of the server with the bearer (here the sign-out). However the dots are written,
// it is refused before any request, and a player is given no credential for it either.
TEST_F(MediaCacheTest, AMessagesMediaUrlWithDotSegmentsIsRefusedBeforeAnyRequest) {
  const std::string token = *api_->accessToken();
  const std::string me = server_->call("GET", "/api/users/me", nullptr, token)["user"]["id"];
  const std::string peer = server_->login("demo2@example.com")["accessToken"];
  const std::string chat = server_->call("POST", "/api/conversations/direct", {{"userId", me}}, peer)["conversation"]["id"];
  const std::vector<std::string> hostile = {
      "/api/media/files/../../auth/logout",
      "/api/media/files/%2e%2e/%2E%2E/auth/logout",
      "/api/media/files/.%2e/%2E./auth/logout",
      "/api/media/files/./x/../../../auth/logout?size=1",
      server_->url() + "/api/media/files/../../auth/logout",
  };
  for (const auto& url : hostile)
    server_->call("POST", "/api/conversations/" + chat + "/messages",
                  {{"type", "image"}, {"media", {{"url", url}, {"mimeType", "image/png"}}}}, peer);
  const auto page = platform::blockOn(api_->http().get("/api/conversations/" + chat + "/messages"));
  server_->call("POST", "/api/dev/reset-log");
  std::size_t tried = 0;
  for (const auto& row : page.data["messages"]) {
    const Message m = Message::fromJson(row);
    if (!m.media) continue;
    SCOPED_TRACE(m.media->url);
    ++tried;
    try {
      platform::blockOn(MediaCache::getForMedia(api_, *m.media));
      ADD_FAILURE() << "fetched";
    } catch (const platform::http::RequestFailure& f) {
      EXPECT_EQ(f.message, "The request URL has a dot segment");
    }
    EXPECT_TRUE(api_->authHeadersFor(api_->mediaUrl(m.media->url)).empty());
  }
  EXPECT_EQ(tried, hostile.size());
  for (const auto& r : requests(*server_, "/api/"))
    EXPECT_EQ(r["path"].get<std::string>().rfind("/api/dev/", 0), 0u) << "a request went out: " << r.dump();
  // Still signed in; and a media address without dots is fetched as before.
  EXPECT_NO_THROW(server_->call("GET", "/api/users/me", nullptr, token));
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, seed(*server_, 64)))), pattern(64));
}

TEST_F(MediaCacheTest, AfterACrashBetweenFileAndIndexTheStoreRepairsItself) {
  const std::string kept = seed(*server_, 2000);
  const fs::path keptFile = platform::blockOn(MediaCache::getFile(api_, kept));
  platform::blockOn(MediaCache::manager()->flush());

  FileCacheStore::setSkipIndexWritesForTesting(true);  // the file lands, its index line never does
  const std::string lost = seed(*server_, 3000);
  platform::blockOn(MediaCache::getFile(api_, lost));
  EXPECT_EQ(filesInCache(), 2u);
  FileCacheStore::setSkipIndexWritesForTesting(false);

  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");  // the next start
  MediaCache::ensureReady();
  EXPECT_EQ(filesInCache(), 1u);  // the unnamed file is gone
  EXPECT_EQ(MediaCache::cachedFile(api_, kept), keptFile);
  EXPECT_FALSE(MediaCache::cachedFile(api_, lost));
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, lost))), pattern(3000));

  // An index entry whose file went missing or shrank is dropped.
  fs::resize_file(keptFile, 10);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  EXPECT_FALSE(MediaCache::cachedFile(api_, kept));
}

TEST_F(MediaCacheTest, ADamagedIndexIsRecoveredOnceAndABadKeyResetsNothing) {
  const std::string url = seed(*server_, 100);
  platform::blockOn(MediaCache::getFile(api_, url));
  platform::blockOn(MediaCache::manager()->flush());
  testsupport::writeFile(MediaCache::indexFile(), "{\"not\":\"a list\"}");
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  const auto before = DeviceIssueLog::instance().entries().size();
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, url))), pattern(100));
  ASSERT_GT(DeviceIssueLog::instance().entries().size(), before);
  EXPECT_EQ(DeviceIssueLog::instance().entries().front().source, "media_cache");

  MediaInfo broken;
  broken.url = seed(*server_, 64);
  broken.fileKey = "!!not base64!!";
  broken.fileNonce = "!!";
  broken.encryptedFile = true;
  EXPECT_ANY_THROW(platform::blockOn(MediaCache::getForMedia(api_, broken)));
  EXPECT_TRUE(MediaCache::cachedFile(api_, url));  // the store was not reset for it
}

TEST_F(MediaCacheTest, CancellingStopsTheDownloadAndClearAllEmptiesTheFolder) {
  const std::string slow = server_->call("POST", "/api/dev/media-file",
                                         {{"size", 200000}, {"chunkBytes", 1000}, {"chunkMs", 20}})["url"];
  platform::CancellationSource cancel;
  MediaInfo media;
  media.url = slow;
  MediaFetchOptions options;
  options.cancel = cancel.token();
  bool cancelled = false;
  options.onProgress = [&](std::int64_t received, std::int64_t) {
    if (received >= 5000 && !cancelled) {
      cancelled = true;
      cancel.cancel();
    }
  };
  EXPECT_THROW(platform::blockOn(MediaCache::getForMedia(api_, media, options)), platform::http::RequestFailure);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(filesInCache(), 0u);
  EXPECT_FALSE(MediaCache::cachedFile(api_, slow));

  const std::string url = seed(*server_, 100);
  platform::blockOn(MediaCache::getFile(api_, url));
  MediaCache::clearAll();
  EXPECT_FALSE(fs::exists(MediaCache::indexFile()));
  EXPECT_FALSE(MediaCache::cachedFile(api_, url));
  EXPECT_EQ(filesInCache(), 0u);
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, url))), pattern(100));
}

// Downloads beyond the parallel limit wait in line; one given up there leaves the line at once
// (a list scrolled past thousands of pictures keeps none of them waiting) and never reaches the
// server, while the running ones go on.
TEST_F(MediaCacheTest, ADownloadGivenUpWhileWaitingLeavesTheLineAtOnce) {
  const std::string slow = server_->call("POST", "/api/dev/media-file",
                                         {{"size", 40000}, {"chunkBytes", 1000}, {"chunkMs", 20}})["url"];
  std::vector<platform::Task<fs::path>> running;
  for (std::size_t i = 0; i < MediaCache::kMaxParallelDownloads; ++i)
    running.push_back(MediaCache::getFile(api_, slow + "?n=" + std::to_string(i)));
  const std::string waiting = seed(*server_, 100);
  platform::CancellationSource cancel;
  auto given = MediaCache::getFile(api_, waiting, cancel.token());
  cancel.cancel();
  EXPECT_THROW(platform::blockOn(std::move(given)), platform::OperationCancelled);
  // The slow ones are paced by the server; the given-up one did not wait for any of them.
  std::size_t stillRunning = 0;
  for (const auto& task : running) stillRunning += task.isDone() ? 0 : 1;
  EXPECT_EQ(stillRunning, running.size()) << "it waited for a slot";
  for (auto& task : running) EXPECT_EQ(fs::file_size(platform::blockOn(std::move(task))), 40000u);
  const auto id = waiting.substr(waiting.rfind('/') + 1);
  for (const auto& r : requests(*server_, "/api/media/file/"))
    EXPECT_EQ(r["path"].get<std::string>().find(id), std::string::npos) << "the given-up download was sent";
  // The line works on: a later download gets its turn.
  EXPECT_EQ(testsupport::readFile(platform::blockOn(MediaCache::getFile(api_, waiting))), pattern(100));
}

TEST_F(MediaCacheTest, AClosedStoreWritesNoIndexOnceItsFilesAreGone) {
  auto store = FileCacheStore::open({dir_.path() / "gate" / "index.json", dir_.path() / "gate" / "files"});
  const fs::path temp = store->newTempPath();
  std::ofstream(temp) << "bytes";
  store->putFile("k", temp, ".bin", std::chrono::seconds(60));  // its index write is now queued
  store->close();
  fs::remove(store->config().indexFile);
  platform::blockOn(store->flush());
  EXPECT_FALSE(fs::exists(store->config().indexFile));
}

TEST_F(MediaCacheTest, TheMenuTimeLimitAlsoStopsTheDownload) {
  MediaInfo video;  // an uncached video that would take seconds to arrive
  video.url = server_->call("POST", "/api/dev/media-file",
                            {{"size", 400000}, {"chunkBytes", 2000}, {"chunkMs", 20}})["url"];
  video.width = 1280;
  video.height = 720;
  video.durationMs = 5000;
  const auto lines = platform::blockOn(buildMediaMetadataMenuLines(false, "en", video, api_, "video"));
  // From the record alone (the order differs between the two limits, the lines do not).
  std::set<std::string> values;
  for (const auto& l : lines) values.insert(l.value);
  EXPECT_EQ(values, (std::set<std::string>{"0:05", "1280 \u00D7 720 \u00B7 HD"}));
  ASSERT_TRUE(testsupport::pumpUntilDone([] { return MediaCache::downloadsInFlight() == 0; }, 20000));
  EXPECT_FALSE(MediaCache::cachedFile(api_, video.url));  // cancelled, not finished in the background
  EXPECT_EQ(filesInCache(), 0u);
}

TEST_F(MediaCacheTest, PrefetchFillsTheCacheWithThumbnails) {
  installMediaPrefetchFetcher();
  auto& prefetch = MediaPrefetch::instance();
  prefetch.setEnabled(true);
  std::vector<Message> page;
  std::vector<std::string> thumbs;
  for (int i = 0; i < 3; ++i) {
    thumbs.push_back(seed(*server_, 500 + i));
    page.push_back(Message::fromJson({{"id", "m" + std::to_string(i)}, {"conversationId", "c"}, {"senderId", "peer"},
                                      {"type", "image"}, {"createdAt", "2026-01-01T00:00:00Z"},
                                      {"media", {{"url", "/api/media/file/nothere"}, {"thumbUrl", thumbs.back()}}}}));
  }
  prefetch.prefetchMessages(api_, page, std::string("me"));
  const bool done = testsupport::pumpUntilDone([&] {
    return prefetch.queuedCount() == 0 && prefetch.inFlight() == 0;
  }, 20000);
  prefetch.setEnabled(false);
  ASSERT_TRUE(done);
  for (const auto& t : thumbs) EXPECT_TRUE(MediaCache::cachedFile(api_, t)) << t;
  EXPECT_EQ(requests(*server_, "/api/media/file/nothere").size(), 0u);
}

}  // namespace
}  // namespace vantrel
