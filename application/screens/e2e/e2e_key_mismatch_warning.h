#pragma once
// The two warnings that this device's identity key is not the account's: a dialog once per run
// after start-up, and a strip above a chat's messages. Both lead to device linking or to the
// recovery phrase and backup page. The strip also warns about a message of the conversation that
// was not taken at its word (e2e_sender_warning.h), naming what happened.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/e2e/keys/key_nickname.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

// The "Link another device" actions scan the other device's code with the camera; a themed name
// every icon theme carries (there is no QR-scanner icon in them).
inline constexpr const char* kE2eLinkDeviceIcon = "camera-photo-symbolic";

struct E2eKeyMismatchTexts {
  static std::string dialogTitle(bool hungarian);
  static std::string dialogBody(const E2eKeyNicknameStatus& s, bool hungarian);
  static std::string bannerText(const E2eKeyNicknameStatus& s, bool hungarian);
  static std::string senderBannerText(E2eSenderWarningKind kind, bool hungarian);
  static std::string notNow(bool hungarian);
  static std::string recovery(bool hungarian);
  static std::string linkDevice(bool hungarian);
};

// What the warnings open; the defaults use the realtime socket and the navigator.
struct E2eKeyMismatchActions {
  std::function<platform::Task<void>()> sendShowRequest;  // "e2e:link:show-request", acknowledged
  std::function<platform::Task<void>(bool showRequestSent)> openLinkDevice;
  std::function<platform::Task<void>()> openBackup;
  std::function<platform::Task<void>()> openKeySettings;
};
E2eKeyMismatchActions defaultE2eKeyMismatchActions(platform::state::ProviderContainer& container);

// Asks the account's other devices to show their linking code (a failure of the request is
// ignored), then opens the device-link page while `alive` lives, and waits until it closes.
platform::Task<void> openE2eLinkDeviceScan(std::weak_ptr<void> alive, E2eKeyMismatchActions actions);

// Shows the mismatch dialog when the compared status says the keys differ and the dialog was not
// put off in this run; `alive` is the calling view's lifetime. "Not now" (also Escape or the back
// action) puts it off for the rest of the run.
platform::Task<void> maybeShowE2eKeyMismatchDialog(Gtk::Widget* context, std::weak_ptr<void> alive,
                                                   platform::state::ProviderContainer& container,
                                                   E2eKeyMismatchActions actions);
platform::Task<void> maybeShowE2eKeyMismatchDialog(Gtk::Widget* context, std::weak_ptr<void> alive,
                                                   platform::state::ProviderContainer& container);

// The home screen's start-up step: refresh the comparison (errors ignored), wait 600 ms, then the
// dialog when the home is still shown.
platform::Task<void> checkE2eKeyMismatchAfterStart(Gtk::Widget* context, std::weak_ptr<void> alive,
                                                   platform::state::ProviderContainer& container);

class E2eKeyMismatchBanner : public Gtk::Box {
 public:
  // `conversationId` empty: only the device/account comparison shows it.
  E2eKeyMismatchBanner(platform::state::ProviderContainer& container, std::string conversationId,
                       E2eKeyMismatchActions actions);
  E2eKeyMismatchBanner(platform::state::ProviderContainer& container, std::string conversationId);

  bool shown() const { return strip_.get_visible(); }
  const Gtk::Label& text() const { return text_; }
  Gtk::Button& linkButton() { return link_; }
  // What a tap on the text does: the key settings page.
  void activateText();

 private:
  void apply();

  platform::state::WatchScope watch_;
  std::string conversationId_;
  E2eKeyMismatchActions actions_;
  bool hungarian_ = false;
  E2eKeyNicknameStatus status_;
  std::optional<E2eSenderWarningKind> senderWarning_;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::EventBox textBox_;
  Gtk::Label text_;
  Gtk::Button link_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
