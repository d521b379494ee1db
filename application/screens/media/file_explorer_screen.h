#pragma once
// The in-app file explorer: browses from the user's home (else "/"), with a breadcrumb trail, the
// standard folders as shortcuts at the root, folders and files with their size, a sort by name
// or date, and returns the chosen file(s) or folder through `onDone` (none when closed without a
// choice). The last folder and the sort are kept across uses.
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "application/services/media/explorer/file_explorer_service.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

enum class FileExplorerMode { pickFile, pickFolder };

class FileExplorerScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "FileExplorerScreen";
  struct Options {
    FileExplorerMode mode = FileExplorerMode::pickFile;
    std::optional<std::string> title;
    bool allowMultiple = false;
    std::optional<std::set<std::string>> allowedExtensions;
    bool hungarian = false;
  };
  using Done = std::function<void(std::optional<std::vector<std::string>>)>;

  FileExplorerScreen(Options options, Done onDone);
  ~FileExplorerScreen() override;
  void setOnDone(Done onDone) { onDone_ = std::move(onDone); }

  // What tests and the shell drive.
  void openDirectory(const std::string& path);
  void pick(const FileExplorerEntry& entry);
  void goBack();
  void confirmFolder();
  void confirmMulti();
  void setSort(FileExplorerSort sort);
  // "Phone storage" for a phone's storage root; the last component, "/" for the root.
  std::vector<std::pair<std::string, std::string>> crumbs() const;

  bool loading() const { return loading_; }
  const std::string& currentPath() const { return current_; }
  const std::string& rootPath() const { return root_; }
  const std::vector<FileExplorerEntry>& entries() const { return entries_; }
  const std::vector<std::string>& selection() const { return selection_; }
  const std::optional<std::string>& errorText() const { return error_; }
  std::string visiblePage() const { return stack_.get_visible_child_name(); }
  Gtk::Button& confirmButton() { return confirm_; }
  Gtk::Button& sortButton() { return sortButton_; }
  const FileExplorerSort& sort() const { return sort_; }
  // Opens the sort sheet (the sort button).
  void openSortSheet();
  // Image rows whose thumbnail has been decoded (tests wait on it).
  std::size_t thumbnailsShown() const { return thumbnailsShown_; }
  std::size_t shortcutCount() const;
  std::weak_ptr<void> lifetime() const { return life_.token(); }

  // "1.5 KB" and so on.
  static std::string formatBytes(std::int64_t n);

 private:
  std::string t(const char* en, const char* hu) const { return options_.hungarian ? hu : en; }
  void bootstrap();
  platform::Task<void> load();
  void rebuildRows();
  Gtk::Widget* entryIcon(const FileExplorerEntry& e);
  platform::Task<void> loadThumbnail(Gtk::Image* image, std::string path, int epoch);
  void startVisibleThumbnails();
  void rebuildCrumbs();
  void rebuildShortcuts();
  void updateActions();
  void finish(std::optional<std::vector<std::string>> result);

  Options options_;
  Done onDone_;
  std::string root_, current_;
  std::vector<FileExplorerShortcut> shortcuts_;
  std::vector<FileExplorerEntry> entries_;
  std::vector<std::string> selection_;
  std::optional<std::string> error_;
  bool loading_ = true;
  bool finished_ = false;
  int generation_ = 0;
  std::size_t thumbnailsShown_ = 0;
  int rowsEpoch_ = 0;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> thumbs_;  // by path; null: does not decode
  std::vector<std::pair<Gtk::Image*, std::string>> pendingThumbs_;  // rows not near the viewport yet
  sigc::connection scrolled_, resized_;
  platform::TaskScope tasks_;
  FileExplorerSort sort_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Button sortButton_;
  Gtk::Button confirm_;
  Gtk::ScrolledWindow crumbScroll_;
  Gtk::Box crumbBox_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::ScrolledWindow shortcutScroll_;
  Gtk::Box shortcutBox_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Stack stack_;
  Gtk::Spinner spinner_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label errorLabel_;
  Gtk::Button retry_;
  Gtk::Label emptyLabel_;
  Gtk::ScrolledWindow listScroll_;
  Gtk::ListBox list_;
  platform::Lifetime life_;
};

}  // namespace vantrel
