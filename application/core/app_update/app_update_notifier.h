#pragma once
// The one update snapshot of the process and what drives it: checks at start, hourly, on return
// to the foreground and on demand; the download (by itself when the user chose automatic
// downloads) with its speed-based time left; cancel, skip and rollback; the resume of a download
// a network loss cut; and the hand-over of a verified archive to the updater.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "application/models/app_update/remote_release_info.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kAppUpdateSkippedBuildPref = "app_update_skipped_build";
inline constexpr const char* kAppUpdateAutoDownloadPref = "app_update_auto_download";

// This program updates with the Ubuntu Touch releases on an Ubuntu Touch session, else with the
// desktop ones (the session tells, not the processor: an arm64 desktop is still a desktop).
UpdatePlatform currentUpdatePlatform();

class AppUpdateAutoDownloadNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void setEnabled(bool enabled);

 private:
  platform::TaskScope tasks_;
};

class AppUpdateNotifier : public platform::state::Notifier<AppUpdateSnapshot> {
 public:
  AppUpdateSnapshot build() override;

  platform::Task<void> checkForUpdates(bool manual);
  platform::Task<void> startDownload(bool rollback = false);
  void cancelDownload();
  platform::Task<void> installUpdate();
  void skipCurrentUpdate();
  platform::Task<void> onUpdateScreenOpened();
  platform::Task<void> onAppLifecycleResumed();

  // Not awaited by their callers (buttons, timers, the resume hook).
  void spawn(platform::Task<void> task) { tasks_.spawn(std::move(task)); }

 private:
  platform::Task<void> bootstrap();
  void progressStep(const RemoteReleaseInfo& target, std::int64_t received, std::int64_t total);
  void publish(const AppUpdateSnapshot::Changes& c) { setState(state().copyWith(c)); }

  UpdatePlatform bootPlatform_ = UpdatePlatform::linux;
  platform::Timer hourly_;
  std::deque<std::int64_t> samples_;
  std::optional<std::chrono::steady_clock::time_point> lastSampleAt_;
  std::int64_t lastSampleBytes_ = 0;
  bool resumeFlag_ = false;
  platform::TaskScope tasks_;
};

extern const platform::state::NotifierProvider<AppUpdateNotifier> appUpdateProvider;
extern const platform::state::NotifierProvider<AppUpdateAutoDownloadNotifier> appUpdateAutoDownloadProvider;

// How the process ends once the updater runs: by default preferences are written out and the
// program exits with `code`; tests record the call instead.
void setAppUpdateExitForTesting(std::function<void(int code)> exit);

}  // namespace vantrel
