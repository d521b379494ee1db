#pragma once
// Shows a password-reset request that the server pushed to this signed-in device, with the
// one-time token to copy and type on the signed-out device.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

// The token's validity: the expiry as a short date, or "1 hour" without a readable expiry.
std::string passwordResetValidityText(const nlohmann::json& request, const std::string& locale);
std::string passwordResetRequestMessage(const std::string& token, const std::string& validity);
// Longest reset token shown; a longer one is treated as none.
inline constexpr std::size_t kMaxPasswordResetTokenBytes = 512;
// The request's token, or empty when it has none or it is too long (such a request is not shown).
std::string passwordResetToken(const nlohmann::json& request);

// Shows its child unchanged and opens the dialog for each new request.
class PasswordResetRequestListener : public Gtk::Box {
 public:
  PasswordResetRequestListener();
  ~PasswordResetRequestListener() override;
  int dialogsShown() const { return dialogsShown_; }

 private:
  // What the open dialog shows; shared with its actions, which may outlive this view.
  struct OpenDialog {
    std::string token;
    Gtk::Label* label = nullptr;  // none once the dialog closed
  };
  void presentRequest(const nlohmann::json& request);
  platform::Task<void> showResetDialog(std::string token, std::string message);

  std::shared_ptr<OpenDialog> open_;
  platform::state::WatchScope scope_;
  int dialogsShown_ = 0;
};

}  // namespace vantrel
