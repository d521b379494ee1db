#pragma once
// The application's connectivity flags, derived from the session, the socket and the network
// link, and the two loops that bring a signed-in session back online: a retry loop with
// back-off, and an escalation that forces a full reconnect every 15 s after 120 s stuck offline.
#include <chrono>
#include <optional>

#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// Follows the socket service's connected flag.
class SocketConnectedNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;

 private:
  platform::Subscription sub_;
};
extern const platform::state::NotifierProvider<SocketConnectedNotifier> socketConnectedProvider;
// The session's offline flag is set and the socket is not connected.
extern const platform::state::Provider<bool> isOfflineProvider;
// Airplane mode, or offline.
extern const platform::state::Provider<bool> cannotSendProvider;

// The retry loop: while signed in, in the foreground and cut off, asks the session to go online
// after 2, 4, 8, then every 16 s; a return to the foreground adds attempts at 400 ms, 2 s, 5 s.
class OfflineRetryLoop {
 public:
  static constexpr std::chrono::milliseconds kMinGap{2000};
  static std::chrono::milliseconds intervalFor(int failures);

  explicit OfflineRetryLoop(platform::state::Ref& ref);
  ~OfflineRetryLoop();
  int failures() const { return failures_; }
  bool timerRunning() const { return timer_.isActive(); }
  bool operator==(const OfflineRetryLoop&) const { return true; }

 private:
  bool shouldRun();
  bool cutOff();
  void stop();
  void reschedule();
  void sync(bool immediate);
  platform::Task<void> attempt(bool forced);
  platform::Task<void> burst();

  platform::state::ProviderContainer& c_;
  platform::Lifetime life_;
  platform::Timer timer_;
  bool inFlight_ = false;
  int failures_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastStart_;
  platform::SubscriptionBag subs_;
};

// After 120 s stuck offline in the foreground: one log line, then a forced reconnect every 15 s.
class StuckOfflineEscalation {
 public:
  static constexpr std::chrono::milliseconds kStuckAfter{120000};
  static constexpr std::chrono::milliseconds kTick{15000};

  explicit StuckOfflineEscalation(platform::state::Ref& ref);
  ~StuckOfflineEscalation();
  bool escalating() const { return tick_.isActive(); }
  bool operator==(const StuckOfflineEscalation&) const { return true; }

 private:
  bool mayEscalate();
  void reset();
  void sync();
  void start();
  platform::Task<void> runTick();

  platform::state::ProviderContainer& c_;
  platform::Lifetime life_;
  platform::Timer wait_;
  platform::Timer tick_;
  std::optional<std::chrono::steady_clock::time_point> stuckSince_;
  bool logged_ = false;
  bool inFlight_ = false;
  platform::SubscriptionBag subs_;
};

// Providers without a value the root view watches for its whole life.
extern const platform::state::Provider<std::shared_ptr<OfflineRetryLoop>> offlineRetryProvider;
extern const platform::state::Provider<std::shared_ptr<StuckOfflineEscalation>> stuckOfflineEscalationProvider;

// The escalation's one line per stuck period goes here (the offline debug log installs it).
void setOfflineDebugSessionEventHook(std::function<void(const std::string&)> hook);

}  // namespace vantrel
