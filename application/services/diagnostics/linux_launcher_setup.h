#pragma once
// The desktop launcher: on every interface start the app makes itself appear in the desktop's
// application list and the Lomiri app drawer without a system-wide install (a launch script
// beside the executable, a desktop entry and the icon in the user's hicolor theme), and records
// for which executable path it did so. Also the Lomiri shell test and the notification icon.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr const char* kLauncherInstalledKey = "linux_launcher_installed_v10";
inline constexpr const char* kLauncherExePathKey = "linux_launcher_exe_path";
inline constexpr const char* kLauncherAppId = "one.brennic.vantrel";
// How long after start-up (home drawn, on a restored sign-in) the launcher is checked.
inline constexpr std::chrono::seconds kLauncherCheckDelay{3};
inline constexpr std::array<int, 7> kLauncherIconSizes{16, 32, 48, 64, 128, 256, 512};

struct LauncherPaths {
  std::filesystem::path executable, bundleDir, dataDir, applicationsDir, desktopEntry, launchScript, bundleIcon;
  std::filesystem::path themeIcon(int size) const;
};

class LinuxLauncherSetup {
 public:
  // Writes what is missing or stale; concurrent calls join the run in flight. Never fails: a
  // failure is logged and leaves the preferences as they were, so the next start tries again.
  static platform::Task<void> ensureInstalled();
  // The process runs under the Lomiri (Ubuntu Touch) shell: a handset or tablet form factor, a
  // Lomiri or Unity desktop or session, Lomiri's files, or an Ubuntu Touch release file.
  static bool isUbuntuTouchShell();
  // The icon file notifications show; never empty.
  static std::string linuxNotificationIconPath();

  // The paths for this executable (none without HOME).
  static std::optional<LauncherPaths> paths(const std::filesystem::path& executable);
  // A path as the Exec key of a desktop entry takes it.
  static std::string escapeDesktopExec(const std::string& path);
  static std::string desktopEntryText(const LauncherPaths& p, const std::string& iconValue, bool ubuntuTouch);
  static std::string launchScriptText();
  // Tests stand in another executable (the launcher is written beside it).
  static void setExecutableForTesting(std::optional<std::filesystem::path> exe);
  // How many runs wrote the files in this process.
  static int installsWritten();
};

}  // namespace vantrel
