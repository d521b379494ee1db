#include "application/widgets/list/recycling_list_view.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/tick_callback.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {

constexpr int kMaxLayoutPasses = 8;
constexpr double kPageFraction = 0.9;
constexpr std::chrono::milliseconds kKeyAnimation{200};
// Rows newly bound per frame beyond the viewport: a page of history landing in the cache extent
// at once is bound over the next few frames instead of in one long one.
constexpr int kCacheBindsPerFrame = 2;

double easeOutCubic(double t) {
  const double u = 1 - std::clamp(t, 0.0, 1.0);
  return 1 - u * u * u;
}

}  // namespace

RecyclingListView::RecyclingListView(RowFactory& factory, ListScrollController& controller)
    : RecyclingListView(factory, controller, Options{}) {}

RecyclingListView::RecyclingListView(RowFactory& factory, ListScrollController& controller, Options options)
    : factory_(factory),
      controller_(&controller),
      options_(options),
      layout_([this](const std::string& key) { return factory_.estimateHeight(key); }) {
  set_has_window(true);
  // A layout pass paints only what moved or changed; a new size of the list paints it all.
  set_redraw_on_allocate(false);
  set_can_focus(true);
  set_hexpand(true);
  set_vexpand(true);
  get_style_context()->add_class("recycling-list");
  // Its drawing (on_draw) is its background and then its rows: a repaint inside one row starts there.
  engine::markBackgroundUnderChildren(GTK_WIDGET(gobj()), &rowLookup_);
  layout_.setPadding(options_.leadingPadding, options_.trailingPadding);
  layout_.setStickThreshold(options_.stickThreshold);
  // One list per controller: a new list takes the controller over.
  if (controller.view_) controller.view_->detachController();
  controller.view_ = this;

  // Touch: the content follows the finger and glides on after a swipe.
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_touch_only(true);
  drag_->signal_drag_begin().connect([this](double, double) {
    stopMotion();
    dragging_ = true;
    dragLast_ = 0;
  });
  drag_->signal_drag_update().connect([this](double, double dy) {
    const double step = dy - dragLast_;
    dragLast_ = dy;
    userScrollBy(-screenSign() * ScrollPhysics::clampStep(step));
  });
  drag_->signal_drag_end().connect([this](double, double) {
    dragging_ = false;
    if (!fling_) scrollEnded();
  });
  swipe_ = Gtk::GestureSwipe::create(*this);
  swipe_->set_touch_only(true);
  swipe_->signal_swipe().connect([this](double, double vy) { startFling(-screenSign() * vy); });
}

RecyclingListView::~RecyclingListView() {
  if (controller_ && controller_->view_ == this) controller_->view_ = nullptr;
  // Once GTK has destroyed the widget (a managed list in a closed window) its ticks went with it.
  removeTickCallback(*this, tick_);
  wheelRest_.disconnect();
  tickWhenIdle_.disconnect();
  auto children = children_;
  children_.clear();
  bound_.clear();
  pool_.clear();
  // Unparenting drops the list's reference, the only one a managed row has: the row goes.
  for (auto* child : children) child->unparent();
}

void RecyclingListView::setKeys(std::vector<std::string> keys) {
  layout_.reset(std::move(keys));
  reindexSlots();
  relayout();
  notifyController();
}

