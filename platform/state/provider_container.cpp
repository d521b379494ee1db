#include "platform/state/provider_container.h"

#include <glib.h>

#include <algorithm>

#include "platform/async/main_context.h"
#include "platform/async/thread_check.h"
#include "platform/state/providers.h"

namespace platform::state {

ElementBase::ElementBase(ProviderContainer& c, const ProviderBase& p)
    : container_(c), provider_(p), ref_(new Ref(*this)) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureFresh() {
  if (!dirty_ || disposed_) return;
  if (building_) throw std::logic_error("Provider dependency cycle at " + provider_.name());
  runDisposeHooks();
  buildSubscriptions_.clear();
  unlinkDependencies();
  const bool first = !built_;
  // A build that a read starts outside a flush (a listener of another provider reads this one
  // before its turn) holds the container's flush back until it is over: otherwise a publish
  // inside it would rebuild dependents that read this element while it is still building.
  const bool heldFlush = !container_.flushing_;
  auto releaseFlush = [this, heldFlush] {
    if (!heldFlush) return;
    container_.flushing_ = false;
    container_.flush();
    auto dependents = dependents_;
    for (auto* d : dependents)
      if (&d->container_ != &container_) d->container_.flush();
  };
  if (heldFlush) container_.flushing_ = true;
  building_ = true;
  try {
    build(*ref_, first);
  } catch (...) {
    building_ = false;
    releaseFlush();
    throw;  // stays dirty: the next read tries again
  }
  building_ = false;
  dirty_ = false;
  built_ = true;
  if (first) container_.order_.push_back(&provider_);
  releaseFlush();
}

void ElementBase::valueChanged() {
  auto dependents = dependents_;
  ProviderContainer* other = nullptr;  // an app element watching a scope's element
  for (auto* d : dependents) {
    d->container_.markDirty(*d, true);
    if (&d->container_ != &container_) other = &d->container_;
  }
  if (!listeners_.empty()) container_.pendingNotify_.insert(this);
  container_.flush();
  if (other) other->flush();
}

std::uint64_t ElementBase::addListener(std::function<void()> check) {
  auto id = nextListener_++;
  listeners_.emplace(id, std::make_shared<std::function<void()>>(std::move(check)));
  return id;
}

void ElementBase::removeListener(std::uint64_t id) { listeners_.erase(id); }

void ElementBase::runDisposeHooks() {
  auto hooks = std::move(disposeHooks_);
  disposeHooks_.clear();
  for (auto& h : hooks) {
    try {
      h();
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
    }
  }
}

void ElementBase::unlinkDependencies() {
  auto deps = std::move(dependencies_);
  dependencies_.clear();
  for (auto* d : deps) {
    d->dependents_.erase(this);
    d->container_.scheduleDisposeCheck(*d);
  }
}

void Ref::invalidateSelf() { element_.container_.invalidate(element_.provider_); }

void Ref::invalidate(const ProviderBase& p) { element_.container_.invalidate(p); }

ProviderContainer::ProviderContainer() = default;

ProviderContainer::ProviderContainer(ProviderContainer& parent) : parent_(&parent) {
  assertMainThread("ProviderContainer");
  parent.children_.push_back(this);
}

ProviderContainer::~ProviderContainer() {
  dispose();
  for (auto* child : children_) child->parent_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
}

const ProviderContainer& ProviderContainer::holderOf(const ProviderBase& p) const {
  const ProviderContainer* root = this;
  while (root->parent_) root = root->parent_;
  if (p.scope() == Scope::app) return *root;
  if (parent_) return *this;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (!(*it)->disposing_) return **it;
  }
  return *this;
}

ElementBase& ProviderContainer::obtain(const ProviderBase& p) {
  assertMainThread("ProviderContainer");
  if (auto& h = holderOf(p); &h != this) return h.obtain(p);
  if (disposing_) throw std::logic_error("ProviderContainer is being disposed");
  auto it = elements_.find(&p);
  if (it != elements_.end()) return *it->second;
  auto e = p.createElement(*this);
  auto* raw = e.get();
  elements_.emplace(&p, std::move(e));
  live_.insert(raw);
  return *raw;
}

void ProviderContainer::markDirty(ElementBase& e, bool runHooks) {
  if (e.dirty_ || e.building_ || e.disposed_) return;
  e.dirty_ = true;
  if (runHooks) {
    // Side effects of the old build stop now, even if nobody reads the provider again soon.
    e.runDisposeHooks();
    e.buildSubscriptions_.clear();
  }
  if (!e.listeners_.empty()) pendingRebuild_.insert(&e);
  auto dependents = e.dependents_;
  for (auto* d : dependents) d->container_.markDirty(*d, runHooks);
}

