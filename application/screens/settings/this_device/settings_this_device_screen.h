#pragma once
// "This device": the device's label and platform, the version, screen and memory, this client's
// line and the account's active clients, each copied with one tap. Gathered once per opening.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class SettingsThisDeviceCard : public Gtk::Box {
 public:
  SettingsThisDeviceCard();
  bool snapshotReady() const { return snapshotReady_; }
  bool clientsLoaded() const { return clientsLoaded_; }
  const std::vector<std::string>& clients() const { return clients_; }
  std::string deviceLabel() const { return deviceLabel_.get_text(); }
  std::string primaryLine() const { return primaryLine_; }

 private:
  platform::Task<void> loadSnapshot();
  platform::Task<void> loadClients();
  void copy(const std::string& text);
  Gtk::Label deviceLabel_;
  Gtk::Box metrics_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box clientsPanel_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::string> clients_;
  std::string primaryLine_;
  bool snapshotReady_ = false;
  bool clientsLoaded_ = false;
  platform::Lifetime life_;
};

class SettingsThisDeviceScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsThisDeviceScreen";
  SettingsThisDeviceScreen();
  SettingsThisDeviceCard& card() { return *card_; }

 private:
  SettingsThisDeviceCard* card_ = nullptr;
};

}  // namespace vantrel
