#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/thread_check.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"

namespace platform::state {

// ---- Computed providers ------------------------------------------------------------------

// A value computed from other providers; recomputed when a watched provider changes or on
// invalidate.
template <class T>
class Provider : public TypedProvider<T> {
 public:
  using Builder = std::function<T(Ref&)>;
  explicit Provider(Builder build, ProviderBase::Options options = {})
      : TypedProvider<T>(std::move(options)), build_(std::move(build)) {}
  const Builder& builder() const { return build_; }

 protected:
  std::unique_ptr<ElementBase> createElement(ProviderContainer& c) const override;

 private:
  Builder build_;
};

template <class T>
class ComputedElement final : public Element<T> {
 public:
  ComputedElement(ProviderContainer& c, const Provider<T>& p) : Element<T>(c, p), p_(p) {}

 protected:
  void build(Ref& ref, bool) override { this->publish(p_.builder()(ref)); }

 private:
  const Provider<T>& p_;
};

template <class T>
std::unique_ptr<ElementBase> Provider<T>::createElement(ProviderContainer& c) const {
  return std::make_unique<ComputedElement<T>>(c, *this);
}

// ---- Notifiers ---------------------------------------------------------------------------

template <class N>
class NotifierElement;

// A state holder whose state is an immutable value. Subclass it, return the first state from
// build(), and publish new states with setState() (listeners run only when the value differs,
// for types with ==). State types carry copyWith-style helpers by convention.
template <class S>
class Notifier {
 public:
  using State = S;
  virtual ~Notifier() = default;
  // The first state; runs again after invalidate or when a watched provider changes (the
  // notifier object stays the same; onDispose hooks of the previous build run first).
  virtual S build() = 0;

  const S& state() const { return element_->peek(); }
  void setState(S next) {
    platform::assertMainThread("Notifier::setState");
    if (element_) element_->publish(std::move(next));
  }
  template <class F>
  void update(F change) {
    setState(change(state()));
  }
  // False once the provider was disposed.
  bool mounted() const { return element_ != nullptr; }
  // Expires when this notifier object is destroyed. Coroutines of the notifier await through
  // `co_await platform::guarded(*this, task)`, so they never resume once `this` is gone.
  std::weak_ptr<void> lifetime() const { return life_.token(); }

 protected:
  Ref& ref() { return *ref_; }

 private:
  platform::Lifetime life_;
  template <class>
  friend class NotifierElement;
  Element<S>* element_ = nullptr;
  Ref* ref_ = nullptr;
};

template <class N>
class NotifierProvider : public TypedProvider<typename N::State> {
 public:
  using Factory = std::function<std::unique_ptr<N>()>;
  explicit NotifierProvider(ProviderBase::Options options = {},
                            Factory make = [] { return std::make_unique<N>(); })
      : TypedProvider<typename N::State>(std::move(options)), make_(std::move(make)) {}
  const Factory& factory() const { return make_; }

 protected:
  std::unique_ptr<ElementBase> createElement(ProviderContainer& c) const override {
    return std::make_unique<NotifierElement<N>>(c, *this);
  }

 private:
  Factory make_;
};

template <class N>
class NotifierElement final : public Element<typename N::State> {
 public:
  NotifierElement(ProviderContainer& c, const NotifierProvider<N>& p)
      : Element<typename N::State>(c, p), p_(p) {}
  N& notifier() {
    this->ensureFresh();
    return *notifier_;
  }

 protected:
  void build(Ref& ref, bool first) override {
    if (first) {
      notifier_ = p_.factory()();
      notifier_->element_ = this;
      notifier_->ref_ = &ref;
    }
    this->publish(notifier_->build());
  }
  void unmount() override {
    if (!notifier_) return;
    notifier_->element_ = nullptr;
    notifier_.reset();
  }

