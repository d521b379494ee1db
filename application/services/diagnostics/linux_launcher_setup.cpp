/*
 * Installs a per-user launcher by writing icons, a launch script and a desktop entry, and also
 * detects the touch shell and finds the notification icon. An install run stops early when the
 * preferences and the files show that this executable is already set up. Otherwise it gathers its
 * inputs, writes the files on a worker, runs helper commands one after another and records success
 * last. Paths, entry text and script text come from separate functions that write nothing, so they
 * can be called on their own.
 */
#include "application/services/diagnostics/linux_launcher_setup.h"

#include <glib.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "application/core/chat/composer/rich_clipboard.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/single_flight.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// An unset variable reads as empty. g_strstrip edits `copy` in place while g_ascii_strdown
// allocates a new string, so both are freed.
std::string lowered(const char* name, bool trim) {
  const char* v = g_getenv(name);
  gchar* copy = g_strdup(v ? v : "");
  gchar* low = g_ascii_strdown(trim ? g_strstrip(copy) : copy, -1);
  std::string out = low;
  g_free(low);
  g_free(copy);
  return out;
}

// Expects text already in lower case.
bool mentionsLomiriOrUnity(const std::string& s) {
  return s.find("lomiri") != std::string::npos || s.find("unity") != std::string::npos;
}

bool ubuntuTouchRelease() {
  gchar* text = nullptr;
  if (!g_file_get_contents("/etc/os-release", &text, nullptr, nullptr)) return false;
  gchar* low = g_ascii_strdown(text, -1);
  const std::string s = low;
  g_free(low);
  g_free(text);
  return s.find("ubuntu touch") != std::string::npos || s.find("ubports") != std::string::npos;
}

}  // namespace

// One sign is enough, and the environment is asked before the file system.
// XDG_CURRENT_DESKTOP=ubuntu:Unity is lowered to "ubuntu:unity" and matches, so a Unity desktop on
// a PC counts as well.
bool LinuxLauncherSetup::isUbuntuTouchShell() {
  const std::string form = lowered("FORM_FACTOR", true);
  if (form == "handset" || form == "tablet") return true;
  if (mentionsLomiriOrUnity(lowered("XDG_CURRENT_DESKTOP", false))) return true;
  if (mentionsLomiriOrUnity(lowered("XDG_SESSION_DESKTOP", false))) return true;
  if (g_file_test("/usr/bin/lomiri", G_FILE_TEST_EXISTS)) return true;
  if (g_file_test("/usr/share/lomiri", G_FILE_TEST_IS_DIR)) return true;
  return ubuntuTouchRelease();
}

