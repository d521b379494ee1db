#pragma once
// The 40 newest items of the phone gallery as one row of 96 px tiles (the composer's attach
// panel). A tap hands the item to the owner and marks the tile busy until that ends; meanwhile
// other taps do nothing. Nothing at all shows while the gallery is empty.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_feed.h"
#include "platform/async/guarded.h"

namespace vantrel {

class UtGalleryThumbTile;

class UtRecentGalleryStrip : public Gtk::Box {
 public:
  static constexpr int kHeight = 96;
  static constexpr int kCount = 40;

  explicit UtRecentGalleryStrip(std::function<platform::Task<void>(UtGalleryItem)> onTap);
  ~UtRecentGalleryStrip() override;

  void tapItem(const UtGalleryItem& item);
  bool loading() const { return feed_.loading(); }
  const std::vector<UtGalleryThumbTile*>& tiles() const { return tiles_; }
  const std::optional<std::string>& busyPath() const { return busy_; }

 private:
  void rebuild();
  void refreshLooks();
  platform::Task<void> runTap(UtGalleryItem item);

  std::function<platform::Task<void>(UtGalleryItem)> onTap_;
  UtGalleryFeed feed_;
  std::optional<std::string> busy_;
  Gtk::Spinner spinner_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::vector<UtGalleryThumbTile*> tiles_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
