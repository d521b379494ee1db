#pragma once
// The root of the interface: chooses the first screen (forced update, splash, home or setup),
// hosts the root navigator's pages and the app-wide layers, and follows the window's lifecycle.
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "application/core/shell/startup_marks.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

enum class FirstScreen { update, home, setup, splash };
FirstScreen chooseFirstScreen(bool cutoffActive, bool sessionReady, bool loggedIn);

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
const char* appLifecycleStateName(AppLifecycleState state);

// What a lifecycle change sets off, besides telling the notification service.
struct LifecycleEffects {
  bool enterForeground = false;   // app-in-foreground on, watcher hand-back, realtime check, resume work
  bool savePosition = false;      // the session position saver
  bool watcherTakeOver = false;   // the notify watcher takes the notifications over
  bool dropSocket = false;        // app-in-foreground off and the socket closed
  bool operator==(const LifecycleEffects&) const = default;
};
// lomiriMobile: the Lomiri phone environment; hasAccessToken: the REST client holds one.
LifecycleEffects lifecycleEffectsFor(AppLifecycleState state, bool lomiriMobile, bool signedIn, bool hasAccessToken);

// What the runner's window says of the view: gone (the window destroyed, the application shutting
// down), unmapped (hidden, closing), iconified, holding the focus.
struct WindowLifecycleFacts {
  bool viewGone = false;
  bool mapped = true;
  bool iconified = false;
  bool active = false;
};
// detached, paused, hidden, inactive or resumed, the first that the facts make true.
AppLifecycleState lifecycleStateFor(const WindowLifecycleFacts& facts);
// The states a change from `from` to `to` goes through, `to` last, one step at a time as the
// consumers expect them: resumed, inactive, hidden, paused (either way), then detached after
// paused. Nothing when the state stays; `to` alone from no state yet, or from detached.
std::vector<AppLifecycleState> lifecycleSteps(std::optional<AppLifecycleState> from, AppLifecycleState to);

// The resume reconnect: up to four attempts, waiting 0, 300 ms, 1 s and 2 s before them (each
// wait counted after the previous attempt finished). `attempts` counts the attempts started.
struct ResumeReconnectSteps {
  std::function<bool()> shown;         // the root view is still on screen
  std::function<bool()> inForeground;  // the app-in-foreground flag
  std::function<bool()> signedIn;
  std::function<bool()> online;        // not offline, and the socket exists and is connected
  std::function<platform::Task<void>()> attempt;
};
platform::Task<void> reconnectAfterResume(ResumeReconnectSteps steps, std::shared_ptr<int> attempts);

class AppPageWrapper;

class VantrelApp : public AppOverlayHost, public NavigatorHost {
 public:
  static constexpr int kSplashWatchdogMs = 8000;
  static constexpr int kDeferredResumeMs = 4000;
  explicit VantrelApp(platform::state::ProviderContainer& container, Environment env = processEnvironment());
  ~VantrelApp() override;

  Gtk::Widget* visiblePage() { return stack_.get_visible_child(); }
  // Tells the features and runs the state's effects; the window's events come here one step at
  // a time (lifecycleSteps).
  void onLifecycleChange(AppLifecycleState state);
  // The last state told, none before the window's first event.
  std::optional<AppLifecycleState> lifecycleState() const { return lifecycle_; }
  AppPageWrapper& pageWrapper() { return *wrapper_; }
  bool darkThemeApplied() const { return dark_; }
  // The window's size or scale changed.
  void onMetricsChanged();
  // The window's media-query values for the field telemetry; none before it has a size.
  std::optional<UtMetrics> viewMetrics() const;
  // Once, after the window's next painted frame.
  void afterNextFrame(std::function<void()> after);

  // NavigatorHost
  void addPage(Gtk::Widget* page) override;
  void showPage(Gtk::Widget* page, bool animate) override;
  void removePage(Gtk::Widget* page) override;

 protected:
  void on_realize() override;

 private:
  // The window's events and the application's shutdown, and moving to the state they make.
  void followWindow(Gtk::Window& window);
  void unfollowWindow();
  void syncLifecycleWithWindow();
  void moveLifecycleTo(AppLifecycleState state);
  void updateFirstScreen();
  void syncNotificationAlerts();
  void resumeWork();
  void runMobileResumeSideEffects();
  void applyTheme();
  // The desktop chrome for the session, set before the first screen changes.
  void syncChrome();
  void syncSignedInWatches();
  void armStartupMark();

  platform::state::ProviderContainer& container_;
  platform::state::WatchScope scope_;
  Environment env_;
  Gtk::Stack stack_;
  AppPageWrapper* wrapper_ = nullptr;
  FirstScreen first_ = FirstScreen::splash;
  platform::Timer watchdog_;
  platform::Timer deferredResume_;
  std::vector<platform::Timer> phoneResumeTimers_;
  std::vector<platform::Subscription> appWatches_, signedInWatches_;
  bool dark_ = false;
  int metricsW_ = -1, metricsH_ = -1, metricsScale_ = -1;
  bool alertsBound_ = false;
  std::optional<AppLifecycleState> lifecycle_;
  // The notify watcher has the notifications (once per stay out of the foreground).
  bool watcherHasNotifications_ = false;
  // The window followed and what it last said.
  Gtk::Window* window_ = nullptr;
  std::vector<sigc::connection> windowConnections_;
  gulong windowDestroyHandler_ = 0, shutdownHandler_ = 0;
  GApplication* application_ = nullptr;
  bool iconified_ = false, viewGone_ = false;
  platform::Lifetime life_;
  std::unique_ptr<StartupMarkWhenShown> startupMark_;
  bool leavingEntryPage_ = true;  // the splash or the sign-in screen is (or nothing yet was) shown
  platform::Subscription startupMarkWatch_;
};

}  // namespace vantrel
