/*
 * Keeps keys, heights and measured flags as parallel arrays in row order, with a Fenwick tree over
 * the heights and a lazily built key index beside them. An edit reads the anchor and the stick
 * state from the old layout first, then changes the arrays, tree and index together, corrects the
 * offset and clamps it last. Taking the anchor after the change would hold the wrong row in place.
 */
#include "application/widgets/list/list_layout.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {
constexpr double kDefaultEstimate = 48;
}

// Slot 0 of the 1-based tree is unused, so an empty list still has one entry.
ListLayout::ListLayout(Estimate estimate) : estimate_(std::move(estimate)) { tree_.assign(1, 0); }

std::optional<std::size_t> ListLayout::indexOf(const std::string& key) const {
  // Built on first use, then kept up to date by inserts and removals, so opening a long list
  // does not pay for it and a new row does not rebuild it.
  if (!indexBuilt_) {
    index_.clear();
    index_.reserve(keys_.size());
    base_ = 0;
    // `emplace` doesn't overwrite, so a key listed twice answers with its first row here.
    for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(keys_[i], static_cast<std::ptrdiff_t>(i));
    indexBuilt_ = true;
  }
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  return static_cast<std::size_t>(it->second + base_);
}

// Must run before `keys_` or `base_` change, because it finds each row by its old position.
void ListLayout::shiftIndex(std::size_t from, std::size_t to, std::ptrdiff_t by) {
  // Each stored position is moved only by the row it names (a key listed twice keeps one).
  for (std::size_t i = from; i < to; ++i) {
    auto it = index_.find(keys_[i]);
    if (it != index_.end() && it->second + base_ == static_cast<std::ptrdiff_t>(i)) it->second += by;
  }
}

double ListLayout::estimateFor(const std::string& key) const {
  const double e = estimate_ ? estimate_(key) : kDefaultEstimate;
  // An estimate that is negative or not finite counts as 0. The lookup in `indexAt` relies on no
  // height being negative.
  return std::isfinite(e) && e > 0 ? e : 0;
}

void ListLayout::reset(std::vector<std::string> keys) {
  std::optional<std::string> anchorKey;
  double delta = 0;
  const bool sticky = sticksToLeadingEdge();
  if (auto a = anchor(); a && !sticky) {
    anchorKey = keys_[*a];
    // How far the viewport's edge lies into the anchor row. With the row starting at 200 and an
    // offset of 230 this is 30; if the row starts at 500 after the reset, the offset becomes 530.
    delta = offset_ - startOf(*a);
  }
  keys_ = std::move(keys);
  heights_.assign(keys_.size(), 0);
  measured_.assign(keys_.size(), 0);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (auto it = cache_.find(keys_[i]); it != cache_.end()) {
      heights_[i] = it->second;
      measured_[i] = 1;
    } else {
      heights_[i] = estimateFor(keys_[i]);
    }
  }
  indexBuilt_ = false;
  index_.clear();
  rebuildTree();
  if (anchorKey) {
    // If the anchor's key is gone, the old offset number stays and is only clamped.
    if (auto j = indexOf(*anchorKey)) offset_ = startOf(*j) + delta;
  }
  clamp();
}

void ListLayout::insert(std::size_t index, const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  index = std::min(index, keys_.size());
  const auto a = anchor();
  const bool sticky = sticksToLeadingEdge();
  std::vector<double> heights(keys.size());
  std::vector<char> measured(keys.size(), 0);
  double sum = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (auto it = cache_.find(keys[k]); it != cache_.end()) {
      heights[k] = it->second;
      measured[k] = 1;
    } else {
      heights[k] = estimateFor(keys[k]);
    }
    sum += heights[k];
  }
  if (indexBuilt_) {
    // The rows on the shorter side of the insert move: those after it by the count, or those
    // before it back by the count as the base moves on by it.
    const auto by = static_cast<std::ptrdiff_t>(keys.size());
    if (keys_.size() - index <= index) {
      shiftIndex(index, keys_.size(), by);
    } else {
      shiftIndex(0, index, -by);
      // Two rows put in at 1 of ten: row 0 is stored as -2 and the base becomes 2, so it still
      // reads 0. The new rows are stored as -1 and 0 and read 1 and 2, and the old row 1 now reads
      // 3 with its entry untouched.
      base_ += by;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) index_[keys[k]] = static_cast<std::ptrdiff_t>(index + k) - base_;
  }
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(index), keys.begin(), keys.end());
  heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(index), heights.begin(), heights.end());
  measured_.insert(measured_.begin() + static_cast<std::ptrdiff_t>(index), measured.begin(), measured.end());
  rebuildTreeFrom(index);
  // Rows put in exactly at the anchor push it away too, hence `<=`. The sum may hold estimates;
  // `setMeasured` makes up the difference later.
  if (a && !sticky && index <= *a) offset_ += sum;
  clamp();
}

