#pragma once
// Starting the updater that replaces this program's files: its private copy taken out of the
// verified archive (or the install folder's own), its command line, and the launch in a
// transient systemd user unit, else as a detached process in a session of its own.
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// The programs the launch runs; tests put fakes in their place.
struct UpdaterLaunchTools {
  std::vector<std::string> systemdRun{"/usr/bin/systemd-run", "/bin/systemd-run"};
  std::vector<std::string> setsid{"/usr/bin/setsid", "/bin/setsid"};
  std::string bash = "/bin/bash";
};
const UpdaterLaunchTools& updaterLaunchTools();
void setUpdaterLaunchToolsForTesting(UpdaterLaunchTools tools);

// --pid, --archive, --target, --exe "vantrel", --release-sha256 (an empty word when none).
std::vector<std::string> updaterArguments(int pid, const std::string& archive, const std::string& target,
                                          const std::string& releaseSha256);
// A word in single quotes for the shell ("it's" -> 'it'\''s').
std::string shellQuoted(const std::string& word);
// The detached launcher: nohup [setsid] command, every stream closed, in the background.
std::string detachedLauncherScript(const std::vector<std::string>& command, const std::string& setsidPath);

}  // namespace vantrel
