#pragma once
#include <utility>

#include "platform/async/subscription.h"
#include "platform/state/provider_container.h"

namespace platform::state {

// The subscriptions of one screen or widget: make it a member, and everything it watches or
// listens to ends when the object dies (or clear() is called, or the tied GTK widget is
// destroyed). Main-thread only.
class WatchScope {
 public:
  explicit WatchScope(ProviderContainer& container) : container_(&container) {}
  ~WatchScope();
  WatchScope(const WatchScope&) = delete;
  WatchScope& operator=(const WatchScope&) = delete;

  // The value now; onChange(next) on every later change.
  template <class T, class F>
  const T& watch(const TypedProvider<T>& p, F onChange) {
    subs_.add(container_->listen(p, [onChange = std::move(onChange)](const T*, const T& next) { onChange(next); }));
    return container_->read(p);
  }
  // fn(const T* previous, const T& next) on every change.
  template <class T, class F>
  void listen(const TypedProvider<T>& p, F fn, bool fireImmediately = false) {
    subs_.add(container_->listen(p, std::move(fn), fireImmediately));
  }
  template <class T>
  const T& read(const TypedProvider<T>& p) {
    return container_->read(p);
  }
  // Any other handle that should end with the scope (stream subscriptions, ...).
  void add(Subscription s) { subs_.add(std::move(s)); }
  ProviderContainer& container() const { return *container_; }

  void clear() { subs_.clear(); }
  // Ends the scope's subscriptions when the GtkWidget (passed as a GObject instance pointer,
  // e.g. widget->gobj()) emits "destroy", even if this object lives on. A gtkmm widget that
  // C++ owns is not disposed by gtk_widget_destroy(); for it, being a member is what counts.
  void endWithWidget(void* gtkWidget);

 private:
  ProviderContainer* container_;
  SubscriptionBag subs_;
  void* widget_ = nullptr;
  unsigned long handler_ = 0;
};

}  // namespace platform::state
