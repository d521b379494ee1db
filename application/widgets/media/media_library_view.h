#pragma once
// The scrolling photo-and-video library of the media bank's realms: a filter bar with counts, the
// "Latest" mosaic of the first three visible entries, runs of square tiles by local day, a
// selection look, and one request for more entries per growth of the list as the end nears.
// It knows nothing of where entries come from: the owner gives the entries, the tile pictures,
// the texts and the callbacks.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/media_library.h"

namespace vantrel {

struct MediaLibraryLabels {
  std::string all, photos, videos, latest, itemsWord;
  std::function<std::string(std::size_t)> countLabel;
  std::function<std::string(Timestamp)> dayLabel;
  std::string selectAllTooltip = "Select all";
};

struct MediaLibraryCallbacks {
  // The picture inside a tile at the given decode width (physical pixels); a managed widget.
  std::function<Gtk::Widget*(const MediaLibraryEntry&, int cacheWidth)> thumbnailBuilder;
  // A tap outside selection mode, with the entries visible under the filter.
  std::function<void(const MediaLibraryEntry&, const std::vector<MediaLibraryEntry>&)> onOpen;
  // A long press or secondary click outside selection mode, at (x, y) in the tile.
  std::function<void(const MediaLibraryEntry&, Gtk::Widget& tile, double x, double y)> onMenu;
  std::function<bool(const std::string&)> isSelected;
  std::function<void(const std::string&)> onToggleSelect;
  std::function<void(const std::vector<std::string>&)> onSelectMany;
};

class MediaLibraryView : public Gtk::ScrolledWindow {
 public:
  class Tile : public Gtk::EventBox {
   public:
    Tile(MediaLibraryView& view, MediaLibraryEntry entry, bool spotlight, Gtk::Widget* picture);
    const MediaLibraryEntry& entry() const { return entry_; }
    bool spotlight() const { return spotlight_; }
    void setLook(bool selectionMode, bool selected);
    bool ticked() const { return selected_; }
    bool marked() const { return selectionMode_; }
    // The gestures as the user makes them.
    void tap();
    void secondaryClick(double x, double y);
    void longPress(double x, double y);

   protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

   private:
    class Mark;
    MediaLibraryView& view_;
    MediaLibraryEntry entry_;
    bool spotlight_;
    bool selectionMode_ = false, selected_ = false, pressed_ = false, longPressed_ = false;
    Gtk::Overlay overlay_;
    Gtk::Box frame_;
    Mark* mark_ = nullptr;
    Glib::RefPtr<Gtk::GestureLongPress> hold_;
  };

  MediaLibraryView(std::string storageKey, MediaLibraryLabels labels, MediaLibraryCallbacks callbacks,
                   double bottomPadding);
  ~MediaLibraryView() override;

  // New parameters: the entries in display order, the mode, the paging action (none: no more).
  void update(std::vector<MediaLibraryEntry> entries, bool selectionMode, std::function<void()> onLoadMore,
              bool loadingMore);
  // Restyles the ticks after the owner's selection changed, without rebuilding.
  void refreshSelection();

  MediaLibraryFilter filter() const { return filter_; }
  void selectFilter(MediaLibraryFilter filter);
  const std::vector<MediaLibraryEntry>& entries() const { return entries_; }
  std::vector<MediaLibraryEntry> visibleEntries() const { return visibleMediaLibraryEntries(entries_, filter_); }
  // The section titles shown, "Latest" first when there is a spotlight.
  std::vector<std::string> sectionTitles() const;
  std::vector<std::string> sectionCounts() const;
  std::string totalsText() const { return totals_.get_text(); }
  std::string breakdownText() const { return breakdown_.get_text(); }
  std::vector<Tile*> tiles() const { return tiles_; }
  Tile* tileOf(const std::string& id) const;
  std::vector<Gtk::Button*> selectAllButtons() const { return selectAll_; }
  bool loadMoreRequested() const { return latch_.requested(); }
  bool spinnerShown() const;
  // What a scroll step runs (tests call it after moving the adjustment).
  void onScrolled();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  friend class Tile;
  double gridWidth() const;
  void rebuild();
  Gtk::Box* sectionHeader(const std::string& title, std::size_t count, const std::vector<std::string>& ids);
  Gtk::Widget* mosaic(const std::vector<MediaLibraryEntry>& spotlight);
  Tile* makeTile(const MediaLibraryEntry& e, bool spotlight, int cacheWidth, double w, double h);
  void buildFilterBar();
  void updateTotals();
  void addDaySection(Timestamp day, const std::vector<MediaLibraryEntry>& entries);
  void appendToLastSection(const MediaLibraryEntry& e);
  void addFooter();
  // A list grown by entries after the built ones, with nothing else changed: appended in place.
  bool appendGrowth(const std::vector<MediaLibraryEntry>& visible);
  bool sameIds(const std::vector<MediaLibraryEntry>& visible) const;

  std::string storageKey_;
  MediaLibraryLabels labels_;
  MediaLibraryCallbacks callbacks_;
  double bottomPadding_;
  std::vector<MediaLibraryEntry> entries_;
  bool selectionMode_ = false, loadingMore_ = false;
  std::function<void()> onLoadMore_;
  MediaLibraryFilter filter_ = MediaLibraryFilter::all;
  MediaLibraryLoadMoreLatch latch_;
  int builtWidth_ = -1;
  bool restorePending_ = false;
  sigc::connection relayout_;

  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box filterCard_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label totals_, breakdown_;
  Gtk::Button* pills_[3] = {nullptr, nullptr, nullptr};
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<Tile*> tiles_;
  std::vector<Gtk::Label*> titles_, counts_;
  std::vector<Gtk::Button*> selectAll_;
  Gtk::Widget* spinner_ = nullptr;
  Gtk::Widget* pad_ = nullptr;
  // What the built sections show, so a grown list only appends.
  std::vector<std::string> builtIds_;
  MediaLibraryFilter builtFilter_ = MediaLibraryFilter::all;
  bool builtSelection_ = false;
  // The last day's run: a column of grids of a few rows each, so a grown run touches only its
  // last block and a frame's drawing passes over blocks, not every tile.
  Gtk::Box* lastRun_ = nullptr;
  Gtk::Grid* lastBlock_ = nullptr;
  Timestamp lastDay_{};
  std::size_t lastGridCount_ = 0;
};

}  // namespace vantrel
