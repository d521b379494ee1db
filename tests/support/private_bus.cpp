/*
 * Swaps the session bus address in the environment for that of a freshly launched daemon, and the
 * destructor ends that daemon and restores the old value.
 */
#include "support/private_bus.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus() {
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) oldAddress_ = old;
  FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
  if (!p) return;
  char line[1024];
  std::string address, pid;
  if (fgets(line, sizeof line, p)) address = line;
  if (fgets(line, sizeof line, p)) pid = line;
  // With --fork the launched process exits once the daemon runs, so this wait ends while the
  // daemon lives on.
  pclose(p);
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  // Leaving here keeps pid_ at 0 and the environment untouched.
  if (address.empty() || pid.empty()) return;
  address_ = address;
  pid_ = std::atoi(pid.c_str());
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  // A variable that was set but empty also ends up unset.
  if (oldAddress_.empty())
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
}

}  // namespace testsupport
