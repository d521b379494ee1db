// A large file sent through the upload queue and cancelled part-way resumes its server session:
// in a later send of the same process and again after a restart (a new container on the same
// folders). The server stores every byte range once, and the stored file is exact.
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <fstream>

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/upload/media_upload_queue.h"
#include "platform/async/timer.h"
#include "platform/http/client.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Cancelling at 0.4 and 0.7 falls at about 12000000 and 21000000 bytes, so each of the three sends
// has a real share left to carry.
constexpr std::int64_t kSize = 30'000'000;

std::string sha256Of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<char> buf(1 << 20);
  while (in) {
    // The last read comes up short and marks the stream as failed, yet its bytes are in the
    // buffer. The count therefore decides what is hashed, not the stream state.
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) g_checksum_update(sum, reinterpret_cast<const guchar*>(buf.data()), in.gcount());
  }
  // The string belongs to the checksum, so it is copied before the checksum is freed.
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex;
}

// Writes the same noise at each run. Since the content does not repeat in an obvious pattern, a
// range stored at the wrong offset changes the hash, which a file of zeros would hide.
void writeNoise(const fs::path& p, std::int64_t size) {
  std::ofstream out(p, std::ios::binary);
  // The seed must not be zero: shifts and xors would keep it at zero for good.
  std::uint32_t x = 88172645u;
  std::vector<char> buf(1 << 16);
  for (std::int64_t done = 0; done < size;) {
    for (auto& c : buf) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    // Trims the last block: 30000000 bytes are 457 full blocks of 65536 and one of 50048.
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(buf.size()), size - done);
    out.write(buf.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

struct Outcome {
  MediaUploadWaitResult result = MediaUploadWaitResult::failed;
  json media;
  // Zero also means that no cancel has been asked for yet, so the fractions to cancel at must be
  // above zero.
  double cancelledAt = 0;
};

// The parameters are taken by value, so the coroutine holds its own shares of the client and the
// outcome while it is suspended. If the upload throws, `media` stays null and the error goes to
// the queue.
platform::Task<void> uploadInto(std::shared_ptr<ApiClient> api, ChatMediaUploadRequest r, std::shared_ptr<Outcome> outcome) {
  auto t = chatMediaUploader()(api, std::move(r));
  outcome->media = co_await std::move(t);
}

class ResumableUploadResumeTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    // The base runs first because the lines below use its folder and server.
    SharedStateTest::SetUp();
    UploadPrivateFiles::setRootForTesting(dir_->path() / "private");
    // The test counts logged requests and adds up stored ranges, so leftovers of an earlier test
    // would spoil both.
    server_->call("POST", "/api/dev/upload-faults", json::object());
    server_->call("POST", "/api/dev/upload-ranges/clear", json::object());
    server_->call("POST", "/api/dev/reset-log", json::object());
    signIn("demo1@example.com", false);
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    // The root is process-wide and would otherwise still point at this test's folder.
    UploadPrivateFiles::setRootForTesting({});
  }
  // References into the old container end here, which is why send() fetches the queue anew at each
  // call.
  void restart() {
    container_->dispose();
    container_ = std::make_unique<platform::state::ProviderContainer>();
    signIn("demo1@example.com", false);
  }

  // Sends the file as a chat file through the queue; with `cancelAt`, the job is cancelled once
  // the upload has passed that fraction.
  Outcome send(const fs::path& file, std::optional<double> cancelAt) {
    auto& queue = platform::state::notifierOf(*container_, mediaUploadQueueProvider);
    auto outcome = std::make_shared<Outcome>();
    // An idle queue starts the work inside enqueue, before the id is known. The shared string is
    // filled when enqueue returns, and the timer reads it later, from the main loop.
    auto jobId = std::make_shared<std::string>();
    auto cancelTimer = std::make_shared<platform::Timer>();
    auto api = api_;
    MediaUploadWork work = [api, file, cancelAt, outcome, jobId, cancelTimer, &queue](platform::CancellationToken cancel,
                                                                                     UploadProgressFn progress) {
      ChatMediaUploadRequest r;
      r.conversationId = "c1";
      r.type = "file";
      r.localPath = file.string();
      r.fileName = file.filename().string();
      r.cancel = cancel;
      r.onProgress = [progress, cancelAt, outcome, jobId, cancelTimer, &queue](MediaUploadPhase phase, double f,
                                                                              std::optional<std::int64_t> total) {
        progress(phase, f, total);
        // Cancels once at most: the first report at or past the mark is recorded, and the recorded
        // value blocks the rest. With 0.4, a report of 0.38 passes through, 0.43 arms the timer
        // and 0.45 does nothing more.
        if (cancelAt && phase == MediaUploadPhase::uploading && f >= *cancelAt && outcome->cancelledAt == 0) {
          outcome->cancelledAt = f;
          // As the user's tap would: from the main loop, not from inside the body's progress.
          *cancelTimer = platform::Timer::once(std::chrono::milliseconds(0), [&queue, jobId] { queue.cancel(*jobId); });
        }
      };
      return uploadInto(api, std::move(r), outcome);
    };
    // Success and failure come through the two callbacks. Neither reports a cancellation, so that
    // result can only arrive through waitCompleter.
    auto done = std::make_shared<platform::Completer<MediaUploadWaitResult>>();
    auto waited = done->task();
    MediaUploadEnqueueOptions o;
    o.waitCompleter = done;
    o.onComplete = [done] { done->complete(MediaUploadWaitResult::success); };
    o.onError = [done](std::exception_ptr, const std::string&) { done->complete(MediaUploadWaitResult::failed); };
    *jobId = queue.enqueue("c1", MediaUploadKind::file, file.filename().string(), file.string(), std::nullopt,
                           std::move(work), std::move(o));
    // The limit keeps a stalled upload from hanging the test run.
    outcome->result = platform::blockOn(std::move(waited), std::chrono::seconds(180));
    // A cancelled job ends at once; its aborted request and the upload's last step follow.
    EXPECT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
    // Records and requests are counted right after send() returns, so the last file and network
    // steps have to be over by then.
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    return *outcome;
  }
  // `under` matches by prefix, for paths that go on with a session id. The exact match keeps the
  // creation of a session apart from requests to an existing one.
  int requestsTo(const std::string& method, const std::string& path, bool under) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"]) {
      const std::string p = r["path"];
      if (r["method"] == method && (under ? p.rfind(path, 0) == 0 : p == path)) ++n;
    }
    return n;
  }
  // Finds resume records by the start of their names, so other files in the private folder do not
  // count.
  std::vector<fs::path> records() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(UploadPrivateFiles::dir()))
      if (e.path().filename().string().rfind("upload_resume_", 0) == 0) out.push_back(e.path());
    return out;
  }
};

