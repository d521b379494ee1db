/*
 * Tells the device issue log the name of the page left on top after each push, pop or replace.
 */
#include "application/core/shell/issue_log_route_observer.h"

#include "application/core/diagnostics/device_issue_log.h"

namespace vantrel {

namespace {
// A page opened without a name has none.
std::string nameOf(const AppRoute* r) { return r && r->name ? *r->name : std::string(); }
}  // namespace

void IssueLogRouteObserver::didPush(const AppRoute& route, const AppRoute*) {
  DeviceIssueLog::instance().setCurrentRoute(nameOf(&route));
}

// The page uncovered is the new top; with none left, nameOf turns the null into an empty name.
void IssueLogRouteObserver::didPop(const AppRoute&, const AppRoute* previous) {
  DeviceIssueLog::instance().setCurrentRoute(nameOf(previous));
}

// Without a new route the logged name stays.
void IssueLogRouteObserver::didReplace(const AppRoute* newRoute, const AppRoute*) {
  if (newRoute) DeviceIssueLog::instance().setCurrentRoute(nameOf(newRoute));
}

IssueLogRouteObserver& issueLogRouteObserver() {
  static auto* o = new IssueLogRouteObserver;
  return *o;
}

}  // namespace vantrel
