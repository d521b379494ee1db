#pragma once
// A virtualised list of rows named by keys (GTK 3 has none): only the rows in the viewport and
// `cacheExtent` beyond it are bound to widgets, row widgets are recycled by kind, and row heights
// are estimated until measured and then cached by key (see ListLayout). Reversed by default: row
// 0 sits at the bottom, and the list grows upwards into its history. What the viewport shows stays
// put when rows come, go or change height outside it; within the stick threshold of the leading
// edge, new rows there show at once. Rows the viewport shows are bound in the frame that needs
// them; rows newly in range beyond it are bound a few per frame, nearest first, so a page of
// history arriving at once spreads over several frames.
//
// Input: the mouse wheel, touchpad smooth scrolling with a glide after release, touch drag and
// swipe, and the keys Page Up/Down, Home/End and the arrows once the list has the focus.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/container.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gestureswipe.h>

#include "application/core/common/list_change_set.h"
#include "engine/inner_repaint.h"
#include "application/widgets/list/list_layout.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/row_factory.h"
#include "application/widgets/list/scroll_physics.h"

namespace vantrel {

class RecyclingListView : public Gtk::Container {
 public:
  struct Options {
    bool reversed = true;          // row 0 at the bottom
    double cacheExtent = 1200;     // px of rows kept bound beyond each edge of the viewport
    double leadingPadding = 8;     // px before row 0
    double trailingPadding = 8;    // px after the last row
    double stickThreshold = 8;     // px from the leading edge within which nothing is compensated
  };

  RecyclingListView(RowFactory& factory, ListScrollController& controller);
  RecyclingListView(RowFactory& factory, ListScrollController& controller, Options options);
  ~RecyclingListView() override;

  // Replaces the rows. Rows of keys that stay keep their widgets, content and height.
  void setKeys(std::vector<std::string> keys);
  // Applies one update: removed and inserted keys, and rebinding of the changed ones (only
  // those). `keys` is the list after the update; when the change set does not lead to it, the
  // rows are replaced from `keys` instead.
  void applyChanges(const ListChangeSet& changes, const ListKeys& keys);
  // Binds these keys' rows again, if realised, and measures them again.
  void rebind(const std::vector<std::string>& keys);
  void setPadding(double leading, double trailing);

  const ListLayout& layout() const { return layout_; }
  const Options& options() const { return options_; }
  // Rows bound to a widget now, and the most at any time so far.
  std::size_t boundRowCount() const { return bound_.size(); }
  std::size_t peakBoundRowCount() const { return peakBound_; }
  // Row widgets made so far (bound or waiting in the recycling pools).
  std::size_t createdRowCount() const { return children_.size(); }
  // Rows measured so far (tests: a layout pass measures only rows that may have changed).
  std::size_t measureCount() const { return measures_; }
  // Rows in the cache extent still wait for a later frame to be bound (a list at rest has none).
  bool bindsPending() const { return bindsPending_; }
  Gtk::Widget* rowWidget(const std::string& key) const;
  std::vector<std::string> visibleKeys() const;

  // Scroll position (the controller's commands land here).
  void jumpTo(double offset);
  void animateTo(double offset, std::chrono::milliseconds duration);
  bool reveal(std::size_t index, double alignment, std::chrono::milliseconds duration);
  // To the trailing end (the oldest end of a reversed list), measured there so it lands exactly.
  void jumpToEnd();
  bool isUserScrolling() const { return fling_.has_value() || dragging_; }
  void detachController() { controller_ = nullptr; }

