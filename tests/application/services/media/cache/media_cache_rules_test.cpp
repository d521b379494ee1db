// The cache's pure rules: stored extensions, fetchable URLs, the bearer rule, store failures, and
// the repair of a damaged index file.
#include "application/services/media/cache/media_cache.h"

#include <gtest/gtest.h>

#include "application/core/transport/api_client.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(MediaCacheRules, ExtensionsOfLargeDownloads) {
  // The query is cut off before the suffix is read and the result is lower-cased, so a.JPG?x=1.png
  // gives jpg, not png. A dot in a folder name (x.d/file) doesn't count, and a last segment whose
  // suffix isn't accepted falls back to bin, as clip.matroska1 does.
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/x/a.JPG?x=1.png", "jpg"}, {"http://h/x/file", "bin"},      {"http://h/x.d/file", "bin"},
      {"http://h/v/clip.matroska1", "bin"}, {"http://h/v/clip.mkv", "mkv"}, {"http://h/v/a.b%2Fc", "bin"},
  };
  for (const auto& [url, ext] : cases) EXPECT_EQ(MediaCache::cacheFileExtension(url), ext) << url;
}

TEST(MediaCacheRules, FetchableUrlsAndTheBearerRule) {
  EXPECT_TRUE(MediaCache::isFetchableHttpUrl("HTTPS://host/x"));
  EXPECT_FALSE(MediaCache::isFetchableHttpUrl("bare:word"));
  EXPECT_FALSE(MediaCache::isFetchableHttpUrl("file:///etc/passwd"));
  EXPECT_FALSE(MediaCache::isFetchableHttpUrl("http:///nohost"));

  // Set before the client is created, so that its server is the origin the cases below are
  // compared with; TRUE replaces a value already in the environment.
  g_setenv("VANTREL_SERVER_URL", "http://127.0.0.1:8787", TRUE);
  auto api = ApiClient::create();
  api->configure(std::string("tok"), std::nullopt);
  // The bearer needs both the server's origin and a media path: /api/users/me fails on the path
  // alone, and the last case carries the server's address only in its query, which must not count.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8787/api/media/file/f1", true},
      {"http://127.0.0.1:8787/api/media/files/f1", true},
      {"http://127.0.0.1:8787/api/chat-backgrounds/b1.jpg", true},
      {"http://127.0.0.1:8787/api/users/me", false},
      // The same path elsewhere: another port, host or scheme is another origin.
      {"http://127.0.0.1:9999/api/media/file/f1", false},
      {"http://localhost:8787/api/media/file/f1", false},
      {"https://127.0.0.1:8787/api/media/file/f1", false},
      {"http://evil.example/api/media/file/f1?u=http://127.0.0.1:8787", false},
  };
  for (const auto& [url, bearer] : cases) EXPECT_EQ(MediaCache::needsBearerAuth(api, url), bearer) << url;
  EXPECT_EQ(MediaCache::resolveUrl(api, "/api/media/file/f1"), "http://127.0.0.1:8787/api/media/file/f1");
}

// A bad key or a cut-off payload throws an ordinary standard exception. Taking it for a store
// failure would let one broken message reset the files cached for others.
TEST(MediaCacheRules, OnlyTheStoreItselfCountsAsAStoreFailure) {
  EXPECT_TRUE(MediaCache::isCacheStoreFailure(CacheStoreError("index")));
  EXPECT_FALSE(MediaCache::isCacheStoreFailure(std::invalid_argument("Invalid base64 in fileKey")));
  EXPECT_FALSE(MediaCache::isCacheStoreFailure(std::runtime_error("Unexpected end of input")));
}

TEST(MediaCacheRules, RepairDeletesOnlyADamagedIndex) {
  testsupport::TempDir dir;
  MediaCache::setRootsForTesting(dir.path() / "support", dir.path() / "cache");
  fs::create_directories(dir.path() / "support");
  // The flag says whether the file survives. Only text that parses as a JSON list does: blank
  // text, an object and a list cut off midway are deleted, while an empty list is a valid index.
  const std::pair<std::string, bool> cases[] = {
      {"", false}, {"  \n ", false}, {"{\"a\":1}", false}, {"[{\"key\":", false}, {"[]", true},
      {"[{\"key\":\"k\",\"file\":\"f\"}]", true},
  };
  // Each round writes the file anew, so a deletion in one case can't decide the next.
  for (const auto& [text, kept] : cases) {
    testsupport::writeFile(MediaCache::indexFile(), text);
    MediaCache::repairCorruptIndex();
    EXPECT_EQ(fs::exists(MediaCache::indexFile()), kept) << text;
  }
  fs::remove(MediaCache::indexFile());
  MediaCache::repairCorruptIndex();  // missing: nothing to do
  // The roots are static and outlive this test, so they are put back before the temporary folder
  // goes out of scope.
  MediaCache::setRootsForTesting({}, {});
}

}  // namespace
}  // namespace vantrel