void RecyclingListView::applyChanges(const ListChangeSet& changes, const ListKeys& keys) {
  auto newIndexOf = [&keys](const std::string& key) -> std::optional<std::size_t> {
    if (keys.indexOf) return keys.indexOf(key);
    for (std::size_t i = 0; i < keys.size; ++i) {
      if (keys.keyAt(i) == key) return i;
    }
    return std::nullopt;
  };
  // Removals first, from the back, so the indices found stay valid.
  std::vector<std::size_t> gone;
  for (const auto& key : changes.removed) {
    if (auto i = layout_.indexOf(key)) gone.push_back(*i);
  }
  std::sort(gone.rbegin(), gone.rend());
  for (auto i : gone) {
    if (bound_.count(layout_.keyAt(i))) recycle(layout_.keyAt(i));
    layout_.remove(i, 1);
  }
  // Insertions in ascending final position: each lands at its final index, as everything before
  // it is final already. Runs of adjacent keys go in together.
  std::vector<std::pair<std::size_t, std::string>> added;
  for (const auto& key : changes.inserted) {
    if (layout_.indexOf(key)) continue;
    if (auto i = newIndexOf(key)) added.emplace_back(*i, key);
  }
  std::sort(added.begin(), added.end());
  for (std::size_t k = 0; k < added.size();) {
    std::vector<std::string> run{added[k].second};
    std::size_t end = k + 1;
    while (end < added.size() && added[end].first == added[end - 1].first + 1) run.push_back(added[end++].second);
    layout_.insert(added[k].first, run);
    k = end;
  }
  bool consistent = layout_.size() == keys.size;
  // A run's keys are all still here (only keys the list no longer has were removed) and in
  // order, so with its two ends in place nothing was inserted inside it.
  const bool runsHold = keys.keptRuns && std::none_of(changes.removed.begin(), changes.removed.end(),
                                                      [&](const std::string& key) { return newIndexOf(key).has_value(); });
  // Also without insertions or removals: rows may have moved (a conversation with a new message).
  if (consistent) {
    const auto same = [&](std::size_t i) { return keys.keyAt(i) == layout_.keyAt(i); };
    std::size_t next = 0;
    if (runsHold) {
      for (const auto& [first, count] : *keys.keptRuns) {
        if (count == 0 || first < next || first + count > keys.size) break;  // not runs: the rows below check
        for (; next < first && consistent; ++next) consistent = same(next);
        consistent = consistent && same(first) && same(first + count - 1);
        if (!consistent) break;
        next = first + count;
      }
    }
    for (; next < keys.size && consistent; ++next) consistent = same(next);
  }
  // Rows that only moved (a conversation with a new message going to the top) move one by one,
  // keeping every other row's place and height, while there are few of them.
  bool moved = false;
  if (!consistent && layout_.size() == keys.size) moved = consistent = moveIntoOrder(keys, runsHold);
  if (!consistent) {
    std::vector<std::string> all;
    all.reserve(keys.size);
    for (std::size_t i = 0; i < keys.size; ++i) all.emplace_back(keys.keyAt(i));
    layout_.reset(std::move(all));
  }
  const bool structural = !gone.empty() || !added.empty() || !consistent || moved;
  if (structural) reindexSlots();
  rebind(changes.changed);
  // Rows that only changed inside (a new count) lay themselves out, or only paint.
  if (structural) relayout();
  notifyController();
}

bool RecyclingListView::moveIntoOrder(const ListKeys& keys, bool runsHold) {
  // Each step puts the row that belongs at the first wrong place there: the row moved up is
  // taken from further down; when the row there belongs further down (it was moved down), it
  // goes to its own place instead. More steps than a few and one reset costs less.
  constexpr int kMaxMoves = 8;
  std::size_t p = 0;
  std::size_t run = 0;  // the first kept run not wholly before p
  const auto same = [&](std::size_t i) { return keys.keyAt(i) == layout_.keyAt(i); };
  for (int moves = 0; moves <= kMaxMoves; ++moves) {
    while (p < keys.size && same(p)) {
      // Within a kept run whose last row is in place too, every row between is: the rest of the
      // run is not compared one by one.
      if (runsHold) {
        const auto& runs = *keys.keptRuns;
        while (run < runs.size() && runs[run].first + runs[run].second <= p) ++run;
        if (run < runs.size() && runs[run].first <= p && runs[run].second > 0 &&
            runs[run].first + runs[run].second <= keys.size && same(runs[run].first + runs[run].second - 1)) {
          p = runs[run].first + runs[run].second;
          continue;
        }
      }
      ++p;
    }
    if (p == keys.size) return true;
    if (moves == kMaxMoves) return false;
    const std::string want(keys.keyAt(p));
    const std::string here = layout_.keyAt(p);
    const bool movedDown = p + 1 < keys.size && keys.keyAt(p) == layout_.keyAt(p + 1);
    std::size_t from = 0, to = 0;
    if (movedDown) {
      std::size_t q = p + 1;
      while (q < keys.size && keys.keyAt(q) != here) ++q;
      if (q == keys.size) return false;
      from = p;
      to = q;
    } else {
      const auto j = layout_.indexOf(want);
      if (!j || *j <= p) return false;
      from = *j;
      to = p;
    }
    const std::string key = layout_.keyAt(from);
    layout_.remove(from, 1);
    layout_.insert(to, {key});
  }
  return false;
}

