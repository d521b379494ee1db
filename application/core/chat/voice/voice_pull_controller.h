#pragma once
// The voice sheet's phase and pull distance, shared by the chat screen (which owns it), the
// composer's microphone button (snapOpen) and the sheet. Every operation notifies, also when
// nothing changed. Nothing feeds the dragging phase yet; it exists for a future pull gesture.
#include <cstddef>
#include <functional>
#include <map>

#include "application/core/chat/voice/voice_rules.h"
#include "platform/async/timer.h"

namespace vantrel {

class VoiceRecordPullController {
 public:
  VoiceRecordPullController() = default;
  VoiceRecordPullController(const VoiceRecordPullController&) = delete;
  VoiceRecordPullController& operator=(const VoiceRecordPullController&) = delete;
  ~VoiceRecordPullController() { dispose(); }

  VoiceSheetPhase phase() const { return phase_; }
  double pullDistance() const { return pull_; }
  double sheetHeight() const { return voiceSheetHeight(phase_, pull_); }
  double hintOpacity() const { return voicePullHintOpacity(phase_, pull_); }
  bool dragIdleTimerActive() const { return dragIdle_.isActive(); }

  void snapOpen();
  void snapClose();
  void setPhase(VoiceSheetPhase phase);
  // For the pull gesture: the distance in the dragging phase and its idle timer.
  void setPullDistance(double pull);
  void armDragIdleTimer(std::chrono::milliseconds after, std::function<void()> onIdle);
  void dispose();

  std::size_t addListener(std::function<void()> listener);
  void removeListener(std::size_t id);

 private:
  void notify();

  VoiceSheetPhase phase_ = VoiceSheetPhase::closed;
  double pull_ = 0;
  platform::Timer dragIdle_;
  std::map<std::size_t, std::function<void()>> listeners_;
  std::size_t nextId_ = 1;
};

}  // namespace vantrel
