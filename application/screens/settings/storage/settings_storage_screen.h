#pragma once
// "Storage": what the app keeps on this device, bucket by bucket with the cylinder chart, and
// the clean-ups: caches, map tiles, temporary files, downloaded updates, database compaction,
// emptying chats and the full local reset. Every action but compaction asks first; while one
// runs the others are disabled, and each ends by measuring again.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/screens/settings/kit/settings_page_frame.h"
#include "application/screens/settings/storage/storage_actions.h"
#include "application/services/storage/storage_types.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class SettingsSwitchTile;
class StorageCylinderChart;
class StorageTempFilesRow;
class StorageWallpapersPanel;

class SettingsStorageScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsStorageScreen";
  using Action = StorageAction;

  SettingsStorageScreen();

  bool busy() const { return busy_; }
  Gtk::Button& actionRow(Action a) { return *actions_.at(a); }
  // The size shown on a bucket's row, or none when the bucket has no row.
  std::optional<std::string> bucketSizeText(StorageCategory c) const;
  StorageCylinderChart* chart() const { return chart_; }
  StorageTempFilesRow* tempFilesRow() const { return tempRow_; }
  StorageWallpapersPanel* wallpapersPanel() const { return wallpapers_; }

 private:
  void showState();
  void showBreakdown(const StorageBreakdown& b);
  void setBusy(bool busy);
  Gtk::Button* actionButton(Action a, const char* icon, const std::string& title, const std::string& subtitle,
                            std::optional<std::uint32_t> accent = std::nullopt);
  platform::Task<void> start(Action a);
  platform::Task<bool> confirm(const std::string& title, const std::string& message, const std::string& confirmLabel,
                               bool destructive = false, bool safe = false);
  // Asks again when the wipe would drop messages or notes that exist only here.
  platform::Task<bool> confirmUnsentLoss();
  platform::Task<void> run(std::function<platform::Task<void>()> op, std::string success);

  bool hu_;
  bool busy_ = false;
  Gtk::Button rescan_;
  Gtk::Spinner rescanSpinner_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Box breakdownCard_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label total_;
  Gtk::Widget* content_ = nullptr;  // the sections shown with data
  Gtk::Widget* status_ = nullptr;   // the spinner or the error's Rescan
  StorageCylinderChart* chart_ = nullptr;
  StorageTempFilesRow* tempRow_ = nullptr;
  StorageWallpapersPanel* wallpapers_ = nullptr;
  SettingsSwitchTile* prefetch_ = nullptr;
  std::map<StorageCategory, std::string> sizes_;
  std::map<Action, Gtk::Button*> actions_;
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
