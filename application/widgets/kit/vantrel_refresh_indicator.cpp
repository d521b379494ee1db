/*
 * Wraps a scrolling child in an overlay and turns scrolls, drags and keys into one pull gesture,
 * whose visual state decides how the bird is drawn. Wheel and drag input both end in release(),
 * which asks the gesture whether the pull was enough to reload; refresh() starts a reload without
 * any pull. Either way the reload runs as a detached task that resets the gesture at its end,
 * provided the widget still exists. While a reload runs, scrolls, drag moves and further refresh()
 * calls leave the gesture alone.
 */
#include "application/widgets/kit/vantrel_refresh_indicator.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "packages/brennic_ui/bird_loader.h"

namespace vantrel {

using brennic_ui::BirdRefreshGesture;

namespace {

// Not guarded: a reload that fails after its indicator went still reports its failure.
platform::Task<void> runReload(VantrelRefreshIndicator::Reload reload, std::weak_ptr<void> owner,
                               std::function<void()> done) {
  // Holds the failure until done() has run, so the bird is reset the same way on success and on
  // failure.
  std::exception_ptr failure;
  try {
    // reload is the coroutine's own copy, so it stays valid when the widget goes away mid-reload.
    // Calling it inside the try also catches a throw made before any task is returned.
    auto t = reload();
    co_await std::move(t);
  } catch (...) {
    failure = std::current_exception();
  }
  // A failing reload still resets the bird; the failure goes on to the global hook.
  if (!owner.expired()) done();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

VantrelRefreshIndicator::VantrelRefreshIndicator(Reload onRefresh, Gtk::ScrolledWindow& child)
    : VantrelRefreshIndicator(std::move(onRefresh), child, [&child] {
        // Scrolled 120 px down from the lower bound gives 120; at the top, or without an
        // adjustment, it gives 0, which is where a pull may begin.
        auto adj = child.get_vadjustment();
        return adj ? std::max(0.0, adj->get_value() - adj->get_lower()) : 0.0;
      }) {}

VantrelRefreshIndicator::VantrelRefreshIndicator(Reload onRefresh, Gtk::Widget& child, ExtentBefore extentBefore)
    : onRefresh_(std::move(onRefresh)), child_(child), extentBefore_(std::move(extentBefore)) {
  get_style_context()->add_class("refresh-indicator");
  add(child_);
  bird_ = Gtk::make_managed<brennic_ui::BirdLoader>(BirdRefreshGesture::kBirdSize, "Loading");
  bird_->set_halign(Gtk::ALIGN_CENTER);
  bird_->set_valign(Gtk::ALIGN_START);
  // A show_all() on a parent must not reveal the bird; its visibility belongs to updateOverlay().
  bird_->set_no_show_all(true);
  add_overlay(*bird_);
  set_overlay_pass_through(*bird_, true);  // the list under it stays usable

  // Before the scrolled window's own handler: a short list scrolls nowhere but still pulls.
  child_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  child_.signal_scroll_event().connect(sigc::mem_fun(*this, &VantrelRefreshIndicator::onScroll), false);

  // Touch and mouse drags alike; the capture phase sees drags that start on a row.
  drag_ = Gtk::GestureDrag::create(child_);
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  drag_->set_touch_only(false);
  drag_->signal_drag_begin().connect([this](double, double) {
    dragging_ = true;
    lastDragY_ = 0;
  });
  drag_->signal_drag_update().connect([this](double ox, double oy) {
    if (!dragging_ || gesture_.visual().refreshing) return;
    // The gesture reports offsets from the start of the drag, so this takes the step since the
    // last update: 10 then 25 gives 15. It is negated below because dragging down scrolls towards
    // the top.
    const double dy = oy - lastDragY_;
    // Stored before the sideways check, so a skipped move is not added to the next step.
    lastDragY_ = oy;
    if (gesture_.visual().pull == 0 && std::fabs(ox) > std::fabs(oy)) return;  // a sideways drag
    const double before = extentBefore_();
    gesture_.scrollUpdate(-dy, before, before);
    // Claiming takes the sequence from the other gestures, so it waits until a pull has begun;
    // until then rows and normal scrolling keep the drag.
    if (gesture_.visual().pull > 0) drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    updateOverlay();
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (!dragging_) return;
    dragging_ = false;
    release();
  });

  add_events(Gdk::KEY_PRESS_MASK);
  signal_key_press_event().connect(sigc::mem_fun(*this, &VantrelRefreshIndicator::onKey), false);
  show_all();
  bird_->hide();
}

VantrelRefreshIndicator::~VantrelRefreshIndicator() = default;

// Returns true only for a scroll used up as a pull at the top; otherwise the event goes on and the
// child scrolls as usual.
bool VantrelRefreshIndicator::onScroll(GdkEventScroll* e) {
  if (gesture_.visual().refreshing) return false;
  double dy = 0;
  switch (e->direction) {
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_SMOOTH:
      // A touchpad tells when the fingers lift, so the pull ends at once without waiting for the
      // timer.
      if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(e))) {
        release();
        return false;
      }
      if (std::fabs(e->delta_x) > std::fabs(e->delta_y)) return false;  // a sideways swipe
      dy = e->delta_y;
      break;
    default: return false;  // horizontal
  }
  const double px = dy * kScrollStepPx;
  const double before = extentBefore_();
  if (before > 0 || px >= 0) {
    gesture_.scrollUpdate(px, before, before);
    updateOverlay();
    return false;
  }
  gesture_.overscroll(px, before);
  updateOverlay();
  // Started anew with each pulling event, so the 180 ms run from the last one.
  wheelRelease_ = platform::Timer::once(std::chrono::milliseconds(kWheelReleaseMs), [this] { release(); });
  return true;
}

bool VantrelRefreshIndicator::onKey(GdkEventKey* e) {
  const bool ctrl = (e->state & GDK_CONTROL_MASK) != 0;
  // Shift or Caps Lock turns the key value into R, hence both cases.
  if (e->keyval == GDK_KEY_F5 || (ctrl && (e->keyval == GDK_KEY_r || e->keyval == GDK_KEY_R))) {
    refresh();
    return true;
  }
  return false;
}

void VantrelRefreshIndicator::release() {
  // A drag end or scroll stop may come before the timer fires; cancelling it avoids a second
  // release for the same pull.
  wheelRelease_.cancel();
  const bool reload = gesture_.scrollEnd();
  updateOverlay();
  if (!reload) return;
  // The callback uses this unchecked; the token lets runReload skip it once the widget is gone.
  runReload(onRefresh_, life_.token(), [this] {
    gesture_.refreshDone();
    updateOverlay();
  }).detach();
}

void VantrelRefreshIndicator::refresh() {
  if (gesture_.visual().refreshing) return;
  wheelRelease_.cancel();
  // Puts the gesture straight into refreshing, which the check at the top tests, so a second F5
  // starts no second reload.
  gesture_.beginRefresh();
  updateOverlay();
  runReload(onRefresh_, life_.token(), [this] {
    gesture_.refreshDone();
    updateOverlay();
  }).detach();
}

void VantrelRefreshIndicator::updateOverlay() {
  const auto o = BirdRefreshGesture::overlayFor(gesture_.visual(), 0);
  if (!o.visible) {
    bird_->hide();
    return;
  }
  bird_->set_margin_top(static_cast<int>(std::lround(o.top)));
  bird_->set_opacity(o.opacity);
  bird_->setDrawScale(o.scale);
  bird_->show();
}

}  // namespace vantrel
