#pragma once
// When the home screen shows the offline banner: only after the socket stayed down for 1 s,
// never in the first 4 s after start nor in the 5 s after a return to the foreground, and never
// while airplane mode is on.
#include <chrono>

#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class ShowOfflineBannerNotifier : public platform::state::Notifier<bool> {
 public:
  static constexpr std::chrono::milliseconds kStartupGrace{4000};
  static constexpr std::chrono::milliseconds kOfflineDelay{1000};
  static constexpr std::chrono::milliseconds kResumeGrace{5000};

  bool build() override;

 private:
  void sync();
  void connectionChanged(bool connected);
  void beginResumeGrace();
  bool socketConnected();
  void hide();

  bool startupGrace_ = true;
  bool resumeGrace_ = false;
  platform::Timer offlineDelay_;
  platform::Timer resume_;
  platform::Timer startup_;
};

extern const platform::state::NotifierProvider<ShowOfflineBannerNotifier> showOfflineBannerProvider;

}  // namespace vantrel
