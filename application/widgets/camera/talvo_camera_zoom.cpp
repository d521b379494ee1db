/*
 * Turns zoom requests, chip clicks and preview taps into camera controller calls that run as tasks
 * on the screen. A requested level is stored in targetZoom_, and appliedZoom_ follows once the
 * controller has accepted it, so the gap between the two decides whether another request is
 * needed. Gradual changes go through a drain that sends one value and then looks at the target
 * again, while immediate ones wait for that drain to finish first. An accepted zoom starts a timer
 * that rebuilds the preset chips. Focus taps and the capture orientation lock use the same
 * controller and do nothing to it when it is absent.
 */
#include "application/widgets/camera/talvo_camera_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "application/services/camera/gst_camera_controller.h"
#include "platform/async/delay.h"

namespace vantrel {

using namespace std::chrono_literals;

// The pointers hold until the next rebuildZoomChips, which deletes the buttons they point to.
std::vector<Gtk::Button*> TalvoCameraScreen::zoomChips() {
  std::vector<Gtk::Button*> out;
  for (auto* w : zoomRow_.get_children())
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) out.push_back(b);
  return out;
}

std::vector<CameraZoomPreset> TalvoCameraScreen::zoomPresets() const {
  // No lens is classed ultra-wide here: the kernel reports no lens types.
  return buildCameraZoomPresets(false, maxZoom_, minZoom_);
}


// ---- zoom ---------------------------------------------------------------------------------

void TalvoCameraScreen::selectLogicalZoom(double level, bool immediate) {
  // The main lens's factor is 1: logical and device zoom are one.
  applyZoom(std::clamp(level, minZoom_, maxZoom_), immediate);
}

// Clamps again because callers may come here without selectLogicalZoom; with a range of 1 to 8, a
// level of 10 becomes 8. std::clamp needs minZoom_ to be no greater than maxZoom_.
void TalvoCameraScreen::applyZoom(double level, bool immediate) {
  level = std::clamp(level, minZoom_, maxZoom_);
  // zoom_ and targetZoom_ change at once, before the camera has answered; appliedZoom_ waits for
  // the confirmation.
  zoom_ = targetZoom_ = level;
  if (immediate)
    tasks_.spawn([this] { return flushZoomImmediate(); });
  else
    scheduleZoomDrain();
}

void TalvoCameraScreen::scheduleZoomDrain() {
  // While a request is out nothing is spawned: drainZoomOnce compares the target again when it
  // ends and so picks up the newer value.
  if (!zoomInFlight_) tasks_.spawn([this] { return drainZoomOnce(); });
}

platform::Task<void> TalvoCameraScreen::drainZoomOnce() {
  // One request at a time; the newest target wins. A value the camera refused is not asked again
  // until the target moves away from it.
  if (!controller_ || !controller_->initialized() || std::abs(targetZoom_ - appliedZoom_) < 0.001) co_return;
  if (failedZoom_ && std::abs(*failedZoom_ - targetZoom_) < 0.001) co_return;
  // The target can move during the await, so the value sent is kept apart and is the one recorded
  // as applied or refused.
  const double sent = targetZoom_;
  const int request = ++zoomRequests_;
  // Request numbers are counted up before use, which leaves 0 to mean that nothing is in flight.
  zoomInFlight_ = request;
  bool ok = true;
  try {
    auto set = controller_->setZoomLevel(sent);
    co_await platform::guarded(life_, std::move(set));
  } catch (const std::exception&) {
    ok = false;
  }
  // A different number here means the in-flight state was changed during the await, so this late
  // answer must not overwrite it.
  if (zoomInFlight_ != request) co_return;
  if (ok) {
    appliedZoom_ = sent;
    failedZoom_.reset();
    scheduleZoomPresetUpdate();
  } else {
    failedZoom_ = sent;
  }
  // Must be cleared before the next line, since scheduleZoomDrain does nothing while it is set. If
  // 2.0 was sent and the target has reached 3.0 meanwhile, the difference of 1.0 starts another
  // round with 3.0; levels passed in between are never sent. After a refusal with an unmoved
  // target, the new round stops at the failedZoom_ check.
  zoomInFlight_ = 0;
  if (std::abs(targetZoom_ - appliedZoom_) >= 0.001) scheduleZoomDrain();
}

platform::Task<void> TalvoCameraScreen::flushZoomImmediate() {
  // Polls every 8 ms until the drain's request has ended, so this level is not sent on top of it.
  // The target is read after the wait and is therefore the newest one.
  while (zoomInFlight_) {
    auto wait = platform::delay(8ms);
    co_await platform::guarded(life_, std::move(wait));
  }
  if (!controller_ || !controller_->initialized() || std::abs(targetZoom_ - appliedZoom_) < 0.001) co_return;
  const double sent = targetZoom_;
  try {
    auto set = controller_->setZoomLevel(sent);
    co_await platform::guarded(life_, std::move(set));
  } catch (const std::exception&) {
    // appliedZoom_ stays at the last confirmed level, so the target still counts as not reached.
    co_return;
  }
  appliedZoom_ = sent;
  scheduleZoomPresetUpdate();
}

