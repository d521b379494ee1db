#pragma once
// The root of the interface: chooses the first screen (forced update, splash, home or setup),
// hosts the root navigator's pages and the app-wide layers, and follows the window's lifecycle.
#include <gtkmm/stack.h>

#include <memory>

#include "application/account/biometric_enrollment_listener.h"
#include "application/account/password_reset_request_listener.h"
#include "application/core/app_navigator.h"
#include "application/widgets/app_overlay_host.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

enum class FirstScreen { update, home, setup, splash };
FirstScreen chooseFirstScreen(bool cutoffActive, bool sessionReady, bool loggedIn);

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class VantrelApp : public AppOverlayHost, public NavigatorHost {
 public:
  static constexpr int kSplashWatchdogMs = 8000;
  explicit VantrelApp(platform::state::ProviderContainer& container);
  ~VantrelApp() override;

  FirstScreen firstScreen() const { return first_; }
  Gtk::Widget* visiblePage() { return stack_.get_visible_child(); }
  void onLifecycleChange(AppLifecycleState state);
  // Attempts made by the last resume reconnect (tests).
  int lastReconnectAttempts() const { return *reconnectAttempts_; }

  // NavigatorHost
  void addPage(Gtk::Widget* page) override;
  void showPage(Gtk::Widget* page, bool animate) override;
  void removePage(Gtk::Widget* page) override;

 protected:
  void on_realize() override;

 private:
  void updateFirstScreen();
  void syncNotificationAlerts();
  void resumeWork();

  platform::state::ProviderContainer& container_;
  platform::state::WatchScope scope_;
  // App-wide layers around the pages, outermost first.
  PasswordResetRequestListener resetRequestListener_;
  BiometricEnrollmentListener biometricEnrollmentListener_;
  Gtk::Stack stack_;
  FirstScreen first_ = FirstScreen::splash;
  platform::Timer watchdog_;
  bool alertsBound_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<int> reconnectAttempts_ = std::make_shared<int>(0);
};

}  // namespace vantrel
