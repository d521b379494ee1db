#pragma once
// How a feature plugs into the shell from its own folder: its pages, its start-up preload steps,
// the layers it puts around the page stack, the background services it keeps alive, the realtime
// events it handles app-wide, and the work it does at the shell's moments (launch, sign-in, lifecycle, resume). The composition root calls every feature's register function once, in one list; the
// shell only reads what was registered, so it names no feature.
#include <gtkmm/object.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_page.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// A page: a widget that names its type (what routes and the navigator key on).
template <class P>
concept NamedPageWidget = std::derived_from<P, Gtk::Widget> && requires {
  { P::kPageType } -> std::convertible_to<std::string_view>;
};
// A page the registry can build by itself: from nothing or from the page it shows.
template <class P>
concept AppPageWidget =
    NamedPageWidget<P> && (std::is_default_constructible_v<P> || std::is_constructible_v<P, const AppPage&>);

// Where a launch work item runs in the interface process's start.
enum class LaunchPhase {
  first,          // before the error handlers are installed
  beforeSession,  // before the session starts and the root view exists
  afterView,      // after the root view was added
};
struct LaunchContext {
  bool ubuntuTouch = false;
};

enum class ServiceWatchScope { appLifetime, signedIn };

// The start-up preference bootstrap has this many steps, numbered from 1, each with one owner.
inline constexpr int kPreloadStepCount = 29;

class FeatureRegistry {
 public:
  using ContainerTask = std::function<platform::Task<void>(platform::state::ProviderContainer&)>;
  using RootLayer = std::function<Gtk::Widget&(Gtk::Widget& content)>;
  using RootListener = std::function<Gtk::Widget&()>;
  using ServiceWatch = std::function<platform::Subscription(platform::state::ProviderContainer&)>;
  using RealtimeHandler = std::function<void(platform::state::ProviderContainer&, const nlohmann::json& payload)>;

  struct Page {
    std::string type;
    PageWidgetFactory build;
  };
  struct PreloadStep {
    int number;
    std::string owner;
    ContainerTask run;  // none: the owner reads nothing yet
  };
  struct NamedRootLayer {
    std::string slot;
    RootLayer wrap;        // a layer that holds the content
    RootListener listen;   // or a listener beside it, which shows nothing of its own
  };
  struct NamedServiceWatch {
    std::string name;  // the watched provider's name
    ServiceWatchScope scope;
    ServiceWatch watch;  // none: nothing to watch yet
  };
  struct RealtimeSubscription {
    std::string event;  // the inbound event's name, a constant of the feature's folder
    ServiceWatchScope scope;
    RealtimeHandler handle;  // none: the event is only declared, nothing in this build consumes it
  };
  struct LaunchWork {
    LaunchPhase phase;
    std::function<void(const LaunchContext&)> run;
  };
  struct SignedInWork {
    std::function<void()> begin;  // once per signed-in period, on the next idle
    std::function<void()> end;    // at sign-out, and when the root view goes while signed in
    std::function<void(platform::state::ProviderContainer&)> beginIn;  // as begin, with the view's container
  };
  // On a phone, after the sign-in tasks, `delay` later; skipped while heavy work is held back.
  struct PhoneResumeEffect {
    std::chrono::milliseconds delay;
    bool skipWhileHeavyWorkHeld;
    std::function<void()> run;
  };

  // Pages. The type and the way to build it come from the page class, so a page that does not
  // name its type or cannot be built does not compile.
  template <AppPageWidget P>
  void registerPage() {
    addPage(std::string(P::kPageType), [](const AppPage& page) -> Gtk::Widget* {
      if constexpr (std::is_constructible_v<P, const AppPage&>)
        return Gtk::make_managed<P>(page);
      else
        return Gtk::make_managed<P>();
    });
  }
  // A page built with more than its page (`build(page)` returns the new managed P).
  template <NamedPageWidget P, class Build>
    requires std::is_convertible_v<std::invoke_result_t<Build, const AppPage&>, P*>
  void registerPage(Build build) {
    addPage(std::string(P::kPageType), [build = std::move(build)](const AppPage& page) -> Gtk::Widget* {
      return build(page);
    });
  }

  void addPreloadStep(int number, std::string owner, ContainerTask run = {});
  // `slot` is one of kRootLayerSlots.
  void addRootLayer(std::string slot, RootLayer wrap);
  // A slot whose widget only listens (it opens dialogs and toasts from its place in the tree):
  // it is kept hidden beside the content, not around it, so no frame or event passes through it.
  void addRootListener(std::string slot, RootListener make);
  // A background service the root view keeps alive for its whole life or while a user is signed
  // in, by the watched provider's name, subscribed in registration order. Without a watch the
  // name only holds the place of a service that does nothing in this build.
  void addServiceWatch(std::string name, ServiceWatchScope scope, ServiceWatch watch = {});
  // A realtime event the feature handles app-wide, apart from any notifier: the root view
  // declares it on the socket and hands every map payload to `handle` for the view's life or
  // while a user is signed in, subscribed after the service watches of the same scope.
  void addRealtimeSubscription(std::string_view event, ServiceWatchScope scope, RealtimeHandler handle = {});

