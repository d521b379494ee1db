#pragma once
// "Offline states": whether the app is online now, and the offline debug log's timeline of
// connection changes, socket events and slow sends, newest first; the timeline can be cleared.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string_view>
#include <vector>

#include "application/core/device_logs/offline_debug_log.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

class OfflineDebugScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "OfflineDebugScreen";
  OfflineDebugScreen();
  ~OfflineDebugScreen() override;

  // Tests.
  Gtk::Button& clearButton() { return clear_; }
  const Gtk::Label& statusLabel() const { return status_; }
  // The title of each row, newest first.
  std::vector<std::string> rowTitles() const;

  // "Jan 31, 2026 08:15:30" in the local zone (Hungarian: "2026. jan. 31. 08:15:30").
  static std::string rowTime(Timestamp t, bool hu);

 private:
  void showEntries(const std::vector<OfflineDebugLogEntry>& entries);
  void showStatus(bool offline);
  platform::Task<void> confirmClear();

  platform::state::WatchScope scope_;
  bool hu_ = false;
  Gtk::Box banner_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Stack bannerIcon_;
  Gtk::Label status_;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button clear_;
  std::vector<Gtk::Label*> titles_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
