#pragma once
// A scripted connectivity service (NetworkManager does not run in the tests): answers with
// `current`, or throws while `failing`.
#include <chrono>
#include <stdexcept>
#include <vector>

#include "application/core/network/connectivity_service.h"
#include "platform/async/clock.h"
#include "platform/async/stream.h"

namespace testsupport {

class FakeConnectivity : public vantrel::ConnectivityService {
 public:
  platform::Task<vantrel::ConnectivityReport> checkConnectivity() override {
    ++queries;
    queriedAt.push_back(platform::clock().steadyNow());
    if (failing) throw std::runtime_error("service unavailable");
    co_return current;
  }
  platform::Stream<vantrel::ConnectivityReport> changes() override { return controller.stream(); }
  void report(vantrel::ConnectivityReport r) {
    current = r;
    controller.add(r);
  }

  vantrel::ConnectivityReport current{vantrel::ConnectivityKind::wifi};
  bool failing = false;
  int queries = 0;
  std::vector<std::chrono::steady_clock::time_point> queriedAt;  // on the platform clock
  platform::StreamController<vantrel::ConnectivityReport> controller;
};

}  // namespace testsupport
