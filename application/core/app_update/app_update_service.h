#pragma once
// The self-update's only contact with the download server and the local update files: the
// release manifests, the choice of a release, the resumable download into a part file with its
// SHA-256 computed while it streams, and the clean-up of archives already installed. Its own
// HTTP client carries no credentials and no version header; it talks https, or plain http to
// this machine only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/models/app_update/remote_release_info.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/http/client.h"
#include "platform/state/providers.h"

namespace vantrel {

namespace update_files {
class StreamingSha256;
}

// A download ended by cancelDownload ("user") or by a newer download ("replaced").
class UpdateDownloadCancelled : public std::runtime_error {
 public:
  explicit UpdateDownloadCancelled(std::string reason)
      : std::runtime_error("Download cancelled (" + reason + ")"), reason(std::move(reason)) {}
  std::string reason;
};

struct ReleaseManifest {
  std::optional<RemoteReleaseInfo> installed;
  std::optional<RemoteReleaseInfo> latest;
};

struct InstalledBuildInfo {
  std::int64_t buildNumber = 0;
  std::string label;
  std::string version;
};

// The origin updates may come from: https anywhere, http only to a loopback address.
bool isAllowedUpdateOrigin(const std::string& url);
// The total of a Content-Range value ("bytes 0-9/100", "bytes */100"), or 0.
std::int64_t contentRangeTotal(const std::string& value);

class AppUpdateService {
 public:
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  // `serverBase`: the REST API's origin (the setting); the downloads live under "/downloads/".
  explicit AppUpdateService(std::string serverBase);
  ~AppUpdateService();
  AppUpdateService(const AppUpdateService&) = delete;
  AppUpdateService& operator=(const AppUpdateService&) = delete;

  const std::string& downloadsBase() const { return downloadsBase_; }

  platform::Task<std::vector<RemoteReleaseInfo>> fetchAllReleases(UpdatePlatform platform);
  platform::Task<ReleaseManifest> resolveReleaseManifest(UpdatePlatform platform, std::int64_t installedBuild);
  platform::Task<std::optional<RemoteReleaseInfo>> fetchLatestRemoteRelease(UpdatePlatform platform);
  platform::Task<std::optional<RemoteReleaseInfo>> fetchReleaseByBuildNumber(UpdatePlatform platform, std::int64_t build);
  static bool isRemoteArtifactUpdate(bool digestFallback, std::int64_t installedBuild,
                                     const std::optional<std::string>& installedDigest, const RemoteReleaseInfo& release);
  static InstalledBuildInfo readInstalledInfo();
  platform::Task<std::optional<std::string>> readInstalledReleaseSha256();
  static std::filesystem::path windowsInstallDir();
  platform::Task<void> cleanupInstalledDownloads(std::int64_t installedBuild);
  platform::Task<std::optional<std::string>> findVerifiedLocalRelease(RemoteReleaseInfo release);
  std::int64_t partialDownloadBytes(const RemoteReleaseInfo& release) const;
  // Resumes from the part file where it can; the path of the verified archive.
  platform::Task<std::string> downloadRelease(Progress progress, RemoteReleaseInfo release);
  void cancelDownload();

  // Starts the updater with the verified archive (updater_launch.cpp).
  platform::Task<void> launchLinuxUpdater(std::string archivePath, std::string installDir, std::string releaseSha256);

  const platform::Lifetime& lifetime() const { return life_; }

 private:
  struct Run;
  platform::Task<std::optional<RemoteReleaseInfo>> fetchVersionJson(UpdatePlatform platform);
  platform::Task<std::string> getText(std::string name);
  platform::Task<bool> verify(std::filesystem::path file, std::string sha256);
  platform::Task<std::int64_t> streamInto(std::shared_ptr<Run> run, std::string url, std::filesystem::path part,
                                          std::int64_t existing, std::int64_t total, Progress progress,
                                          std::shared_ptr<update_files::StreamingSha256> sha);
  void checkOrigin() const;

  std::string downloadsBase_;
  platform::http::Client http_;
  std::shared_ptr<Run> current_;
  platform::Lifetime life_;
};

extern const platform::state::Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider;

}  // namespace vantrel
