#pragma once
// The platform's connectivity service: the kinds of active connections and their changes.
// On Linux it reads NetworkManager on the system bus.

#include <functional>
#include <memory>
#include <vector>

#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace vantrel {

enum class ConnectivityKind { wifi, ethernet, mobile, vpn, bluetooth, other, none };
using ConnectivityReport = std::vector<ConnectivityKind>;

class ConnectivityService {
 public:
  virtual ~ConnectivityService() = default;
  // The active connections now; throws when the service cannot be asked.
  virtual platform::Task<ConnectivityReport> checkConnectivity() = 0;
  // A report on every change.
  virtual platform::Stream<ConnectivityReport> changes() = 0;
};

// An empty report, or one holding only `none`, has no link.
bool reportHasLink(const ConnectivityReport& report);

// NetworkManager's connection type names ("802-11-wireless", "gsm", ...) as kinds.
ConnectivityKind connectivityKindFromNetworkManagerType(const std::string& type);

// The process's service; tests replace the factory before the first use.
using ConnectivityServiceFactory = std::function<std::shared_ptr<ConnectivityService>()>;
void setConnectivityServiceFactory(ConnectivityServiceFactory factory);
std::shared_ptr<ConnectivityService> makeConnectivityService();

std::shared_ptr<ConnectivityService> makeNetworkManagerConnectivity();

}  // namespace vantrel
