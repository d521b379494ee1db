#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/subscription.h"

namespace platform::state {

class ProviderContainer;
class ElementBase;
class Ref;
template <class T>
class Element;

// Where a provider's element lives. `app`: in the root container, shared by every scope.
// `session`: in the nearest child container (one signed-in account), so it ends with it; read
// from the root, it lives in the root.
enum class Scope { app, session };

// Identity and options of a provider. Providers are long-lived objects (namespace-scope
// constants or family members); a container keys its elements by their address.
class ProviderBase {
 public:
  struct Options {
    bool autoDispose = false;  // dispose the element once nothing watches or listens to it
    std::string name;          // for diagnostics
    Scope scope = Scope::app;
  };
  explicit ProviderBase(Options options) : options_(std::move(options)) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  bool autoDispose() const { return options_.autoDispose; }
  const std::string& name() const { return options_.name; }
  Scope scope() const { return options_.scope; }

 protected:
  friend class ProviderContainer;
  virtual std::unique_ptr<ElementBase> createElement(ProviderContainer& c) const = 0;

 private:
  Options options_;
};

// A provider whose value has type T.
template <class T>
class TypedProvider : public ProviderBase {
 public:
  using value_type = T;
  using ProviderBase::ProviderBase;
};

// The per-container state of one provider: its value, its dependencies and listeners.
class ElementBase {
 public:
  ElementBase(ProviderContainer& c, const ProviderBase& p);
  virtual ~ElementBase();
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  const ProviderBase& provider() const { return provider_; }
  ProviderContainer& container() const { return container_; }
  bool hasListeners() const { return !listeners_.empty() || !dependents_.empty(); }

  // Rebuilds when dirty (dependencies first, through the reads of the build).
  void ensureFresh();

 protected:
  friend class ProviderContainer;
  friend class Ref;
  // Runs the builder and stores the value through publish(); `first` on the first build.
  virtual void build(Ref& ref, bool first) = 0;
  // Called before the element is freed, after the dispose hooks.
  virtual void unmount() {}
  // Stores a new value; marks dependents dirty and queues listeners when it differs.
  void valueChanged();

  std::uint64_t addListener(std::function<void()> check);
  void removeListener(std::uint64_t id);

 private:
  void runDisposeHooks();
  void unlinkDependencies();
  Ref& ref() { return *ref_; }

  ProviderContainer& container_;
  const ProviderBase& provider_;
  bool dirty_ = true;
  bool built_ = false;
  bool building_ = false;
  bool disposed_ = false;
  std::set<ElementBase*> dependencies_;
  std::set<ElementBase*> dependents_;
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> listeners_;
  std::unique_ptr<Ref> ref_;
  std::uint64_t nextListener_ = 1;
  std::vector<std::function<void()>> disposeHooks_;
  SubscriptionBag buildSubscriptions_;
};

// A typed element: the value is kept behind a shared pointer so listeners can see the previous
// value while the next one is published.
template <class T>
class Element : public ElementBase {
 public:
  using ElementBase::ElementBase;
  const T& value() {
    ensureFresh();
    if (!value_) throw std::logic_error("Provider " + provider().name() + " has no value");
    return *value_;
  }
  std::shared_ptr<const T> current() {
    ensureFresh();
    return value_;
  }
  // Publishes a value; listeners run only when it differs (for types with ==).
  void publish(T next) {
    auto old = value_;
    value_ = std::make_shared<const T>(std::move(next));
    if constexpr (std::equality_comparable<T>) {
      if (old && *old == *value_) {
        value_ = old;  // keep identity so listeners see no change
        return;
      }
    }
    if (old) valueChanged();
  }
  bool hasValue() const { return value_ != nullptr; }
  // The value as it is, without rebuilding (for the element's own notifier).
  const T& peek() const {
    if (!value_) throw std::logic_error("Provider " + provider().name() + " has no state yet");
    return *value_;
  }

  // fn(const T* previous, const T& next)
  template <class F>
  std::uint64_t listen(F fn, bool fireImmediately) {
    auto seen = current();
    if (fireImmediately && seen) fn(static_cast<const T*>(nullptr), *seen);
    return addListener([this, fn = std::move(fn), seen]() mutable {
      auto now = value_;
      if (!now || now == seen) return;
      auto prev = std::exchange(seen, now);
      fn(prev.get(), *now);
    });
  }
  using ElementBase::removeListener;

 private:
  std::shared_ptr<const T> value_;
};

// What a provider's builder sees: read and watch other providers, react to disposal.
class Ref {
 public:
  // The value of p; this provider rebuilds when it changes.
  template <class T>
  const T& watch(const TypedProvider<T>& p);
  // The value of p, without a dependency.
  template <class T>
  const T& read(const TypedProvider<T>& p);
  // fn(const T* prev, const T& next) on changes of p, until this provider rebuilds or is disposed.
  template <class T, class F>
  void listen(const TypedProvider<T>& p, F fn, bool fireImmediately = false);
  // Runs before the next rebuild and on disposal (cancel timers, subscriptions here).
  void onDispose(std::function<void()> fn) { element_.disposeHooks_.push_back(std::move(fn)); }
  void invalidateSelf();
  void invalidate(const ProviderBase& p);
  ProviderContainer& container() const { return element_.container_; }

