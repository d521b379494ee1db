/*
 * Keeps a row of tiles in step with a gallery feed: each feed change calls rebuild(), which reuses
 * tiles by position. A tap stores the item's path in busy_, runs the owner's task and clears the
 * path again, and refreshLooks() derives the busy veils from it.
 */
#include "application/widgets/gallery/ut_recent_gallery_strip.h"

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"

namespace vantrel {

UtRecentGalleryStrip::UtRecentGalleryStrip(std::function<platform::Task<void>(UtGalleryItem)> onTap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      onTap_(std::move(onTap)),
      feed_([] { return UbuntuTouchPicturesGallery::loadRecent(kCount); },
            [this](const std::vector<UtGalleryItem>&) { rebuild(); }) {
  get_style_context()->add_class("ut-recent-gallery-strip");
  spinner_.set_size_request(20, 20);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_size_request(-1, kHeight);
  spinner_.start();
  pack_start(spinner_, Gtk::PACK_SHRINK);
  row_.set_margin_start(4);
  row_.set_margin_end(4);
  scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroll_.set_size_request(-1, kHeight);
  scroll_.add(row_);
  pack_start(scroll_, Gtk::PACK_SHRINK);
  show_all();
  // Set after show_all(), which would otherwise skip both widgets and their children. From here on
  // rebuild() controls their visibility.
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&spinner_), static_cast<Gtk::Widget*>(&scroll_)})
    w->set_no_show_all(true);
  rebuild();
  // Started last, since the feed's callback uses widgets that are constructed after feed_.
  feed_.start();
}

UtRecentGalleryStrip::~UtRecentGalleryStrip() {
  // The tiles are created with plain new and not managed, so the strip owns them.
  for (auto* t : tiles_) delete t;
}

void UtRecentGalleryStrip::rebuild() {
  const auto& items = feed_.items();
  spinner_.set_visible(feed_.loading());
  scroll_.set_visible(!feed_.loading() && !items.empty());
  while (tiles_.size() > items.size()) {
    row_.remove(*tiles_.back());
    delete tiles_.back();
    tiles_.pop_back();
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < tiles_.size()) {
      tiles_[i]->setItem(items[i]);
      continue;
    }
    auto* tile = new UtGalleryThumbTile(items[i], 14, kHeight);
    // Reads the item at tap time, because a reused tile may show another one by then.
    tile->setOnTap([this, tile] { tapItem(tile->item()); });
    row_.pack_start(*tile, Gtk::PACK_SHRINK);
    tile->show_all();
    tiles_.push_back(tile);
  }
  refreshLooks();
}

void UtRecentGalleryStrip::refreshLooks() {
  for (auto* t : tiles_) {
    UtGalleryThumbTile::Look look;
    // Matched by path, so after a rebuild the veil follows the item to its new tile.
    look.busy = busy_ && *busy_ == t->item().path;
    t->setLook(look);
  }
}

void UtRecentGalleryStrip::tapItem(const UtGalleryItem& item) {
  if (busy_) return;
  // Set before the task starts, so that a task ending at once cannot have its reset overwritten.
  busy_ = item.path;
  refreshLooks();
  tasks_.spawn(runTap(item));
}

platform::Task<void> UtRecentGalleryStrip::runTap(UtGalleryItem item) {
  std::exception_ptr failure;
  try {
    auto tap = onTap_ ? onTap_(std::move(item)) : platform::readyTask();
    co_await std::move(tap);
  } catch (...) {
    // Held back until busy_ is cleared; otherwise a failed tap would block all later ones.
    failure = std::current_exception();
  }
  busy_.reset();
  refreshLooks();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
