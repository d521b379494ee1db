/*
 * Each route owns its place in the stack and a pointer to its widget, which exists just while a
 * host is set. Changes to the stack go through materialise, showTop and release, in that order, so
 * the next page is up before the old one is taken from the host. Observers hear of a change once
 * the stack is final, and the closed route's result completes after them.
 */
#include "application/core/shell/app_navigator.h"

namespace vantrel {

AppNavigator::~AppNavigator() {
  for (auto& r : routes_) release(*r);
}

void AppNavigator::setHost(NavigatorHost* host) {
  // release calls into host_, so the old host must still be alive here and is swapped out
  // afterwards.
  if (host_)
    for (auto& r : routes_) release(*r);
  host_ = host;
  if (host_) {
    for (auto& r : routes_) materialise(*r);
    showTop(false);
  }
}

void AppNavigator::materialise(AppRoute& r) {
  // Does nothing for a route that already has a widget, so calling it again is harmless.
  if (!host_ || r.widget) return;
  r.widget = buildPageWidget(r.page);
  if (r.widget) host_->addPage(r.widget);
}

void AppNavigator::release(AppRoute& r) {
  if (host_ && r.widget) host_->removePage(r.widget);
  r.widget = nullptr;
}

void AppNavigator::showTop(bool animate) {
  if (host_ && !routes_.empty() && routes_.back()->widget) host_->showPage(routes_.back()->widget, animate);
}

void AppNavigator::setHomePage(const AppPage& page) {
  if (routes_.empty()) {
    auto r = std::make_unique<AppRoute>();
    r->page = page;
    routes_.push_back(std::move(r));
    materialise(*routes_.front());
    showTop(false);
    return;
  }
  // A home page covered by others is rebuilt without being shown; the page on top stays up.
  auto& first = *routes_.front();
  if (first.page == page) return;
  release(first);
  first.page = page;
  materialise(first);
  if (routes_.size() == 1) showTop(false);
}

void AppNavigator::rebuildPages() {
  if (!host_) return;
  for (auto& r : routes_) {
    release(*r);
    materialise(*r);
  }
  showTop(false);
}

platform::Task<std::any> AppNavigator::push(AppRoute route) {
  auto owned = std::make_unique<AppRoute>(std::move(route));
  // Taken first, since the route has moved into the stack by the time observers run.
  auto task = owned->result->task();
  const AppRoute* previous = top();
  materialise(*owned);
  routes_.push_back(std::move(owned));
  showTop(routes_.back()->animate);
  // Observers run from a copy of the list, so one may remove itself while being notified.
  for (auto* o : std::vector<NavigatorObserver*>(observers_)) o->didPush(*routes_.back(), previous);
  return task;
}

bool AppNavigator::pop(std::any result) {
  if (!canPop()) return false;
  std::unique_ptr<AppRoute> popped = std::move(routes_.back());
  routes_.pop_back();
  showTop(false);
  release(*popped);
  for (auto* o : std::vector<NavigatorObserver*>(observers_)) o->didPop(*popped, top());
  popped->result->complete(std::move(result));
  return true;
}

// The first route is never popped, and keep is not asked about it.
void AppNavigator::popUntil(const std::function<bool(const AppRoute&)>& keep) {
  while (canPop() && !keep(*routes_.back())) pop();
}

void AppNavigator::replaceTop(AppRoute route) {
  if (routes_.empty()) return;
  std::unique_ptr<AppRoute> old = std::move(routes_.back());
  auto owned = std::make_unique<AppRoute>(std::move(route));
  materialise(*owned);
  routes_.back() = std::move(owned);
  showTop(false);
  release(*old);
  for (auto* o : std::vector<NavigatorObserver*>(observers_)) o->didReplace(routes_.back().get(), old.get());
  // Whoever awaits the replaced page gets an empty value, as after a plain pop.
  old->result->complete(std::any{});
}

AppNavigator& appNavigator() {
  static auto* navigator = new AppNavigator();
  return *navigator;
}

}  // namespace vantrel
