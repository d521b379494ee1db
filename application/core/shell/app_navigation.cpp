/*
 * Moves between pages over a navigator and keeps a record of named routes beside it. Pushes fill
 * in a route name and a page to fall back to; the record then decides whether a chat is already
 * open and whether a settings page may replace the top. Back pops when it can, and otherwise uses
 * the top route's fallback, the home handler or the first route. The record holds true only while
 * its observer is told of each push and pop.
 */
#include "application/core/shell/app_navigation.h"

#include <algorithm>
#include <glib.h>

namespace vantrel {

namespace {
std::function<bool()> gHomeBack;

bool holds(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

void AppNavigationStackObserver::didPush(const AppRoute& route, const AppRoute*) {
  if (route.name && !route.name->empty()) stack_.push_back(*route.name);
}

// A route that is not last in the record is removed by its first match: popping `a` from [a, b, a,
// c] leaves [b, a, c].
void AppNavigationStackObserver::didPop(const AppRoute& route, const AppRoute*) {
  if (!route.name || route.name->empty()) return;
  if (!stack_.empty() && stack_.back() == *route.name) {
    stack_.pop_back();
    return;
  }
  auto it = std::find(stack_.begin(), stack_.end(), *route.name);
  if (it != stack_.end()) stack_.erase(it);
}

AppNavigationStackObserver& appNavigationStackObserver() {
  static auto* o = new AppNavigationStackObserver();
  return *o;
}

std::uint64_t AppRouteObserver::subscribe(const AppRoute* route, Callback cb, std::function<void()> popped) {
  subs_.push_back({next_, route, std::move(cb), std::move(popped)});
  return next_++;
}
void AppRouteObserver::unsubscribe(std::uint64_t id) {
  std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
}
void AppRouteObserver::didPush(const AppRoute&, const AppRoute* previous) {
  // Walks a copy, since a callback may subscribe or unsubscribe; one removed during the walk is
  // still called in this round.
  for (auto s : std::vector<Sub>(subs_))
    if (s.route == previous && s.cb) s.cb(true);
}
void AppRouteObserver::didPop(const AppRoute& route, const AppRoute* previous) {
  for (auto s : std::vector<Sub>(subs_))
    if (s.route == &route && s.popped) s.popped();
  // Drops the popped route's subscribers after their `popped` calls and before the route below is
  // told, so the second copy no longer holds them.
  std::erase_if(subs_, [&route](const Sub& s) { return s.route == &route; });
  for (auto s : std::vector<Sub>(subs_))
    if (s.route == previous && s.cb) s.cb(false);
}
AppRouteObserver& appRouteObserver() {
  static auto* o = new AppRouteObserver();
  return *o;
}

AppRoute appMaterialRoute(const AppPage& page, const PushOptions& options) {
  AppRoute r;
  r.name = options.routeName;
  r.page = page;
  r.backFallback = options.backFallback;
  // Linux always gets the instant page transition, animated or not.
  r.animate = options.animate;
  r.fullscreenDialog = options.fullscreenDialog;
  return r;
}

platform::Task<std::any> pushAppPage(AppNavigator& nav, const AppPage& page, PushOptions options) {
  if (!options.backFallback) options.backFallback = parentPageFor(page);
  if (!options.routeName) options.routeName = routeNameFor(page);
  return nav.push(appMaterialRoute(page, options));
}

platform::Task<std::any> pushChatPage(AppNavigator& nav, const std::string& conversationId, bool animate,
                                      std::optional<AppPage> backFallback) {
  const std::string n = AppRoutes::chat(conversationId);
  if (!holds(appNavigationStackObserver().stack(), n)) {
    PushOptions o;
    o.animate = animate;
    o.routeName = n;
    o.backFallback = backFallback ? backFallback : std::optional<AppPage>(homeScreenPage());
    return pushAppPage(nav, chatScreenPage(conversationId), o);
  }
  nav.popUntil([&n, &nav](const AppRoute& r) { return &r == nav.routes().front().get() || r.name == n; });
  auto record = appNavigationStackObserver().stack();
  if (!record.empty() && record.back() == n) {
    auto k = std::count(record.begin(), record.end(), n);
    for (long i = 0; i + 1 < k; ++i)
      if (!nav.pop()) break;
  }
  // Returning to an open chat gives a finished task with an empty value, not the page's own
  // result.
  return platform::readyTask(std::any{});
}

void popToHome(AppNavigator& nav) {
  nav.popUntil([&nav](const AppRoute& r) { return &r == nav.routes().front().get(); });
}

void setHomeShellBackHandler(std::function<bool()> handler) { gHomeBack = std::move(handler); }

void popAppRoute(AppNavigator& nav) {
  if (nav.canPop()) {
    nav.pop();
    return;
  }
  const AppRoute* top = nav.top();
  std::optional<AppPage> fallback = top ? top->backFallback : std::nullopt;
  if (!fallback) {
    bool handled = false;
    try {
      // A missing or throwing handler counts as unhandled, and the navigator goes to its first
      // route.
      handled = gHomeBack && gHomeBack();
    } catch (...) {
      handled = false;
    }
    if (!handled) popToHome(nav);
    return;
  }
  auto n = routeNameFor(*fallback);
  auto record = appNavigationStackObserver().stack();
  // A fallback whose name starts with `settings/` replaces the top only if it or `settings` is in
  // the record; with neither, back goes home. A fallback with another name, or none, replaces the
  // top regardless.
  if (!n || n->rfind("settings/", 0) != 0 || holds(record, *n) || holds(record, "settings")) {
    PushOptions o;
    o.routeName = n;
    o.backFallback = parentPageFor(*fallback);
    nav.replaceTop(appMaterialRoute(*fallback, o));
  } else {
    popToHome(nav);
  }
}

platform::Task<void> restoreSavedRoutes(AppNavigator& nav, std::vector<std::string> names) {
  for (const auto& name : names) {
    auto page = co_await pageForRouteAsync(name);
    if (!page) continue;
    // The navigator may have been detached during the wait above; the remaining names are then
    // dropped.
    if (!nav.attached()) co_return;
    PushOptions o;
    o.animate = false;
    // Detached, so the next name is pushed on top without waiting for this page's result.
    pushAppPage(nav, *page, o).detach();
  }
}

}  // namespace vantrel
