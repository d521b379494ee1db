/*
 * Drives the update snapshot from the first check to the exit that hands over to the updater.
 * build starts bootstrap, which fills in the installed and previous releases, starts the hourly
 * timer and runs the first check; a check may lead into startDownload, and installUpdate takes the
 * finished archive from there. The methods pass results to each other through the snapshot:
 * publish merges a set of changes into it, and failures end up there as a phase and a raw text.
 * Work that waits goes through guarded, and OwnerGone is passed on so that nothing publishes for a
 * notifier that is gone.
 */
#include "application/core/app_update/app_update_notifier.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <numeric>

#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/home_first_frame.h"
#include "application/core/shell/layout_mode.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using platform::Task;
using Phase = AppUpdatePhase;
using Changes = AppUpdateSnapshot::Changes;
using namespace std::chrono_literals;

namespace {

// Empty by default, in which case endProcess really exits. Setting an empty function restores
// that.
std::function<void(int)>& exitHook() {
  static std::function<void(int)> hook;
  return hook;
}

// Everything the user changed is on disk before the files under it are replaced.
void endProcess(int code) {
  if (auto& hook = exitHook()) return hook(code);
  platform::prefs::Preferences::instance().flushNow();
  // Takes the windows off the screen first, so none stays visible while exit handlers run.
  for (GList* l = gtk_window_list_toplevels(); l; l = l->next) gtk_widget_hide(GTK_WIDGET(l->data));
  std::exit(code);
}

std::shared_ptr<AppUpdateService> serviceOf(platform::state::Ref& ref) { return ref.read(appUpdateServiceProvider); }

// The snapshot carries the failure's own words; formatAppUpdateErrorMessage turns such wording
// into a sentence.
std::string failureText(const std::exception& e) { return e.what(); }

}  // namespace

void setAppUpdateExitForTesting(std::function<void(int)> exit) { exitHook() = std::move(exit); }

UpdatePlatform currentUpdatePlatform() {
  return isUbuntuTouchSession() ? UpdatePlatform::ubuntuTouch : UpdatePlatform::linux;
}

// Starts as false and corrects itself once the stored choice is read. The yield puts that read
// after build has returned, so setState does not run in the middle of building. Until then an
// automatic check sees automatic downloads as off.
bool AppUpdateAutoDownloadNotifier::build() {
  tasks_.spawn([this]() -> Task<void> {
    co_await platform::yieldToMain();
    const bool stored = platform::prefs::Preferences::instance().getBool(kAppUpdateAutoDownloadPref).value_or(false);
    if (stored != state()) setState(stored);
  });
  return false;
}

// Updates the state first, so listeners react at once, then stores the choice for the next start.
void AppUpdateAutoDownloadNotifier::setEnabled(bool enabled) {
  setState(enabled);
  platform::prefs::Preferences::instance().setBool(kAppUpdateAutoDownloadPref, enabled);
}

AppUpdateSnapshot AppUpdateNotifier::build() {
  // The timer's callback captures this, so it must not fire after disposal.
  ref().onDispose([this] { hourly_.cancel(); });
  bootPlatform_ = currentUpdatePlatform();
  tasks_.spawn([this]() -> Task<void> {
    co_await platform::yieldToMain();
    // Home's first frame first: the check's requests, and the card an offered update adds, can
    // come after it.
    auto firstFrame = afterHomeFirstFrame();
    co_await platform::guarded(*this, std::move(firstFrame));
    auto boot = bootstrap();
    co_await std::move(boot);
  });
  return AppUpdateSnapshot{};
}