void RecyclingListView::rebind(const std::vector<std::string>& keys) {
  bool layoutNeeded = false;
  for (const auto& key : keys) {
    auto i = layout_.indexOf(key);
    if (!i) continue;
    auto it = bound_.find(key);
    if (it == bound_.end()) {
      layout_.invalidate(*i);
      layoutNeeded = true;
      continue;
    }
    Slot& slot = it->second;
    factory_.bind(*slot.widget, key);
    // Measured at once while the list shows: a row keeping its height and width request leaves
    // the list's layout as it is, so the window is not laid out again for it (what changed
    // inside the row lays itself out; a style not applied yet changes its size later, and the
    // pass GTK then runs checks it where it is placed). A hidden list measures when it shows.
    const bool kept = !inLayout_ && get_mapped() && width_ >= 0 && slot.measuredWidth == width_ &&
                      layout_.isMeasured(*i) && !newSize(slot);
    if (!kept) {
      layout_.invalidate(*i);
      layoutNeeded = true;
    }
    // Only this row's area is painted again, not the whole list, and only while it shows; a row
    // that paints its own changes only where they are (a new preview and badge, not the avatar
    // and name beside them).
    if (factory_.rebindPaintsItsChanges(slot.kind)) continue;
    const auto a = slot.widget->get_allocation();
    if (a.get_y() + a.get_height() > 0 && a.get_y() < get_allocated_height()) slot.widget->queue_draw();
  }
  if (layoutNeeded) relayout();
}

void RecyclingListView::setPadding(double leading, double trailing) {
  layout_.setPadding(leading, trailing);
  relayout();
  notifyController();
}

Gtk::Widget* RecyclingListView::rowWidget(const std::string& key) const {
  auto it = bound_.find(key);
  return it == bound_.end() ? nullptr : it->second.widget;
}

std::vector<std::string> RecyclingListView::visibleKeys() const {
  std::vector<std::string> keys;
  const auto range = layout_.visibleRange();
  if (range.empty) return keys;
  for (std::size_t i = range.first; i <= range.last; ++i) keys.push_back(layout_.keyAt(i));
  return keys;
}

// Scroll position.

void RecyclingListView::jumpTo(double offset) {
  stopMotion();
  reveal_.reset();
  layout_.jumpTo(offset);
  offsetChanged();
}

void RecyclingListView::animateTo(double offset, std::chrono::milliseconds duration) {
  stopMotion();
  reveal_.reset();
  if (duration.count() <= 0 || !get_mapped()) {
    jumpTo(offset);
    return;
  }
  animation_ = Animation{.from = layout_.offset(), .to = offset, .durationUs = duration.count() * 1000};
  ensureTicking();
}

bool RecyclingListView::reveal(std::size_t index, double alignment, std::chrono::milliseconds duration) {
  if (index >= layout_.size()) return false;
  stopMotion();
  const std::string key = layout_.keyAt(index);
  if (duration.count() > 0 && get_mapped()) {
    animation_ = Animation{.from = layout_.offset(),
                           .to = layout_.offsetToReveal(index, alignment),
                           .key = key,
                           .alignment = alignment,
                           .durationUs = duration.count() * 1000};
    ensureTicking();
    return true;
  }
  // At once from the estimate; the next layout measures the rows around it and aims again.
  reveal_ = Reveal{key, alignment};
  layout_.jumpTo(layout_.offsetToReveal(index, alignment));
  offsetChanged();
  return true;
}

