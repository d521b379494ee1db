#pragma once
// Which identity key this device uses (by nickname) beside the account's published key, whether
// they match, and the ways to make them match: linking another device, the recovery phrase.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <functional>
#include <string>
#include <string_view>

#include "application/e2e/keys/key_nickname.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

// The three status-dependent texts of the key screen (English or Hungarian).
struct E2eKeyScreenTexts {
  static std::string mismatchBody(const E2eKeyNicknameStatus& s, bool hungarian);
};

class SettingsE2eKeyScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsE2eKeyScreen";
  // What the screen runs: the comparison refresh, and opening the device-link and backup pages.
  struct Actions {
    std::function<platform::Task<bool>()> refresh;
    std::function<platform::Task<void>(bool showRequestSent)> openLinkDevice;
    std::function<platform::Task<void>()> sendShowRequest;
    std::function<platform::Task<void>()> openBackup;
  };
  enum class Banner { none, mismatch, match, unpublished };

  SettingsE2eKeyScreen();
  SettingsE2eKeyScreen(platform::state::ProviderContainer& container, Actions actions);
  ~SettingsE2eKeyScreen() override;

  bool loading() const { return loading_; }
  Banner banner() const { return banner_; }
  const Gtk::Label& deviceNickname() const { return deviceNick_; }
  const Gtk::Label& accountNickname() const { return accountNick_; }
  const Gtk::Label& bannerBody() const { return bannerBody_; }
  Gtk::Button& linkRow() { return linkRow_; }
  Gtk::Button& bannerAction() { return bannerAction_; }
  Gtk::Button& backupRow() { return backupRow_; }
  bool progressShown() const { return progress_.get_visible(); }
  int linkOpens() const { return linkOpens_; }
  std::weak_ptr<void> lifetime() const { return life_.token(); }

 private:
  void build();
  void apply(const E2eKeyNicknameStatus& status);
  platform::Task<void> refresh();
  platform::Task<void> openLinkDevice(bool showRequest);
  platform::Task<void> openBackup();

  platform::state::ProviderContainer& container_;
  Actions actions_;
  platform::state::WatchScope watch_;
  E2eKeyNicknameStatus status_;
  bool loading_ = true;
  bool hungarian_ = false;
  Banner banner_ = Banner::none;
  int linkOpens_ = 0;
  Gtk::ProgressBar progress_;
  platform::Timer pulse_;
  Gtk::Label deviceNick_;
  Gtk::Label accountLabel_;
  Gtk::Label accountNick_;
  Gtk::Box bannerBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Image bannerIcon_;
  Gtk::Label bannerTitle_;
  Gtk::Label bannerBody_;
  Gtk::Button bannerAction_;
  Gtk::Label unpublishedNote_;
  Gtk::Button linkRow_;
  Gtk::Button backupRow_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
