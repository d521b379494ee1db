/*
 * Shows a shared album's members in a grid that fills in as files arrive, and saves one or all of
 * them to the device. The constructor builds the widgets and starts load(), which fetches the
 * member list and then downloads the members in turn, noting each file in localPaths_. That map is
 * the shared state: rebuildGrid() draws a picture or a spinner by it, items() and tapTile() build
 * the viewer's list from it, and the saves extend it. A change to the members, paths or save flags
 * becomes visible only through rebuildGrid() and refreshChrome().
 */
#include "application/screens/media/gallery_album_screen.h"
#include "application/widgets/kit/container_children.h"
#include "platform/image/picture_decode.h"

#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gdkmm/pixbuf.h>

namespace vantrel {

GalleryAlbumScreen::GalleryAlbumScreen(GalleryAlbumRef album, std::string conversationId, Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      album_(std::move(album)),
      conversationId_(std::move(conversationId)),
      hooks_(std::move(hooks)) {
  set_name("gallery-album-screen");
  // Saves report only while this page is shown.
  hooks_.save.isShown = [token = life_.token()] { return !token.expired(); };
  title_.set_text(album_.title);
  title_.set_hexpand(true);
  title_.set_xalign(0);
  saveAll_.set_image_from_icon_name("document-save-symbolic");
  saveAll_.set_tooltip_text("Download album");
  saveAll_.signal_clicked().connect([this] { saveAll().detach(); });
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_start(saveAllSpinner_, Gtk::PACK_SHRINK);
  bar_.pack_start(saveAll_, Gtk::PACK_SHRINK);
  bar_.set_margin_start(12);
  bar_.set_margin_end(12);
  pack_start(bar_, Gtk::PACK_SHRINK);
  pack_start(progress_, Gtk::PACK_SHRINK);
  loader_.set_size_request(36, 36);
  loader_.start();
  pack_start(loader_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(errorLabel_, Gtk::PACK_EXPAND_WIDGET);
  // An equal minimum and maximum hold the grid at three columns whatever the width.
  grid_.set_max_children_per_line(3);
  grid_.set_min_children_per_line(3);
  grid_.set_homogeneous(true);
  grid_.set_row_spacing(6);
  grid_.set_column_spacing(6);
  grid_.set_selection_mode(Gtk::SELECTION_NONE);
  grid_.set_valign(Gtk::ALIGN_START);
  grid_.set_margin_start(12);
  grid_.set_margin_end(12);
  grid_.set_margin_top(12);
  grid_.set_margin_bottom(40);
  scroll_.add(grid_);
  scroll_.set_vexpand(true);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Their visibility follows the state; a parent's show_all must not undo it.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&saveAll_, &saveAllSpinner_, &progress_, &loader_, &errorLabel_, &scroll_})
    w->set_no_show_all(true);
  // Must follow show_all(), which made the widgets visible: this hides the ones the loading state
  // has no use for.
  refreshChrome();
  load().detach();
}

// life_ is declared last and so destroyed first: its tokens have expired before the widgets and
// maps declared above it go.
GalleryAlbumScreen::~GalleryAlbumScreen() = default;

void GalleryAlbumScreen::setSaveContext(MediaSaveContext save) {
  // The caller's own test is taken out before it is replaced, because both must hold: a live
  // screen with a caller that answers false gives false. Without a caller's test, the screen's
  // lifetime decides alone.
  auto shown = std::move(save.isShown);
  save.isShown = [token = life_.token(), shown] { return !token.expired() && (!shown || shown()); };
  hooks_.save = std::move(save);
}

platform::Task<void> GalleryAlbumScreen::load() {
  try {
    auto loading = GalleryAlbumClient::load(album_);
    auto contents = co_await platform::guarded(life_, std::move(loading));
    members_ = std::move(contents.members);
    loading_ = false;
  } catch (const platform::OwnerGone&) {
    // Leaves without touching error_ or the labels, which went with the screen. It is caught ahead
    // of the general handler so that it is not taken for a failed load.
    throw;
  } catch (const std::exception& e) {
    error_ = e.what();
    loading_ = false;
    refreshChrome();
    co_return;
  }
  rebuildGrid();
  refreshChrome();
  // By index and copy: the list may be replaced while a download is awaited.
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const GalleryAlbumMember member = members_[i];
    try {
      auto download = GalleryAlbumClient::downloadMember(album_, member);
      const auto path = co_await platform::guarded(life_, std::move(download));
      // Keyed by the member's own index, not by the position `i`, because the tiles and saves look
      // it up that way.
      localPaths_[member.index] = path.string();
      rebuildGrid();
      refreshChrome();
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      // One failed member does not stop the others. It gets no entry in localPaths_, so its tile
      // still shows the spinner.
      g_debug("GalleryAlbumScreen: member %lld: %s", static_cast<long long>(member.index), e.what());
    }
  }
}

void GalleryAlbumScreen::refreshChrome() {
  loader_.set_visible(loading_);
  errorLabel_.set_visible(!loading_ && error_.has_value());
  if (error_) errorLabel_.set_text(*error_);
  scroll_.set_visible(!loading_ && !error_);
  saveAll_.set_visible(!loading_ && !error_ && !members_.empty());
  saveAll_.set_sensitive(!savingAll_);
  saveAllSpinner_.set_visible(savingAll_);
  if (savingAll_) saveAllSpinner_.start();
  else saveAllSpinner_.stop();
  // With 12 members and 3 local files the bar stands at 0.25. An empty album gives 0 < 0, so the
  // bar is hidden and the division by zero is never reached.
  const bool partial = !loading_ && !error_ && localPaths_.size() < members_.size();
  progress_.set_visible(partial);
  if (partial) progress_.set_fraction(static_cast<double>(localPaths_.size()) / static_cast<double>(members_.size()));
}

void GalleryAlbumScreen::rebuildGrid() {
  discardChildren(grid_);
  for (const auto& m : members_) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(120, 120);
    auto it = localPaths_.find(m.index);
    if (it == localPaths_.end()) {
      auto* spin = Gtk::make_managed<Gtk::Spinner>();
      spin->set_size_request(36, 36);
      spin->start();
      overlay->add(*spin);
    } else {
      auto* image = Gtk::make_managed<Gtk::Image>();
      if (m.kind == "video") {
        image->set_from_icon_name("media-playback-start-symbolic", Gtk::ICON_SIZE_DIALOG);
      } else {
        try {
          image->set(platform::image::pictureFromFile(it->second, 120, 120));
        } catch (const Glib::Error&) {
          // A file that does not decode still gets a tile that can be tapped and saved.
          image->set_from_icon_name("image-x-generic", Gtk::ICON_SIZE_DIALOG);
        }
      }
      auto* tap = Gtk::make_managed<Gtk::Button>();
      tap->set_relief(Gtk::RELIEF_NONE);
      tap->add(*image);
      tap->signal_clicked().connect([this, index = m.index] { tapTile(index); });
      overlay->add(*tap);
      auto* save = Gtk::make_managed<Gtk::Button>();
      save->set_image_from_icon_name(savingMembers_.count(m.index) ? "content-loading-symbolic" : "document-save-symbolic");
      save->set_halign(Gtk::ALIGN_END);
      save->set_valign(Gtk::ALIGN_END);
      save->set_margin_end(4);
      save->set_margin_bottom(4);
      // Fixed when the button is made, so a change to either save flag needs a new rebuildGrid().
      // The condition mirrors the first test in saveOne().
      save->set_sensitive(!savingAll_ && !savingMembers_.count(m.index));
      save->signal_clicked().connect([this, index = m.index] { saveOne(index).detach(); });
      overlay->add_overlay(*save);
    }
    grid_.add(*overlay);
  }
  grid_.show_all();
}

std::vector<GalleryMediaItem> GalleryAlbumScreen::items() const {
  std::vector<GalleryMediaItem> out;
  for (const auto& m : members_) {
    auto it = localPaths_.find(m.index);
    if (it == localPaths_.end()) continue;
    GalleryMediaItem item;
    item.id = album_.albumId + "-" + std::to_string(m.index);
    item.type = m.kind == "video" ? "video" : "image";
    item.media.mimeType = m.mime;
    item.media.name = m.name;
    item.media.encryptedFile = false;
    item.localPath = it->second;
    out.push_back(std::move(item));
  }
  return out;
}

void GalleryAlbumScreen::tapTile(std::int64_t index) {
  auto it = localPaths_.find(index);
  if (it == localPaths_.end()) return;  // still loading
  auto list = items();
  // The viewer wants a position among the downloaded items, not a member index. With only members
  // 0 and 3 on disk, tapping 3 gives start 1.
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].localPath == it->second) {
      start = i;
      break;
    }
  if (!list.empty() && hooks_.openViewer) hooks_.openViewer(std::move(list), start, conversationId_);
}

