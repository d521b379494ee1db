// The upload protocol against the development server: the single request up to 12 MiB, the
// resumable sessions above it (a connection cut mid-chunk resumes and the stored file is exact),
// and the server numbers the client refuses (chunk size 0, positions out of range, a position
// that never moves), each ending with an error after a bounded number of requests.
#include <gtest/gtest.h>

#include <algorithm>

#include <glib.h>

#include <fstream>

#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/resumable_upload.h"
#include "application/core/upload/upload_private_files.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/peer_process.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string sha256Of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) g_checksum_update(sum, reinterpret_cast<const guchar*>(buf.data()), in.gcount());
  }
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex;
}

// Pseudo-random bytes, so a misplaced chunk changes the digest.
void writeNoise(const fs::path& p, std::int64_t size) {
  std::ofstream out(p, std::ios::binary);
  std::uint32_t x = 2463534242u;
  std::vector<char> buf(1 << 16);
  for (std::int64_t done = 0; done < size;) {
    for (auto& c : buf) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(buf.size()), size - done);
    out.write(buf.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

std::string fileIdOf(const std::string& url) { return url.substr(url.rfind('/') + 1); }

class MediaUploadProtocolTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    UploadPrivateFiles::setRootForTesting(dir_.path() / "private");
    api_ = server_->signedInClient();
    server_->call("POST", "/api/dev/upload-faults", json::object());
    server_->call("POST", "/api/dev/reset-log", json::object());
  }
  void TearDown() override {
    server_->call("POST", "/api/dev/upload-faults", json::object());
    UploadPrivateFiles::setRootForTesting({});
  }
  // Requests to exactly `path`, or under it when it ends with "/".
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"]) {
      const std::string p = r["path"];
      const bool under = path.back() == '/' ? p.rfind(path, 0) == 0 : p == path;
      if (r["method"] == method && under) ++n;
    }
    return n;
  }
  std::vector<fs::path> privateFiles() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(UploadPrivateFiles::dir())) out.push_back(e.path());
    return out;
  }
  template <class T>
  T run(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(120));
  }
  std::string failureOf(platform::Task<json> t) {
    try {
      run(std::move(t));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }
  platform::Task<json> resumable(const fs::path& file, std::vector<double>* fractions = nullptr) {
    auto onFraction = [fractions](double f) {
      if (fractions) fractions->push_back(f);
    };
    return uploadFileResumable(api_, {}, file.filename().string(), file.string(), "application/octet-stream",
                               onFraction, "media");
  }

  testsupport::TempDir dir_;
  std::shared_ptr<ApiClient> api_;
};

TEST_F(MediaUploadProtocolTest, ThirtyMegabytesResumeAfterAConnectionCutMidChunk) {
  const auto file = dir_.path() / "big.bin";
  writeNoise(file, 30'000'000);
  server_->call("POST", "/api/dev/upload-faults", {{"cutAfterBytes", 1'500'000}});
  std::vector<double> fractions;
  const json reply = run(resumable(file, &fractions));
  ASSERT_TRUE(reply.contains("media")) << reply.dump();
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(reply["media"]["url"]));
  EXPECT_EQ(stored["size"], 30'000'000);
  EXPECT_EQ(stored["sha256"], sha256Of(file));
  // The cut chunk was sent again, then the server's 409 moved the next one to its count.
  EXPECT_GT(requestsTo("PUT", "/api/media/upload-sessions/"), 8);
  ASSERT_FALSE(fractions.empty());
  EXPECT_EQ(fractions.back(), 1.0);
  // The resume record went with the finished upload.
  EXPECT_TRUE(privateFiles().empty());
}

