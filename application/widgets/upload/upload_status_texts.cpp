/*
 * Turns upload jobs into the strings and small numbers that the progress views show. The badge
 * functions share one rule for the job they speak of, the first running one, else the first queued
 * one, so counter-checks between ring, subline and speed line agree. Results depend on the
 * arguments alone, except in pendingMediaUploadJob(), which also asks the SentMediaLocalRegistry
 * singleton for the message's local file.
 */
#include "application/widgets/upload/upload_status_texts.h"

#include <algorithm>
#include <cmath>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {
bool running(MediaUploadPhase p) {
  return p == MediaUploadPhase::preparing || p == MediaUploadPhase::uploading || p == MediaUploadPhase::finalizing;
}
std::string pct(double progress) { return std::to_string(uploadPercent(progress)) + "%"; }
}  // namespace

long long uploadPercent(double progress) { return std::llround(progress * 100.0); }

// Phases without wording of their own, and preparing anything but a video, leave the switch and
// end at the last line: a bare percent, or the waiting text when there is no progress.
std::string mediaUploadRowStatusText(const AppLocalizations& t, const MediaUploadJobState& job) {
  const auto& p = job.progress;
  switch (job.phase) {
    case MediaUploadPhase::queued:
      return t.pick("Waiting…", "Várakozás…");
    case MediaUploadPhase::preparing:
      if (job.kind == MediaUploadKind::video) {
        return p ? t.pick("Preparing video… ", "Videó előkészítése… ") + pct(*p)
                 : t.pick("Preparing video…", "Videó előkészítése…");
      }
      break;
    case MediaUploadPhase::uploading: {
      // An uploading job without progress reads as waiting, yet a known speed is still appended to
      // it.
      std::string text = p ? t.pick("Uploading… ", "Feltöltés… ") + pct(*p) : t.pick("Waiting…", "Várakozás…");
      const std::string speed = formatUploadSpeed(job.bytesPerSecond);
      if (!speed.empty()) text += " · " + speed;
      return text;
    }
    case MediaUploadPhase::finalizing:
      return t.pick("Finishing…", "Befejezés…");
    default:
      break;
  }
  return p ? pct(*p) : t.pick("Waiting…", "Várakozás…");
}

std::string mediaUploadBarLabel(const AppLocalizations& t, const MediaUploadJobState& job, const std::string& fallback,
                                int number, int total) {
  const auto& p = job.progress;
  if (job.phase == MediaUploadPhase::preparing) {
    std::string what;
    switch (job.kind) {
      case MediaUploadKind::image: what = t.pick("Preparing image…", "Kép előkészítése…"); break;
      case MediaUploadKind::video: what = t.pick("Preparing video…", "Videó előkészítése…"); break;
      default: what = t.pick("Preparing…", "Előkészítés…"); break;
    }
    return p ? what + " " + pct(*p) : what;
  }
  if (job.phase == MediaUploadPhase::finalizing) return t.pick("Finishing…", "Befejezés…");
  // The fallback is used only here: no progress, and neither preparing nor finalizing.
  if (!p) return fallback;
  // total is raised to at least 1 first, because std::clamp needs its lower bound not to exceed
  // the upper. Number 7 of 5 at 0.42 reads "Uploading 5/5 — 42%".
  total = std::max(total, 1);
  number = std::clamp(number, 1, total);
  return t.pick("Uploading ", "Feltöltés ") + std::to_string(number) + "/" + std::to_string(total) + " — " + pct(*p);
}

// Two passes, so a running job late in the list wins over a queued one before it. The job is
// returned as a copy and stays valid after the list changes.
std::optional<MediaUploadJobState> badgeActiveJob(const MediaUploadJobList& jobs) {
  for (const auto& j : jobs)
    if (running(j.phase)) return j;
  for (const auto& j : jobs)
    if (j.phase == MediaUploadPhase::queued) return j;
  return std::nullopt;
}

// Follows the order of badgeActiveJob(). A running job without progress counts as 0, and a list
// with nothing running or queued counts as complete, 1.0.
double badgeActiveProgress(const MediaUploadJobList& jobs) {
  for (const auto& j : jobs)
    if (running(j.phase)) return std::clamp(j.progress.value_or(0.0), 0.0, 1.0);
  for (const auto& j : jobs)
    if (j.phase == MediaUploadPhase::queued) return 0.0;
  return 1.0;
}

double badgeCollapsedProgress(const MediaUploadJobList& jobs) {
  if (jobs.empty()) return 0.0;
  // 0.374 * 50 = 18.7 rounds to 19 and gives 0.38, so small progress changes often leave the value
  // the same. The empty list is handled above, as badgeActiveProgress() would report it as 1.0.
  return std::round(badgeActiveProgress(jobs) * 50.0) / 50.0;
}