  void setWindowlessMain(std::function<int(const std::vector<std::string>&)> run);
  void addLaunchWork(LaunchPhase phase, std::function<void(const LaunchContext&)> run);
  // Awaited in order before the bootstrap, off the first frame.
  void addWarmUp(std::function<platform::Task<void>()> run);
  // After the bootstrap's last step, on the frame after it.
  void addAfterBootstrap(std::function<void()> run);
  void addSignedInWork(SignedInWork work);
  // What every sign-in (and a phone's resume) awaits before going on.
  void addSignInTask(std::function<platform::Task<void>()> run);
  // Every lifecycle change by its state's name ("resumed", "inactive", "hidden", "paused", "detached").
  void addLifecycleListener(std::function<void(const std::string& state)> listener);
  // The interface takes the notifications over (true) or hands them to the watcher (false).
  void addForegroundHandover(std::function<void(bool uiForeground)> listener);
  // True while the feature holds heavy work back (an incoming share being resolved).
  void addHeavyWorkGuard(std::function<bool()> holding);
  // On every resume while signed in, after the phone's effects were scheduled.
  void addResumeWork(std::function<void(platform::state::ProviderContainer&, bool phone)> run);
  void addPhoneResumeEffect(PhoneResumeEffect effect);
  // The window's media-query data (JSON) after a metrics change under Lomiri.
  void addMetricsListener(std::function<void(const std::string& mediaQueryJson)> listener);

  // What the shell reads.
  const Page* page(const std::string& type) const;
  const std::vector<Page>& pages() const { return pages_; }
  // By step number; a number registered twice appears twice (see preloadStepOwners).
  std::vector<PreloadStep> preloadSteps() const;
  std::vector<std::string> preloadStepOwners(int number) const;
  const RootLayer* rootLayer(const std::string& slot) const;
  const RootListener* rootListener(const std::string& slot) const;
  const std::vector<NamedServiceWatch>& serviceWatches() const { return watches_; }
  const std::vector<RealtimeSubscription>& realtimeSubscriptions() const { return realtime_; }
  const std::function<int(const std::vector<std::string>&)>& windowlessMain() const { return windowlessMain_; }
  void runLaunchWork(LaunchPhase phase, const LaunchContext& context) const;
  platform::Task<void> runWarmUps() const;
  void runAfterBootstrap() const;
  void beginSignedIn(platform::state::ProviderContainer& container) const;
  void endSignedIn() const;
  platform::Task<void> runSignInTasks() const;
  bool hasSignInTasks() const { return !signInTasks_.empty(); }
  void notifyLifecycle(const std::string& state) const;
  void notifyForegroundHandover(bool uiForeground) const;
  bool heavyWorkHeld() const;
  void runResumeWork(platform::state::ProviderContainer& container, bool phone) const;
  const std::vector<PhoneResumeEffect>& phoneResumeEffects() const { return phoneResumeEffects_; }
  bool hasMetricsListeners() const { return !metricsListeners_.empty(); }
  void notifyMetrics(const std::string& mediaQueryJson) const;

  // Registrations the registry refused: a page type or root layer given twice, an unknown layer
  // slot, a step number out of range, a realtime subscription without an event. Empty when the
  // features fit together.
  const std::vector<std::string>& problems() const { return problems_; }

  // Set by the composition root once every feature registered.
  bool filled() const { return filled_; }
  void markFilled() { filled_ = true; }

 private:
  void addPage(std::string type, PageWidgetFactory build);
  void addRootSlot(NamedRootLayer layer);

  std::vector<Page> pages_;
  std::vector<PreloadStep> steps_;
  std::vector<NamedRootLayer> rootLayers_;
  std::vector<NamedServiceWatch> watches_;
  std::vector<RealtimeSubscription> realtime_;
  std::function<int(const std::vector<std::string>&)> windowlessMain_;
  std::vector<LaunchWork> launchWork_;
  std::vector<std::function<platform::Task<void>()>> warmUps_;
  std::vector<std::function<void()>> afterBootstrap_;
  std::vector<SignedInWork> signedInWork_;
  std::vector<std::function<platform::Task<void>()>> signInTasks_;
  std::vector<std::function<void(const std::string&)>> lifecycleListeners_;
  std::vector<std::function<void(bool)>> foregroundHandovers_;
  std::vector<std::function<bool()>> heavyWorkGuards_;
  std::vector<std::function<void(platform::state::ProviderContainer&, bool)>> resumeWork_;
  std::vector<PhoneResumeEffect> phoneResumeEffects_;
  std::vector<std::function<void(const std::string&)>> metricsListeners_;
  std::vector<std::string> problems_;
  bool filled_ = false;
};

// The root layer slots, outermost last (the page wrapper applies them in its own order).
inline constexpr std::string_view kRootLayerSlots[] = {
    "KeyboardDismissScope",        "VantrelKeyboardHost",     "wrapUbuntuTouchUiScale", "BiometricEnrollmentListener",
    "E2eLinkShowCodeListener", "PasswordResetRequestListener", "LivePerfHudHost",  "PipVideoOverlay",
};

// The process's registry, filled once by the composition root before the shell reads it. It is
// a plain value: a test may save a copy and put it back.
FeatureRegistry& featureRegistry();

// Awaits what every sign-in awaits (the process registry's sign-in tasks).
platform::Task<void> runSignInTasks();

// A service watch that subscribes a provider for its side effects only.
template <class P>
platform::Subscription keepAlive(platform::state::ProviderContainer& c, const P& provider) {
  return c.listen(provider, [](const auto*, const auto&) {});
}

}  // namespace vantrel