void ListLayout::remove(std::size_t index, std::size_t count) {
  if (index >= keys_.size() || count == 0) return;
  count = std::min(count, keys_.size() - index);
  const auto a = anchor();
  const bool sticky = sticksToLeadingEdge();
  if (a && !sticky && *a >= index) {
    // Rows wholly on the leading side of the anchor: the anchor moves by their height. The anchor
    // itself removed: the next row on its trailing side takes its place at the leading edge.
    offset_ = *a >= index + count ? offset_ - (prefix(index + count) - prefix(index)) : startOf(index);
  }
  const auto first = static_cast<std::ptrdiff_t>(index);
  const auto last = static_cast<std::ptrdiff_t>(index + count);
  if (indexBuilt_) {
    // Entries go while `keys_` still holds the removed keys, and before the shift, which may
    // change the base.
    for (std::size_t i = index; i < index + count; ++i) {
      auto it = index_.find(keys_[i]);
      if (it != index_.end() && it->second + base_ == static_cast<std::ptrdiff_t>(i)) index_.erase(it);
    }
    const auto by = static_cast<std::ptrdiff_t>(count);
    if (keys_.size() - index - count <= index) {
      shiftIndex(index + count, keys_.size(), -by);
    } else {
      shiftIndex(0, index, by);
      base_ -= by;
    }
  }
  keys_.erase(keys_.begin() + first, keys_.begin() + last);
  heights_.erase(heights_.begin() + first, heights_.begin() + last);
  measured_.erase(measured_.begin() + first, measured_.begin() + last);
  rebuildTreeFrom(index);
  clamp();
}

void ListLayout::setMeasured(std::size_t i, double height) {
  height = std::isfinite(height) ? std::max(0.0, height) : 0;
  // Cached even when the height turns out equal to the estimate, so a later reset counts the row
  // as measured.
  cache_[keys_[i]] = height;
  measured_[i] = 1;
  const double d = height - heights_[i];
  if (d == 0) return;
  const auto a = anchor();
  const bool sticky = sticksToLeadingEdge();
  heights_[i] = height;
  add(i, d);
  // Only rows before the anchor move it: row 1 growing from 50 to 80 adds 30. The anchor's own
  // growth goes to its trailing side.
  if (a && !sticky && i < *a) offset_ += d;
  clamp();
}

// Array and tree keep the height, so nothing moves now; with the cache entry gone, a reset before
// the next measurement starts from the estimate.
void ListLayout::invalidate(std::size_t i) {
  measured_[i] = 0;
  cache_.erase(keys_[i]);
}

void ListLayout::invalidateAll() {
  std::fill(measured_.begin(), measured_.end(), 0);
  cache_.clear();
}

