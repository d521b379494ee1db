#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// An RAII handle on a listener registration: destroying it (or cancel()) unsubscribes.
// Safe to destroy from inside the listener it guards and after the source is gone.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, {})) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::exchange(o.cancel_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel() {
    if (auto f = std::exchange(cancel_, {})) f();
  }
  bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// Many subscriptions that end together (a screen's or a notifier's).
class SubscriptionBag {
 public:
  SubscriptionBag() = default;
  SubscriptionBag(SubscriptionBag&&) noexcept = default;
  SubscriptionBag& operator=(SubscriptionBag&&) noexcept = default;
  ~SubscriptionBag() { clear(); }
  void add(Subscription s) { subs_.push_back(std::move(s)); }
  SubscriptionBag& operator+=(Subscription s) {
    add(std::move(s));
    return *this;
  }
  void clear() {
    auto subs = std::move(subs_);
    subs_.clear();
    subs.clear();  // newest last; order does not matter for unsubscribing
  }
  std::size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

}  // namespace platform
