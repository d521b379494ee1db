#pragma once
// The gallery views' filter row: "All | Images | Videos" (the current one bold in the primary
// colour and not tappable), then "Browse" and "Select more" at the right end when given.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <vector>

namespace vantrel {

enum class UtGalleryMediaFilter { all, images, videos };

struct UtGalleryItem;
// The items visible under a filter, in their order.
std::vector<UtGalleryItem> utGalleryVisibleItems(const std::vector<UtGalleryItem>& items, UtGalleryMediaFilter filter);

class UtGalleryFilterBar : public Gtk::Box {
 public:
  UtGalleryFilterBar();
  void setFilter(UtGalleryMediaFilter filter);
  UtGalleryMediaFilter filter() const { return filter_; }
  std::function<void(UtGalleryMediaFilter)> onFilterChanged;
  // Shown only while given.
  void setSelectMore(std::function<void()> action);
  void setBrowse(std::function<void()> action);

  Gtk::Button& filterButton(UtGalleryMediaFilter f) { return links_[static_cast<int>(f)]; }
  Gtk::Button& browseButton() { return browse_; }
  Gtk::Button& selectMoreButton() { return selectMore_; }

 private:
  void refresh();

  UtGalleryMediaFilter filter_ = UtGalleryMediaFilter::all;
  Gtk::Button links_[3];
  Gtk::Button browse_, selectMore_;
  std::function<void()> selectMoreAction_, browseAction_;
};

}  // namespace vantrel