namespace {

std::optional<std::filesystem::path>& executableOverride() {
  static std::optional<std::filesystem::path> exe;
  return exe;
}

// /proc/self/exe names the running binary whatever the working directory or argv[0]. If the link
// cannot be read the path is empty, and installOnce() then stops because its file name is not
// "vantrel".
std::filesystem::path executablePath() {
  if (executableOverride()) return executableOverride()->lexically_normal();
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.lexically_normal();
}

int& installs() {
  static int n = 0;
  return n;
}

std::string envText(const char* name) {
  const char* v = g_getenv(name);
  return v ? v : "";
}

// A whole file written and flushed; throws when it cannot be.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  // Tested after the flush, because an error such as a full disk may surface only when the buffer
  // is written out. A failed open leaves the stream in the same failed state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The file's bytes; none when it is missing, unreadable or empty.
std::optional<std::string> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file counts as missing, so the icon search moves on to its next candidate.
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

// What the worker hands back to the main loop; `iconBytes` decides whether the icon cache is
// refreshed.
struct Written {
  bool iconBytes = false;
  std::string iconValue;
};

// The file steps, off the main loop: icons, the launch script, the desktop entry.
Written writeLauncherFiles(const LauncherPaths& p, bool ubuntuTouch, const std::string& assetIcon) {
  namespace fs = std::filesystem;
  std::optional<std::string> icon;
  // The first readable candidate wins, and the bundle's own icon comes first. Its bytes are in
  // memory before anything is written, so the same file can be both source and target.
  for (const auto& candidate : {p.bundleIcon, p.bundleDir / "assets/icon/app_icon.png", fs::path(assetIcon)}) {
    if (candidate.empty()) continue;
    if ((icon = readBytes(candidate))) break;
  }
  Written w;
  w.iconBytes = icon.has_value();
  if (icon) {
    fs::create_directories(p.bundleIcon.parent_path());
    writeFile(p.bundleIcon, *icon);
  } else {
    g_message("Linux launcher setup: no icon bytes — writing .desktop without icon file");
  }
  fs::create_directories(p.applicationsDir);
  fs::path themeIcon256;
  if (icon) {
    for (int size : kLauncherIconSizes) {
      fs::create_directories(p.themeIcon(size).parent_path());
      writeFile(p.themeIcon(size), *icon);
    }
    themeIcon256 = p.themeIcon(256);
  }
  writeFile(p.launchScript, LinuxLauncherSetup::launchScriptText());
  // A bare id is looked up in the icon theme, while on Ubuntu Touch the entry gets the full path
  // of the 256-pixel file. Without icon bytes the id stays in both cases.
  w.iconValue = kLauncherAppId;
  if (ubuntuTouch && icon) w.iconValue = themeIcon256.string();
  writeFile(p.desktopEntry, LinuxLauncherSetup::desktopEntryText(p, w.iconValue, ubuntuTouch));
  return w;
}

// A helper command whose result does not matter; one that hangs is stopped after its limit.
platform::Task<void> runQuietly(std::vector<std::string> argv) {
  auto run = runClipboardTool(std::move(argv), std::chrono::seconds(15));
  co_await std::move(run);
}

platform::Task<void> installOnce() {
  try {
    const auto exe = executablePath();
    const auto p = LinuxLauncherSetup::paths(exe);
    if (!p) {
      g_message("Linux launcher setup: HOME unset — skip");
      co_return;
    }
    // The launch script starts "vantrel" beside it: an entry for any other program (a test
    // program linking the library) would start nothing.
    if (exe.filename() != "vantrel") co_return;
    std::error_code ec;
    auto& prefs = platform::prefs::Preferences::instance();
    // All four conditions must hold to skip the work: moving the bundle changes the stored path,
    // and deleting the script or the entry fails its test. Only existence is checked, not content,
    // so a changed script or entry text reaches an existing install only when one of these
    // conditions fails, for instance under a new installed key.
    if (prefs.getBool(kLauncherInstalledKey).value_or(false) && prefs.getString(kLauncherExePathKey) == exe.string() &&
        std::filesystem::exists(p->launchScript, ec) && std::filesystem::exists(p->desktopEntry, ec))
      co_return;
    const bool ut = LinuxLauncherSetup::isUbuntuTouchShell();
    const std::string assetIcon = brennic_ui::assetsRoot().empty() ? std::string()
                                                                    : brennic_ui::assetsRoot() + "/icon/app_icon.png";
    // The inputs are worked out here and copied into the lambda, so the worker touches neither the
    // preferences nor this coroutine's locals.
    auto files = platform::runInWorker([paths = *p, ut, assetIcon] { return writeLauncherFiles(paths, ut, assetIcon); });
    const Written w = co_await std::move(files);
    ++installs();
    std::vector<std::vector<std::string>> commands;
    // These run after the files exist, one at a time. Their results are ignored, so a desktop
    // without one of the tools still counts as installed.
    commands.push_back({"chmod", "+x", p->executable.string(), p->launchScript.string()});
    commands.push_back({"chmod", "644", p->desktopEntry.string()});
    commands.push_back({"update-desktop-database", p->applicationsDir.string()});
    if (w.iconBytes) commands.push_back({"gtk-update-icon-cache", "-f", "-t", (p->dataDir / "icons/hicolor").string()});
    for (auto& argv : commands) {
      auto run = runQuietly(std::move(argv));
      co_await std::move(run);
    }
    // Read again: the store may have been replaced while the files were written.
    auto& store = platform::prefs::Preferences::instance();
    // Recorded last: an exception anywhere above skips these lines, and the next start does the
    // work again.
    store.setBool(kLauncherInstalledKey, true);
    store.setString(kLauncherExePathKey, exe.string());
    g_message("Linux launcher setup: installed %s → %s", p->desktopEntry.c_str(), p->launchScript.c_str());
  } catch (const std::exception& e) {
    g_message("Linux launcher setup failed: %s", e.what());
  }
}

}  // namespace

// Size 48 gives icons/hicolor/48x48/apps/ below the data folder, with the app id as the file's
// name.
std::filesystem::path LauncherPaths::themeIcon(int size) const {
  const std::string n = std::to_string(size);
  return dataDir / "icons/hicolor" / (n + "x" + n) / "apps" / (std::string(kLauncherAppId) + ".png");
}

// HOME must be set even when XDG_DATA_HOME supplies the data folder. For /opt/app/vantrel the
// bundle folder is /opt/app, which receives the launch script, while the entry and the theme icons
// go below the user's data folder.
std::optional<LauncherPaths> LinuxLauncherSetup::paths(const std::filesystem::path& executable) {
  const std::string home = envText("HOME");
  if (home.empty()) return std::nullopt;
  LauncherPaths p;
  p.executable = executable;
  p.bundleDir = executable.parent_path();
  const std::string xdg = envText("XDG_DATA_HOME");
  p.dataDir = xdg.empty() ? std::filesystem::path(home) / ".local/share" : std::filesystem::path(xdg);
  p.applicationsDir = p.dataDir / "applications";
  p.desktopEntry = p.applicationsDir / (std::string(kLauncherAppId) + ".desktop");
  p.launchScript = p.bundleDir / "vantrel-launch.sh";
  p.bundleIcon = p.bundleDir / "share/vantrel/icons" / (std::string(kLauncherAppId) + ".png");
  return p;
}