void RecyclingListView::scrollBy(double delta) {
  if (delta == 0) return;
  reveal_.reset();
  layout_.jumpTo(layout_.offset() + delta);
  offsetChanged();
}

void RecyclingListView::userScrollBy(double delta) {
  if (delta == 0) return;
  const double before = layout_.offset();
  scrollBy(delta);
  const double moved = layout_.offset() - before;
  if (moved != 0 && controller_) controller_->userScrolled_.emit(moved);
}

void RecyclingListView::scrollEnded() {
  wheelRest_.disconnect();
  userMotion_ = false;
  if (controller_) controller_->scrollEnded_.emit();
}

void RecyclingListView::restartWheelRest() {
  wheelRest_.disconnect();
  wheelRest_ = Glib::signal_timeout().connect(
      [this] {
        if (!fling_) scrollEnded();
        return false;
      },
      ListScrollController::kWheelRestMs);
}

void RecyclingListView::stopMotion() {
  const bool wasUser = userMotion_ && (animation_ || fling_);
  animation_.reset();
  fling_.reset();
  tracker_.reset();
  if (wasUser) scrollEnded();
  userMotion_ = false;
}

void RecyclingListView::startFling(double velocity) {
  animation_.reset();
  Fling fling(velocity);
  if (fling.done() || !get_mapped()) {
    fling_.reset();
    return;
  }
  fling_ = fling;
  userMotion_ = true;
  lastTickUs_ = -1;
  ensureTicking();
}

void RecyclingListView::ensureTicking() {
  if (tick_) return;
  lastTickUs_ = -1;
  tick_ = add_tick_callback(sigc::mem_fun(*this, &RecyclingListView::onTick));
}

void RecyclingListView::tickWhenIdle() {
  // Ticking already (a glide, or binds under way): the next tick binds, once a first idle let it.
  if ((tick_ && idleSeen_) || tickWhenIdle_.connected()) return;
  // The frame that shows the rows, and what waits behind it (a page's first frame, the input
  // that came meanwhile), go first: the rows beyond the viewport are not on screen, and binding
  // them a few per frame from the next frame on kept every frame of the list's first second
  // busy. The lowest priority runs once everything else has had its turn.
  tickWhenIdle_ = Glib::signal_idle().connect(
      [this] {
        if (layoutPass_ > 0 && get_mapped()) idleSeen_ = true;
        if (bindsPending_) ensureTicking();
        return false;
      },
      G_PRIORITY_LOW);
}

bool RecyclingListView::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const std::int64_t now = clock->get_frame_time();
  if (animation_) {
    auto& a = *animation_;
    if (a.startUs < 0) a.startUs = now;
    const double t = a.durationUs > 0 ? static_cast<double>(now - a.startUs) / static_cast<double>(a.durationUs) : 1;
    if (a.key) {
      if (auto i = layout_.indexOf(*a.key)) a.to = layout_.offsetToReveal(*i, a.alignment);
    }
    const double before = layout_.offset();
    layout_.jumpTo(a.from + (a.to - a.from) * easeOutCubic(t));
    if (userMotion_ && controller_ && layout_.offset() != before) controller_->userScrolled_.emit(layout_.offset() - before);
    if (t >= 1) animation_.reset();
    offsetChanged();
    if (!animation_ && userMotion_) scrollEnded();
  } else if (fling_) {
    const double dt = lastTickUs_ < 0 ? 1.0 / 60 : static_cast<double>(now - lastTickUs_) / 1e6;
    const double before = layout_.offset();
    layout_.jumpTo(before + fling_->advance(dt));
    if (controller_ && layout_.offset() != before) controller_->userScrolled_.emit(layout_.offset() - before);
    // Clamped at an end: the glide stops there, without a bounce.
    if (fling_->done() || layout_.offset() == before) fling_.reset();
    offsetChanged();
    if (!fling_) scrollEnded();
  }
  lastTickUs_ = now;
  if (bindsPending_) {
    bindsPending_ = false;
    if (!animation_ && !fling_) relayout();
    return true;  // this frame's layout may leave more, and sets the flag again
  }
  if (animation_ || fling_) return true;
  tick_ = 0;
  return false;
}

