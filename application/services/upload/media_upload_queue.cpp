/*
 * Runs the account's uploads one after another and publishes their progress. enqueue adds a Job to
 * jobs_ and starts drain, a single loop that takes the first queued job, awaits runJob and looks
 * again. runJob drives the phases, retries and end handlers, while the work reports back through
 * progressCallback into onProgress. Listeners see copies made by flush, at once through publishNow
 * or gathered through publishDebounced. An ended job keeps its final phase in the list until its
 * prune timer removes it.
 */
#include "application/services/upload/media_upload_queue.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "application/core/errors/api_error_message.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"

namespace vantrel {

using platform::Task;
using Clock = std::chrono::steady_clock;

// The queue's mutable record of one upload. The list, the running coroutine and the prepared
// callbacks share it by pointer, so it can outlive its removal from jobs_; listeners get only a
// snapshot.
struct MediaUploadQueueNotifier::Job {
  std::string id;
  std::string fileName;
  std::optional<std::string> foregroundKey;
  std::string conversationId;
  std::string localPath;
  std::optional<std::string> outboxId;
  MediaUploadKind kind = MediaUploadKind::file;
  // Fraction of the current phase, not of the whole job: each attempt sets it back to 0, and it
  // stays empty until the first attempt begins.
  std::optional<double> progress;
  std::optional<std::int64_t> bytesTotal;
  std::optional<double> bytesPerSecond;
  // The last speed sample, a time and the bytes sent by then. The two fields are set and cleared
  // together, as updateSpeed needs both to measure a difference.
  std::optional<Clock::time_point> lastSampleAt;
  std::optional<std::int64_t> lastSampleBytes;
  MediaUploadPhase phase = MediaUploadPhase::queued;
  // Stays set once the user cancels, while the source below is replaced for each retry.
  bool cancelRequested = false;
  std::shared_ptr<platform::CancellationSource> cancel = std::make_shared<platform::CancellationSource>();
  MediaUploadWork run;
  std::function<void()> onComplete;
  MediaUploadErrorFn onError;
  // Set only for jobs that come through enqueueAndWait; markCancelled resolves it directly,
  // because a cancelled job calls neither onComplete nor onError.
  std::shared_ptr<platform::Completer<MediaUploadWaitResult>> waitCompleter;

  MediaUploadJobState snapshot() const {
    return {id, fileName, foregroundKey, conversationId, localPath, outboxId, kind, progress, bytesTotal, bytesPerSecond,
            phase};
  }
  void clearSpeed() {
    bytesPerSecond.reset();
    lastSampleAt.reset();
    lastSampleBytes.reset();
  }
};

MediaUploadJobList MediaUploadQueueNotifier::build() {
  // The timers' callbacks hold a bare this, so they are stopped when the notifier is disposed.
  ref().onDispose([this] {
    publishTimer_.cancel();
    pruneTimers_.clear();
    // The account is gone: its uploads stop with it.
    for (auto& j : jobs_) {
      if (isActiveUploadPhase(j->phase)) j->cancel->cancel();
    }
  });
  return {};
}

std::shared_ptr<MediaUploadQueueNotifier::Job> MediaUploadQueueNotifier::find(const std::string& jobId) const {
  for (const auto& j : jobs_)
    if (j->id == jobId) return j;
  return nullptr;
}

std::string MediaUploadQueueNotifier::enqueue(std::string conversationId, MediaUploadKind kind, std::string fileName,
                                              std::string localPath, std::optional<std::string> foregroundKey,
                                              MediaUploadWork run, MediaUploadEnqueueOptions options) {
  // Taken before the new job is added, so it tells whether the queue was idle. The completed count
  // covers one busy stretch: three files queued together count up to 3, and the first file queued
  // after all have ended starts again from 0.
  const bool anyActive =
      std::any_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return isActiveUploadPhase(j->phase); });
  if (anyActive) foregroundKey.reset();  // only an idle queue gives a job the foreground
  else completedCount_ = 0;
  auto job = std::make_shared<Job>();
  job->id = std::to_string(g_get_real_time()) + "_" + std::to_string(jobs_.size());
  job->fileName = std::move(fileName);
  job->foregroundKey = std::move(foregroundKey);
  job->conversationId = std::move(conversationId);
  job->localPath = std::move(localPath);
  job->outboxId = std::move(options.outboxId);
  job->kind = kind;
  std::error_code ec;
  // The error_code form keeps a missing file from throwing here; the total then stays unknown, as
  // it does for an empty file, until a progress report brings one.
  const auto size = std::filesystem::file_size(job->localPath, ec);
  if (!ec && size >= 1) job->bytesTotal = static_cast<std::int64_t>(size);
  job->run = std::move(run);
  job->onComplete = std::move(options.onComplete);
  job->onError = std::move(options.onError);
  job->waitCompleter = std::move(options.waitCompleter);
  jobs_.push_back(job);
  publishDebounced();
  startDrain();
  return job->id;
}

