#pragma once
// The root navigator: a stack of named page routes with push, pop, replace and pop-until, and
// observers that follow pushes and pops. Without a host (unit tests) it only keeps the routes;
// with one it builds each page's widget and shows the top one.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/shell/app_page.h"
#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

struct AppRoute {
  std::optional<std::string> name;
  AppPage page;
  std::optional<AppPage> backFallback;
  bool animate = true;
  bool fullscreenDialog = false;
  Gtk::Widget* widget = nullptr;  // owned by the host's container
  std::shared_ptr<platform::Completer<std::any>> result = std::make_shared<platform::Completer<std::any>>();
};

class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(const AppRoute& /*route*/, const AppRoute* /*previous*/) {}
  virtual void didPop(const AppRoute& /*route*/, const AppRoute* /*previous*/) {}
  virtual void didReplace(const AppRoute* /*newRoute*/, const AppRoute* /*oldRoute*/) {}
};

// Where the pages are shown (the root view's page stack).
class NavigatorHost {
 public:
  virtual ~NavigatorHost() = default;
  virtual void addPage(Gtk::Widget* page) = 0;
  virtual void showPage(Gtk::Widget* page, bool animate) = 0;
  virtual void removePage(Gtk::Widget* page) = 0;
};

class AppNavigator {
 public:
  AppNavigator() = default;
  ~AppNavigator();
  AppNavigator(const AppNavigator&) = delete;
  AppNavigator& operator=(const AppNavigator&) = delete;

  void setHost(NavigatorHost* host);
  NavigatorHost* host() const { return host_; }
  void addObserver(NavigatorObserver* o) { observers_.push_back(o); }
  void removeObserver(NavigatorObserver* o) { std::erase(observers_, o); }
  void clearObservers() { observers_.clear(); }

  // The first route (the home page); replaces the current first route without notifying.
  void setHomePage(const AppPage& page);
  // Resolves with the value the page is closed with (empty for none).
  platform::Task<std::any> push(AppRoute route);
  bool canPop() const { return routes_.size() > 1; }
  bool pop(std::any result = {});
  void popUntil(const std::function<bool(const AppRoute&)>& keep);
  // Replaces the top route (the record of pushes does not follow).
  void replaceTop(AppRoute route);
  // Builds every route's page anew (their texts follow a changed language); routes, results
  // and the record stay as they are.
  void rebuildPages();

  const std::vector<std::unique_ptr<AppRoute>>& routes() const { return routes_; }
  const AppRoute* top() const { return routes_.empty() ? nullptr : routes_.back().get(); }
  // False once the navigator's view is gone (restore stops then).
  bool attached() const { return attached_; }
  void setAttached(bool v) { attached_ = v; }

 private:
  void materialise(AppRoute& r);
  void release(AppRoute& r);
  void showTop(bool animate);

  NavigatorHost* host_ = nullptr;
  std::vector<NavigatorObserver*> observers_;
  std::vector<std::unique_ptr<AppRoute>> routes_;
  bool attached_ = true;
};

// The process-wide root navigator (the navigator key of code without a view of its own).
AppNavigator& appNavigator();

}  // namespace vantrel
