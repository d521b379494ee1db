#pragma once
// "Sync settings": uploads this device's settings bundle as the account's cloud snapshot, and
// applies the cloud snapshot here after a confirmation. All state is the cloud notifier's; the
// page shows it and calls its three operations.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <string_view>

#include "application/core/settings_sync/settings_sync_cloud.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsSyncScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsSyncScreen";
  SettingsSyncScreen();
  ~SettingsSyncScreen() override;

  Gtk::Button& uploadButton() { return upload_; }
  Gtk::Button& applyButton() { return apply_; }
  Gtk::Button& retryButton() { return retry_; }
  // The card's status line: loading, no snapshot, or the snapshot's time and device.
  const Gtk::Label& statusLine() const { return status_; }
  const Gtk::Label& appliedLabel() const { return applied_; }
  const Gtk::Label& errorLabel() const { return error_; }
  // Pages of this kind on screen (a language change builds the page again).
  static int openCount();

 private:
  void sync(const SettingsSyncCloudState& s);
  platform::Task<void> onUpload();
  platform::Task<void> onApply();

  platform::state::WatchScope scope_;
  bool hu_ = false;
  Gtk::Button upload_, apply_, retry_;
  Gtk::Stack uploadIcon_, retryIcon_;
  Gtk::Label status_, applied_, error_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
