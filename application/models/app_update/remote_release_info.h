#pragma once
// One published release as the release manifests describe it, and the vocabulary of the
// self-update: platforms, phases and the snapshot the update screens draw.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/app_update/stored_install_release.h"

namespace vantrel {

// The manifests' platform keys, in their order; this program only runs as linux or ubuntuTouch.
enum class UpdatePlatform { android, windows, ios, linux, ubuntuTouch };
std::string_view updatePlatformName(UpdatePlatform p);
// False for android and ios (no install path of ours there).
bool updatePlatformAllowsInAppDownload(UpdatePlatform p);

struct RemoteReleaseInfo {
  std::int64_t buildNumber = 0;
  std::string label;
  std::string file;
  std::int64_t sizeBytes = 0;
  std::string sha256;  // lower-case hex, or empty
  std::vector<std::string> changelog;

  // Throws std::invalid_argument when a present key has a type the manifest does not allow.
  static RemoteReleaseInfo fromJson(const nlohmann::json& j);
  // A plain file name (no "/" or "\", not "." or "..") and a build above 0.
  bool usable() const;
  // `base` (ending in "/") + the file escaped as one URI component.
  std::string downloadUrl(const std::string& base) const;
  bool operator==(const RemoteReleaseInfo&) const = default;
};

enum class AppUpdatePhase { idle, checking, upToDate, updateAvailable, downloading, downloadComplete, installing, error };

struct AppUpdateSnapshot {
  AppUpdatePhase phase = AppUpdatePhase::idle;
  std::int64_t installedBuildNumber = 0;
  std::string installedLabel;
  std::optional<RemoteReleaseInfo> installedRelease;
  std::optional<RemoteReleaseInfo> remote;
  std::optional<StoredInstallRelease> previousRelease;
  bool rollbackMode = false;
  std::optional<std::string> errorMessage;
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytes = 0;
  std::optional<std::chrono::seconds> eta;
  std::optional<std::string> localFilePath;
  std::optional<std::chrono::system_clock::time_point> lastCheckedAt;
  std::int64_t skippedBuildNumber = 0;

  // Every field optional; an unset field keeps its value; a clear flag wins over a value.
  struct Changes {
    std::optional<AppUpdatePhase> phase;
    std::optional<std::int64_t> installedBuildNumber;
    std::optional<std::string> installedLabel;
    std::optional<std::optional<RemoteReleaseInfo>> installedRelease;
    std::optional<RemoteReleaseInfo> remote;
    std::optional<std::optional<StoredInstallRelease>> previousRelease;
    std::optional<bool> rollbackMode;
    std::optional<std::string> errorMessage;
    std::optional<std::int64_t> bytesReceived;
    std::optional<std::int64_t> totalBytes;
    std::optional<std::chrono::seconds> eta;
    std::optional<std::string> localFilePath;
    std::optional<std::chrono::system_clock::time_point> lastCheckedAt;
    std::optional<std::int64_t> skippedBuildNumber;
    bool clearError = false;
    bool clearEta = false;
    bool clearLocalFile = false;
    bool clearRemote = false;
  };
  AppUpdateSnapshot copyWith(const Changes& c) const;

  double progress() const;
  bool offeredBuildSkipped() const;
  bool showHomeCard() const;
  bool showHomeUpdateBanner(UpdatePlatform platform) const;
  bool operator==(const AppUpdateSnapshot&) const = default;
};

}  // namespace vantrel