TEST_F(ResumableUploadResumeTest, ACancelledUploadResumesInALaterSendAndAfterARestart) {
  const auto file = dir_->path() / "big.bin";
  writeNoise(file, kSize);

  const Outcome first = send(file, 0.4);
  ASSERT_EQ(first.result, MediaUploadWaitResult::cancelled);
  EXPECT_GE(first.cancelledAt, 0.4);
  EXPECT_EQ(records().size(), 1u) << "the cancelled upload keeps its resume record";

  // The higher mark makes the second send go beyond the point where the first one stopped before
  // it is cancelled too.
  const Outcome second = send(file, 0.7);
  ASSERT_EQ(second.result, MediaUploadWaitResult::cancelled);
  EXPECT_EQ(records().size(), 1u);

  // After this only what lies on disk and on the server links the third send to the first two.
  restart();
  const Outcome third = send(file, std::nullopt);
  ASSERT_EQ(third.result, MediaUploadWaitResult::success);
  ASSERT_TRUE(third.media.contains("url")) << third.media.dump();
  EXPECT_TRUE(records().empty()) << "the finished upload took its record";

  // One session for all three sends; the two later ones asked it where it stood.
  EXPECT_EQ(requestsTo("POST", "/api/media/upload-sessions", false), 1);
  EXPECT_EQ(requestsTo("GET", "/api/media/upload-sessions/", true), 2);
  const std::string url = third.media["url"];
  // The stored name is what follows the last slash of the URL.
  const auto stored = server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1));
  EXPECT_EQ(stored["size"], kSize);
  EXPECT_EQ(stored["sha256"], sha256Of(file));

  // Every byte arrived in exactly one stored range.
  const json ranges = server_->call("GET", "/api/dev/upload-ranges")["ranges"];
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (const auto& r : ranges) spans.emplace_back(r["start"].get<std::int64_t>(), r["end"].get<std::int64_t>());
  // Sorted by start, so the check does not depend on the order in which the ranges arrived.
  std::sort(spans.begin(), spans.end());
  std::int64_t next = 0;
  for (const auto& [start, end] : spans) {
    EXPECT_EQ(start, next) << "a range overlaps or leaves a gap";
    // Ends are inclusive: after a range 0 to 9 the next one has to start at 10. An overlap gives a
    // smaller start, a gap a larger one.
    next = end + 1;
  }
  // Catches a missing tail, and an empty list too, where `next` would still be 0.
  EXPECT_EQ(next, kSize);
}

}  // namespace
}  // namespace vantrel