// Runs once per build, in a fixed order: clean up, collect what is known about the installed and
// previous builds, publish it, then check. Publishing before the check matters because later
// decisions, such as the phase after a failed download, compare against installedBuildNumber.
Task<void> AppUpdateNotifier::bootstrap() {
  auto service = serviceOf(ref());
  const auto installed = AppUpdateService::readInstalledInfo();
  auto clean = service->cleanupInstalledDownloads(installed.buildNumber);
  co_await platform::guarded(*this, std::move(clean));
  // Only at start: the scripts of earlier launches, whose updaters ran before this build started.
  auto scripts = platform::runInWorker([] { update_files::clearPrivateDir(); });
  co_await platform::guarded(*this, std::move(scripts));
  std::optional<StoredInstallRelease> previous;
  if (auto db = ref().read(localDbInputProvider)) {
    auto load = db->loadPreUpdateRelease(std::string(updatePlatformName(bootPlatform_)));
    previous = co_await platform::guarded(*this, std::move(load));
  }
  std::optional<RemoteReleaseInfo> own;
  // Without a positive build number there is no release to ask for, and own stays empty.
  if (installed.buildNumber > 0) {
    auto fetch = service->fetchReleaseByBuildNumber(bootPlatform_, installed.buildNumber);
    own = co_await platform::guarded(*this, std::move(fetch));
  }
  // 0 stands for no skipped build; skipCurrentUpdate stores only positive numbers.
  const std::int64_t skipped = platform::prefs::Preferences::instance().getInt(kAppUpdateSkippedBuildPref).value_or(0);
  Changes c;
  c.installedBuildNumber = installed.buildNumber;
  c.installedLabel = installed.label;
  c.installedRelease = own;
  c.previousRelease = previous;
  c.skippedBuildNumber = skipped;
  publish(c);
  hourly_.cancel();
  // Goes through spawn because a timer cannot await. These are automatic checks, so one that falls
  // within five minutes of another check does nothing.
  hourly_ = platform::Timer::periodic(3600s, [this] { spawn(checkForUpdates(false)); });
  auto check = checkForUpdates(false);
  co_await std::move(check);
}

