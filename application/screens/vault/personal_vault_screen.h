#pragma once
// The personal vault's screen: a gate in front of the vault. It decides whether the user first
// creates a PIN (entered twice) or unlocks with one (also when the server refuses a create
// because another device made the vault meanwhile), offers a reset for a forgotten PIN, shows
// PIN errors on a fresh scrambled pad, and falls back to the pad whenever the vault session ends
// or the application is paused. Unlocked, it shows the vault's items. The media bank hub shows it
// as its vault realm and keeps it alive while the shelf shows.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class PersonalVaultItemsView;
class PersonalVaultPinPad;

class PersonalVaultScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "PersonalVaultScreen";
  enum class Gate { loading, setup, unlock, unlocked };

  explicit PersonalVaultScreen(platform::state::ProviderContainer& container);
  ~PersonalVaultScreen() override;

  // Every open vault screen hears the application's lifecycle changes.
  static void notifyLifecycle(const std::string& state);

  Gate gate() const { return gate_; }
  bool busy() const { return busy_; }
  bool remoteOnly() const { return remoteOnly_; }
  bool confirmStep() const { return pendingFirstPin_.has_value(); }
  int padGeneration() const { return padGeneration_; }
  PersonalVaultPinPad* pad() const { return pad_; }
  Gtk::Button& resetButton() { return reset_; }
  bool resetShown() const { return reset_.get_visible(); }
  std::string remoteOnlyText() const { return remoteOnlyNote_.get_visible() ? remoteOnlyNote_.get_text() : ""; }
  PersonalVaultItemsView& items() { return *items_; }
  // A back press: leaves the items' selection mode first (true when it did).
  bool handleBack();

 private:
  void onLifecycle(const std::string& state);
  // The session ended while the items showed: back to the unlock gate.
  void showLockedGate();
  platform::Task<void> resolveGate();
  // Shown again with the create gate: the unlock gate instead when the server has a vault now.
  platform::Task<void> recheckSetupGate();
  void completeSetup(const std::string& pin);
  platform::Task<void> completeSetupTask(std::string pin);
  platform::Task<void> unlockTask(std::string pin);
  void clearPinError();
  void bumpPinPad(std::optional<std::string> error = std::nullopt);
  platform::Task<void> resetAndStartSetup();
  void vaultToastError(const std::string& message);
  void apply();
  std::string padKey() const;

  platform::state::WatchScope scope_;
  Gate gate_ = Gate::loading;
  std::optional<std::string> pendingFirstPin_;
  std::optional<std::string> pinError_;
  bool busy_ = false;
  int padGeneration_ = 0;
  bool remoteOnly_ = false;

  Gtk::Stack stack_;
  Gtk::Box pinPage_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box padSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  PersonalVaultPinPad* pad_ = nullptr;  // owned; replaced pads wait in retired_ for the next idle
  std::vector<PersonalVaultPinPad*> retired_;
  sigc::connection reap_;
  Gtk::Label remoteOnlyNote_;
  Gtk::Button reset_;
  PersonalVaultItemsView* items_ = nullptr;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