TEST_F(MediaUploadProtocolTest, TheNextChunkIsOnTheWireWhileTheLastIsAcknowledgedYetArrivesInOrder) {
  const auto file = dir_.path() / "big.bin";
  writeNoise(file, 30'000'000);
  server_->call("POST", "/api/dev/upload-ranges/clear", json::object());
  std::vector<double> fractions;
  const json reply = run(resumable(file, &fractions));
  ASSERT_TRUE(reply.contains("media")) << reply.dump();
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(reply["media"]["url"]));
  EXPECT_EQ(stored["sha256"], sha256Of(file));

  const json ranges = server_->call("GET", "/api/dev/upload-ranges");
  EXPECT_EQ(ranges["mostOpenPuts"], 2) << "no chunk was sent before the last one's answer";
  // In arrival order, each range starts where the one before it ended: the held-back last byte
  // kept every chunk from completing before its predecessor.
  std::int64_t next = 0;
  for (const auto& r : ranges["ranges"]) {
    EXPECT_EQ(r["start"].get<std::int64_t>(), next);
    next = r["end"].get<std::int64_t>() + 1;
  }
  EXPECT_EQ(next, 30'000'000);
  EXPECT_EQ(requestsTo("PUT", "/api/media/upload-sessions/"), 8) << "one request per 4 MiB chunk, none refused";

  // Progress follows the bytes written, within each chunk too, and never goes back.
  ASSERT_FALSE(fractions.empty());
  EXPECT_GT(fractions.size(), 16u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_TRUE(privateFiles().empty());
}

TEST_F(MediaUploadProtocolTest, AChunkSentAheadWhoseConnectionDropsGoesAgainWholeAndIsStoredOnce) {
  const auto file = dir_.path() / "big.bin";
  writeNoise(file, 30'000'000);
  server_->call("POST", "/api/dev/upload-ranges/clear", json::object());
  // The third chunk is the first one sent while the one before it waits for its answer.
  server_->call("POST", "/api/dev/upload-faults", {{"dropChunkAt", 2 * kDefaultUploadChunkBytes}});
  const json reply = run(resumable(file));
  ASSERT_TRUE(reply.contains("media")) << reply.dump();
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(reply["media"]["url"]));
  EXPECT_EQ(stored["size"], 30'000'000);
  EXPECT_EQ(stored["sha256"], sha256Of(file));
  const json ranges = server_->call("GET", "/api/dev/upload-ranges")["ranges"];
  std::int64_t next = 0;
  for (const auto& r : ranges) {
    EXPECT_EQ(r["start"].get<std::int64_t>(), next);
    next = r["end"].get<std::int64_t>() + 1;
  }
  EXPECT_EQ(next, 30'000'000);
  EXPECT_EQ(requestsTo("PUT", "/api/media/upload-sessions/"), 9) << "eight chunks, the dropped one once more";
  EXPECT_TRUE(privateFiles().empty());
}

constexpr const char* kKilledUploadDirEnv = "VANTREL_TEST_KILLED_UPLOAD_DIR";
constexpr std::int64_t kKilledUploadSize = 60'000'000;

