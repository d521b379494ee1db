#pragma once
// Second factor settings: whether it is on, setting up an authenticator (a link that opens
// Tavrin and the plain secret), the recovery codes shown once, and turning it off.
#include <string_view>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/session/mfa_service.h"
#include "application/widgets/visual_code/vantrel_visual_code.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// "Verify and enable" needs exactly six characters after trimming.
bool mfaEnrollCodeReady(const std::string& code);

class SettingsMfaScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsMfaScreen";
  enum class View { loading, off, enrolment, recoveryCodes, on };

  SettingsMfaScreen();
  ~SettingsMfaScreen() override;

  View view() const;
  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<MfaStatus>& status() const { return status_; }
  const std::optional<MfaEnrollment>& enrolment() const { return enrolment_; }
  const std::optional<std::vector<std::string>>& recoveryCodes() const { return recoveryCodes_; }
  const std::string& subtitle() const { return subtitleText_; }

  Gtk::Entry& codeField() { return code_; }
  Gtk::Entry& passwordField() { return password_; }
  Gtk::Button& setUpButton() { return setUp_; }
  Gtk::Button& enableButton() { return enable_; }
  Gtk::Button& finishButton() { return finish_; }
  Gtk::Button& disableButton() { return disable_; }
  VantrelVisualCode& visualCode() { return visual_; }

 private:
  void rebuild();
  void updateEnableButton();
  platform::Task<void> load();
  platform::Task<void> run(std::function<platform::Task<void>()> action);
  platform::Task<void> begin();
  platform::Task<void> enable();
  platform::Task<void> disable();
  platform::Task<void> openTavrin();
  void finish();
  MfaService service() const;

  std::optional<MfaStatus> status_;
  std::optional<MfaEnrollment> enrolment_;
  std::optional<std::vector<std::string>> recoveryCodes_;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::string subtitleText_;

  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label title_, subtitle_, errorLabel_;
  Gtk::Entry code_, password_;
  Gtk::Button setUp_, enable_, finish_, disable_, openTavrin_;
  VantrelVisualCode visual_{230};
  platform::Lifetime life_;  // last: its coroutines stop before any member goes
};

}  // namespace vantrel
