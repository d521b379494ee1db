/*
 * Collects what the features register and hands it back or runs it at the shell's request, in
 * order of registration except for preload steps, which are sorted by number. A rejected
 * registration is noted in problems_ and dropped, so start-up goes on and the first registration
 * of a page or root slot stands. Empty functions are accepted and skipped when the work is run.
 * Warm-ups and sign-in tasks are awaited one after another, while the other work is called
 * directly.
 */
#include "application/core/shell/feature_registry.h"

#include <algorithm>

namespace vantrel {

void FeatureRegistry::addPage(std::string type, PageWidgetFactory build) {
  // An entry with an empty builder takes the type as well, so a later real builder for it is
  // refused.
  if (page(type)) {
    problems_.push_back("page registered twice: " + type);
    return;
  }
  pages_.push_back({std::move(type), std::move(build)});
}

void FeatureRegistry::addPreloadStep(int number, std::string owner, ContainerTask run) {
  // Numbers run from 1 to kPreloadStepCount, both included. Several steps may share a number.
  if (number < 1 || number > kPreloadStepCount) {
    problems_.push_back("preload step out of range: " + std::to_string(number) + " (" + owner + ")");
    return;
  }
  steps_.push_back({number, std::move(owner), std::move(run)});
}

void FeatureRegistry::addRootLayer(std::string slot, RootLayer wrap) { addRootSlot({std::move(slot), std::move(wrap), {}}); }

void FeatureRegistry::addRootListener(std::string slot, RootListener make) {
  addRootSlot({std::move(slot), {}, std::move(make)});
}

// Layers and listeners share one list, so a slot holds either a wrapper or a listener, and
// whichever is registered first keeps it.
void FeatureRegistry::addRootSlot(NamedRootLayer layer) {
  if (std::find(std::begin(kRootLayerSlots), std::end(kRootLayerSlots), layer.slot) == std::end(kRootLayerSlots)) {
    problems_.push_back("unknown root layer slot: " + layer.slot);
    return;
  }
  for (const auto& l : rootLayers_)
    if (l.slot == layer.slot) {
      problems_.push_back("root layer registered twice: " + layer.slot);
      return;
    }
  rootLayers_.push_back(std::move(layer));
}

void FeatureRegistry::addServiceWatch(std::string name, ServiceWatchScope scope, ServiceWatch watch) {
  // A watch for a place held by name fills that place, keeping its order.
  for (auto& w : watches_) {
    // Registering "a" empty, then "b", then "a" with a watch gives the order a, b. The scope must
    // match too, and a place already filled is not overwritten: a second watch of that name is
    // appended.
    if (w.name == name && w.scope == scope && !w.watch && watch) {
      w.watch = std::move(watch);
      return;
    }
  }
  watches_.push_back({std::move(name), scope, std::move(watch)});
}

void FeatureRegistry::addRealtimeSubscription(std::string_view event, ServiceWatchScope scope, RealtimeHandler handle) {
  if (event.empty()) {
    problems_.push_back("realtime subscription without an event");
    return;
  }
  realtime_.push_back({std::string(event), scope, std::move(handle)});
}

void FeatureRegistry::setWindowlessMain(std::function<int(const std::vector<std::string>&)> run) {
  // The last call wins, unlike pages and root slots, and nothing is noted as a problem.
  windowlessMain_ = std::move(run);
}

void FeatureRegistry::addLaunchWork(LaunchPhase phase, std::function<void(const LaunchContext&)> run) {
  launchWork_.push_back({phase, std::move(run)});
}

void FeatureRegistry::addWarmUp(std::function<platform::Task<void>()> run) { warmUps_.push_back(std::move(run)); }
void FeatureRegistry::addAfterBootstrap(std::function<void()> run) { afterBootstrap_.push_back(std::move(run)); }
void FeatureRegistry::addSignedInWork(SignedInWork work) { signedInWork_.push_back(std::move(work)); }
void FeatureRegistry::addSignInTask(std::function<platform::Task<void>()> run) { signInTasks_.push_back(std::move(run)); }

void FeatureRegistry::addLifecycleListener(std::function<void(const std::string&)> listener) {
  lifecycleListeners_.push_back(std::move(listener));
}

void FeatureRegistry::addForegroundHandover(std::function<void(bool)> listener) {
  foregroundHandovers_.push_back(std::move(listener));
}

void FeatureRegistry::addHeavyWorkGuard(std::function<bool()> holding) { heavyWorkGuards_.push_back(std::move(holding)); }

void FeatureRegistry::addResumeWork(std::function<void(platform::state::ProviderContainer&, bool)> run) {
  resumeWork_.push_back(std::move(run));
}

void FeatureRegistry::addPhoneResumeEffect(PhoneResumeEffect effect) { phoneResumeEffects_.push_back(std::move(effect)); }

void FeatureRegistry::addMetricsListener(std::function<void(const std::string&)> listener) {
  metricsListeners_.push_back(std::move(listener));
}

// The pointer leads into pages_ and may dangle after the next addPage, so use it at once rather
// than keeping it.
const FeatureRegistry::Page* FeatureRegistry::page(const std::string& type) const {
  for (const auto& p : pages_)
    if (p.type == type) return &p;
  return nullptr;
}

std::vector<FeatureRegistry::PreloadStep> FeatureRegistry::preloadSteps() const {
  auto steps = steps_;
  // The sort must be stable so that steps sharing a number keep their order of registration: 3
  // from A, 1 from B and 3 from C come out as B, A, C. It works on a copy, leaving the registry as
  // it was.
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return steps;
}

std::vector<std::string> FeatureRegistry::preloadStepOwners(int number) const {
  std::vector<std::string> owners;
  for (const auto& s : steps_)
    if (s.number == number) owners.push_back(s.owner);
  return owners;
}

// Gives nullptr both for an empty slot and for one held by a listener; rootListener does the
// reverse. The pointer may dangle once another root slot is added.
const FeatureRegistry::RootLayer* FeatureRegistry::rootLayer(const std::string& slot) const {
  for (const auto& l : rootLayers_)
    if (l.slot == slot && l.wrap) return &l.wrap;
  return nullptr;
}

const FeatureRegistry::RootListener* FeatureRegistry::rootListener(const std::string& slot) const {
  for (const auto& l : rootLayers_)
    if (l.slot == slot && l.listen) return &l.listen;
  return nullptr;
}

void FeatureRegistry::runLaunchWork(LaunchPhase phase, const LaunchContext& context) const {
  for (const auto& w : launchWork_)
    if (w.phase == phase && w.run) w.run(context);
}

platform::Task<void> FeatureRegistry::runWarmUps() const {
  // A copy: the registry may be replaced while a warm-up is awaited.
  const auto warmUps = warmUps_;
  for (const auto& w : warmUps) {
    if (!w) continue;
    // The next warm-up is not started until this one has finished, so a slow one delays those
    // behind it.
    auto t = w();
    co_await std::move(t);
  }
}

void FeatureRegistry::runAfterBootstrap() const {
  for (const auto& f : afterBootstrap_)
    if (f) f();
}

// Both hooks of one entry run before the next entry starts, begin ahead of beginIn.
void FeatureRegistry::beginSignedIn(platform::state::ProviderContainer& container) const {
  for (const auto& w : signedInWork_) {
    if (w.begin) w.begin();
    if (w.beginIn) w.beginIn(container);
  }
}

// Runs in the same order as beginSignedIn, not in reverse, and does not check that a begin came
// first. An end hook must not count on work registered after it still being up.
void FeatureRegistry::endSignedIn() const {
  for (const auto& w : signedInWork_)
    if (w.end) w.end();
}

platform::Task<void> FeatureRegistry::runSignInTasks() const {
  // Copied for the same reason as in runWarmUps: the list must outlast the awaits below.
  const auto tasks = signInTasks_;
  for (const auto& task : tasks) {
    if (!task) continue;
    auto t = task();
    co_await std::move(t);
  }
}

// Walks the live list, as the other notify and run loops without an await do, so a listener must
// not register another of its kind while it runs.
void FeatureRegistry::notifyLifecycle(const std::string& state) const {
  for (const auto& l : lifecycleListeners_)
    if (l) l(state);
}

void FeatureRegistry::notifyForegroundHandover(bool uiForeground) const {
  for (const auto& l : foregroundHandovers_)
    if (l) l(uiForeground);
}

bool FeatureRegistry::heavyWorkHeld() const {
  // Stops at the first guard that holds, so a guard cannot count on being asked each time.
  return std::any_of(heavyWorkGuards_.begin(), heavyWorkGuards_.end(), [](const auto& g) { return g && g(); });
}

void FeatureRegistry::runResumeWork(platform::state::ProviderContainer& container, bool phone) const {
  for (const auto& w : resumeWork_)
    if (w) w(container, phone);
}

void FeatureRegistry::notifyMetrics(const std::string& mediaQueryJson) const {
  for (const auto& l : metricsListeners_)
    if (l) l(mediaQueryJson);
}

FeatureRegistry& featureRegistry() {
  // Created on the first call, so features can register before anything else has touched the
  // registry.
  static FeatureRegistry registry;
  return registry;
}

platform::Task<void> runSignInTasks() {
  // A copy of the registry's tasks, taken before the first one suspends.
  auto t = featureRegistry().runSignInTasks();
  co_await std::move(t);
}

}  // namespace vantrel