// Ends in one of three ways: no update, an offer, or an archive already on disk. A manual check
// reports its failure; an automatic one stays quiet and may start the download itself.
Task<void> AppUpdateNotifier::checkForUpdates(bool manual) {
  const UpdatePlatform platform = currentUpdatePlatform();
  const auto now = platform::clock().wallNow();
  // Comes before the manual test: even a check the user asks for must not overwrite the phase of a
  // running download.
  if (state().phase == Phase::downloading) co_return;
  // Automatic checks keep 300 seconds apart: after a check at 10:00:00, one at 10:04:59 returns
  // and one at 10:05:00 runs. Failed checks set lastCheckedAt too, so they also count.
  if (!manual && state().lastCheckedAt && now - *state().lastCheckedAt < 300s) co_return;
  publish({.phase = Phase::checking, .rollbackMode = false, .clearError = true});
  auto service = serviceOf(ref());
  try {
    const auto installed = AppUpdateService::readInstalledInfo();
    std::optional<StoredInstallRelease> previous;
    if (auto db = ref().read(localDbInputProvider)) {
      auto load = db->loadPreUpdateRelease(std::string(updatePlatformName(platform)));
      previous = co_await platform::guarded(*this, std::move(load));
    }
    auto resolve = service->resolveReleaseManifest(platform, installed.buildNumber);
    const ReleaseManifest manifest = co_await platform::guarded(*this, std::move(resolve));
    std::optional<std::string> digest;
    // The digest is read only on Ubuntu Touch; elsewhere the comparison below gets an empty
    // optional.
    if (platform == UpdatePlatform::ubuntuTouch) {
      auto read = service->readInstalledReleaseSha256();
      digest = co_await platform::guarded(*this, std::move(read));
    }
    const auto checkedAt = platform::clock().wallNow();
    // Facts common to every successful outcome; each branch adds its own phase and remote.
    Changes base;
    base.installedBuildNumber = installed.buildNumber;
    base.installedLabel = installed.label;
    base.installedRelease = manifest.installed;
    base.previousRelease = previous;
    base.lastCheckedAt = checkedAt;
    if (!manifest.latest) {
      Changes c = base;
      c.phase = Phase::upToDate;
      // Drops an offer from an earlier check, since there is no longer a release behind it.
      c.clearRemote = true;
      publish(c);
      co_return;
    }
    // The first argument is true only for a manual check on Ubuntu Touch. Where in-app download is
    // not allowed, update is false whatever the comparison says, so no offer is published.
    const bool update = AppUpdateService::isRemoteArtifactUpdate(manual && platform == UpdatePlatform::ubuntuTouch,
                                                                 installed.buildNumber, digest, *manifest.latest) &&
                        updatePlatformAllowsInAppDownload(platform);
    if (update) {
      // A verified archive from an earlier run skips the download. Both byte counts are set to the
      // full size so the progress reads as complete.
      auto find = service->findVerifiedLocalRelease(*manifest.latest);
      if (auto path = co_await platform::guarded(*this, std::move(find))) {
        Changes c = base;
        c.phase = Phase::downloadComplete;
        c.remote = *manifest.latest;
        c.localFilePath = *path;
        c.bytesReceived = manifest.latest->sizeBytes;
        c.totalBytes = manifest.latest->sizeBytes;
        publish(c);
        co_return;
      }
    } else {
      auto clean = service->cleanupInstalledDownloads(installed.buildNumber);
      co_await platform::guarded(*this, std::move(clean));
    }
    Changes c = base;
    c.phase = update ? Phase::updateAvailable : Phase::upToDate;
    if (update) c.remote = *manifest.latest;
    else c.clearRemote = true;
    publish(c);
    // Reads the state again after publishing instead of relying on update alone. A manual check
    // never starts a download, nor does a build the user skipped.
    if (update && !manual && ref().read(appUpdateAutoDownloadProvider) && state().phase == Phase::updateAvailable &&
        !state().offeredBuildSkipped()) {
      auto download = startDownload(false);
      co_await std::move(download);
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    const auto failedAt = platform::clock().wallNow();
    if (manual) {
      publish({.phase = Phase::error, .errorMessage = failureText(e), .lastCheckedAt = failedAt, .clearRemote = true});
      co_return;
    }
    // An automatic check that failed says nothing, and never that this build is the latest.
    Changes c;
    // Normally checking, set at the top. An offer from an earlier check comes back as
    // updateAvailable; without one the phase is idle. Any other phase was set by something else
    // during the awaits and is left alone.
    const Phase p = state().phase;
    if (p == Phase::error || p == Phase::checking || p == Phase::idle)
      c.phase = state().remote ? Phase::updateAvailable : Phase::idle;
    c.clearError = true;
    c.lastCheckedAt = failedAt;
    publish(c);
  }
}

// Downloads the offered release, or with rollback the previous one. Download failures are not
// thrown to the caller but written to the snapshot, so callers look at the state afterwards.
Task<void> AppUpdateNotifier::startDownload(bool rollback) {
  if (!updatePlatformAllowsInAppDownload(currentUpdatePlatform()) || state().phase == Phase::downloading) co_return;
  auto service = serviceOf(ref());
  std::optional<RemoteReleaseInfo> target;
  if (rollback) {
    if (!state().previousRelease) co_return;
    // The stored record only supplies the build number; the release to download is fetched anew
    // and may no longer exist.
    auto fetch = service->fetchReleaseByBuildNumber(currentUpdatePlatform(), state().previousRelease->buildNumber);
    target = co_await platform::guarded(*this, std::move(fetch));
    if (!target) {
      publish({.phase = Phase::error, .errorMessage = std::string("previous_build_not_found")});
      co_return;
    }
  } else {
    target = state().remote;
    if (!target) {
      auto fetch = service->fetchLatestRemoteRelease(currentUpdatePlatform());
      target = co_await platform::guarded(*this, std::move(fetch));
    }
    if (!target) co_return;
  }
  // Speed samples of an earlier download must not shape this one's time left.
  samples_.clear();
  lastSampleAt_.reset();
  lastSampleBytes_ = 0;
  resumeFlag_ = false;
  // Starts from the bytes already on disk, so a resumed download does not fall back to zero. The
  // old file path is cleared, or installUpdate could take the previous archive for this one.
  publish({.phase = Phase::downloading,
           .remote = *target,
           .rollbackMode = rollback,
           .bytesReceived = service->partialDownloadBytes(*target),
           .totalBytes = target->sizeBytes > 0 ? target->sizeBytes : 0,
           .clearError = true,
           .clearEta = true,
           .clearLocalFile = true});
  // A copy, because the snapshot's remote can change while the download runs.
  const RemoteReleaseInfo release = *target;
  // The progress callback holds a plain this and may be called after the notifier is gone; the
  // weak pointer tells it to do nothing then.
  std::weak_ptr<void> alive = lifetime();
  auto download = service->downloadRelease(
      [this, alive, release](std::int64_t received, std::int64_t total) {
        if (!alive.expired()) progressStep(release, received, total);
      },
      release);
  try {
    const std::string path = co_await platform::guarded(*this, std::move(download));
    resumeFlag_ = false;
    publish({.phase = Phase::downloadComplete,
             .bytesReceived = state().totalBytes,
             .localFilePath = path,
             .clearEta = true});
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // Decides whether the offer survives the failure. With build 120 installed, a failed download
    // of 121 returns to updateAvailable; a failed rollback to 118 ends at upToDate and clears the
    // remote.
    const bool current = !rollback && state().remote && state().remote->buildNumber >= state().installedBuildNumber;
    const std::int64_t part = service->partialDownloadBytes(release);
    const auto* cancelled = dynamic_cast<const UpdateDownloadCancelled*>(&e);
    const bool userCancel = cancelled && cancelled->reason == "user";
    // Lets onAppLifecycleResumed continue later, but only if some bytes are there and more are
    // missing, and the user did not cancel. With 400 of 1000 bytes it is true, with 1000 of 1000
    // false; an unknown size counts as more missing.
    resumeFlag_ = !userCancel && part >= 1 && (release.sizeBytes <= 0 || release.sizeBytes > part);
    Changes c;
    c.phase = current ? Phase::updateAvailable : Phase::upToDate;
    if (!current) c.clearRemote = true;
    // The user's own cancel is not an error; a cancel for another reason is shown like a failure.
    if (userCancel) c.clearError = true;
    else c.errorMessage = failureText(e);
    c.bytesReceived = part;
    c.totalBytes = release.sizeBytes > 0 ? release.sizeBytes : part;
    c.clearEta = true;
    c.clearLocalFile = true;
    publish(c);
  }
}

// Publishes the byte counts on each call, but measures speed at most once a second and derives the
// time left from the mean of up to six samples.
void AppUpdateNotifier::progressStep(const RemoteReleaseInfo& target, std::int64_t received, std::int64_t total) {
  if (total <= 0) total = target.sizeBytes;
  publish({.bytesReceived = received, .totalBytes = total});
  // Steady time, so an adjustment of the system clock cannot distort the speed.
  const auto now = platform::clock().steadyNow();
  // The first call only sets the baseline. Bytes left from an earlier attempt therefore never
  // count as speed.
  if (!lastSampleAt_) {
    lastSampleAt_ = now;
    lastSampleBytes_ = received;
    return;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastSampleAt_);
  // The baseline stays put, so short steps add up until a full second has passed. This also keeps
  // the division below away from zero.
  if (elapsed < 1s) return;
  const std::int64_t delta = received - lastSampleBytes_;
  lastSampleAt_ = now;
  lastSampleBytes_ = received;
  if (delta > 0) {
    // Bytes per second: 3,000,000 bytes in 1500 ms give 2,000,000. A second without progress adds
    // no sample, so the last average stands.
    samples_.push_back(static_cast<std::int64_t>(std::llround(static_cast<double>(delta) * 1000.0 / elapsed.count())));
    while (samples_.size() > 6) samples_.pop_front();
  }
  if (samples_.empty()) return;
  const double speed = std::accumulate(samples_.begin(), samples_.end(), 0.0) / static_cast<double>(samples_.size());
  if (speed > 0 && total > 0) {
    // With 10,000,000 bytes left at 2,000,000 per second this gives 5 seconds. Receiving more than
    // the total gives 0, not a negative time.
    publish({.eta = std::chrono::seconds(std::llround(static_cast<double>(std::max<std::int64_t>(0, total - received)) / speed))});
  } else {
    publish({.clearEta = true});
  }
}

void AppUpdateNotifier::cancelDownload() {
  // Otherwise the next return to the foreground would restart what the user just stopped.
  resumeFlag_ = false;
  serviceOf(ref())->cancelDownload();
  const auto& s = state();
  if (!s.remote) return;
  Phase next = Phase::updateAvailable;
  // A cancelled rollback must not present the older build as an update. With 120 installed and 118
  // as previous the phase is upToDate; with no older previous build it is idle.
  if (s.rollbackMode)
    next = !s.previousRelease || s.previousRelease->buildNumber >= s.installedBuildNumber ? Phase::idle : Phase::upToDate;
  publish({.phase = next, .rollbackMode = false, .clearError = true, .clearEta = true, .clearLocalFile = true});
}

// Runs download if needed, record of the current build, updater launch, flush and exit, in that
// order. Returning normally without exiting means nothing was installed.
Task<void> AppUpdateNotifier::installUpdate() {
  const UpdatePlatform platform = currentUpdatePlatform();
  if (!updatePlatformAllowsInAppDownload(platform)) co_return;
  if (!state().localFilePath || state().localFilePath->empty()) {
    if (state().phase != Phase::updateAvailable) co_return;
    auto download = startDownload(false);
    co_await std::move(download);
    // startDownload reports failure through the snapshot, so a missing path is the sign that it
    // did not finish.
    if (!state().localFilePath || state().localFilePath->empty()) co_return;
  }
  auto service = serviceOf(ref());
  // Records the build about to be replaced as the later rollback target, before the updater
  // starts. A rollback leaves the stored record as it is, or it would point to the build being
  // left.
  if (!state().rollbackMode) {
    const auto installed = AppUpdateService::readInstalledInfo();
    if (auto db = ref().read(localDbInputProvider)) {
      auto save = db->savePreUpdateRelease(installed.buildNumber, installed.label, std::string(updatePlatformName(platform)));
      co_await platform::guarded(*this, std::move(save));
    }
  }
  publish({.phase = Phase::installing, .clearError = true});
  // Copies, since the snapshot may change during the awaits below.
  const std::string archive = *state().localFilePath;
  const std::string digest = state().remote ? state().remote->sha256 : std::string();
  try {
    auto launch = service->launchLinuxUpdater(archive, AppUpdateService::windowsInstallDir().string(), digest);
    co_await platform::guarded(*this, std::move(launch));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // The archive path stays in the snapshot, so installing can be tried again without another
    // download.
    publish({.phase = Phase::downloadComplete, .errorMessage = failureText(e)});
    co_return;
  }
  // The preferences go to disk now; the database wrote its rows as they came.
  auto flush = platform::prefs::Preferences::instance().flush();
  co_await platform::guarded(*this, std::move(flush));
  auto pause = platform::delay(400ms);
  co_await platform::guarded(*this, std::move(pause));
  // Reached only after the updater was launched; a failed launch has returned above.
  endProcess(0);
}

// Marks only the offered build; remote and phase stay. A build without a positive number is not
// stored, and the old preference is removed, so the next start reads 0.
void AppUpdateNotifier::skipCurrentUpdate() {
  const auto& s = state();
  if (!s.remote || s.phase != Phase::updateAvailable) return;
  const std::int64_t build = s.remote->buildNumber;
  if (build > 0) platform::prefs::Preferences::instance().setInt(kAppUpdateSkippedBuildPref, build);
  else platform::prefs::Preferences::instance().remove(kAppUpdateSkippedBuildPref);
  publish({.skippedBuildNumber = build});
}

Task<void> AppUpdateNotifier::onUpdateScreenOpened() {
  const auto& s = state();
  // Clears an old error first, because the check below may return at once if the last one was
  // under five minutes ago, and the error would stay on screen.
  if (s.phase == Phase::error) {
    if (!s.remote || s.remote->buildNumber < s.installedBuildNumber) {
      // Without a known installed build nothing can be called up to date, so the phase is idle.
      publish({.phase = s.installedBuildNumber < 1 ? Phase::idle : Phase::upToDate, .clearError = true, .clearRemote = true});
    } else {
      publish({.phase = Phase::updateAvailable, .clearError = true});
    }
  }
  auto check = checkForUpdates(false);
  co_await std::move(check);
}

// Continues an interrupted download if there is one, otherwise checks when the last check is an
// hour old or none was made.
Task<void> AppUpdateNotifier::onAppLifecycleResumed() {
  const auto& s = state();
  if (updatePlatformAllowsInAppDownload(currentUpdatePlatform()) && resumeFlag_ && s.remote &&
      s.phase != Phase::downloading && s.phase != Phase::installing) {
    // Cleared before any await, so a second return to the foreground does not start the same
    // resume again.
    resumeFlag_ = false;
    // Measured again, since the partial file may have changed since the flag was set.
    const std::int64_t part = serviceOf(ref())->partialDownloadBytes(*s.remote);
    if (part > 0 && (s.remote->sizeBytes <= 0 || s.remote->sizeBytes > part)) {
      auto download = startDownload(s.rollbackMode);
      co_await std::move(download);
      co_return;
    }
  }
  const auto now = platform::clock().wallNow();
  if (!state().lastCheckedAt || now - *state().lastCheckedAt >= 3600s) {
    auto check = checkForUpdates(false);
    co_await std::move(check);
  }
}

const platform::state::NotifierProvider<AppUpdateNotifier> appUpdateProvider({.name = "appUpdate"});
const platform::state::NotifierProvider<AppUpdateAutoDownloadNotifier> appUpdateAutoDownloadProvider(
    {.name = "appUpdateAutoDownload"});

}  // namespace vantrel
