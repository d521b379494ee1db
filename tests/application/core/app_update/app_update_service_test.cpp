// The release manifests and the resumable download against the development server: a resume
// asks for the rest with Range, a 206 appends and a 200 starts the file again, a cut body keeps
// the part file for the next attempt, a wrong checksum deletes it, no request carries
// credentials, and an http server elsewhere than this machine is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/test_env.h"

using namespace vantrel;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Both directions use binary mode, so the bytes compare exactly. A missing file reads as an empty
// string and not as an error, so a comparison with the real archive simply fails.
std::string slurpUpdateFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held before. The folder must already exist, because ofstream creates
// none and a failed open is silent here.
void writeUpdateFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each test talks to the service and then reads the server's own request log, so it can check what
// was sent as well as what ended up on disk.
class AppUpdateServiceTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // The server keeps its modes from one call to the next, so they are cleared both here and in
  // TearDown. Otherwise a cut body or a wrong checksum set by a test would stay on after it.
  void SetUp() override {
    server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}});
    service_ = std::make_unique<AppUpdateService>(server_->url());
  }
  void TearDown() override { server_->call("POST", "/api/dev/downloads", {{"reset", true}}); }

  // Asks as if build 20802 were installed, which makes 20803 the release on offer. It uses EXPECT
  // because ASSERT needs a function that returns void; on failure the caller gets an empty
  // release.
  RemoteReleaseInfo offered() {
    const auto m = platform::blockOn(service_->resolveReleaseManifest(UpdatePlatform::linux, 20802));
    EXPECT_TRUE(m.latest.has_value());
    return m.latest.value_or(RemoteReleaseInfo{});
  }
  // The archive as the server serves it, fetched once without the service.
  std::string archiveBytes(const RemoteReleaseInfo& r) {
    // This request goes to the same URL as the service's own, so a test that counts hits has to
    // reset the server after calling this.
    platform::http::Client plain;
    platform::http::RequestOptions o;
    o.responseType = platform::http::ResponseType::bytes;
    return platform::blockOn(plain.get(r.downloadUrl(service_->downloadsBase()), o)).body;
  }
  json hits() { return server_->call("GET", "/api/dev/downloads")["hits"]; }
  // Filters by file name, so the manifest requests made by offered() do not count as downloads.
  json archiveHits(const RemoteReleaseInfo& r) {
    json out = json::array();
    const json all = hits();
    for (const auto& h : all)
      if (h["file"] == r.file) out.push_back(h);
    return out;
  }
  // Has to match the name the service uses for an unfinished download, for example
  // vantrel-v2.8.3-linux.tar.gz.part.
  fs::path part(const RemoteReleaseInfo& r) { return update_files::updatesDir() / (r.file + ".part"); }

  // Declared before service_, so the home folder is in place before the service is built and is
  // released only after the service is gone.
  testsupport::ScopedHome home_;
  std::unique_ptr<AppUpdateService> service_;
};

}  // namespace

TEST_F(AppUpdateServiceTest, TheManifestsGiveTheInstalledAndTheNewestBuildAndFallBackToVersionJson) {
  auto m = platform::blockOn(service_->resolveReleaseManifest(UpdatePlatform::linux, 20802));
  ASSERT_TRUE(m.installed && m.latest);
  EXPECT_EQ(m.installed->buildNumber, 20802);
  EXPECT_EQ(m.latest->buildNumber, 20803);
  EXPECT_EQ(m.latest->label, "v2.8.3-261220");
  // A SHA-256 digest has 32 bytes, which is 64 hex digits.
  EXPECT_EQ(m.latest->sha256.size(), 64u);
  EXPECT_FALSE(m.latest->changelog.empty());
  const auto touch = platform::blockOn(service_->fetchAllReleases(UpdatePlatform::ubuntuTouch));
  ASSERT_EQ(touch.size(), 3u);
  EXPECT_EQ(touch[0].file, "vantrel-v2.8.1-ubuntu-touch.tar.gz");

  // releases.json down: version.json names the newest; both down: the check fails.
  server_->call("POST", "/api/dev/downloads", {{"releasesStatus", 500}});
  // version.json describes just the newest build, so the installed one stays empty. Looking up
  // 20801 by number then gives nullopt and does not throw.
  m = platform::blockOn(service_->resolveReleaseManifest(UpdatePlatform::linux, 20802));
  EXPECT_FALSE(m.installed);
  ASSERT_TRUE(m.latest);
  EXPECT_EQ(m.latest->buildNumber, 20803);
  EXPECT_EQ(platform::blockOn(service_->fetchReleaseByBuildNumber(UpdatePlatform::linux, 20801)), std::nullopt);
  // releasesStatus is still 500 because nothing reset it, so from here on both sources fail.
  server_->call("POST", "/api/dev/downloads", {{"versionStatus", 503}});
  EXPECT_THROW(platform::blockOn(service_->resolveReleaseManifest(UpdatePlatform::linux, 20802)), std::exception);
}