 protected:
  void forall_vfunc(gboolean include_internals, GtkCallback callback, gpointer callback_data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  struct Slot {
    Gtk::Widget* widget = nullptr;
    int kind = 0;
    std::size_t index = 0;  // the row's position, kept current across structural changes
    // The width the row was last measured at (-1: not since it was bound), and where it was last
    // placed: a row measured at this width, since neither rebound nor asking for a new size
    // itself, keeps its height.
    int measuredWidth = -1;
    int minWidth = 0;
    Gtk::Allocation placed{0, 0, -1, -1};
    std::uint64_t checkedIn = 0;  // the layout pass that last measured it
  };
  struct Animation {
    double from = 0;
    double to = 0;
    std::optional<std::string> key;  // re-aims at this row each frame, as rows get measured
    double alignment = 0;
    std::int64_t startUs = -1;
    std::int64_t durationUs = 0;
  };
  struct Reveal {
    std::string key;  // empty: the trailing end itself
    double alignment = 0;
  };

  // The rows a small repaint may fall in, from where they were placed: the list holds dozens of
  // rows, and a repaint inside one of them should not visit them all.
  class RowLookup final : public engine::ChildLookup {
   public:
    explicit RowLookup(RecyclingListView& list) : list_(list) {}
    void childrenTouching(const GdkRectangle& area, GtkCallback visit, gpointer data) override;

   private:
    RecyclingListView& list_;
  };

  // Lays the rows out again in the next frame without painting the whole list: rows that move,
  // change size, come or go paint their own areas (GTK's queue_allocate would paint it all).
  void relayout() { queue_resize_no_redraw(); }
  void layoutRows();
  // Places the bound rows; false when a row's height turned out stale (it moved, or asked for a
  // new size itself), measured again meanwhile, so the layout needs another pass. Unchecked: the
  // rows go where the layout has them.
  bool placeRows(bool check = true);
  Slot& bindRow(std::size_t index);
  // Measures a bound row again at the list's width: its new height, or none when it keeps its
  // height and width request.
  std::optional<int> newSize(Slot& slot);
  void recycle(const std::string& key);
  void recycleOutside(const ListLayout::Range& range);
  // Brings the rows into the order of `keys` (the same keys) by moving a few; false when that
  // takes more than a few moves (the rows may then be in any order of the same keys).
  // With `runsHold`, the keys' kept runs are checked by their ends.
  bool moveIntoOrder(const ListKeys& keys, bool runsHold);
  void reindexSlots();  // after a structural change: new positions, rows whose keys left recycled
  int measure(Slot& slot, int width);  // the row's height at this width; notes its width request
  void scrollBy(double delta);  // along the offset
  void userScrollBy(double delta);  // scrollBy, told to the controller as the user's step
  void scrollEnded();
  void restartWheelRest();
  void stopMotion();
  void startFling(double velocity);
  void ensureTicking();
  // Starts the frame ticks that bind the cache extent once the main loop is next idle.
  void tickWhenIdle();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void scrollToScreenEdge(bool top);
  void offsetChanged();
  void notifyController();
  double screenSign() const { return options_.reversed ? -1.0 : 1.0; }

  RowFactory& factory_;
  ListScrollController* controller_;
  Options options_;
  ListLayout layout_;
  std::vector<Gtk::Widget*> children_;
  std::unordered_map<std::string, Slot> bound_;
  std::unordered_map<int, std::vector<Gtk::Widget*>> pool_;
  std::size_t peakBound_ = 0;
  int width_ = -1;
  Glib::RefPtr<Gdk::Window> window_;
  bool windowPlaced_ = false;  // the window has the allocation since it was made
  std::optional<Reveal> reveal_;
  std::optional<Animation> animation_;
  std::optional<Fling> fling_;
  std::int64_t lastTickUs_ = -1;
  guint tick_ = 0;
  FlingTracker tracker_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureSwipe> swipe_;
  bool dragging_ = false;
  double dragLast_ = 0;
  double notifiedOffset_ = -1;
  double notifiedMax_ = -1;
  double notifiedViewport_ = -1;
  bool inLayout_ = false;
  bool reallocated_ = false;  // a row's size-allocate ran: set by its handler
  std::uint64_t layoutPass_ = 0;
  std::size_t measures_ = 0;
  bool userMotion_ = false;  // the running glide or key animation is the user's
  bool bindsPending_ = false;  // rows in the cache extent wait for a later frame
  bool idleSeen_ = false;  // the main loop has been idle since the list was first laid out on screen
  sigc::connection wheelRest_;
  sigc::connection tickWhenIdle_;  // the idle callback tickWhenIdle() waits for
  RowLookup rowLookup_{*this};
};

}  // namespace vantrel
