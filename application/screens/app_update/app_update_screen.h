#pragma once
// The update page. Forced while the client cutoff is active: an app bar without a way back, the
// notice, and the same road to the download. The ordinary form (from the settings and the home's
// card) is a settings page with its back button and the desktop's back gestures. Both draw the
// update snapshot and act through the update state holder.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/revealer.h>

#include "application/models/app_update/remote_release_info.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChangelogCard;
class DesktopBack;
class DownloadByteSizePair;
class SettingsSwitchTile;

class AppUpdateScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AppUpdateScreen";
  explicit AppUpdateScreen(bool forced);
  ~AppUpdateScreen() override;
  bool forced() const { return forced_; }

  // What tests read and press: a button of the page by its widget name (none when not shown),
  // every visible text, the "In this version" card and the automatic-download row.
  Gtk::Button* button(const std::string& name);
  std::vector<std::string> shownTexts();
  ChangelogCard* installedChangelog() const { return installedChangelog_; }
  SettingsSwitchTile* autoDownloadRow() const { return autoDownload_; }

 private:
  struct Shape;
  void render(const AppUpdateSnapshot& s);
  void buildBlocks(const AppUpdateSnapshot& s);
  void buildPhaseBlock(const AppUpdateSnapshot& s);
  void addReleaseCard(const AppUpdateSnapshot& s);
  void addErrorCard(const AppUpdateSnapshot& s);
  void addWhatsNew(const AppUpdateSnapshot& s);
  void addProgressCard(const AppUpdateSnapshot& s);
  void updateProgress(const AppUpdateSnapshot& s);
  void add(Gtk::Widget& w);

  bool forced_;
  std::unique_ptr<DesktopBack> back_;
  platform::state::WatchScope scope_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Shape> shape_;
  ChangelogCard* installedChangelog_ = nullptr;
  bool installedExpanded_ = false;
  SettingsSwitchTile* autoDownload_ = nullptr;
  Gtk::Label* percent_ = nullptr;
  DownloadByteSizePair* bytes_ = nullptr;
  Gtk::Label* eta_ = nullptr;
  Gtk::ProgressBar* bar_ = nullptr;
  bool progressEntered_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