TEST_F(AppUpdateServiceTest, AResumeAsksForTheRestAnd206AppendsWhile200StartsAgain) {
  const auto r = offered();
  const std::string whole = archiveBytes(r);
  ASSERT_EQ(static_cast<std::int64_t>(whole.size()), r.sizeBytes);

  // A part file of the first MiB: no size probe, the rest by range, appended.
  writeUpdateFile(part(r), whole.substr(0, 1048576));
  // The reset empties the request log, which already holds the fetch made by archiveBytes. The
  // offer has to be made again because the reset withdraws it.
  server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}});
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  const auto path = platform::blockOn(
      service_->downloadRelease([&](std::int64_t got, std::int64_t total) { seen.emplace_back(got, total); }, r));
  EXPECT_EQ(slurpUpdateFile(path), whole);
  EXPECT_FALSE(fs::exists(part(r)));
  auto h = archiveHits(r);
  ASSERT_EQ(h.size(), 1u) << h.dump();
  EXPECT_EQ(h[0]["method"], "GET");
  EXPECT_EQ(h[0]["range"], "bytes=1048576-");
  EXPECT_EQ(h[0]["status"], 206);
  EXPECT_EQ(h[0]["hasAuthorization"], false);
  ASSERT_FALSE(seen.empty());
  // Progress starts at the bytes already on disk, 1048576, and not at 0, so a resumed download
  // does not seem to begin again. The total is the full size, not the size of the rest.
  EXPECT_EQ(seen.front(), (std::pair<std::int64_t, std::int64_t>{1048576, r.sizeBytes}));
  EXPECT_EQ(seen.back(), (std::pair<std::int64_t, std::int64_t>{r.sizeBytes, r.sizeBytes}));
  // Equal neighbours are allowed; the count just must not go back during a resume.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);

  // A verified archive on disk is used again without any request.
  fs::remove(path);
  // A server that ignores the range sends it all: the part file (here wrong bytes) starts again.
  writeUpdateFile(part(r), std::string(1048576, 'x'));
  // The finished archive was removed first, since downloadRelease would otherwise return it
  // without a request. The part file is all 'x', so appending to it could not give the right
  // bytes.
  server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}, {"noRanges", true}});
  seen.clear();
  const auto again = platform::blockOn(
      service_->downloadRelease([&](std::int64_t got, std::int64_t total) { seen.emplace_back(got, total); }, r));
  EXPECT_EQ(slurpUpdateFile(again), whole);
  h = archiveHits(r);
  ASSERT_EQ(h.size(), 1u) << h.dump();
  // The range is still asked for; it is the 200 in the answer that tells the service to drop the
  // old bytes.
  EXPECT_EQ(h[0]["range"], "bytes=1048576-");
  EXPECT_EQ(h[0]["status"], 200);
  // The first report may still show the old 1048576 bytes, so the restart is looked for in the
  // second one.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_LT(seen[1].first, 1048576) << "the count restarts with the file";

  server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}});
  EXPECT_EQ(platform::blockOn(service_->downloadRelease({}, r)), again);
  EXPECT_TRUE(archiveHits(r).empty());
}

