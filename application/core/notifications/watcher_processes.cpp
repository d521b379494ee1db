#include "application/core/notifications/watcher_processes.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel {

namespace {

std::optional<std::string>& exeOverride() {
  static std::optional<std::string> exe;
  return exe;
}

std::string resolvedLink(const std::string& path) {
  std::error_code ec;
  std::string target = std::filesystem::read_symlink(path, ec).string();
  if (ec) return {};
  constexpr std::string_view deleted = " (deleted)";
  if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
  return target;
}

std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool hasFlag(const ProcSnapshot& p) {
  for (const auto& a : p.args)
    if (a == "--notify-watcher") return true;
  return false;
}

}  // namespace

bool isProgramProcess(const ProcSnapshot& p, const ProcOwner& self) {
  if (p.pid == self.pid || p.uid != self.uid || p.exe.empty() || p.exe != self.exe) return false;
  return !p.args.empty() && p.args.front().ends_with("vantrel") && p.state != 'Z' && p.state != 'X';
}

bool isWatcherProcess(const ProcSnapshot& p, const ProcOwner& self) { return isProgramProcess(p, self) && hasFlag(p); }

bool isRunningInterfaceProcess(const ProcSnapshot& p, const ProcOwner& self) {
  return isProgramProcess(p, self) && !hasFlag(p) && p.state != 'T' && p.state != 't';
}

ProcOwner currentProcOwner() {
  return {static_cast<int>(getpid()), getuid(), exeOverride().value_or(resolvedLink("/proc/self/exe"))};
}

void setProgramExecutableForTesting(std::optional<std::string> exe) { exeOverride() = std::move(exe); }

std::vector<ProcSnapshot> readProcesses(const std::string& procRoot) {
  std::vector<ProcSnapshot> out;
  std::error_code ec;
  if (!std::filesystem::is_directory(procRoot, ec)) return out;
  const int self = static_cast<int>(getpid());
  for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!allDigits(name) || name.size() > 9) continue;
    ProcSnapshot p;
    p.pid = std::stoi(name);
    if (p.pid == self) continue;
    const std::string dir = it->path().string();
    // Another user's process: its exe link is not readable, so it is never taken for ours.
    p.exe = resolvedLink(dir + "/exe");
    if (p.exe.empty()) continue;
    const auto status = readWhole(dir + "/status");
    const auto stat = readWhole(dir + "/stat");
    const auto cmdline = readWhole(dir + "/cmdline");
    if (!status || !stat || !cmdline) continue;
    const auto uidAt = status->find("\nUid:");
    if (uidAt == std::string::npos) continue;
    std::istringstream uids(status->substr(uidAt + 5));
    long long uid = -1;
    uids >> uid;
    if (uid < 0) continue;
    p.uid = static_cast<uid_t>(uid);
    // The command name in parentheses may itself hold ") ": the state follows the last one.
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) continue;
    p.state = (*stat)[close + 2];
    std::string part;
    for (char c : *cmdline) {
      if (c == '\0') {
        if (!part.empty()) p.args.push_back(part);
        part.clear();
      } else {
        part.push_back(c);
      }
    }
    if (!part.empty()) p.args.push_back(part);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<int> watcherProcessIds() {
  const ProcOwner self = currentProcOwner();
  std::vector<int> ids;
  for (const auto& p : readProcesses())
    if (isWatcherProcess(p, self)) ids.push_back(p.pid);
  return ids;
}

bool interfaceProcessRuns() {
  const ProcOwner self = currentProcOwner();
  for (const auto& p : readProcesses())
    if (isRunningInterfaceProcess(p, self)) return true;
  return false;
}

}  // namespace vantrel