void RecyclingListView::scrollToScreenEdge(bool top) {
  // The screen's top is the oldest end of a reversed list and the start of a top-down one.
  const bool leading = options_.reversed ? !top : top;
  if (leading) {
    jumpTo(0);
  } else {
    jumpToEnd();
  }
}

void RecyclingListView::jumpToEnd() {
  stopMotion();
  reveal_ = Reveal{};
  layout_.jumpTo(layout_.maxOffset());
  offsetChanged();
}

void RecyclingListView::offsetChanged() {
  if (!inLayout_) relayout();
  notifyController();
}

void RecyclingListView::notifyController() {
  const double offset = layout_.offset();
  const double max = layout_.maxOffset();
  const double viewport = layout_.viewport();
  const bool offsetMoved = offset != notifiedOffset_;
  const bool dimensionsMoved = max != notifiedMax_ || viewport != notifiedViewport_;
  notifiedOffset_ = offset;
  notifiedMax_ = max;
  notifiedViewport_ = viewport;
  if (!controller_) return;
  if (dimensionsMoved) controller_->dimensionsChanged_.emit();
  if (offsetMoved) controller_->offsetChanged_.emit();
}

// Rows.

void RecyclingListView::layoutRows() {
  inLayout_ = true;
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  if (width != width_) {
    if (width_ >= 0) layout_.invalidateAll();
    width_ = width;
  }
  layout_.setViewport(height);
  // Unmapped, no frames come to bind the rest: everything in range is bound at once.
  const bool limited = get_mapped();
  // Until the main loop has been idle once with the list on screen, the frames are its page's
  // first ones: rows beyond the viewport would only delay them.
  int budget = idleSeen_ ? kCacheBindsPerFrame : 0;
  bool deferred = false;
  bindsPending_ = false;
  ++layoutPass_;
  bool placed = false;
  for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
    bool moved = false;
    if (reveal_ && reveal_->key.empty()) {
      layout_.jumpTo(layout_.maxOffset());
    } else if (reveal_) {
      if (auto i = layout_.indexOf(reveal_->key)) {
        layout_.jumpTo(layout_.offsetToReveal(*i, reveal_->alignment));
      } else {
        reveal_.reset();
      }
    }
    const auto range = layout_.realiseRange(options_.cacheExtent);
    const auto visible = layout_.visibleRange();
    recycleOutside(range);
    auto settle = [&](std::size_t i) {
      Slot& slot = bindRow(i);
      // Rebinding and a new width drop the measured height; a row that asks for a new size itself
      // is caught where it is placed.
      if (slot.measuredWidth == width && layout_.isMeasured(i)) return;
      slot.measuredWidth = width;
      slot.checkedIn = layoutPass_;
      const int h = measure(slot, width);
      if (!layout_.isMeasured(i) || h != layout_.heightAt(i)) {
        layout_.setMeasured(i, h);
        moved = true;
      }
    };
    if (range.empty) break;
    if (visible.empty || !limited) {
      for (std::size_t i = range.first; i <= range.last; ++i) settle(i);
    } else {
      // What the viewport shows is bound now; beyond it, the nearest rows first, within budget.
      for (std::size_t i = visible.first; i <= visible.last; ++i) settle(i);
      auto beyond = [&](std::size_t i) {
        if (bound_.count(layout_.keyAt(i)) || budget > 0) {
          if (!bound_.count(layout_.keyAt(i))) --budget;
          settle(i);
        } else {
          deferred = true;
        }
      };
      for (std::size_t d = 1;; ++d) {
        const bool after = visible.last + d <= range.last;
        const bool before = visible.first >= range.first + d;
        if (!after && !before) break;
        if (after) beyond(visible.last + d);
        if (before) beyond(visible.first - d);
      }
    }
    // Placing the rows may find a stale height: then the layout runs again.
    if (!moved && (placed = placeRows())) break;
  }
  if (deferred) bindsPending_ = true;
  if (deferred || (limited && !idleSeen_)) tickWhenIdle();
  // A list without a real size yet keeps the request for when it has one.
  if (height > 1) reveal_.reset();
  peakBound_ = std::max(peakBound_, bound_.size());
  if (!placed) placeRows(/*check=*/false);
  inLayout_ = false;
  notifyController();
}

