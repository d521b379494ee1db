// The upload queue on the fake clock: one job at a time, three attempts 1.5 s and 3 s apart on
// transient failures, cancellation, the 4 s prune, foreground keys, speed and debounced publishing.
#include "application/services/upload/media_upload_queue.h"

#include <gtest/gtest.h>

#include "application/core/upload/upload_retries.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using platform::Task;

// Longer than any publish delay.
constexpr auto kMinPublish = 400ms;

// Builds the failure the client reports when the server answered with this status. Only the status
// varies between callers, so it alone decides whether the queue retries: 409, 500, 502 and 503 are
// used as transient, 413 as permanent.
platform::http::RequestFailure httpFailure(int status) {
  platform::http::Request r;
  r.path = "/api/media/upload";
  platform::http::Response res;
  res.status = status;
  return platform::http::RequestFailure(r, res, platform::http::FailureKind::badResponse, "answered");
}

// A work callback the test finishes by hand.
struct ManualWork {
  // Counts attempts, not jobs: a retried job calls the same callback again.
  int calls = 0;
  std::vector<std::chrono::steady_clock::time_point> startedAt;
  // Replaced at each attempt, so succeed() and fail() end the latest one. It is null until the
  // queue has started the work, so neither may be called before that.
  std::shared_ptr<platform::Completer<void>> current;
  // Stays callable after the work has ended, which lets a test send a late report.
  UploadProgressFn progress;
  platform::CancellationToken token;

  MediaUploadWork work() {
    // Captures `this`, so the ManualWork must stay where it is for as long as the queue may start
    // an attempt.
    return [this](platform::CancellationToken t, UploadProgressFn p) -> Task<void> {
      ++calls;
      startedAt.push_back(platform::clock().steadyNow());
      token = t;
      progress = p;
      current = std::make_shared<platform::Completer<void>>();
      return current->task();
    };
  }
  void succeed() { current->complete(); }
  void fail(std::exception_ptr e) { current->fail(e); }
};

class MediaUploadQueueTest : public ::testing::Test {
 protected:
  MediaUploadQueueNotifier& queue() { return platform::state::notifierOf(container_, mediaUploadQueueProvider); }
  const MediaUploadJobList& jobs() { return container_.read(mediaUploadQueueProvider); }
  // Looks in the published list, not in the queue's inner state, so a debounced change shows here
  // only after its timer has fired. The result is a copy and does not follow later changes; a
  // pruned job gives nullopt.
  std::optional<MediaUploadJobState> job(const std::string& id) {
    for (const auto& j : jobs())
      if (j.id == id) return j;
    return std::nullopt;
  }
  // Runs what is ready without moving the time, so the delays counted afterwards stay exact.
  void settle() { clock_.flush(); }

  // Declared before the container and so destroyed after it: the container is torn down while the
  // fake clock is still in place.
  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
};

TEST_F(MediaUploadQueueTest, JobsRunOneAtATimeInOrder) {
  ManualWork a, b;
  // The paths need not exist, since the manual work never opens a file.
  const auto idA = queue().enqueue("c1", MediaUploadKind::image, "a.jpg", "/nope/a.jpg", std::nullopt, a.work());
  const auto idB = queue().enqueue("c1", MediaUploadKind::image, "b.jpg", "/nope/b.jpg", std::nullopt, b.work());
  // An idle queue starts the first job before enqueue returns.
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  // The second job changes the list while the first is running, and that change waits for the
  // publish timer.
  clock_.advance(kMinPublish);
  ASSERT_TRUE(job(idB));
  EXPECT_EQ(job(idA)->phase, MediaUploadPhase::preparing);
  EXPECT_EQ(job(idB)->phase, MediaUploadPhase::queued);
  a.succeed();
  settle();
  EXPECT_EQ(job(idA)->phase, MediaUploadPhase::completed);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(queue().completedCount(), 1);
  // No time passes between the two endings, so both jobs are due for pruning at the same instant.
  b.succeed();
  settle();
  EXPECT_EQ(queue().completedCount(), 2);
  // Ended jobs leave the list 4 s after they ended.
  clock_.advance(3999ms);
  EXPECT_EQ(jobs().size(), 2u);
  clock_.advance(1ms);
  // The prune happens at 4000 ms, but the shorter list is published with a delay.
  clock_.advance(kMinPublish);
  EXPECT_TRUE(jobs().empty());
}

