#pragma once
// Where the rows of a long list lie along its scroll axis, without any widget. Positions are
// distances from the list's leading edge (the bottom, newest end of a reversed list; the top of
// a top-down one): the leading padding, then row 0, row 1, ... and the trailing padding. The
// offset is how far the viewport's leading edge is from the list's leading edge.
//
// A row's height is its caller-supplied estimate until it is measured; measurements are cached
// by key, so a key that leaves and comes back (a reload, a reset) keeps its height. Prefix sums
// live in a Fenwick tree, so position and hit queries cost O(log n) whatever the length.
//
// Every edit keeps what the viewport shows: the row at the viewport's leading edge (the anchor)
// stays where it is on screen when rows are inserted, removed or re-measured on its leading
// side. Changes on its trailing side move nothing on screen by construction. Only while the
// offset is within the stick threshold of the leading edge is nothing compensated, so growth
// at the newest end shows at once.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel {

class ListLayout {
 public:
  using Estimate = std::function<double(const std::string& key)>;
  struct Range {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
    bool empty = true;
    bool contains(std::size_t i) const { return !empty && i >= first && i <= last; }
    std::size_t count() const { return empty ? 0 : last - first + 1; }
  };

  explicit ListLayout(Estimate estimate = {});

  // Rows.
  std::size_t size() const { return keys_.size(); }
  const std::string& keyAt(std::size_t i) const { return keys_[i]; }
  std::optional<std::size_t> indexOf(const std::string& key) const;
  void reset(std::vector<std::string> keys);
  void insert(std::size_t index, const std::vector<std::string>& keys);
  void remove(std::size_t index, std::size_t count);

  // Heights.
  double heightAt(std::size_t i) const { return heights_[i]; }
  bool isMeasured(std::size_t i) const { return measured_[i]; }
  void setMeasured(std::size_t i, double height);
  // The row's content changed: its height is kept as the estimate until it is measured again.
  void invalidate(std::size_t i);
  // Every height is stale (the width changed); current heights stay as estimates.
  void invalidateAll();
  std::optional<double> cachedHeight(const std::string& key) const;

  // Positions.
  void setPadding(double leading, double trailing);
  double leadingPadding() const { return leading_; }
  double trailingPadding() const { return trailing_; }
  double startOf(std::size_t i) const { return leading_ + prefix(i); }
  double endOf(std::size_t i) const { return startOf(i) + heights_[i]; }
  double extent() const { return leading_ + prefix(keys_.size()) + trailing_; }
  // The row covering `position` (clamped to the first and the last row); the list is not empty.
  std::size_t indexAt(double position) const;
  // Rows overlapping [from, to).
  Range rangeBetween(double from, double to) const;

  // Viewport and offset.
  void setViewport(double extent);
  double viewport() const { return viewport_; }
  double offset() const { return offset_; }
  double maxOffset() const;
  void jumpTo(double offset);
  // The offset that puts row `i` at `alignment` of the viewport: 0 its leading edge at the
  // viewport's leading edge, 1 its trailing edge at the viewport's trailing edge.
  double offsetToReveal(std::size_t i, double alignment) const;
  void setStickThreshold(double px) { stick_ = px; }
  double stickThreshold() const { return stick_; }
  bool sticksToLeadingEdge() const { return offset_ <= stick_; }
  Range visibleRange() const { return rangeBetween(offset_, offset_ + viewport_); }
  Range realiseRange(double cacheExtent) const {
    return rangeBetween(offset_ - cacheExtent, offset_ + viewport_ + cacheExtent);
  }

 private:
  double estimateFor(const std::string& key) const;
  double prefix(std::size_t count) const;  // sum of the first `count` heights
  void add(std::size_t i, double delta);
  void rebuildTree();
  void rebuildTreeFrom(std::size_t first);  // after an edit at row `first`
  // Moves the stored positions of the rows [from, to) by `by`.
  void shiftIndex(std::size_t from, std::size_t to, std::ptrdiff_t by);
  void clamp();
  std::optional<std::size_t> anchor() const;

  Estimate estimate_;
  std::vector<std::string> keys_;
  std::vector<double> heights_;
  std::vector<char> measured_;
  std::vector<double> tree_;  // Fenwick tree over heights_, 1-based
  std::unordered_map<std::string, double> cache_;
  // Row positions by key, less `base_`: an edit moves the positions on its shorter side only.
  mutable std::unordered_map<std::string, std::ptrdiff_t> index_;
  mutable std::ptrdiff_t base_ = 0;
  mutable bool indexBuilt_ = false;
  double leading_ = 0;
  double trailing_ = 0;
  double viewport_ = 0;
  double offset_ = 0;
  double stick_ = 8;
};

}  // namespace vantrel