void TalvoCameraScreen::scheduleZoomPresetUpdate() {
  // The highlighted chip follows after 64 ms without a confirmed change.
  presetTimer_ = platform::Timer::once(64ms, [this] {
    const int i = closestCameraZoomPresetIndex(zoomPresets(), zoom_);
    // A negative index means no preset matches, and then no chip is highlighted.
    activePresetIndex_ = i < 0 ? std::nullopt : std::optional<int>(i);
    rebuildZoomChips();
  });
}

void TalvoCameraScreen::rebuildZoomChips() {
  // get_children returns a separate list, so removing chips does not disturb the loop.
  for (auto* w : zoomRow_.get_children()) {
    zoomRow_.remove(*w);
    delete w;
  }
  const auto presets = zoomPresets();
  // A single preset offers no choice, so the row is hidden.
  if (presets.size() < 2) {
    zoomRow_.hide();
    return;
  }
  for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
    auto* chip = Gtk::make_managed<Gtk::Button>(presets[i].label);
    chip->get_style_context()->add_class("talvo-camera-chip");
    if (activePresetIndex_ == i) chip->get_style_context()->add_class("selected");
    chip->set_relief(Gtk::RELIEF_NONE);
    chip->set_can_focus(false);
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->set_sensitive(!switchingCamera_);
    // The level is copied into the handler, as the presets list ends with this method.
    chip->signal_clicked().connect([this, level = presets[i].level] {
      if (!switchingCamera_) selectLogicalZoom(level, true);
    });
    zoomRow_.pack_start(*chip, Gtk::PACK_SHRINK);
  }
  zoomRow_.set_size_request(-1, 34);
  // The chips are built during a recording too, but the row stays hidden; show_all_children shows
  // the children, not the row itself.
  zoomRow_.set_visible(!gesture_.recording());
  zoomRow_.show_all_children();
}

// ---- focus and orientation ---------------------------------------------------------------

void TalvoCameraScreen::previewTap(double x, double y) {
  if (switchingCamera_ || initializing_ || takingPhoto_) return;
  if (!controller_ || !controller_->initialized() || controller_->previewWidth() <= 0) return;
  // The picture is shown as it comes (landscape): its width is the shown width.
  const auto point =
      previewTapToFocusPoint(x, y, preview_.get_allocated_width(), preview_.get_allocated_height(),
                             controller_->previewHeight(), controller_->previewWidth(),
                             controller_->description().lens == CameraLensDirection::front);
  if (!point) return;
  // The lambda captures nothing and takes its data as parameters, which are copied into the
  // coroutine's frame; captures would be lost with the lambda while the task is still suspended.
  auto run = [](TalvoCameraScreen* self, NormalizedPoint p) -> platform::Task<void> {
    try {
      auto exposure = self->controller_->setExposurePoint(p.x, p.y);
      co_await platform::guarded(self->life_, std::move(exposure));
      // The controller may have been released while the exposure call was awaited.
      if (!self->controller_) co_return;
      auto focus = self->controller_->setFocusPoint(p.x, p.y);
      co_await platform::guarded(self->life_, std::move(focus));
    } catch (const std::exception&) {
    }
  };
  tasks_.spawn(run(this, *point));
  // The marker is kept in widget coordinates for drawing, while the camera gets the normalized
  // point.
  focusPoint_ = std::make_pair(x, y);
  focusShownAt_ = g_get_monotonic_time();
  preview_.queue_draw();
  focusTimer_ = platform::Timer::once(2s, [this] {
    // The marker goes away even if the controller has gone in the meantime; automatic focus and
    // exposure are restored just when there is one.
    focusPoint_.reset();
    preview_.queue_draw();
    if (!controller_) return;
    auto restore = [](TalvoCameraScreen* self) -> platform::Task<void> {
      try {
        auto t = self->controller_->setAutoFocusAndExposure();
        co_await platform::guarded(self->life_, std::move(t));
      } catch (const std::exception&) {
      }
    };
    tasks_.spawn(restore(this));
  });
}

void TalvoCameraScreen::refreshPhysicalOrientation() {
  const auto fallback = controller_ ? controller_->deviceOrientation() : DeviceOrientation::portraitUp;
  const auto now = resolvePhysicalCaptureOrientation(fallback);
  // refresh runs on a real change alone, so repeated calls with the same orientation cost no
  // redraw.
  if (now != physicalOrientation_) {
    physicalOrientation_ = now;
    refresh();
  }
}

void TalvoCameraScreen::lockCaptureForSession() {
  if (!controller_ || !controller_->initialized()) return;
  // A copy, so turning the device later changes physicalOrientation_ but not the orientation
  // locked for this session.
  lockedCaptureOrientation_ = physicalOrientation_;
  lockCameraCaptureOrientation(*controller_, physicalOrientation_);
  if (gesture_.recording()) preview_.queue_draw();
}

void TalvoCameraScreen::unlockCaptureForSession() {
  // Cleared even without a controller, so no old lock outlives the session.
  lockedCaptureOrientation_.reset();
  if (controller_) controller_->unlockCaptureOrientation();
}


}  // namespace vantrel