 private:
  const NotifierProvider<N>& p_;
  std::unique_ptr<N> notifier_;
};

// The notifier object of p (created on first use).
template <class N>
N& notifierOf(ProviderContainer& c, const NotifierProvider<N>& p) {
  return static_cast<NotifierElement<N>&>(c.elementOf(p)).notifier();
}

// ---- Asynchronous providers ---------------------------------------------------------------

namespace detail {
// Runs a build's task and publishes its outcome unless a newer build or disposal came first.
template <class T>
Task<void> trackBuild(Task<T> task, std::weak_ptr<std::uint64_t> generation, std::uint64_t mine,
                      Element<AsyncValue<T>>* element) {
  std::optional<AsyncValue<T>> outcome;
  try {
    outcome.emplace(AsyncValue<T>::data(co_await std::move(task)));
  } catch (...) {
    outcome.emplace(AsyncValue<T>::error(std::current_exception()));
  }
  auto g = generation.lock();
  if (g && *g == mine) element->publish(std::move(*outcome));
}

template <class T>
class AsyncBuild {
 public:
  void start(Element<AsyncValue<T>>& e, Task<T> task, bool first) {
    const auto mine = ++*generation_;
    if (first || !e.hasValue()) {
      e.publish(AsyncValue<T>::loading());
    } else {
      e.publish(e.peek().reloading());
    }
    trackBuild(std::move(task), std::weak_ptr(generation_), mine, &e).detach();
  }
  void stop() { generation_ = std::make_shared<std::uint64_t>(0); }

 private:
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};
}  // namespace detail

// A value produced by an asynchronous build; its state is AsyncValue<T> (loading, then data or
// error). A rebuild keeps the previous value while loading; a stale build's result is dropped.
template <class T>
class FutureProvider : public TypedProvider<AsyncValue<T>> {
 public:
  using Builder = std::function<Task<T>(Ref&)>;
  explicit FutureProvider(Builder build, ProviderBase::Options options = {})
      : TypedProvider<AsyncValue<T>>(std::move(options)), build_(std::move(build)) {}
  const Builder& builder() const { return build_; }

 protected:
  std::unique_ptr<ElementBase> createElement(ProviderContainer& c) const override;

 private:
  Builder build_;
};

template <class T>
class FutureElement final : public Element<AsyncValue<T>> {
 public:
  FutureElement(ProviderContainer& c, const FutureProvider<T>& p) : Element<AsyncValue<T>>(c, p), p_(p) {}

 protected:
  void build(Ref& ref, bool first) override { async_.start(*this, p_.builder()(ref), first); }
  void unmount() override { async_.stop(); }

 private:
  const FutureProvider<T>& p_;
  detail::AsyncBuild<T> async_;
};

template <class T>
std::unique_ptr<ElementBase> FutureProvider<T>::createElement(ProviderContainer& c) const {
  return std::make_unique<FutureElement<T>>(c, *this);
}

template <class N>
class AsyncNotifierElement;

// A notifier whose first state comes from an asynchronous build; state is AsyncValue<T>.
template <class T>
class AsyncNotifier {
 public:
  using State = AsyncValue<T>;
  using Value = T;
  virtual ~AsyncNotifier() = default;
  virtual Task<T> build() = 0;

  const AsyncValue<T>& state() const { return element_->peek(); }
  // The state when one was published, else none (state() throws then).
  const AsyncValue<T>* stateOrNull() const { return element_ && element_->hasValue() ? &element_->peek() : nullptr; }
  void setState(AsyncValue<T> next) {
    platform::assertMainThread("AsyncNotifier::setState");
    if (element_) element_->publish(std::move(next));
  }
  void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }
  bool mounted() const { return element_ != nullptr; }
  // As Notifier::lifetime(): the owner for platform::guarded(*this, task).
  std::weak_ptr<void> lifetime() const { return life_.token(); }

  // Publishes what `fetch` yields. A failure keeps the current state and is only logged (debug:
  // "<what> refresh failed: <error>"), for background refreshes whose callers never wait. When
  // the notifier is gone by then, the task fails quietly with OwnerGone.
  Task<void> refreshWith(Task<T> fetch, const char* what);

 protected:
  Ref& ref() { return *ref_; }

 private:
  platform::Lifetime life_;
  template <class>
  friend class AsyncNotifierElement;
  Element<AsyncValue<T>>* element_ = nullptr;
  Ref* ref_ = nullptr;
};

namespace detail {
void logRefreshFailure(const char* what, const std::exception& e);
}

template <class T>
Task<void> AsyncNotifier<T>::refreshWith(Task<T> fetch, const char* what) {
  try {
    auto value = co_await platform::guarded(*this, std::move(fetch));
    setData(std::move(value));
  } catch (const std::exception& e) {
    detail::logRefreshFailure(what, e);
  }
}

template <class N>
class AsyncNotifierProvider : public TypedProvider<typename N::State> {
 public:
  using Factory = std::function<std::unique_ptr<N>()>;
  explicit AsyncNotifierProvider(ProviderBase::Options options = {},
                                 Factory make = [] { return std::make_unique<N>(); })
      : TypedProvider<typename N::State>(std::move(options)), make_(std::move(make)) {}
  const Factory& factory() const { return make_; }