 private:
  friend class ElementBase;
  friend class ProviderContainer;
  explicit Ref(ElementBase& e) : element_(e) {}
  ElementBase& element_;
};

// Holds the elements of providers: created on first use, kept until disposed (auto-dispose
// providers: once nothing watches them). Main-thread only.
//
// A child container (a scope, one signed-in account) holds the elements of Scope::session
// providers and hands every other provider to its parent, so its elements may watch and listen
// to the parent's. While it exists, the parent hands session providers to it too, so code that
// only knows the root reaches the current scope. Disposing or destroying the child ends its
// elements, their hooks and their subscriptions into the parent (subscriptions on its elements
// end silently); the parent must outlive it (disposing the parent disposes its children first).
class ProviderContainer {
 public:
  ProviderContainer();
  explicit ProviderContainer(ProviderContainer& parent);
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  ProviderContainer* parent() const { return parent_; }
  // The newest child (where the root keeps Scope::session providers), or none.
  ProviderContainer* currentScope() const { return children_.empty() ? nullptr : children_.back(); }
  // The container that holds p's element when used from here: app providers in the root,
  // session providers in the current scope of the root, or the root while there is none.
  ProviderContainer& holderOf(const ProviderBase& p) {
    return const_cast<ProviderContainer&>(std::as_const(*this).holderOf(p));
  }
  const ProviderContainer& holderOf(const ProviderBase& p) const;

  // The value, without subscribing.
  template <class T>
  const T& read(const TypedProvider<T>& p) {
    if (auto& h = holderOf(p); &h != this) return h.read(p);
    auto& e = elementOf(p);
    const T& v = e.value();
    scheduleDisposeCheck(e);
    return v;
  }
  // fn(const T* previous, const T& next) on every change until the Subscription is dropped;
  // with fireImmediately, once at once with previous == nullptr.
  template <class T, class F>
  Subscription listen(const TypedProvider<T>& p, F fn, bool fireImmediately = false) {
    if (auto& h = holderOf(p); &h != this) return h.listen(p, std::move(fn), fireImmediately);
    auto& e = elementOf(p);
    auto id = e.listen(std::move(fn), fireImmediately);
    return Subscription([this, life = life_.token(), el = static_cast<ElementBase*>(&e), id] {
      if (life.expired() || !live_.count(el)) return;
      el->removeListener(id);
      scheduleDisposeCheck(*el);
    });
  }
  // onChange(value) now and on every later change until the Subscription is dropped.
  template <class T, class F>
  Subscription watch(const TypedProvider<T>& p, F onChange) {
    return listen(
        p, [onChange = std::move(onChange)](const T*, const T& next) { onChange(next); }, true);
  }

  // Marks p for rebuilding: its dispose hooks run now; it rebuilds at once when watched,
  // otherwise on the next read.
  void invalidate(const ProviderBase& p);
  // Whether p has an element in this container.
  bool exists(const ProviderBase& p) const { return holderOf(p).elements_.count(&p) != 0; }
  // Runs every dispose hook and drops all elements, children's first (also on destruction).
  void dispose();

  // For provider implementations.
  template <class T>
  Element<T>& elementOf(const TypedProvider<T>& p) {
    return static_cast<Element<T>&>(obtain(p));
  }
  ElementBase* find(const ProviderBase& p) const {
    const auto& held = holderOf(p).elements_;
    auto it = held.find(&p);
    return it == held.end() ? nullptr : it->second.get();
  }
  void flush();

 private:
  friend class ElementBase;
  friend class Ref;
  ElementBase& obtain(const ProviderBase& p);
  void markDirty(ElementBase& e, bool runHooks);
  void scheduleDisposeCheck(ElementBase& e);
  void disposeIfUnused(const ProviderBase* p);
  void disposeElement(const ProviderBase* p);

  // Looked up on every read: hashed, as a tree of a few hundred elements costs a cache miss a level.
  std::unordered_map<const ProviderBase*, std::unique_ptr<ElementBase>> elements_;
  std::vector<const ProviderBase*> order_;  // creation order, disposed in reverse
  std::set<ElementBase*> pendingRebuild_;
  std::set<ElementBase*> pendingNotify_;
  std::unordered_set<ElementBase*> live_;
  bool flushing_ = false;
  bool disposing_ = false;
  ProviderContainer* parent_ = nullptr;
  std::vector<ProviderContainer*> children_;
  Lifetime life_;
};

template <class T>
const T& Ref::watch(const TypedProvider<T>& p) {
  auto& dep = element_.container_.elementOf(p);
  const T& v = dep.value();
  element_.dependencies_.insert(&dep);
  dep.dependents_.insert(&element_);
  return v;
}

template <class T>
const T& Ref::read(const TypedProvider<T>& p) {
  return element_.container_.read(p);
}

template <class T, class F>
void Ref::listen(const TypedProvider<T>& p, F fn, bool fireImmediately) {
  element_.buildSubscriptions_.add(element_.container_.listen(p, std::move(fn), fireImmediately));
}

// Runs fn once after the next frame of the main loop (an idle dispatch after GTK's layout and
// paint). With isValid, fn is skipped when isValid() is false by then. Calls run in
// registration order.
void addPostFrameCallback(std::function<void()> fn, std::function<bool()> isValid = {});

}  // namespace platform::state