TEST_F(AppUpdateServiceTest, ACutBodyKeepsThePartFileAndTheNextAttemptResumesIt) {
  const auto r = offered();
  server_->call("POST", "/api/dev/downloads", {{"cutAfterBytes", 1000000}});
  try {
    platform::blockOn(service_->downloadRelease({}, r));
    // FAIL records the failure and returns from the test; it does not throw, so the catch below
    // sees only the service's error.
    FAIL() << "a short body is no archive";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Download incomplete (1000000 / " + std::to_string(r.sizeBytes) + " bytes)");
  }
  EXPECT_EQ(update_files::fileSize(part(r)), 1000000);
  EXPECT_EQ(service_->partialDownloadBytes(r), 1000000);
  auto h = archiveHits(r);
  // With no part file there is nothing to resume, so the service asks for the size with HEAD
  // before the GET. The resumed attempt below makes a single request.
  ASSERT_EQ(h.size(), 2u) << "the size probe, then the body: " << h.dump();
  EXPECT_EQ(h[0]["method"], "HEAD");

  server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}});
  const auto path = platform::blockOn(service_->downloadRelease({}, r));
  EXPECT_EQ(update_files::sha256OfFile(path), r.sha256);
  h = archiveHits(r);
  ASSERT_EQ(h.size(), 1u);
  // The part file holds offsets 0 to 999999, so the next byte wanted is 1000000.
  EXPECT_EQ(h[0]["range"], "bytes=1000000-");
}

TEST_F(AppUpdateServiceTest, AWrongChecksumDeletesThePartFile) {
  // Set before offered(), so the mode is already on when the manifest is read.
  server_->call("POST", "/api/dev/downloads", {{"wrongChecksum", true}});
  const auto r = offered();
  try {
    platform::blockOn(service_->downloadRelease({}, r));
    FAIL() << "a file that does not match the manifest is never kept";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Checksum mismatch");
  }
  EXPECT_FALSE(fs::exists(part(r)));
  EXPECT_FALSE(fs::exists(update_files::updatesDir() / r.file));
  // A complete part file with the wrong digest goes too, before any request.
  writeUpdateFile(part(r), std::string(static_cast<std::size_t>(r.sizeBytes), 'y'));
  // The filler has exactly the size the release names, so only the digest can reject it.
  EXPECT_EQ(platform::blockOn(service_->findVerifiedLocalRelease(r)), std::nullopt);
  EXPECT_FALSE(fs::exists(part(r)));
}

TEST_F(AppUpdateServiceTest, CleanupDeletesOnlyDownloadsOfInstalledBuilds) {
  const auto dir = update_files::updatesDir();
  // Build 20802 stands for v2.8.2 (2, 08, 02). So 2.8.1 and 2.8.2 count as installed and go,
  // whether finished or partial, 2.8.3 is newer and stays, and notes.txt carries no version.
  for (const char* f : {"app-v2.8.1-linux.tar.gz", "app-v2.8.3-linux.tar.gz.part", "notes.txt", "app-v2.8.2.part"})
    writeUpdateFile(dir / f, "x");
  platform::blockOn(service_->cleanupInstalledDownloads(20802));
  EXPECT_FALSE(fs::exists(dir / "app-v2.8.1-linux.tar.gz"));
  EXPECT_FALSE(fs::exists(dir / "app-v2.8.2.part"));
  EXPECT_TRUE(fs::exists(dir / "app-v2.8.3-linux.tar.gz.part"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_EQ(dir, home_.dataDir() / "Vantrel" / "updates");
}

TEST_F(AppUpdateServiceTest, PlainHttpToAnotherHostIsRefusedBeforeAnyRequest) {
  AppUpdateService elsewhere("http://updates.example");
  RemoteReleaseInfo r;
  r.buildNumber = 20803;
  r.file = "vantrel-v2.8.3-linux.tar.gz";
  r.sizeBytes = 10;
  try {
    platform::blockOn(elsewhere.downloadRelease({}, r));
    FAIL();
  } catch (const std::exception& e) {
    // Looks only for the word https, so the rest of the message can be reworded.
    EXPECT_NE(std::string(e.what()).find("https"), std::string::npos) << e.what();
  }
  // The list call reports a refused server as an empty list, while resolving the manifest throws.
  // Callers that need to tell a failure from no releases have to use the second.
  EXPECT_TRUE(platform::blockOn(elsewhere.fetchAllReleases(UpdatePlatform::linux)).empty());
  EXPECT_THROW(platform::blockOn(elsewhere.resolveReleaseManifest(UpdatePlatform::linux, 20802)), std::exception);
}
