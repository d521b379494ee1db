#include "application/widgets/account/password_reset_request_listener.h"

#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigator.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/session/pending_password_reset_notifier.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/models/common/json_time.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

std::string passwordResetToken(const nlohmann::json& request) {
  if (!request.is_object()) return {};
  auto it = request.find("resetToken");
  if (it == request.end() || !it->is_string()) return {};
  const auto& token = it->get_ref<const std::string&>();
  // A token is typed on another device; anything longer is not one (and would stall the layout).
  return token.size() <= kMaxPasswordResetTokenBytes ? token : std::string();
}

std::string passwordResetValidityText(const nlohmann::json& request, const std::string& locale) {
  if (request.is_object()) {
    auto it = request.find("expiresAt");
    if (it != request.end() && it->is_string()) {
      if (auto t = parseIsoTimeInRange(it->get<std::string>())) return formatDatePattern(*t, "yMd", locale);
    }
  }
  return "1 hour";
}

std::string passwordResetRequestMessage(const std::string& token, const std::string& validity) {
  return "Someone asked to reset your Vantrel password.\n\nCopy this one-time token (valid until " + validity +
         "):\n\n" + token +
         "\n\nUse it on the sign-in screen under \"Use reset token\". If this was not you, ignore this and sign out "
         "other devices in Settings.";
}

PasswordResetRequestListener::PasswordResetRequestListener()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name("PasswordResetRequestListener");
  scope_.listen(pendingPasswordResetProvider,
                [this](const std::optional<nlohmann::json>*, const std::optional<nlohmann::json>& next) {
                  if (next && !next->is_null()) presentRequest(*next);
                });
}

PasswordResetRequestListener::~PasswordResetRequestListener() = default;

void PasswordResetRequestListener::presentRequest(const nlohmann::json& request) {
  const std::string token = passwordResetToken(request);
  // Without a token or a navigator the request stays pending.
  if (token.empty() || !appNavigator().host()) return;
  const std::string message =
      passwordResetRequestMessage(token, passwordResetValidityText(request, AppLocalizations::of().localeName()));
  // One dialog at a time: a newer request replaces what the open one shows.
  if (open_ && open_->label) {
    open_->token = token;
    open_->label->set_text(message);
    return;
  }
  showResetDialog(token, message).detach();
}

// Touches the view only before the dialog's await: it clears the pending request however the
// dialog ended, also when the view went meanwhile.
platform::Task<void> PasswordResetRequestListener::showResetDialog(std::string token, std::string message) {
  auto open = std::make_shared<OpenDialog>();
  open->token = std::move(token);
  auto* text = Gtk::make_managed<Gtk::Label>(message);
  open->label = text;
  // The label goes with the dialog; from then on a newer request opens a new one.
  g_signal_connect_data(
      text->gobj(), "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { (*static_cast<std::shared_ptr<OpenDialog>*>(data))->label = nullptr; }),
      new std::shared_ptr<OpenDialog>(open),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<OpenDialog>*>(data); }, GConnectFlags{});
  text->set_name("PasswordResetText");
  text->set_selectable(true);
  text->set_line_wrap(true);
  text->set_max_width_chars(44);
  text->set_xalign(0);
  text->show();

  AppDialogSpec spec;
  spec.title = "Password reset requested";
  spec.iconName = "system-lock-screen-symbolic";
  spec.content = text;
  Gtk::Widget* context = this;
  spec.actions.push_back({"Copy token",
                          [open, context] {
                            setClipboardText(open->token).detach();
                            AppToast::info(context, "Token copied");
                          },
                          AppDialogActionStyle::cancel,
                          {}});
  spec.actions.push_back({"OK", [] { closeAppDialog(); }, AppDialogActionStyle::primary, {}});
  ++dialogsShown_;
  open_ = open;
  auto shown = showAppDialog(this, std::move(spec));
  co_await std::move(shown);
  open->label = nullptr;
  // However it closed; the pending state lives in the process container, not in this view.
  platform::state::notifierOf(appProviderContainer(), pendingPasswordResetProvider).clear();
}

}  // namespace vantrel