TEST_F(MediaUploadQueueTest, TransientFailuresRetryAfterOneAndAHalfThenThreeSeconds) {
  ManualWork w;
  int errors = 0;
  std::string text;
  MediaUploadEnqueueOptions o;
  o.onError = [&](std::exception_ptr, const std::string& t) {
    ++errors;
    text = t;
  };
  const auto id = queue().enqueue("c1", MediaUploadKind::file, "f.bin", "/nope/f.bin", std::nullopt, w.work(), o);
  // The clock has not moved since enqueue, so the first attempt, its failure and the start of the
  // 1.5 s wait all fall on t0.
  const auto t0 = platform::clock().steadyNow();
  w.fail(std::make_exception_ptr(httpFailure(503)));
  settle();
  clock_.advance(1499ms);
  EXPECT_EQ(w.calls, 1);
  clock_.advance(1ms);
  ASSERT_EQ(w.calls, 2);
  EXPECT_EQ(job(id)->phase, MediaUploadPhase::preparing);
  // A conflict is retried like a server error.
  w.fail(std::make_exception_ptr(httpFailure(409)));
  settle();
  clock_.advance(3000ms);
  ASSERT_EQ(w.calls, 3);
  EXPECT_EQ(w.startedAt[1] - t0, 1500ms);
  EXPECT_EQ(w.startedAt[2] - w.startedAt[1], 3000ms);
  // A third 500 is still transient by kind, but the attempts are used up, so the job fails.
  // onError runs for this final failure only, not for the two before it.
  w.fail(std::make_exception_ptr(httpFailure(500)));
  settle();
  clock_.advance(kMinPublish);
  EXPECT_EQ(w.calls, 3);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(job(id)->phase, MediaUploadPhase::failed);
  EXPECT_FALSE(text.empty());
}

TEST_F(MediaUploadQueueTest, PermanentFailureFailsAtOnceAndWaitSaysFailed) {
  ManualWork w;
  auto wait = queue().enqueueAndWait("c1", MediaUploadKind::file, "f", "/nope/f", std::nullopt, w.work());
  w.fail(std::make_exception_ptr(httpFailure(413)));
  settle();
  // Checked before blockOn and without advancing the clock: a retry would have left the wait open
  // for at least 1.5 s.
  ASSERT_TRUE(wait.isDone());
  EXPECT_EQ(platform::blockOn(std::move(wait)), MediaUploadWaitResult::failed);
  EXPECT_EQ(w.calls, 1);
}

TEST_F(MediaUploadQueueTest, CancelQueuedAndRunningJobs) {
  ManualWork a, b;
  auto waitA = queue().enqueueAndWait("c1", MediaUploadKind::image, "a", "/nope/a", std::nullopt, a.work());
  auto waitB = queue().enqueueAndWait("c1", MediaUploadKind::image, "b", "/nope/b", std::nullopt, b.work());
  // Both jobs must be in the published list before their ids can be read by position; the list
  // keeps the order of enqueueing.
  clock_.advance(kMinPublish);
  ASSERT_EQ(jobs().size(), 2u);
  const auto idB = jobs()[1].id;
  queue().cancel(idB);  // queued: cancelled at once, never started
  settle();
  EXPECT_EQ(job(idB)->phase, MediaUploadPhase::cancelled);
  ASSERT_TRUE(waitB.isDone());
  EXPECT_EQ(platform::blockOn(std::move(waitB)), MediaUploadWaitResult::cancelled);
  // The running job's token is cancelled; it stays the running job until its work ends.
  const auto idA = jobs()[0].id;
  queue().cancelActiveForConversation("c1");
  EXPECT_TRUE(a.token.isCancelled());
  // A 503 would normally bring a second attempt. With the token cancelled the same error ends the
  // job as cancelled, and the call count stays at 1.
  a.fail(std::make_exception_ptr(httpFailure(503)));
  settle();
  EXPECT_EQ(platform::blockOn(std::move(waitA)), MediaUploadWaitResult::cancelled);
  EXPECT_EQ(a.calls, 1);
  // The running job's end moves the queue on, yet the job cancelled while queued is not started.
  EXPECT_EQ(b.calls, 0);
  queue().cancel(idA);  // ended: ignored
  queue().cancel("no-such-job");
  EXPECT_EQ(job(idA)->phase, MediaUploadPhase::cancelled);
}

