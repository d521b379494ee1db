#pragma once
// The scroll position of a `RecyclingListView`, held by whoever drives the list (a screen's
// state). It exists before and after the list does: while no list is attached, queries answer
// as for an empty list at its leading edge and commands do nothing.
//
// Offsets are distances from the list's leading edge: 0 is the newest end of a reversed list,
// the maximum extent its oldest end.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

namespace Gtk {
class Widget;
}

namespace vantrel {

class RecyclingListView;

class ListScrollController {
 public:
  ListScrollController() = default;
  ListScrollController(const ListScrollController&) = delete;
  ListScrollController& operator=(const ListScrollController&) = delete;
  ~ListScrollController();

  bool hasPosition() const { return view_ != nullptr; }
  double offset() const;
  double minExtent() const { return 0; }
  double maxExtent() const;
  double viewportExtent() const;
  // True when no list is attached, else whether the offset is within `within` of the leading edge.
  bool isNearLeadingEdge(double within) const;
  bool isAtBottom() const { return isNearLeadingEdge(0.5); }
  // The user moves the list (a touch drag or a glide after a touchpad or touch release).
  bool isUserScrolling() const;

  void jumpTo(double offset);
  void animateTo(double offset, std::chrono::milliseconds duration);
  // Puts row `index` (or `key`) at `alignment` of the viewport: 0 at the leading edge (the bottom
  // of a reversed list), 1 at the trailing edge. Rows around it are measured first, so the row
  // lands where asked even far from any measured row. False when there is no such row.
  bool jumpToIndex(std::size_t index, double alignment = 0);
  // To the maximum extent, measured there so it lands exactly.
  void jumpToEnd();
  bool ensureVisible(const std::string& key, double alignment = 0,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(0));

  std::size_t rowCount() const;
  std::optional<std::size_t> indexOf(const std::string& key) const;
  // Where row `index` would put the offset at `alignment`, from measured heights and estimates.
  double estimateOffsetOf(std::size_t index, double alignment = 0) const;
  // The row at the viewport's leading edge, or at `offset`.
  std::optional<std::size_t> indexAtOffset(double offset) const;
  // Keys of rows that intersect the viewport, leading edge first.
  std::vector<std::string> visibleKeys() const;
  // The bound widget of a row, while it is realised.
  Gtk::Widget* rowWidget(const std::string& key) const;

  // Every change of the offset, whatever moved it.
  sigc::signal<void()>& signalOffsetChanged() { return offsetChanged_; }
  // The maximum extent or the viewport changed (rows added, removed or measured; a resize).
  sigc::signal<void()>& signalDimensionsChanged() { return dimensionsChanged_; }
  // One step of the user's scrolling (wheel, touchpad, touch drag, a glide's frame), in offset
  // units: positive toward the trailing end (older messages of a reversed list).
  sigc::signal<void(double)>& signalUserScrolled() { return userScrolled_; }
  // The user's scrolling came to rest: a glide or drag ended, a key's animation finished, or
  // no wheel step followed the last one for kWheelRestMs.
  sigc::signal<void()>& signalScrollEnded() { return scrollEnded_; }
  static constexpr int kWheelRestMs = 150;

 private:
  friend class RecyclingListView;
  RecyclingListView* view_ = nullptr;
  sigc::signal<void()> offsetChanged_;
  sigc::signal<void()> dimensionsChanged_;
  sigc::signal<void(double)> userScrolled_;
  sigc::signal<void()> scrollEnded_;
};

}  // namespace vantrel
