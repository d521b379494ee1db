#pragma once
// Follows the root navigator so the device issue log knows which page is on top.
#include "application/core/shell/app_navigator.h"

namespace vantrel {

class IssueLogRouteObserver : public NavigatorObserver {
 public:
  void didPush(const AppRoute& route, const AppRoute* previous) override;
  void didPop(const AppRoute& route, const AppRoute* previous) override;
  void didReplace(const AppRoute* newRoute, const AppRoute* oldRoute) override;
};

// The process-wide observer, created on first use.
IssueLogRouteObserver& issueLogRouteObserver();

}  // namespace vantrel