TEST_F(MediaUploadQueueTest, CancelDuringTheRetryWaitStopsTheJob) {
  ManualWork w;
  auto wait = queue().enqueueAndWait("c1", MediaUploadKind::image, "a", "/nope/a", std::nullopt, w.work());
  w.fail(std::make_exception_ptr(httpFailure(502)));
  // From here the job sits in its retry wait with no work running, so cancelling has no attempt to
  // stop, only the pending one.
  settle();
  queue().cancel(jobs()[0].id);
  // Well past the 1.5 s delay: a retry that was still armed would show as a second call.
  clock_.advance(5s);
  EXPECT_EQ(w.calls, 1);
  EXPECT_EQ(platform::blockOn(std::move(wait)), MediaUploadWaitResult::cancelled);
}

TEST_F(MediaUploadQueueTest, ForegroundKeyOnlyOnAnIdleQueue) {
  ManualWork a, b;
  // The first job meets an idle queue and keeps its key; the second finds it running and loses the
  // key it was given.
  queue().enqueue("media-bank", MediaUploadKind::image, "a", "/nope/a", std::string("media-bank"), a.work());
  queue().enqueue("media-bank", MediaUploadKind::image, "b", "/nope/b", std::string("media-bank"), b.work());
  settle();
  clock_.advance(kMinPublish);
  EXPECT_EQ(jobs()[0].foregroundKey, "media-bank");
  EXPECT_EQ(jobs()[1].foregroundKey, std::nullopt);
  EXPECT_TRUE(queue().hasActiveLocalPath("/nope/a", "media-bank"));
  EXPECT_FALSE(queue().hasActiveLocalPath("/nope/a", "c1"));
  // Takes the key away without ending the job, which is completed further down as usual.
  queue().sendToBackground(jobs()[0].id);
  clock_.advance(kMinPublish);
  EXPECT_EQ(jobs()[0].foregroundKey, std::nullopt);
  a.succeed();
  settle();
  b.succeed();
  settle();
  // After the queue went idle a new batch counts from 0 again.
  ManualWork c;
  // No time has passed since the two jobs ended, so they are not pruned yet. The count returns to
  // 0 because a new batch begins, not because the old jobs left the list.
  queue().enqueue("c1", MediaUploadKind::image, "c", "/nope/c", std::string("c1"), c.work());
  EXPECT_EQ(queue().completedCount(), 0);
}

