#pragma once
// The signed-out screen: asks the server whether it still needs its first administrator, then
// offers that creation or the sign-in with its optional code step, the forgotten-password
// request and the reset with a one-time token. It never navigates: a sign-in changes the session
// and the root view replaces the screen.
#include <string_view>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>

#include "application/core/session/setup_logic.h"
#include "application/core/session/session_state.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class SetupScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SetupScreen";
  SetupScreen();
  ~SetupScreen() override;

  SetupStage stage() const { return stage_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }
  bool biometricOffered() const { return biometricOffered_; }

  // The widgets a keyboard user (and a test) drives.
  Gtk::Entry& emailField() { return email_; }
  Gtk::Entry& passwordField() { return password_; }
  Gtk::Entry& displayNameField() { return displayName_; }
  Gtk::Entry& codeField() { return code_; }
  // The code field's name, shown above it: its placeholder hides once the field has the focus.
  Gtk::Label& codeLabel() { return codeLabel_; }
  Gtk::Button& mainButton() { return main_; }
  Gtk::Button& retryButton() { return retry_; }
  Gtk::Button& forgotPasswordButton() { return forgot_; }
  Gtk::Button& resetTokenButton() { return resetToken_; }
  Gtk::Button& backToPasswordButton() { return back_; }

  // Runs the server check again (also what "Retry" does).
  void checkServer();

 private:
  void setStage(SetupStage stage);
  void buildStage();
  void setBusy(bool busy);
  void setError(std::optional<std::string> error);
  void packCredentialFields(Gtk::Box& into);
  void onMain();

  platform::Task<void> runCheck();
  platform::Task<void> run(std::function<platform::Task<void>()> action);
  platform::Task<void> registerAdmin();
  platform::Task<void> login();
  platform::Task<void> performLogin(std::string email, std::string password);
  platform::Task<void> verifyMfa();
  platform::Task<void> forgotPassword();
  platform::Task<void> resetPasswordDialog();
  platform::Task<void> biometricLogin();
  platform::Task<void> loadBiometricSignIn();
  void backToPassword();
  void reportFieldFocus(const char* field, bool hasFocus);

  platform::Lifetime life_;
  SetupStage stage_ = SetupStage::checking;
  bool busy_ = false;
  std::optional<std::string> error_;
  bool biometricOffered_ = false;
  std::string biometricLabel_;
  std::optional<LoginMfaChallenge> challenge_;
  std::string challengedEmail_, challengedPassword_;

  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 14};
  // Kept across stage rebuilds, with the two link buttons inside it.
  Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box codeGroup_{Gtk::ORIENTATION_VERTICAL, 6};  // the code field under its name
  Gtk::Label errorLabel_, codeLabel_;
  Gtk::Entry email_, password_, displayName_, code_;
  Gtk::Button main_, retry_, forgot_, resetToken_, back_, biometric_;
  Gtk::Stack mainFace_;
  Gtk::Label mainLabel_;
};

}  // namespace vantrel