std::optional<double> ListLayout::cachedHeight(const std::string& key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void ListLayout::setPadding(double leading, double trailing) {
  const double d = leading - leading_;
  const bool sticky = sticksToLeadingEdge();
  leading_ = leading;
  trailing_ = trailing;
  // Moves with the leading padding so the rows stay put on screen; near the leading edge the
  // offset is left and the new padding shows.
  if (!sticky && !keys_.empty()) offset_ += d;
  clamp();
}

std::size_t ListLayout::indexAt(double position) const {
  const std::size_t n = keys_.size();
  double rest = position - leading_;
  if (n == 0 || rest <= 0) return 0;
  std::size_t pos = 0;
  std::size_t step = 1;
  while (step * 2 <= n) step *= 2;
  // Walks down the tree, skipping whole blocks of rows that end at or before the position. Three
  // rows of 50 and position 120: the block of two (100) is skipped, leaving 20, and the third row
  // (50) doesn't fit, so the answer is row 2. A position right on a border belongs to the row
  // after it.
  for (; step > 0; step /= 2) {
    if (pos + step <= n && tree_[pos + step] <= rest) {
      pos += step;
      rest -= tree_[pos];
    }
  }
  return std::min(pos, n - 1);
}

ListLayout::Range ListLayout::rangeBetween(double from, double to) const {
  Range r;
  if (keys_.empty() || to <= from || to <= leading_ || from >= leading_ + prefix(keys_.size())) return r;
  r.first = indexAt(from);
  // `to` is exclusive, but `indexAt` gives the row that starts right there. For rows of 50 and [0,
  // 100) it returns row 2, and the loop below steps back to 1.
  r.last = indexAt(to);
  while (r.last > r.first && startOf(r.last) >= to) --r.last;
  r.empty = false;
  return r;
}

void ListLayout::setViewport(double extent) {
  viewport_ = std::max(0.0, extent);
  clamp();
}

double ListLayout::maxOffset() const { return std::max(0.0, extent() - viewport_); }

void ListLayout::jumpTo(double offset) {
  offset_ = std::isfinite(offset) ? offset : 0;
  clamp();
}

double ListLayout::offsetToReveal(std::size_t i, double alignment) const {
  if (i >= keys_.size()) return offset_;
  // With a viewport of 600 and a row 100 high starting at 1000, alignment 0 gives 1000, 0.5 gives
  // 750 and 1 gives 500, before clamping to the scroll range.
  const double target = startOf(i) - alignment * (viewport_ - heights_[i]);
  return std::clamp(target, 0.0, maxOffset());
}

double ListLayout::prefix(std::size_t count) const {
  double sum = 0;
  // `i & (~i + 1)` is the lowest set bit, the number of rows entry i covers. The first 6 heights
  // are entry 6 (rows 5 and 6, counted from 1) plus entry 4 (rows 1 to 4).
  for (std::size_t i = count; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

void ListLayout::add(std::size_t i, double delta) {
  // Visits each entry that covers the row: for row 2 of a long list these are 3, 4, 8 and so on.
  for (std::size_t j = i + 1; j < tree_.size(); j += j & (~j + 1)) tree_[j] += delta;
}

void ListLayout::rebuildTree() {
  const std::size_t n = heights_.size();
  tree_.assign(n + 1, 0);
  // Linear: an entry is complete when reached and is passed on once, to the next larger entry that
  // covers it.
  for (std::size_t i = 1; i <= n; ++i) {
    tree_[i] += heights_[i - 1];
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void ListLayout::rebuildTreeFrom(std::size_t first) {
  // An entry j covers the heights (j - lowbit(j), j]: those up to `first` are unchanged. The
  // others are their own height plus the entries just below them that they span.
  const std::size_t n = heights_.size();
  tree_.resize(n + 1);
  for (std::size_t j = first + 1; j <= n; ++j) {
    double sum = heights_[j - 1];
    const std::size_t low = j & (~j + 1);
    // Entry 8 is its own height plus entries 7, 6 and 4. These must already be right, so the outer
    // loop goes upward.
    for (std::size_t k = 1; k < low; k <<= 1) sum += tree_[j - k];
    tree_[j] = sum;
  }
}

// A list shorter than the viewport has a maximum offset of 0, so it rests at its leading edge.
void ListLayout::clamp() { offset_ = std::clamp(offset_, 0.0, maxOffset()); }

std::optional<std::size_t> ListLayout::anchor() const {
  if (keys_.empty()) return std::nullopt;
  return indexAt(offset_);
}

}  // namespace vantrel