// The percent comes from the caller's progress, not from the job. Byte counts replace it while
// uploading or finalizing, provided the total is known and positive, the sent amount is known and
// the formatter returns text.
std::string badgePhaseSubline(const MediaUploadJobList& jobs, double progress) {
  const auto job = badgeActiveJob(jobs);
  const std::string p = std::to_string(uploadPercent(progress));
  if (!job) return p + "%";
  switch (job->phase) {
    case MediaUploadPhase::uploading:
    case MediaUploadPhase::finalizing: {
      const auto sent = job->sentBytes();
      if (job->bytesTotal && *job->bytesTotal > 0 && sent) {
        const std::string bytes = formatUploadByteProgress(*sent, *job->bytesTotal);
        if (!bytes.empty()) return bytes;
      }
      return job->phase == MediaUploadPhase::uploading ? "Up " + p + "%" : "Finishing";
    }
    case MediaUploadPhase::preparing: return "Prep " + p + "%";
    case MediaUploadPhase::queued: return "Wait";
    default: return p + "%";
  }
}

std::string badgeSpeedLine(const MediaUploadJobList& jobs) {
  const auto job = badgeActiveJob(jobs);
  if (!job || job->phase != MediaUploadPhase::uploading) return {};
  return formatUploadSpeed(job->bytesPerSecond);
}

BadgeRingStyle badgeRingStyle(const MediaUploadJobList& jobs) {
  const auto job = badgeActiveJob(jobs);
  if (!job) return BadgeRingStyle::idle;
  if (job->phase == MediaUploadPhase::preparing && job->kind == MediaUploadKind::video) return BadgeRingStyle::preparingVideo;
  if (job->phase == MediaUploadPhase::uploading || job->phase == MediaUploadPhase::finalizing) return BadgeRingStyle::uploading;
  // Queued jobs and the preparing of anything but a video end here and look idle.
  return BadgeRingStyle::idle;
}

std::string badgeCounter(int completedCount, std::size_t activeJobs) {
  if (activeJobs == 0) return "0/0";
  // The current job is the one after the completed ones: 1 completed and 4 active give "2/5".
  return std::to_string(completedCount + 1) + "/" + std::to_string(completedCount + static_cast<int>(activeJobs));
}

std::string panelCountChip(const MediaUploadJobList& jobs) {
  const auto runningCount = std::count_if(jobs.begin(), jobs.end(), [](const auto& j) { return running(j.phase); });
  if (runningCount == 0) return std::to_string(jobs.size());
  return std::to_string(runningCount) + "/" + std::to_string(jobs.size());
}

// Matches from strongest to weakest evidence. An equal outbox id or local path returns at once; an
// equal file key is only remembered; if neither turns up, the conversation's sole active job is
// taken. With two or more active jobs the guess would be ambiguous, so the result is none.
std::optional<MediaUploadJobState> pendingMediaUploadJob(const std::string& conversationId,
                                                         const MediaUploadJobList& jobs, const Message& message) {
  if (!message.pending || message.failed) return std::nullopt;
  const std::string url = message.media ? message.media->url : std::string();
  const auto local = SentMediaLocalRegistry::instance().lookup(url, message.id);
  const std::optional<std::string> mediaName = message.media ? message.media->name : std::nullopt;
  const auto localKey = mediaUploadFileKey(local);
  const auto nameKey = mediaUploadFileKey(mediaName);
  std::optional<MediaUploadJobState> candidate;
  for (const auto& j : jobs) {
    if (!j.isActive() || j.conversationId != conversationId) continue;
    if (j.outboxId && *j.outboxId == message.id) return j;
    if (local && *local == j.localPath) return j;
    // Keeps the first key match but goes on scanning, since a later job may still match by id or
    // path.
    if (candidate) continue;
    const auto pathKey = mediaUploadFileKey(j.localPath);
    const auto fileKey = mediaUploadFileKey(j.fileName);
    // Both keys must be present. Comparing the optionals directly would make two missing keys
    // equal and tie the message to an unrelated job.
    auto same = [](const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; };
    // Paths and names are also compared crosswise, so a job can match when only one of the two is
    // known on either side.
    if (same(pathKey, localKey) || same(fileKey, nameKey) || same(pathKey, nameKey) || same(fileKey, localKey)) candidate = j;
  }
  if (candidate) return candidate;
  const auto active = activeChatUploadJobs(jobs, conversationId);
  if (active.size() == 1) return active.front();
  return std::nullopt;
}

}  // namespace vantrel
