/*
 * Runs upload jobs one after another and publishes their progress as notifier state. Each job
 * lives in two places joined by its id: the visible record in state(), and the closures in
 * pending_ until its turn comes. enqueue fills both and starts drain when no loop is running;
 * drain then takes jobs from the front, awaits each one and writes phases back through patch. A
 * failed job is recorded and the loop moves on to the next.
 */
#include "application/core/chat/composer/media/media_upload_queue.h"

#include <glib.h>

#include "platform/async/clock.h"
#include "platform/async/guarded.h"

namespace vantrel::composer_media {

// Only the three names tested are told apart; "image" and unknown types alike become image.
MediaUploadKind uploadKindOf(const std::string& type) {
  if (type == "video") return MediaUploadKind::video;
  if (type == "audio") return MediaUploadKind::audio;
  if (type == "file") return MediaUploadKind::file;
  return MediaUploadKind::image;
}

std::vector<MediaUploadJobState> MediaUploadQueueNotifier::build() { return {}; }

std::string MediaUploadQueueNotifier::enqueue(std::string conversationId, MediaUploadKind kind, std::string fileName,
                                              std::string localPath,
                                              std::function<platform::Task<void>(MediaUploadProgress)> run,
                                              std::function<void()> onComplete,
                                              std::function<void(std::exception_ptr)> onError) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          platform::clock().wallNow().time_since_epoch())
                          .count();
  // The list size keeps ids apart within one microsecond: finished jobs stay in the list, so two
  // quick calls end in "_0" and "_1".
  const std::string id = std::to_string(micros) + "_" + std::to_string(state().size());
  auto jobs = state();
  jobs.push_back({id, std::move(conversationId), kind, std::move(fileName), std::move(localPath)});
  setState(std::move(jobs));
  pending_.push_back({id, std::move(run), std::move(onComplete), std::move(onError)});
  // The flag is set before drain starts, so a job enqueued while another runs only joins pending_
  // and does not start a second loop.
  if (!draining_) {
    draining_ = true;
    auto t = drain();
    t.guardCoroutine(lifetime());
    t.detach();
  }
  return id;
}

// Finished, failed and cancelled records do not match, so the same file can be queued again after
// its job ended.
bool MediaUploadQueueNotifier::hasActiveLocalPath(const std::string& path, const std::string& conversationId) const {
  for (const auto& j : state())
    if (j.isActive() && j.localPath == path && j.conversationId == conversationId) return true;
  return false;
}

// Edits a copy and publishes the whole list through setState. An unknown id leaves the records
// unchanged.
void MediaUploadQueueNotifier::patch(const std::string& id, const std::function<void(MediaUploadJobState&)>& fn) {
  auto jobs = state();
  for (auto& j : jobs)
    if (j.id == id) fn(j);
  setState(std::move(jobs));
}

platform::Task<void> MediaUploadQueueNotifier::drain() {
  while (!pending_.empty()) {
    // The job is moved out before the await, because enqueue may add to pending_ while this one is
    // suspended.
    Job job = std::move(pending_.front());
    pending_.pop_front();
    const std::string id = job.id;
    patch(id, [](MediaUploadJobState& j) {
      j.phase = MediaUploadPhase::preparing;
      j.progress = 0.0;
    });
    MediaUploadProgress progress = [this, id, life = lifetime()](MediaUploadPhase phase, double fraction) {
      // The upload may hold this callback longer than the notifier lives; the lifetime check must
      // come before patch touches this.
      if (life.expired()) return;
      patch(id, [&](MediaUploadJobState& j) {
        j.phase = phase;
        j.progress = fraction;
      });
    };
    std::exception_ptr failure;
    try {
      auto t = job.run(progress);
      co_await platform::guarded(*this, std::move(t));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      // The record is completed before onComplete runs, so the callback sees an inactive job and
      // may queue the same path again.
      patch(id, [](MediaUploadJobState& j) {
        j.phase = MediaUploadPhase::completed;
        j.progress = 1.0;
      });
      if (job.onComplete) job.onComplete();
    } else {
      // Stays as the error text when the thrown value is not a std::exception.
      std::string what = "upload failed";
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      g_message("MediaUploadQueue job %s failed: %s", id.c_str(), what.c_str());
      patch(id, [&](MediaUploadJobState& j) {
        j.phase = MediaUploadPhase::failed;
        j.error = what;
      });
      if (job.onError) job.onError(failure);
    }
  }
  // No await lies between the empty test and this line, so on one thread a job cannot slip in and
  // find the flag still set.
  draining_ = false;
}

const platform::state::NotifierProvider<MediaUploadQueueNotifier> mediaUploadQueueProvider(
    {.name = "composerMediaUploadQueue", .scope = platform::state::Scope::session});

}  // namespace vantrel::composer_media