bool RecyclingListView::placeRows(bool check) {
  const double viewport = layout_.viewport();
  const double offset = layout_.offset();
  bool settled = true;
  for (auto& [key, slot] : bound_) {
    const std::size_t i = slot.index;
    const double h = layout_.heightAt(i);
    const double top = options_.reversed ? viewport - (layout_.endOf(i) - offset) : layout_.startOf(i) - offset;
    // The row's width request as last measured: asking each row again is most of a pass's cost.
    Gtk::Allocation a(0, static_cast<int>(std::lround(top)), std::max(width_, slot.minWidth),
                      static_cast<int>(std::lround(h)));
    const bool samePlace = a.get_y() == slot.placed.get_y() && a.get_width() == slot.placed.get_width() &&
                           a.get_height() == slot.placed.get_height() && a.get_x() == slot.placed.get_x();
    // A row whose place changes may also have asked for a new size itself (GTK then allocates it
    // either way): its height is checked against its request first. In an unchanged place, GTK
    // allocates only a row that asked for a new size (or one measured in this pass, rebound).
    auto stale = [&] {
      slot.checkedIn = layoutPass_;
      const auto measured = newSize(slot);
      if (!measured) return false;
      layout_.setMeasured(i, *measured);
      settled = false;
      return true;
    };
    if (check && !samePlace && slot.checkedIn != layoutPass_ && stale()) continue;
    reallocated_ = false;
    slot.widget->size_allocate(a);
    slot.placed = a;
    if (check && samePlace && reallocated_ && slot.checkedIn != layoutPass_ && stale())
      slot.placed = Gtk::Allocation(0, 0, -1, -1);
  }
  return settled;
}

RecyclingListView::Slot& RecyclingListView::bindRow(std::size_t index) {
  const std::string& key = layout_.keyAt(index);
  if (auto it = bound_.find(key); it != bound_.end()) {
    it->second.index = index;
    return it->second;
  }
  const int kind = factory_.kindOf(key);
  Gtk::Widget* widget = nullptr;
  auto& pool = pool_[kind];
  if (!pool.empty()) {
    widget = pool.back();
    pool.pop_back();
  } else {
    widget = factory_.create(kind);
    widget->signal_size_allocate().connect([this](Gtk::Allocation&) { reallocated_ = true; });
    widget->set_child_visible(false);
    widget->set_parent(*this);
    widget->show();
    children_.push_back(widget);
  }
  factory_.bind(*widget, key);
  widget->set_child_visible(true);
  return bound_.emplace(key, Slot{widget, kind, index}).first->second;
}

void RecyclingListView::recycle(const std::string& key) {
  auto it = bound_.find(key);
  if (it == bound_.end()) return;
  Slot slot = it->second;
  bound_.erase(it);
  factory_.unbind(*slot.widget, key);
  slot.widget->set_child_visible(false);
  pool_[slot.kind].push_back(slot.widget);
}

void RecyclingListView::recycleOutside(const ListLayout::Range& range) {
  std::vector<std::string> leaving;
  for (const auto& [key, slot] : bound_) {
    if (!range.contains(slot.index)) leaving.push_back(key);
  }
  for (const auto& key : leaving) recycle(key);
}

void RecyclingListView::reindexSlots() {
  std::vector<std::string> leaving;
  for (auto& [key, slot] : bound_) {
    if (auto i = layout_.indexOf(key)) {
      slot.index = *i;
    } else {
      leaving.push_back(key);
    }
  }
  for (const auto& key : leaving) recycle(key);
}

