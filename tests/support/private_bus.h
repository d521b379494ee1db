#pragma once
#include <string>

namespace testsupport {

// Starts a private D-Bus session daemon for this test process and points
// DBUS_SESSION_BUS_ADDRESS at it, so parallel tests never share bus names. Call before the
// first g_bus_get*; the daemon is stopped when the object dies.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  bool ok() const { return pid_ > 0; }
  const std::string& address() const { return address_; }

 private:
  int pid_ = 0;
  std::string address_, oldAddress_;
};

}  // namespace testsupport
