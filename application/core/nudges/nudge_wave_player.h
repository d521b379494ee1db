#pragma once
// The wave a received nudge sends through its open chat: one nudge ticket on the wave bus whose
// progress runs over 2.02 s; every row of that chat moves by its own index. A new nudge restarts
// the wave.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/timer.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kNudgeWaveDuration{2020};

class NudgeWavePlayer {
 public:
  static NudgeWavePlayer& instance();
  // What plays the nudge's sound (the audio service installs it); stop, then play from the start.
  static void setSoundPlayer(std::function<void()> play);
  // The nudge's sound from its start; nothing without a player, and a failure is swallowed.
  void playSound();
  // The sound, then the wave through the open chat.
  void playInChat(const std::string& conversationId, const std::function<void(const std::string&)>& wave);
  // Ends the wave still running, opens a nudge ticket for the conversation at 0.12 and moves it
  // every 16 ms to the elapsed share of the duration, ending it at 1.
  void playWave(const std::string& conversationId);
  // Whether a wave of this conversation is running.
  bool playing(const std::string& conversationId) const;
  void stopForTesting();

 private:
  void step();
  void finish();
  platform::Timer timer_;
  std::chrono::steady_clock::time_point start_{};
  std::optional<int> ticket_;
  std::string conversationId_;
};

}  // namespace vantrel