// The killed process: uploads the parent's file with the parent's upload folder and, once four
// fifths of it are on the wire (past the 32 MiB that write a resume record on the way), says so
// and stops right there until the parent kills it. Skipped unless started by the test below.
TEST_F(MediaUploadProtocolTest, PeerProcessUploadsUntilKilled) {
  const char* dir = g_getenv(kKilledUploadDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the killed upload's process";
  // Never left stopped behind a parent that died first.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) std::_Exit(1);
  const fs::path shared(dir);
  UploadPrivateFiles::setRootForTesting(shared / "private");
  auto onFraction = [shared](double f) {
    if (f < 0.8) return;
    testsupport::writeFile(shared / "halfway.part", "");
    fs::rename(shared / "halfway.part", shared / "halfway");
    for (;;) ::pause();
  };
  run(uploadFileResumable(api_, {}, "big.bin", (shared / "big.bin").string(), "application/octet-stream", onFraction,
                          "media"));
  ADD_FAILURE() << "the upload was meant to stop halfway";
}

// A process killed mid-upload writes no last resume record: the record names no more than the
// server took, usually less. The next upload goes on in the same session from the server's count:
// no byte is sent twice or skipped.
TEST_F(MediaUploadProtocolTest, AnUploadKilledMidwayResumesFromTheServersCountNotTheRecords) {
  if (g_getenv(kKilledUploadDirEnv)) GTEST_SKIP() << "the killed process runs only its own part";
  testsupport::TempDir shared;
  const auto file = shared.path() / "big.bin";
  writeNoise(file, kKilledUploadSize);
  UploadPrivateFiles::setRootForTesting(shared.path() / "private");
  server_->call("POST", "/api/dev/upload-ranges/clear", json::object());
  {
    testsupport::PeerProcess peer("MediaUploadProtocolTest.PeerProcessUploadsUntilKilled",
                                  {{testsupport::kParentServerEnv, server_->url()},
                                   {kKilledUploadDirEnv, shared.path().string()}});
    ASSERT_TRUE(peer.started()) << peer.error();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return fs::exists(shared.path() / "halfway") || peer.done(); },
                                       std::chrono::seconds(120)));
    ASSERT_FALSE(peer.done()) << "the upload process ended before halfway: " << peer.exitStatus();
    peer.kill();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return peer.done(); }, std::chrono::seconds(20)));
  }
  const auto records = privateFiles();
  ASSERT_EQ(records.size(), 1u);
  const auto saved = UploadResumeState::fromJson(json::parse(testsupport::readFile(records[0])));
  ASSERT_TRUE(saved.has_value());
  const json status = server_->call("GET", "/api/media/upload-sessions/" + saved->sessionId, nullptr,
                                    server_->login()["accessToken"]);
  const std::int64_t taken = status["receivedBytes"];
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, kKilledUploadSize);
  EXPECT_GE(saved->receivedBytes, 32LL * 1024 * 1024) << "no record was written while the upload ran";
  EXPECT_LE(saved->receivedBytes, taken) << "a record ahead of the server would skip bytes";

  server_->call("POST", "/api/dev/reset-log", json::object());
  const json reply = run(resumable(file));
  ASSERT_TRUE(reply.contains("media")) << reply.dump();
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(reply["media"]["url"]));
  EXPECT_EQ(stored["size"], kKilledUploadSize);
  EXPECT_EQ(stored["sha256"], sha256Of(file));
  EXPECT_EQ(requestsTo("POST", "/api/media/upload-sessions"), 0) << "the killed upload's session went on";
  // In arrival order, across both processes, each stored range starts where the last one ended.
  const json ranges = server_->call("GET", "/api/dev/upload-ranges")["ranges"];
  std::int64_t next = 0;
  for (const auto& r : ranges) {
    EXPECT_EQ(r["start"].get<std::int64_t>(), next);
    next = r["end"].get<std::int64_t>() + 1;
  }
  EXPECT_EQ(next, kKilledUploadSize);
  EXPECT_TRUE(privateFiles().empty());
}

TEST_F(MediaUploadProtocolTest, HostileServerNumbersEndWithAnErrorAfterBoundedRounds) {
  const auto file = dir_.path() / "mid.bin";
  writeNoise(file, 13'000'000);
  struct Case {
    json faults;
    std::string error;
    int maxPuts;
  } cases[] = {
      {{{"chunkSize", 0}}, "invalid upload chunk size", 0},
      {{{"chunkSize", -4194304}}, "invalid upload chunk size", 0},
      {{{"chunkSize", "4194304"}}, "invalid upload chunk size", 0},
      {{{"openReceivedBytes", -5}}, "invalid upload position", 0},
      {{{"openReceivedBytes", 13'000'001}}, "invalid upload position", 0},
      {{{"stuck", "400"}}, "keeps refusing the upload at byte 0", kMaxUploadResyncRounds},
  };
  for (const auto& c : cases) {
    server_->call("POST", "/api/dev/reset-log", json::object());
    server_->call("POST", "/api/dev/upload-faults", c.faults);
    EXPECT_NE(failureOf(resumable(file)).find(c.error), std::string::npos) << c.faults.dump();
    EXPECT_LE(requestsTo("PUT", "/api/media/upload-sessions/"), c.maxPuts) << c.faults.dump();
    EXPECT_EQ(requestsTo("POST", "/api/media/upload-sessions"), 1) << "one session opened";
    EXPECT_EQ(requestsTo("POST", "/api/media/upload-sessions/"), 0) << "none completed";
    EXPECT_TRUE(privateFiles().empty()) << c.faults.dump();
  }
}

