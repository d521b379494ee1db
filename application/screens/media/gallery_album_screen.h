#pragma once
// The page of a shared album: members load one after another into a three-column grid (a loader
// until each arrives, a progress bar until all have), a tap opens the viewer on the downloaded
// members, and each tile and the app bar save one member or the whole album.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/media_viewer/gallery_media_item.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "application/services/media/saving/media_saver.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class GalleryAlbumScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "GalleryAlbumScreen";
  struct Hooks {
    // The saver's view of this screen (toasts, folder picker); `isShown` is filled in here.
    MediaSaveContext save;
    // Opens the media viewer over the items at the start index.
    std::function<void(std::vector<GalleryMediaItem> items, std::size_t start, const std::string& conversationId)> openViewer;
  };

  GalleryAlbumScreen(GalleryAlbumRef album, std::string conversationId, Hooks hooks);
  ~GalleryAlbumScreen() override;
  // The saver's hooks of the page that shows this screen; saves still report only while it lives.
  void setSaveContext(MediaSaveContext save);

  const GalleryAlbumRef& album() const { return album_; }
  bool loading() const { return loading_; }
  bool savingAll() const { return savingAll_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::vector<GalleryAlbumMember>& members() const { return members_; }
  const std::map<std::int64_t, std::string>& localPaths() const { return localPaths_; }
  bool progressShown() const { return progress_.get_visible(); }
  bool downloadActionShown() const { return saveAll_.get_visible(); }
  // The downloaded members as the viewer's items (id: album id "-" member index).
  std::vector<GalleryMediaItem> items() const;

  void tapTile(std::int64_t index);
  platform::Task<void> saveOne(std::int64_t index);
  platform::Task<void> saveAll();
  std::weak_ptr<void> lifetime() const { return life_.token(); }

 private:
  platform::Task<void> load();
  void rebuildGrid();
  void refreshChrome();

  GalleryAlbumRef album_;
  std::string conversationId_;
  Hooks hooks_;
  bool loading_ = true;
  bool savingAll_ = false;
  std::set<std::int64_t> savingMembers_;
  std::optional<std::string> error_;
  std::vector<GalleryAlbumMember> members_;
  std::map<std::int64_t, std::string> localPaths_;

  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Button saveAll_;
  Gtk::Spinner saveAllSpinner_;
  Gtk::ProgressBar progress_;
  Gtk::Spinner loader_;
  Gtk::Label errorLabel_;
  Gtk::ScrolledWindow scroll_;
  Gtk::FlowBox grid_;
  platform::Lifetime life_;
};

}  // namespace vantrel