// A plain function, not a coroutine: the job is queued before it returns, even if the caller
// awaits the result later. The returned task ends through one of three ways: onComplete gives
// success, onError gives failed, and markCancelled gives cancelled through the shared completer.
Task<MediaUploadWaitResult> MediaUploadQueueNotifier::enqueueAndWait(std::string conversationId, MediaUploadKind kind,
                                                                     std::string fileName, std::string localPath,
                                                                     std::optional<std::string> foregroundKey,
                                                                     MediaUploadWork run,
                                                                     MediaUploadWaitOptions options) {
  auto completer = std::make_shared<platform::Completer<MediaUploadWaitResult>>();
  auto result = completer->task();
  MediaUploadEnqueueOptions o;
  o.outboxId = std::move(options.outboxId);
  o.waitCompleter = completer;
  // The caller's own handler runs before the waiter is released, so its effects are in place when
  // the awaiting code goes on.
  o.onComplete = [completer, cb = std::move(options.onComplete)] {
    if (cb) cb();
    completer->complete(MediaUploadWaitResult::success);
  };
  o.onError = [completer, cb = std::move(options.onError)](std::exception_ptr e, const std::string& text) {
    if (cb) cb(e, text);
    completer->complete(MediaUploadWaitResult::failed);
  };
  enqueue(std::move(conversationId), kind, std::move(fileName), std::move(localPath), std::move(foregroundKey),
          std::move(run), std::move(o));
  if (options.onQueued) options.onQueued();
  return result;
}

bool MediaUploadQueueNotifier::isCancelled(const Job& job) const {
  return job.cancelRequested || job.phase == MediaUploadPhase::cancelled || job.cancel->isCancelled();
}

// Can run twice for one job: first from cancel, then from runJob when the stopped work returns.
// The isCompleted check keeps the waiter from being answered a second time, and the state is
// published before the waiter learns of it.
void MediaUploadQueueNotifier::markCancelled(const std::shared_ptr<Job>& job) {
  job->phase = MediaUploadPhase::cancelled;
  publishNow();
  schedulePrune(job->id);
  if (job->waitCompleter && !job->waitCompleter->isCompleted()) job->waitCompleter->complete(MediaUploadWaitResult::cancelled);
}

// Shows the job as cancelled at once, without waiting for its work to stop. If the job is running,
// drain still awaits that work, so the next job starts only after it has returned. Unknown and
// already ended jobs are ignored.
void MediaUploadQueueNotifier::cancel(const std::string& jobId) {
  auto job = find(jobId);
  if (!job || !isActiveUploadPhase(job->phase)) return;
  job->cancelRequested = true;
  if (!job->cancel->isCancelled()) job->cancel->cancel();
  markCancelled(job);
  startDrain();
}

void MediaUploadQueueNotifier::cancelActiveForConversation(const std::string& conversationId) {
  // The ids are gathered first, so nothing that a cancel sets off can disturb the walk over jobs_.
  std::vector<std::string> ids;
  for (const auto& j : jobs_)
    if (isActiveUploadPhase(j->phase) && j->conversationId == conversationId) ids.push_back(j->id);
  for (const auto& id : ids) cancel(id);
}

void MediaUploadQueueNotifier::sendToBackground(const std::string& jobId) {
  auto job = find(jobId);
  if (!job || !isActiveUploadPhase(job->phase)) return;
  job->foregroundKey.reset();
  publishDebounced();
}

bool MediaUploadQueueNotifier::hasActiveLocalPath(const std::string& localPath, const std::string& conversationId) const {
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) {
    return isActiveUploadPhase(j->phase) && j->localPath == localPath && j->conversationId == conversationId;
  });
}

void MediaUploadQueueNotifier::startDrain() {
  if (draining_) return;
  scope_.spawn([this]() -> Task<void> { return drain(); });
}

