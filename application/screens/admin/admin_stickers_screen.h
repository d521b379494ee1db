#pragma once
// "Manage stickers": the server's sticker packs with their stickers, for admins. A new pack from
// picked PNG, GIF or WebP files (the name asked first), stickers added to a pack, a pack renamed
// or deleted after asking, and stickers selected across packs (a tap, a long press or "Select")
// and deleted pack by pack in one go. Every change runs alone (the controls rest meanwhile) and,
// once it succeeds, loads the packs again for every reader. Anyone but an admin sees "—" and
// nothing is asked of the server.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/chat/sticker_ref.h"
#include "application/models/media/sticker_pack.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace Gtk {
class GestureLongPress;
}

namespace vantrel {

class BubbleImageStore;
class DesktopBack;
class SettingsPageScaffold;
class AdminStickersScreen;

// The selection key of a sticker: pack id, "::", file name.
std::string adminStickerKey(const std::string& packId, const std::string& file);
struct AdminStickerGroup {
  std::string packId;
  std::vector<std::string> files;
  bool operator==(const AdminStickerGroup&) const = default;
};
// Keys by pack, the packs in the order of their first key and the files in selection order; a key
// without "::", or with it at the start, is left out.
std::vector<AdminStickerGroup> groupAdminStickerSelection(const std::vector<std::string>& keys);
// The upload part's content type by the file's extension: "image/png", "image/gif",
// "image/webp", else "application/octet-stream".
std::string adminStickerContentType(const std::string& fileName);

// Tests stand in for the system's file chooser (several files, PNG, GIF or WebP).
using AdminStickerFilePicker = std::function<platform::Task<std::vector<std::string>>(Gtk::Widget* context)>;
void setAdminStickerFilePickerForTesting(AdminStickerFilePicker picker);

// One sticker: its picture and, while the page selects or it is selected, the round marker. A tap
// or a long press toggles it.
class AdminStickerTile : public Gtk::EventBox {
 public:
  AdminStickerTile(AdminStickersScreen& page, std::shared_ptr<BubbleImageStore> store, StickerRef sticker);
  ~AdminStickerTile() override;
  const std::string& key() const { return key_; }

 private:
  AdminStickersScreen& page_;
  std::string key_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  bool longPressed_ = false;
};

class AdminStickersScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminStickersScreen";
  AdminStickersScreen();
  ~AdminStickersScreen() override;

  bool showsDash() const { return dash_; }
  // "loading", "failed" or "packs".
  std::string state() const { return body_.get_visible_child_name(); }
  bool busy() const { return busy_; }
  bool selecting() const { return selecting_; }
  const std::vector<std::string>& selection() const { return selection_; }
  bool selected(const std::string& key) const;
  std::string title() const;
  void toggleSelect(const std::string& packId, const std::string& file);
  // Tests: the shown controls.
  Gtk::Button* newPackButton() const { return newPack_; }
  Gtk::Button* selectButton() const { return select_; }
  Gtk::Button* deleteSelectedButton() const { return deleteSelected_; }
  Gtk::Button* cancelButton() const { return cancel_; }
  Gtk::MenuButton* packMenu(const std::string& packId) const;
  AdminStickerTile* tile(const std::string& packId, const std::string& file) const;
  std::vector<std::string> packNames() const;

 private:
  void show();
  void sync();
  void exitSelection();
  platform::Task<std::optional<std::string>> promptText(std::string hint, std::string title, std::string initial = {});
  platform::Task<std::vector<std::string>> pickStickerFiles();
  platform::Task<void> createPack();
  platform::Task<void> addToPack(StickerPack pack);
  platform::Task<void> renamePack(StickerPack pack);
  platform::Task<void> deletePack(StickerPack pack);
  platform::Task<void> deleteSelected();
  void markBusy(bool busy);
  void changed();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false;
  std::vector<std::string> selection_;
  bool selecting_ = false, busy_ = false;
  std::shared_ptr<BubbleImageStore> store_;
  SettingsPageScaffold* scaffold_ = nullptr;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label* failure_ = nullptr;
  Gtk::Button* newPack_ = nullptr;
  Gtk::Button* select_ = nullptr;
  Gtk::Button* deleteSelected_ = nullptr;
  Gtk::Button* cancel_ = nullptr;
  std::map<std::string, Gtk::MenuButton*> menus_;
  std::map<std::string, AdminStickerTile*> tiles_;
  std::vector<std::string> packNames_;
  std::string shownShape_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