TEST_F(MediaUploadQueueTest, ProgressPublishesPhaseChangesAtOnceAndTheRestDebounced) {
  ManualWork w;
  const auto id = queue().enqueue("c1", MediaUploadKind::video, "v.mp4", "/nope/v.mp4", std::nullopt, w.work());
  settle();
  // The first speed sample: 0 bytes at this instant. The total is given once here and kept when
  // later reports pass nullopt.
  w.progress(MediaUploadPhase::uploading, 0.0, 1000000);
  EXPECT_EQ(job(id)->phase, MediaUploadPhase::uploading);  // a phase change goes out at once
  EXPECT_EQ(job(id)->bytesTotal, 1000000);
  // Comes 0 ms after the first sample, so it moves the progress but not the speed.
  w.progress(MediaUploadPhase::uploading, 0.2, std::nullopt);
  EXPECT_EQ(job(id)->progress, 0.0);  // a fraction waits for the coalescing timer
  clock_.advance(119ms);
  EXPECT_EQ(job(id)->progress, 0.0);
  clock_.advance(1ms);
  EXPECT_EQ(job(id)->progress, 0.2);
  // Speed: samples closer than 350 ms are skipped; later ones are smoothed.
  EXPECT_EQ(job(id)->bytesPerSecond, std::nullopt);
  clock_.advance(500ms);
  // 119 + 1 + 500 = 620 ms after the first sample, and 0.4 of 1000000 bytes, which gives about
  // 645161 bytes per second. As the first measured value it is taken unsmoothed.
  w.progress(MediaUploadPhase::uploading, 0.4, std::nullopt);  // 400000 bytes in 620 ms
  clock_.advance(200ms);
  w.progress(MediaUploadPhase::uploading, 0.5, std::nullopt);  // too close: ignored for speed
  clock_.advance(kMinPublish);
  ASSERT_TRUE(job(id)->bytesPerSecond);
  EXPECT_NEAR(*job(id)->bytesPerSecond, 400000 / 0.62, 1.0);
  clock_.advance(1000ms);
  // The skipped 0.5 did not move the baseline, so the span is 200 + 400 + 1000 = 1600 ms. That
  // gives 312500 bytes per second, blended as 0.55 of the old value and 0.45 of the new: about
  // 495464.
  w.progress(MediaUploadPhase::uploading, 0.9, std::nullopt);  // 500000 bytes (from 0.4) in 1600 ms
  clock_.advance(kMinPublish);
  EXPECT_NEAR(*job(id)->bytesPerSecond, 400000 / 0.62 * 0.55 + 500000 / 1.6 * 0.45, 1.0);
  // Leaving the uploading phase publishes at once and drops the speed.
  w.progress(MediaUploadPhase::finalizing, 1.0, std::nullopt);
  EXPECT_EQ(job(id)->bytesPerSecond, std::nullopt);
  EXPECT_EQ(job(id)->sentBytes(), 1000000);
  w.succeed();
  settle();
  // A change of phase would normally be published at once; an ended job takes none.
  w.progress(MediaUploadPhase::uploading, 0.1, std::nullopt);  // after the end: ignored
  clock_.advance(kMinPublish);
  EXPECT_EQ(job(id)->phase, MediaUploadPhase::completed);
}

TEST_F(MediaUploadQueueTest, AVideoInPreparationSlowsPublishingTo350ms) {
  ManualWork w;
  const auto id = queue().enqueue("c1", MediaUploadKind::video, "v.mp4", "/nope/v.mp4", std::nullopt, w.work());
  settle();
  // The job is already preparing, so this is a mere fraction and has to wait for the timer, here
  // 350 ms instead of 120 ms.
  w.progress(MediaUploadPhase::preparing, 0.3, std::nullopt);
  clock_.advance(349ms);
  EXPECT_EQ(job(id)->progress, 0.0);
  clock_.advance(1ms);
  EXPECT_EQ(job(id)->progress, 0.3);
  w.succeed();
  settle();
}

TEST_F(MediaUploadQueueTest, AnUploadCancellationErrorCountsAsCancelled) {
  ManualWork w;
  auto wait = queue().enqueueAndWait("c1", MediaUploadKind::image, "a", "/nope/a", std::nullopt, w.work());
  // Thrown and caught only to obtain the exception pointer. The job's token is never cancelled
  // here, so the error alone makes the result cancelled.
  try {
    throwUploadCancelled();
  } catch (...) {
    w.fail(std::current_exception());
  }
  settle();
  EXPECT_EQ(platform::blockOn(std::move(wait)), MediaUploadWaitResult::cancelled);
  EXPECT_EQ(w.calls, 1);
}

}  // namespace
}  // namespace vantrel
