#pragma once
// How screens open and leave pages: pushAppPage, pushChatPage, popAppRoute, popToHome, the stack
// record that session restore saves, and the replay of a saved record.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"

namespace vantrel {

// The names of the recorded routes, oldest first.
class AppNavigationStackObserver : public NavigatorObserver {
 public:
  void didPush(const AppRoute& route, const AppRoute* previous) override;
  void didPop(const AppRoute& route, const AppRoute* previous) override;
  std::vector<std::string> stack() const { return stack_; }
  void clear() { stack_.clear(); }

 private:
  std::vector<std::string> stack_;
};
AppNavigationStackObserver& appNavigationStackObserver();

// Screens subscribe to learn when another page covers or uncovers them.
class AppRouteObserver : public NavigatorObserver {
 public:
  using Callback = std::function<void(bool covered)>;
  // `popped` runs when the route itself is popped, before the page below hears it is uncovered.
  std::uint64_t subscribe(const AppRoute* route, Callback cb, std::function<void()> popped = {});
  void unsubscribe(std::uint64_t id);
  void didPush(const AppRoute& route, const AppRoute* previous) override;
  void didPop(const AppRoute& route, const AppRoute* previous) override;

 private:
  struct Sub {
    std::uint64_t id;
    const AppRoute* route;
    Callback cb;
    std::function<void()> popped;
  };
  std::vector<Sub> subs_;
  std::uint64_t next_ = 1;
};
AppRouteObserver& appRouteObserver();

struct PushOptions {
  bool animate = true;
  std::optional<AppPage> backFallback;
  bool fullscreenDialog = false;
  std::optional<std::string> routeName;
};

AppRoute appMaterialRoute(const AppPage& page, const PushOptions& options);
platform::Task<std::any> pushAppPage(AppNavigator& nav, const AppPage& page, PushOptions options = {});
platform::Task<std::any> pushChatPage(AppNavigator& nav, const std::string& conversationId, bool animate = true,
                                      std::optional<AppPage> backFallback = std::nullopt);
void popAppRoute(AppNavigator& nav);
void popToHome(AppNavigator& nav);
platform::Task<void> restoreSavedRoutes(AppNavigator& nav, std::vector<std::string> names);

// The home shell's back handler (registered by the home screen); false when none.
void setHomeShellBackHandler(std::function<bool()> handler);

}  // namespace vantrel
