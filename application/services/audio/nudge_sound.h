#pragma once
// The short sound a received nudge plays: one GStreamer player for the whole process; each nudge
// stops it and plays "sounds/nudge.mp3" of the assets from the start.
#include <string>

#include "application/services/voice/audio_player.h"

namespace vantrel {

// Makes this player the nudge wave's sound (the chat screens install it with the banner).
void installNudgeSound();
// <assets root>/sounds/nudge.mp3
std::string nudgeSoundPath();

struct NudgeSoundProbe {
  int starts = 0;  // plays started since the process began
  AudioPlayerState state = AudioPlayerState::stopped;
  std::string source;
};
NudgeSoundProbe nudgeSoundProbe();
// Stops the sound and lets its pipeline go (the player keeps it after the sound ended); the next
// nudge starts a new one.
void stopNudgeSound();

}  // namespace vantrel
