#pragma once
// The shelf realm of the media bank hub: the account's server-side media bank, shared by every
// device of the user, as a library grid. Files are added from the file picker (one upload job per
// file, the first in the foreground bar), items open in the gallery (files through their viewer
// or the system opener), and are saved, copied, deleted or removed all together from the item
// menu and the selection header.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/media/media_bank_selection.h"
#include "application/core/media/media_bank_transfer.h"
#include "application/core/media/media_library.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ApiClient;
class ComposerUploadBar;
class MediaBankQuickActions;
class MediaBankSelectionHeader;
class MediaLibraryView;

// A picked file: its local path and the name the picker gives (empty: the path's last part).
struct MediaBankPickedFile {
  std::string path;
  std::string name;
};
using MediaBankFilePicker = std::function<platform::Task<std::vector<MediaBankPickedFile>>(Gtk::Widget* context)>;
// Tests replace the desktop's file chooser; none restores it.
void setMediaBankFilePickerForTesting(MediaBankFilePicker picker);

// Whether the picture inside a library tile has arrived (a file tile has none).
bool mediaBankTileShowsPicture(Gtk::Widget& tile);

inline constexpr const char* kMediaBankShelfScrollKey = "media-bank-shelf-scroll";
inline constexpr const char* kMediaBankForegroundKey = "media-bank";

class MediaBankScreen : public Gtk::Overlay {
 public:
  static constexpr double kBottomScrollPadding = 96;
  static constexpr int kQuickActionsBottom = 16;

  MediaBankScreen(platform::state::ProviderContainer& container, std::function<void()> onOpenVault);
  ~MediaBankScreen() override;
  // The item menu open now, if any.
  Gtk::Popover* itemMenu() { return menu_.get_visible() ? &menu_ : nullptr; }

  // "loading", "failed", "error", "empty" or "items".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  std::string bodyText() const { return message_.get_text(); }
  MediaLibraryView& library() { return *view_; }
  MediaBankSelectionHeader& selectionHeader() { return *header_; }
  bool headerShown() const;
  MediaBankQuickActions& quickActions() { return *quick_; }
  const MediaBankSelection& selection() const { return selection_; }
  // The foreground upload bar's label, when the bar shows.
  std::optional<std::string> uploadBarLabel() const;
  // The error banner above loaded items, when shown.
  std::optional<std::string> bannerText() const;

  // The hub went back to the shelf: a move waiting for an unlock of that visit is dropped.
  void onLeftVault() { pendingMove_.leftVault(); }
  bool moving() const { return moving_; }
  void enterSelection(std::optional<std::string> id = std::nullopt);
  void exitSelection();
  // A refused back in selection mode leaves it: true when it did.
  bool handleBack();
  void pickAndUpload();
  // One queue job per file, in order; only the first asks for the foreground bar.
  void uploadPaths(std::vector<MediaBankPickedFile> files);
  // The item menu's entries for an item when `loadedCount` items are loaded, in order.
  std::vector<std::string> menuEntries(const MediaBankItem& item, std::size_t loadedCount) const;
  void runMenuEntry(const MediaBankItem& item, std::size_t loadedCount, const std::string& entry);

 private:
  void apply();
  void applyUpload();
  void rebuildHeader();
  std::vector<MediaBankItem> loadedItems() const;
  Gtk::Widget* thumbnail(const MediaLibraryEntry& entry, int cacheWidth);
  void openItem(const MediaLibraryEntry& entry, const std::vector<MediaLibraryEntry>& visible);
  void showItemMenu(const MediaLibraryEntry& entry, Gtk::Widget& tile, double x, double y);
  platform::Task<void> showItemMenuTask(MediaBankItem item, std::size_t count, Gtk::Widget* tile, double x, double y);
  platform::Task<void> pickAndUploadTask();
  bool isAdmin() const;
  platform::Task<void> uploadToWallpaperStore(MediaBankItem item);
  platform::Task<void> confirmDelete(MediaBankItem item);
  platform::Task<void> confirmRemoveAll(std::size_t n);
  platform::Task<void> deleteSelected(std::vector<MediaBankItem> loaded);
  platform::Task<void> downloadSelected(std::vector<MediaBankItem> loaded);
  platform::Task<void> requestMoveToVault(std::vector<MediaBankItem> items);
  platform::Task<void> moveToVault(std::vector<MediaBankItem> items);
  std::shared_ptr<ApiClient> api() const;

  platform::state::WatchScope scope_;
  std::function<void()> onOpenVault_;
  MediaBankSelection selection_;
  std::map<std::string, MediaBankItem> byId_;
  std::optional<std::string> foregroundJob_;
  PendingVaultMove pendingMove_;
  bool moving_ = false;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  MediaBankSelectionHeader* header_ = nullptr;
  Gtk::Stack body_;
  Gtk::Label message_;
  Gtk::Box errorPage_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label errorText_;
  Gtk::Box emptyPage_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box itemsPage_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box banner_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label bannerText_;
  Gtk::Box uploadSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  ComposerUploadBar* uploadBar_ = nullptr;
  MediaLibraryView* view_ = nullptr;
  MediaBankQuickActions* quick_ = nullptr;
  // The screen's own, attached to the tile it opens on each time: a popover made on a tile would
  // belong to that tile and go with it when the grid is built again.
  Gtk::Popover menu_;
  sigc::connection menuTileGone_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
