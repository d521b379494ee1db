/*
 * Holds the voice sheet's phase and pull distance and tells the registered listeners after each
 * operation. State is written before notify runs, so a listener reads the new values. Moving to a
 * phase other than dragging also stops the idle timer, and dispose stops it and drops the
 * listeners without a notification.
 */
#include "application/core/chat/voice/voice_pull_controller.h"

#include <vector>

namespace vantrel {

void VoiceRecordPullController::snapOpen() {
  dragIdle_.cancel();
  pull_ = 0;
  phase_ = VoiceSheetPhase::open;
  notify();
}

void VoiceRecordPullController::snapClose() {
  dragIdle_.cancel();
  pull_ = 0;
  phase_ = VoiceSheetPhase::closed;
  notify();
}

void VoiceRecordPullController::setPhase(VoiceSheetPhase phase) {
  if (phase != VoiceSheetPhase::dragging) dragIdle_.cancel();
  phase_ = phase;
  notify();
}

void VoiceRecordPullController::setPullDistance(double pull) {
  pull_ = pull;
  notify();
}

void VoiceRecordPullController::armDragIdleTimer(std::chrono::milliseconds after, std::function<void()> onIdle) {
  dragIdle_ = platform::Timer::once(after, std::move(onIdle));
}

void VoiceRecordPullController::dispose() {
  dragIdle_.cancel();
  listeners_.clear();
}

std::size_t VoiceRecordPullController::addListener(std::function<void()> listener) {
  listeners_[nextId_] = std::move(listener);
  // Ids only count up, so a late removal with an old id cannot hit a newer listener.
  return nextId_++;
}

void VoiceRecordPullController::removeListener(std::size_t id) { listeners_.erase(id); }

void VoiceRecordPullController::notify() {
  // A listener may remove itself or others while we call them.
  std::vector<std::size_t> ids;
  // Listeners added during this round are first called in the next one.
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (auto id : ids) {
    auto it = listeners_.find(id);
    if (it != listeners_.end()) {
      // The copy keeps the function alive when the listener erases its own entry during the call.
      auto fn = it->second;
      fn();
    }
  }
}

}  // namespace vantrel
