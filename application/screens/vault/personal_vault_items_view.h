#pragma once
// The open vault's body: its items in the media library grid (All / Photos / Videos, days),
// each tile decrypted through the vault's blob cache, a selection mode with delete and the move
// to the media bank shelf, the item menu, the full-screen gallery over vault items (the tapped
// item decrypted first, with a progress bar over its tile; the others when the gallery shows
// them), the vault's background uploads, and the quick actions that add files and toggle the
// video upload mode. Locking keeps the selection for the next unlock.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/media_library.h"
#include "application/models/vault/personal_vault_item.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class MediaBankQuickActions;
class MediaBankSelectionHeader;
class MediaLibraryView;

// Which item shows the opening veil, and how far its decryption has come (none: not known yet).
// Each veil listens to it, so a progress step redraws that one tile only.
struct VaultOpeningProgress {
  std::optional<std::string> itemId;
  std::optional<double> fraction;
  sigc::signal<void()> changed;
  void set(std::optional<std::string> id, std::optional<double> f) {
    itemId = std::move(id);
    fraction = f;
    changed.emit();
  }
};

class PersonalVaultItemsView : public Gtk::Overlay {
 public:
  explicit PersonalVaultItemsView(platform::state::ProviderContainer& container);
  ~PersonalVaultItemsView() override;

  // The gate shows the items: an already-open vault syncs once the screen shows it.
  void onUnlockedShown();
  // "loading", "error", "empty" or "items".
  std::string bodyState() const { return body_.get_visible_child_name(); }
  std::string bodyText() const;
  std::optional<std::string> bannerText() const;
  MediaLibraryView& library() { return *view_; }
  MediaBankSelectionHeader& selectionHeader() { return *header_; }
  bool headerShown() const;
  MediaBankQuickActions& quickActions() { return *quick_; }
  bool quickActionsShown() const;
  bool selectionMode() const { return selectionMode_; }
  const std::vector<std::string>& selectedIds() const { return selected_; }
  bool opening() const { return opening_; }

  void enterSelection(std::optional<std::string> id = std::nullopt);
  void selectMany(const std::vector<std::string>& ids);
  void exitSelection();
  bool handleBack();
  void pickAndUpload();
  // The item menu's rows for an item, in order, and what each does.
  std::vector<std::string> menuRows(const PersonalVaultItem& item) const;
  platform::Task<void> runMenuResult(PersonalVaultItem item, std::string result);
  void showItemMenu(const PersonalVaultItem& item);
  platform::Task<void> deleteSelected();
  platform::Task<void> requestMoveToShelf(std::vector<PersonalVaultItem> items);
  platform::Task<void> openGallery(std::vector<PersonalVaultItem> items, std::size_t index);
  std::optional<PersonalVaultItem> itemById(const std::string& id) const;

 private:
  void apply();
  void rebuildHeader();
  void rebuildQuickActions();
  void touch();
  void toggle(const std::string& id);
  Gtk::Widget* thumbnail(const MediaLibraryEntry& entry, int cacheWidth);
  void openTapped(const MediaLibraryEntry& entry, const std::vector<MediaLibraryEntry>& visible);
  platform::Task<void> showItemMenuTask(PersonalVaultItem item);
  platform::Task<bool> confirmDelete(std::size_t count);
  // A toast for the items a deletion could not remove.
  void reportRefusedDeletes(std::size_t count);
  std::vector<PersonalVaultItem> visibleItems() const;

  platform::state::WatchScope scope_;
  bool selectionMode_ = false;
  std::vector<std::string> selected_;  // insertion order
  bool moving_ = false;
  bool opening_ = false;
  VaultOpeningProgress progress_;
  std::map<std::string, PersonalVaultItem> byId_;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  MediaBankSelectionHeader* header_ = nullptr;
  Gtk::Stack body_;
  Gtk::Label message_;
  Gtk::Box emptyPage_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box itemsPage_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box banner_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label bannerText_;
  MediaLibraryView* view_ = nullptr;
  MediaBankQuickActions* quick_ = nullptr;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
