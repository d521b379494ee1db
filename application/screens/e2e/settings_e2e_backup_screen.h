#pragma once
// The recovery phrase and the cloud backup of the account's identity: make a 12-word phrase,
// write it down (or copy it after a warning that it is a secret), save the phrase-sealed backup
// and restore the identity from it on this device. The words live only while the page is open.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/e2e/portability/cloud_backup.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class SettingsE2eBackupScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsE2eBackupScreen";

  struct Ports {
    // A yes/no question: title, message, confirm label; true only for the confirmation.
    std::function<platform::Task<bool>(std::string title, std::string message, std::string confirm, bool destructive)>
        confirm;
    std::function<platform::Task<bool>(std::string text)> copyToClipboard;
  };

  SettingsE2eBackupScreen();
  SettingsE2eBackupScreen(platform::state::ProviderContainer& container, Ports ports);
  ~SettingsE2eBackupScreen() override;

  // Tests.
  const std::vector<std::string>& words() const { return words_; }
  std::vector<std::string> chipTexts() const;
  Gtk::Button& generateRow() { return generate_; }
  Gtk::Button& copyButton() { return copy_; }
  Gtk::Button& saveRow() { return save_; }
  Gtk::Button& restoreRow() { return restore_; }
  Gtk::TextView& phraseField() { return field_; }
  bool phraseHintShown() const { return fieldHint_.get_visible(); }
  std::string phraseHint() const { return fieldHint_.get_text(); }
  const Gtk::Label& lastBackupLine() const { return lastLine_; }
  const Gtk::Label& generateTitle() const { return generateTitle_; }
  bool busy() const { return busy_; }
  const std::optional<Timestamp>& lastBackup() const { return lastBackup_; }
  bool lastBackupRead() const { return lastRead_; }

 private:
  void build();
  void redraw();
  platform::Task<void> loadLastBackup();
  platform::Task<void> generatePhrase();
  platform::Task<void> copyPhrase();
  platform::Task<void> uploadBackup();
  platform::Task<void> restoreBackup();
  std::optional<std::string> passphraseFromUi();

  platform::state::ProviderContainer& container_;
  Ports ports_;
  bool hungarian_ = false;
  bool busy_ = false;
  bool lastRead_ = false;
  std::vector<std::string> words_;
  std::optional<Timestamp> lastBackup_;

  Gtk::Button generate_;
  Gtk::Label generateTitle_;
  Gtk::Label generateSubtitle_;
  Gtk::Spinner generateBusy_;
  Gtk::Box wordsBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::FlowBox chips_;
  Gtk::Button copy_;
  Gtk::TextView field_;
  Gtk::Overlay fieldOverlay_;
  Gtk::Label fieldHint_;  // over the empty field, as an entry's placeholder
  Gtk::Label lastLine_;
  Gtk::Button save_;
  Gtk::Button restore_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

// "Last cloud backup: " time, local: year-month-day hours:minutes:seconds.fff (six digits with
// microseconds).
std::string lastCloudBackupText(Timestamp t);

}  // namespace vantrel