void ProviderContainer::invalidate(const ProviderBase& p) {
  assertMainThread("ProviderContainer");
  auto* e = find(p);
  if (!e) return;
  e->container_.markDirty(*e, true);
  e->container_.flush();
}

void ProviderContainer::flush() {
  assertMainThread("ProviderContainer");
  if (flushing_ || disposing_) return;
  flushing_ = true;
  while (!pendingRebuild_.empty() || !pendingNotify_.empty()) {
    auto rebuild = std::move(pendingRebuild_);
    pendingRebuild_.clear();
    for (auto* e : rebuild) {
      if (!live_.count(e)) continue;
      try {
        e->ensureFresh();
      } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
      }
    }
    auto notify = std::move(pendingNotify_);
    pendingNotify_.clear();
    for (auto* e : notify) {
      if (!live_.count(e)) continue;
      std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> snapshot(
          e->listeners_.begin(), e->listeners_.end());
      for (auto& [id, check] : snapshot) {
        if (!live_.count(e) || !e->listeners_.count(id)) continue;  // removed meanwhile
        try {
          (*check)();
        } catch (...) {
          reportUncaughtAsyncError(std::current_exception());
        }
      }
    }
  }
  flushing_ = false;
  // Elements of child scopes that watch this container's were only marked; settle them now.
  auto children = children_;
  for (auto* child : children) {
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) child->flush();
  }
}

void ProviderContainer::scheduleDisposeCheck(ElementBase& e) {
  if (&e.container_ != this) return e.container_.scheduleDisposeCheck(e);
  if (disposing_ || !e.provider_.autoDispose() || e.hasListeners()) return;
  // Checked on the next main-loop turn, so a screen that re-subscribes in the same step keeps
  // the state.
  postToMain([life = life_.token(), this, p = &e.provider_] {
    if (!life.expired()) disposeIfUnused(p);
  });
}

void ProviderContainer::disposeIfUnused(const ProviderBase* p) {
  auto* e = find(*p);
  if (e && !e->hasListeners() && !e->building_) disposeElement(p);
}

void ProviderContainer::disposeElement(const ProviderBase* p) {
  auto it = elements_.find(p);
  if (it == elements_.end()) return;
  ElementBase* e = it->second.get();
  e->disposed_ = true;
  e->runDisposeHooks();
  e->buildSubscriptions_.clear();
  e->unlinkDependencies();
  for (auto* d : e->dependents_) {
    d->dependencies_.erase(e);
    // An app element that watched the current scope's element reads again (from the next
    // scope, or the root).
    if (&d->container_ != this) d->container_.markDirty(*d, true);
  }
  e->dependents_.clear();
  e->unmount();
  pendingRebuild_.erase(e);
  pendingNotify_.erase(e);
  live_.erase(e);
  std::erase(order_, p);
  auto owned = std::move(it->second);
  elements_.erase(it);
}

void ProviderContainer::dispose() {
  if (disposing_) return;
  auto children = children_;
  for (auto* child : children) child->dispose();
  disposing_ = true;
  // Dependents were built after their dependencies, so reverse order disposes them first.
  while (!order_.empty()) disposeElement(order_.back());
  while (!elements_.empty()) disposeElement(elements_.begin()->first);
  disposing_ = false;
  if (parent_) parent_->flush();
}

namespace {
struct PostFrame {
  std::function<void()> fn;
  std::function<bool()> isValid;
};
}  // namespace

void addPostFrameCallback(std::function<void()> fn, std::function<bool()> isValid) {
  // GTK lays out and paints at G_PRIORITY_HIGH_IDLE + 10/20; a default-idle source runs after
  // that frame's work. Same-priority idles run in registration order.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* cb = static_cast<PostFrame*>(data);
        try {
          if (!cb->isValid || cb->isValid()) cb->fn();
        } catch (...) {
          reportUncaughtAsyncError(std::current_exception());
        }
        return G_SOURCE_REMOVE;
      },
      new PostFrame{std::move(fn), std::move(isValid)},
      [](gpointer data) { delete static_cast<PostFrame*>(data); });
}

void detail::logRefreshFailure(const char* what, const std::exception& e) {
  g_debug("%s refresh failed: %s", what, e.what());
}

}  // namespace platform::state