platform::Task<void> GalleryAlbumScreen::saveOne(std::int64_t index) {
  if (savingAll_ || savingMembers_.count(index)) co_return;
  const auto member = std::find_if(members_.begin(), members_.end(), [&](const auto& m) { return m.index == index; });
  if (member == members_.end()) co_return;
  // A copy, since the iterator would not survive a replaced members_ during the awaits below.
  const GalleryAlbumMember m = *member;
  savingMembers_.insert(index);
  rebuildGrid();
  // Takes the saving mark off on each way out, a thrown download or save error included. The token
  // is tested first because the coroutine can end after the screen has gone, when `self` must not
  // be used.
  struct Done {
    GalleryAlbumScreen* self;
    std::weak_ptr<void> alive;
    std::int64_t index;
    ~Done() {
      if (alive.expired()) return;
      self->savingMembers_.erase(index);
      self->rebuildGrid();
    }
  } done{this, life_.token(), index};
  std::string path;
  if (auto it = localPaths_.find(index); it != localPaths_.end()) {
    path = it->second;
  } else {
    auto download = GalleryAlbumClient::downloadMember(album_, m);
    path = (co_await platform::guarded(life_, std::move(download))).string();
    localPaths_[index] = path;
  }
  auto save = saveLocalFileToDevice(hooks_.save, path, m.name, m.kind == "video" ? "video" : "image");
  co_await platform::guarded(life_, std::move(save));
}

platform::Task<void> GalleryAlbumScreen::saveAll() {
  if (savingAll_ || members_.empty()) co_return;
  savingAll_ = true;
  refreshChrome();
  rebuildGrid();
  auto save = saveGalleryAlbumToDevice(hooks_.save, album_, members_);
  co_await platform::guarded(life_, std::move(save));
  // Members the save fetched show their files now.
  for (const auto& m : members_) {
    if (auto p = GalleryAlbumClient::cachedMemberIfPresent(album_, m)) localPaths_[m.index] = p->string();
  }
  savingAll_ = false;
  rebuildGrid();
  refreshChrome();
}

}  // namespace vantrel