 protected:
  std::unique_ptr<ElementBase> createElement(ProviderContainer& c) const override {
    return std::make_unique<AsyncNotifierElement<N>>(c, *this);
  }

 private:
  Factory make_;
};

template <class N>
class AsyncNotifierElement final : public Element<typename N::State> {
 public:
  using T = typename N::Value;
  AsyncNotifierElement(ProviderContainer& c, const AsyncNotifierProvider<N>& p)
      : Element<AsyncValue<T>>(c, p), p_(p) {}
  N& notifier() {
    this->ensureFresh();
    return *notifier_;
  }

 protected:
  void build(Ref& ref, bool first) override {
    if (first) {
      notifier_ = p_.factory()();
      notifier_->element_ = this;
      notifier_->ref_ = &ref;
    }
    async_.start(*this, notifier_->build(), first);
  }
  void unmount() override {
    async_.stop();
    if (!notifier_) return;
    notifier_->element_ = nullptr;
    notifier_.reset();
  }

 private:
  const AsyncNotifierProvider<N>& p_;
  std::unique_ptr<N> notifier_;
  detail::AsyncBuild<T> async_;
};

template <class N>
N& notifierOf(ProviderContainer& c, const AsyncNotifierProvider<N>& p) {
  return static_cast<AsyncNotifierElement<N>&>(c.elementOf(p)).notifier();
}

// ---- Families ------------------------------------------------------------------------------

// Providers keyed by an argument (a conversation id, a user id): family(arg) gives the same
// provider object for equal arguments, created on first use. Arg needs operator<.
template <class Arg, class P>
class Family {
 public:
  using Make = std::function<std::unique_ptr<P>(const Arg&, ProviderBase::Options)>;
  Family(Make make, ProviderBase::Options options) : make_(std::move(make)), options_(std::move(options)) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it != members_.end()) return *it->second;
    auto p = make_(arg, options_);
    const P& ref = *p;
    members_.emplace(arg, std::move(p));
    return ref;
  }
 private:
  Make make_;
  ProviderBase::Options options_;
  mutable std::map<Arg, std::unique_ptr<P>> members_;
};

template <class T, class Arg>
class ProviderFamily : public Family<Arg, Provider<T>> {
 public:
  explicit ProviderFamily(std::function<T(Ref&, const Arg&)> build, ProviderBase::Options options = {})
      : Family<Arg, Provider<T>>(
            [build = std::move(build)](const Arg& arg, ProviderBase::Options o) {
              return std::make_unique<Provider<T>>([build, arg](Ref& r) { return build(r, arg); }, std::move(o));
            },
            std::move(options)) {}
};

template <class T, class Arg>
class FutureProviderFamily : public Family<Arg, FutureProvider<T>> {
 public:
  explicit FutureProviderFamily(std::function<Task<T>(Ref&, const Arg&)> build,
                                ProviderBase::Options options = {})
      : Family<Arg, FutureProvider<T>>(
            [build = std::move(build)](const Arg& arg, ProviderBase::Options o) {
              return std::make_unique<FutureProvider<T>>([build, arg](Ref& r) { return build(r, arg); },
                                                         std::move(o));
            },
            std::move(options)) {}
};

// Members construct their notifier as N(arg).
template <class N, class Arg>
class NotifierProviderFamily : public Family<Arg, NotifierProvider<N>> {
 public:
  explicit NotifierProviderFamily(ProviderBase::Options options = {})
      : Family<Arg, NotifierProvider<N>>(
            [](const Arg& arg, ProviderBase::Options o) {
              return std::make_unique<NotifierProvider<N>>(std::move(o), [arg] { return std::make_unique<N>(arg); });
            },
            std::move(options)) {}
};

template <class N, class Arg>
class AsyncNotifierProviderFamily : public Family<Arg, AsyncNotifierProvider<N>> {
 public:
  explicit AsyncNotifierProviderFamily(ProviderBase::Options options = {})
      : Family<Arg, AsyncNotifierProvider<N>>(
            [](const Arg& arg, ProviderBase::Options o) {
              return std::make_unique<AsyncNotifierProvider<N>>(std::move(o),
                                                                [arg] { return std::make_unique<N>(arg); });
            },
            std::move(options)) {}
};

}  // namespace platform::state