TEST_F(MediaUploadProtocolTest, StuckPositionWith409sAlsoEnds) {
  const auto file = dir_.path() / "mid.bin";
  writeNoise(file, 13'000'000);
  server_->call("POST", "/api/dev/upload-faults", {{"stuck", "409"}});
  platform::ScopedFakeClock clock;
  auto t = resumable(file);
  // Real requests, fake waits: let each exchange finish before the clock moves to the next retry.
  while (!t.isDone()) {
    testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }, std::chrono::seconds(20));
    platform::drainMainContext();
    if (!t.isDone() && platform::http::exchangesInFlight() == 0 && clock.pendingTimers() > 0)
      clock.advance(clock.nextDue());
  }
  std::string error;
  try {
    platform::blockOn(std::move(t));
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("keeps refusing"), std::string::npos) << error;
  // Four rounds of four attempts each (a 409 is transient), then the client gives up.
  EXPECT_EQ(requestsTo("PUT", "/api/media/upload-sessions/"), kMaxUploadResyncRounds * 4);
}

TEST_F(MediaUploadProtocolTest, TwelveMebibytesGoInOneRequestOneByteMoreResumably) {
  MediaService service(api_);
  const auto exact = dir_.path() / "exact.bin";
  writeNoise(exact, kSingleShotUploadMaxBytes);
  std::vector<std::pair<MediaUploadPhase, double>> seen;
  MediaUploadOptions o;
  o.skipPrepare = true;
  o.fileName = "  ";
  o.onProgress = [&](MediaUploadPhase p, double f, std::optional<std::int64_t>) { seen.emplace_back(p, f); };
  const MediaInfo single = run(service.uploadFile(exact.string(), o));
  EXPECT_EQ(single.name, "exact.bin");
  EXPECT_EQ(requestsTo("POST", "/api/media/upload"), 1);
  EXPECT_EQ(requestsTo("POST", "/api/media/upload-sessions"), 0);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front().first, MediaUploadPhase::preparing);
  EXPECT_EQ(seen[1].first, MediaUploadPhase::uploading);
  EXPECT_EQ(seen.back(), std::make_pair(MediaUploadPhase::finalizing, 1.0));

  const auto more = dir_.path() / "more.bin";
  writeNoise(more, kSingleShotUploadMaxBytes + 1);
  server_->call("POST", "/api/dev/reset-log", json::object());
  o.fileName = "more.bin";
  o.preserveOriginal = true;
  const MediaInfo resumed = run(service.uploadFile(more.string(), o));
  EXPECT_EQ(resumed.size, kSingleShotUploadMaxBytes + 1);
  EXPECT_EQ(requestsTo("POST", "/api/media/upload"), 0);
  EXPECT_EQ(requestsTo("PUT", "/api/media/upload-sessions/"), 4);  // 3 × 4 MiB and the last byte
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(resumed.url));
  EXPECT_EQ(stored["sha256"], sha256Of(more));
  EXPECT_EQ(stored["preserveOriginal"], true);
}

TEST_F(MediaUploadProtocolTest, AStaleResumeRecordOpensANewSession) {
  const auto file = dir_.path() / "mid.bin";
  writeNoise(file, 13'000'000);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  const auto record = uploadResumeFile(uploadResumeKey("media", file.string(), 13'000'000, mtime));
  UploadPrivateFiles::writeExclusive(
      record, json{{"sessionId", "us_gone"}, {"receivedBytes", 8388608}, {"fileSize", 13'000'000}}.dump());
  const json reply = run(resumable(file));
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + fileIdOf(reply["media"]["url"]));
  EXPECT_EQ(stored["sha256"], sha256Of(file));
  EXPECT_EQ(requestsTo("PUT", "/api/media/upload-sessions/"), 4);
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(MediaUploadProtocolTest, FileErrorsOfTheSingleRequest) {
  MediaService service(api_);
  MediaUploadOptions o;
  o.skipPrepare = true;
  const auto empty = dir_.path() / "empty.txt";
  testsupport::writeFile(empty, "");
  auto message = [&](std::string path) {
    try {
      run(service.uploadFile(path, o));
    } catch (const StateError& e) {
      return e.message();
    }
    return std::string("no StateError");
  };
  EXPECT_EQ(message(empty.string()), "File is empty");
  EXPECT_EQ(message((dir_.path() / "missing.txt").string()), "File not found");
}

}  // namespace
}  // namespace vantrel
