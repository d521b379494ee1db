#pragma once
// The single entry to the user's stored media: the shelf (the account's media bank) and the
// PIN-locked personal vault in one stack that keeps both alive, a title row naming the realm, and
// the realm switcher. Leaving the vault locks it (unless a transfer holds it open).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string_view>

#include "platform/state/watch_scope.h"

namespace vantrel {

class MediaBankRealmSwitcher;
class MediaBankScreen;

class MediaBankHubScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "MediaBankHubScreen";
  static constexpr gint64 kSealPulseUs = 3'200'000;

  MediaBankHubScreen(platform::state::ProviderContainer& container, std::function<void()> onBack = {});
  ~MediaBankHubScreen() override;

  bool inVault() const { return inVault_; }
  std::string titleText() const { return title_.get_text(); }
  bool backShown() const { return back_.get_visible(); }
  Gtk::Button& backButton() { return back_; }
  bool lockShown() const { return lock_.get_visible(); }
  Gtk::Button& lockButton() { return lock_; }
  MediaBankRealmSwitcher& switcher() { return *switcher_; }
  MediaBankScreen& shelf() { return *shelf_; }
  Gtk::Widget* vault() { return vault_; }
  double pulse() const { return pulse_; }
  void openVault();
  void openShelf();
  // A back press: the shelf's selection first.
  bool handleBack();

 private:
  void apply();

  platform::state::WatchScope scope_;
  bool inVault_ = false;
  double pulse_ = 0;
  gint64 pulseStart_ = 0;
  guint tick_ = 0;
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button back_, lock_;
  Gtk::Label title_;
  MediaBankRealmSwitcher* switcher_ = nullptr;
  Gtk::Stack realms_;
  MediaBankScreen* shelf_ = nullptr;
  Gtk::Widget* vault_ = nullptr;
};

}  // namespace vantrel