std::optional<int> RecyclingListView::newSize(Slot& slot) {
  const int minWidth = slot.minWidth;
  const int measured = measure(slot, width_);
  if (measured == layout_.heightAt(slot.index) && slot.minWidth == minWidth) return std::nullopt;
  return measured;
}

int RecyclingListView::measure(Slot& slot, int width) {
  ++measures_;
  int minW = 0, natW = 0;
  slot.widget->get_preferred_width(minW, natW);
  slot.minWidth = minW;
  int minH = 0, natH = 0;
  slot.widget->get_preferred_height_for_width(std::max(width, minW), minH, natH);
  return natH;
}

// GTK container.

void RecyclingListView::forall_vfunc(gboolean, GtkCallback callback, gpointer callback_data) {
  auto children = children_;  // the callback may remove children
  for (auto* child : children) callback(child->gobj(), callback_data);
}

// The rows on_draw paints: the bound ones (a recycled row is never drawn). A row not placed since
// it was measured again is listed whatever its place; the repaint reads its allocation.
void RecyclingListView::RowLookup::childrenTouching(const GdkRectangle& area, GtkCallback visit, gpointer data) {
  for (auto& [key, slot] : list_.bound_) {
    const GdkRectangle* a = slot.placed.gobj();  // its getters are calls into the binding's library
    if (a->width >= 0 && !gdk_rectangle_intersect(a, &area, nullptr)) continue;
    visit(slot.widget->gobj(), data);
  }
}

void RecyclingListView::on_add(Gtk::Widget*) {
  g_warning("RecyclingListView makes its rows through its RowFactory");
}

void RecyclingListView::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  for (auto b = bound_.begin(); b != bound_.end(); ++b) {
    if (b->second.widget == child) {
      bound_.erase(b);
      break;
    }
  }
  for (auto& [kind, pool] : pool_) pool.erase(std::remove(pool.begin(), pool.end(), child), pool.end());
  child->unparent();
}

GType RecyclingListView::child_type_vfunc() const { return G_TYPE_NONE; }

Gtk::SizeRequestMode RecyclingListView::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The list scrolls: its own size does not follow its rows.
void RecyclingListView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 200;
}

void RecyclingListView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 200;
}

void RecyclingListView::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void RecyclingListView::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void RecyclingListView::on_size_allocate(Gtk::Allocation& allocation) {
  const auto before = get_allocation();
  set_allocation(allocation);
  // The window and the whole paint follow a new allocation only: a layout pass for one changed
  // row leaves both alone.
  const bool moved = before.get_x() != allocation.get_x() || before.get_y() != allocation.get_y() ||
                     before.get_width() != allocation.get_width() || before.get_height() != allocation.get_height();
  if (window_ && (moved || !windowPlaced_)) {
    window_->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(), allocation.get_height());
    windowPlaced_ = true;
  }
  if (moved) queue_draw();
  layoutRows();
  // The rows bound beyond the viewport lie outside this window, which clips them anyway. GTK
  // would take them into the clip and every ancestor's, past the window's edges, and on each
  // move of those rows repaint everything the ancestors hold (the whole window on home).
  set_clip(allocation);
}