// A path without white space, backslash, double quote, dollar or backtick is returned unchanged.
// Otherwise it is wrapped in double quotes and those four characters get a backslash: /opt/my
// app/x becomes "/opt/my app/x", and /opt/a$b becomes "/opt/a\$b".
std::string LinuxLauncherSetup::escapeDesktopExec(const std::string& path) {
  constexpr std::string_view special = "\\\"$`";
  bool quote = false;
  // Read as unsigned char because std::isspace is undefined for negative values, which UTF-8 bytes
  // are where char is signed.
  for (unsigned char c : path)
    if (std::isspace(c) || special.find(static_cast<char>(c)) != std::string_view::npos) quote = true;
  if (!quote) return path;
  std::string out = "\"";
  for (char c : path) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string LinuxLauncherSetup::desktopEntryText(const LauncherPaths& p, const std::string& iconValue, bool ut) {
  const std::string exec = escapeDesktopExec(p.launchScript.string());
  std::string s = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vantrel\nGenericName=Messenger\n"
                  "Comment=Vantrel — private messaging\n";
  s += "Exec=" + exec + "\n";
  if (!ut) s += "TryExec=" + exec + "\n";
  s += "Path=" + p.bundleDir.string() + "\n";
  s += "Icon=" + iconValue + "\n";
  s += "Terminal=false\nCategories=Network;InstantMessaging;Chat;\nStartupNotify=true\n"
       "StartupWMClass=one.brennic.vantrel\nKeywords=chat;message;messenger;\nX-GNOME-UsesNotifications=true\n";
  // These keys are appended to the same group, so no other group may be started above them.
  if (ut) s += "X-Ubuntu-Touch=true\nX-Lomiri-Touch=true\nX-Ubuntu-XMir-Enable=true\nX-Ubuntu-StageHint=MainStage\n";
  return s;
}

// The script resolves links to find its own folder and ends in exec, so the app replaces the shell
// process. On a touch shell without GDK_SCALE it derives one from GRID_UNIT_PX, rounding to the
// nearest multiple of 8 and holding the result to 2 to 4: 27 gives (27 + 4) / 8 = 3, while 8 gives
// 1 and is raised to 2. `10#` forces decimal, since a leading zero would otherwise mean octal.
std::string LinuxLauncherSetup::launchScriptText() {
  // Nothing found beside the executable is run but the executable itself: a file dropped into
  // the bundle folder must not run with every launch.
  return R"SH(#!/usr/bin/env bash
set -euo pipefail
SELF="${BASH_SOURCE[0]}"
HERE="$(dirname "$(readlink -f "$SELF" 2>/dev/null || printf '%s' "$SELF")")"
HERE="$(cd "$HERE" && pwd)"
cd "$HERE"
ut=0
case "${FORM_FACTOR:-}" in handset|tablet) ut=1 ;; esac
case "${XDG_CURRENT_DESKTOP:-}" in *Lomiri*|*lomiri*|*Unity*|*unity*) ut=1 ;; esac
case "${XDG_SESSION_DESKTOP:-}" in *ubuntu-touch*|*Lomiri*|*lomiri*) ut=1 ;; esac
if [ "$ut" = 1 ]; then
  export QT_IM_MODULE=maliitphablet
  if [ -z "${FORM_FACTOR:-}" ]; then export FORM_FACTOR=handset; fi
  if [ -z "${GDK_SCALE:-}" ] && [ -n "${GRID_UNIT_PX+set}" ]; then
    case "$GRID_UNIT_PX" in
      ''|*[!0-9]*) ;;
      *)
        scale=$(( (10#$GRID_UNIT_PX + 4) / 8 ))
        if [ "$scale" -lt 2 ]; then scale=2; fi
        if [ "$scale" -gt 4 ]; then scale=4; fi
        export GDK_SCALE="$scale"
        export GDK_DPI_SCALE="${GDK_DPI_SCALE:-1}"
        ;;
    esac
  fi
fi
exec "$HERE/vantrel" "$@"
)SH";
}

void LinuxLauncherSetup::setExecutableForTesting(std::optional<std::filesystem::path> exe) {
  executableOverride() = std::move(exe);
}

int LinuxLauncherSetup::installsWritten() { return installs(); }

platform::Task<void> LinuxLauncherSetup::ensureInstalled() {
  static auto* flight = new platform::SingleFlight<void>();  // never destroyed: a run may be in flight at exit
  return flight->run([] { return installOnce(); });
}

// Prefers the bundle's icon, then the 256-pixel theme copy, which needs HOME. With neither on disk
// the bundle path is returned all the same, so a caller cannot take the answer as proof that the
// file exists.
std::string LinuxLauncherSetup::linuxNotificationIconPath() {
  const auto p = paths(executablePath());
  const std::filesystem::path bundleIcon =
      executablePath().parent_path() / "share/vantrel/icons" / (std::string(kLauncherAppId) + ".png");
  std::error_code ec;
  if (std::filesystem::exists(bundleIcon, ec)) return bundleIcon.string();
  if (p && std::filesystem::exists(p->themeIcon(256), ec)) return p->themeIcon(256).string();
  return bundleIcon.string();
}

}  // namespace vantrel