Task<void> MediaUploadQueueNotifier::drain() {
  // Checked again here because startDrain only tests the flag: two calls could each spawn a drain
  // before either has set it.
  if (draining_) co_return;
  draining_ = true;
  std::exception_ptr failure;
  try {
    for (;;) {
      std::shared_ptr<Job> next;
      // Searches from the front after each job, so jobs added or cancelled during the last upload
      // are taken into account.
      for (const auto& j : jobs_) {
        if (j->phase == MediaUploadPhase::queued) {
          next = j;
          break;
        }
      }
      if (!next) break;
      auto t = runJob(next);
      co_await platform::guarded(*this, std::move(t));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  draining_ = false;
  if (failure) std::rethrow_exception(failure);
}

Task<void> MediaUploadQueueNotifier::runJob(std::shared_ptr<Job> job) {
  if (isCancelled(*job)) {
    markCancelled(job);
    co_return;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) {
      // Each retry gets its own source, put in place before the wait, so a cancel during the pause
      // ends the delay instead of waiting for it to run out.
      job->cancel = std::make_shared<platform::CancellationSource>();
      bool interrupted = false;
      try {
        // Grows with the attempt: 1500 ms before the second try (attempt 1) and 3000 ms before the
        // third (attempt 2).
        auto wait = platform::delay(kRetryStep * attempt, job->cancel->token());
        co_await platform::guarded(*this, std::move(wait));
      } catch (const platform::OperationCancelled&) {
        interrupted = true;
      }
      if (interrupted || isCancelled(*job)) {
        markCancelled(job);
        co_return;
      }
    }
    job->phase = MediaUploadPhase::preparing;
    job->progress = 0.0;
    job->clearSpeed();
    publishNow();

    std::exception_ptr failure;
    try {
      auto work = job->run(job->cancel->token(), progressCallback(job));
      co_await platform::guarded(*this, std::move(work));
    } catch (const platform::OwnerGone&) {
      // Not an upload failure: it leaves without a retry, a phase change or a call to the error
      // handler.
      throw;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      // Work that ran to its end despite a cancel still counts as cancelled, so it neither raises
      // the count nor calls onComplete.
      if (isCancelled(*job)) {
        markCancelled(job);
        co_return;
      }
      job->phase = MediaUploadPhase::completed;
      ++completedCount_;
      publishNow();
      if (job->onComplete) {
        // An exception from the handler is logged and the job stays completed; the upload itself
        // has succeeded and must not be tried again.
        try {
          job->onComplete();
        } catch (const std::exception& e) {
          g_warning("MediaUploadQueue: completion handler failed: %s", e.what());
        }
      }
      schedulePrune(job->id);
      co_return;
    }
    // Cancellation is tested before the transient check, or an upload stopped by the user could be
    // retried.
    if (isCancelled(*job) || isUploadCancellation(failure)) {
      markCancelled(job);
      co_return;
    }
    // With three attempts, attempts 0 and 1 may go round again; a transient error on attempt 2
    // falls through and fails the job, as does any other error on the first.
    if (isTransientUploadError(failure) && attempt < kAttempts - 1) continue;
    job->phase = MediaUploadPhase::failed;
    publishDebounced();
    if (job->onError) {
      try {
        job->onError(failure, apiErrorMessage(failure));
      } catch (const std::exception& e) {
        g_warning("MediaUploadQueue: error handler failed: %s", e.what());
      }
    }
    schedulePrune(job->id);
    co_return;
  }
}

// The work may keep this callback beyond the queue or the job, so it holds both weakly: the
// lifetime is tested before this is touched, and the job is locked for the length of the report.
UploadProgressFn MediaUploadQueueNotifier::progressCallback(const std::shared_ptr<Job>& job) {
  std::weak_ptr<void> life = lifetime();
  std::weak_ptr<Job> weakJob = job;
  return [this, life, weakJob](MediaUploadPhase phase, double fraction, std::optional<std::int64_t> total) {
    if (life.expired()) return;
    auto j = weakJob.lock();
    if (!j) return;
    onProgress(*j, phase, fraction, total);
  };
}

void MediaUploadQueueNotifier::onProgress(Job& job, MediaUploadPhase phase, double fraction,
                                          std::optional<std::int64_t> total) {
  // Reports that arrive after the job ended (a late body-progress signal) change nothing.
  if (isCancelled(job) || !isActiveUploadPhase(job.phase)) return;
  const bool phaseChanged = phase != job.phase;
  // Compared with the stored total before it is overwritten below; totals under 1 are treated as
  // unknown.
  const bool totalChanged = total && *total >= 1 && total != job.bytesTotal;
  if (phaseChanged && phase != MediaUploadPhase::uploading) job.clearSpeed();
  job.phase = phase;
  job.progress = fraction;
  if (total && *total > 0) job.bytesTotal = total;
  updateSpeed(job);
  if (phaseChanged || totalChanged) publishNow();
  else publishDebounced();
}

void MediaUploadQueueNotifier::updateSpeed(Job& job) {
  if (job.phase != MediaUploadPhase::uploading) {
    job.clearSpeed();
    return;
  }
  // Without a total, a fraction cannot be turned into bytes, so no speed is worked out.
  if (!job.bytesTotal || *job.bytesTotal <= 0) return;
  const double f = std::clamp(job.progress.value_or(0.0), 0.0, 1.0);
  const auto sent = static_cast<std::int64_t>(std::llround(f * static_cast<double>(*job.bytesTotal)));
  const auto now = platform::clock().steadyNow();
  // The first report of an upload only sets the starting point; a speed needs a second one.
  if (!job.lastSampleAt || !job.lastSampleBytes) {
    job.lastSampleAt = now;
    job.lastSampleBytes = sent;
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *job.lastSampleAt).count();
  // Reports closer than 350 ms keep the old sample, so short gaps add up until the interval is
  // long enough to measure.
  if (ms < kSpeedSampleGap.count()) return;
  const std::int64_t grown = sent - *job.lastSampleBytes;
  job.lastSampleAt = now;
  job.lastSampleBytes = sent;
  if (grown < 1) return;
  const double rate = static_cast<double>(grown) / (static_cast<double>(ms) / 1000.0);
  if (!std::isfinite(rate) || rate <= 0) return;
  // Smooths the shown speed. With 10,000,000 bytes in total, going from 0.10 to 0.15 in 500 ms is
  // 500,000 bytes, a rate of 1,000,000 per second; an earlier 2,000,000 then becomes 1,100,000 +
  // 450,000 = 1,550,000.
  job.bytesPerSecond = job.bytesPerSecond ? *job.bytesPerSecond * 0.55 + rate * 0.45 : rate;
}

void MediaUploadQueueNotifier::publishNow() {
  publishTimer_.cancel();
  flush();
}

void MediaUploadQueueNotifier::publishDebounced() {
  // A pending timer is left running rather than restarted, so a steady flow of reports cannot keep
  // putting off the publish. Its delay is the one chosen when it was armed.
  if (publishTimer_.isActive()) return;
  auto delay = kPublishDelay;
  const bool videoPrep = std::any_of(jobs_.begin(), jobs_.end(), [](const auto& j) {
    return j->kind == MediaUploadKind::video && j->phase == MediaUploadPhase::preparing;
  });
  if (videoPrep) delay = kPublishDelayVideoPrep;
  else if (ref().read(inAppKeyboardHostBoundProvider)) delay = kPublishDelayKeyboard;
  publishTimer_ = platform::Timer::once(delay, [this] { flush(); });
}

void MediaUploadQueueNotifier::flush() {
  // Drops a pending publish, since this one already carries every change made so far.
  publishTimer_.cancel();
  MediaUploadJobList next;
  next.reserve(jobs_.size());
  for (const auto& j : jobs_) next.push_back(j->snapshot());
  setState(std::move(next));
}

void MediaUploadQueueNotifier::schedulePrune(const std::string& jobId) {
  // Keyed by job id, so a job that is marked as ended twice has one entry, and the later call sets
  // the time of removal.
  pruneTimers_[jobId] = platform::Timer::once(kPruneDelay, [this, jobId] {
    const auto before = jobs_.size();
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                               [&](const auto& j) { return j->id == jobId && !isActiveUploadPhase(j->phase); }),
                jobs_.end());
    if (jobs_.size() != before) publishDebounced();
    pruneTimers_.erase(jobId);  // destroys this timer; nothing runs after it
  });
}

const platform::state::NotifierProvider<MediaUploadQueueNotifier> mediaUploadQueueProvider(
    {.name = "mediaUploadQueue", .scope = platform::state::Scope::session});

}  // namespace vantrel