void RecyclingListView::on_realize() {
  set_realized();
  const auto a = get_allocation();
  GdkWindowAttr attributes{};
  attributes.x = a.get_x();
  attributes.y = a.get_y();
  attributes.width = a.get_width();
  attributes.height = a.get_height();
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(GTK_WIDGET(gobj()));
  attributes.event_mask = static_cast<int>(get_events()) | GDK_EXPOSURE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                          GDK_KEY_PRESS_MASK | GDK_TOUCH_MASK;
  window_ = Gdk::Window::create(get_parent_window(), &attributes, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  set_window(window_);
  register_window(window_);
  windowPlaced_ = false;
}

void RecyclingListView::on_unrealize() {
  window_.reset();
  Gtk::Container::on_unrealize();
}

void RecyclingListView::on_map() {
  Gtk::Container::on_map();
  if (window_) window_->show();
  // Laid out before it was mapped, it bound its whole range then and may not lay out again soon.
  if (!idleSeen_ && layoutPass_ > 0) tickWhenIdle();
}

void RecyclingListView::on_unmap() {
  stopMotion();
  if (window_) window_->hide();
  Gtk::Container::on_unmap();
}

bool RecyclingListView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  gtk_render_background(gtk_widget_get_style_context(GTK_WIDGET(gobj())), cr->cobj(), 0, 0, w, h);
  // What needs painting: a changed row and a spinner at the far end are two small rectangles,
  // not every row between them (which their bounding box would hold).
  std::vector<Cairo::Rectangle> dirty;
  if (auto* list = cairo_copy_clip_rectangle_list(cr->cobj()); list) {
    if (list->status == CAIRO_STATUS_SUCCESS) dirty.assign(list->rectangles, list->rectangles + list->num_rectangles);
    cairo_rectangle_list_destroy(list);
  }
  const auto touched = [&dirty](const Gtk::Allocation& a) {
    if (dirty.empty()) return true;  // a clip cairo cannot list: paint as before
    return std::any_of(dirty.begin(), dirty.end(), [&a](const Cairo::Rectangle& r) {
      return r.x < a.get_x() + a.get_width() && r.x + r.width > a.get_x() && r.y < a.get_y() + a.get_height() &&
             r.y + r.height > a.get_y();
    });
  };
  // Rows kept bound beyond the edges are not painted. Where a row was placed holds what GTK gave
  // it (its margins taken off): asking each bound row for its allocation cost more than this test.
  for (auto& [key, slot] : bound_) {
    const auto a = slot.placed.get_width() >= 0 ? slot.placed : slot.widget->get_allocation();
    if (a.get_y() + a.get_height() <= 0 || a.get_y() >= h || !touched(a)) continue;
    propagate_draw(*slot.widget, cr);
  }
  return false;
}

// Input.

bool RecyclingListView::on_scroll_event(GdkEventScroll* event) {
  const double unit = ScrollPhysics::wheelUnit(layout_.viewport());
  double dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: dy = -unit; break;
    case GDK_SCROLL_DOWN: dy = unit; break;
    case GDK_SCROLL_SMOOTH: dy = event->delta_y * unit; break;
    default: return false;
  }
  animation_.reset();
  const std::int64_t timeUs = static_cast<std::int64_t>(event->time) * 1000;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
      // Fingers lifted from the touchpad: glide on at their speed.
      const double v = tracker_.velocity(timeUs);
      tracker_.reset();
      startFling(v);
      return true;
    }
    fling_.reset();
    tracker_.add(screenSign() * ScrollPhysics::clampStep(dy), timeUs);
  } else {
    fling_.reset();
    tracker_.reset();
  }
  userScrollBy(screenSign() * ScrollPhysics::clampStep(dy));
  restartWheelRest();
  return true;
}

bool RecyclingListView::on_key_press_event(GdkEventKey* event) {
  const double page = kPageFraction * layout_.viewport();
  const double step = ScrollPhysics::wheelUnit(layout_.viewport());
  // A key pressed again while its animation runs continues from where that one was headed.
  auto fromTarget = [this](double dy) {
    const double base = animation_ ? animation_->to : layout_.offset();
    animateTo(base + screenSign() * dy, kKeyAnimation);
    userMotion_ = animation_.has_value();
  };
  switch (event->keyval) {
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: fromTarget(-page); return true;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: fromTarget(page); return true;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: userScrollBy(-screenSign() * step); scrollEnded(); return true;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: userScrollBy(screenSign() * step); scrollEnded(); return true;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: scrollToScreenEdge(true); return true;
    case GDK_KEY_End: case GDK_KEY_KP_End: scrollToScreenEdge(false); return true;
    default: return Gtk::Container::on_key_press_event(event);
  }
}

bool RecyclingListView::on_button_press_event(GdkEventButton* event) {
  stopMotion();
  if (!has_focus()) grab_focus();
  return Gtk::Container::on_button_press_event(event);
}

}  // namespace vantrel
