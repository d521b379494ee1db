#include "application/services/audio/nudge_sound.h"

#include <memory>

#include "application/core/nudges/nudge_wave_player.h"
#include "packages/brennic_ui/assets_root.h"

namespace vantrel {

namespace {

struct NudgeSound {
  std::unique_ptr<AudioPlayer> player;
  int starts = 0;
  std::string source;
};

NudgeSound& sound() {
  static auto* s = new NudgeSound();  // never destroyed: its pipeline may outlive statics
  return *s;
}

void play() {
  auto& s = sound();
  if (!s.player) s.player = makeAudioPlayer();  // created on first use: the sink is known by then
  s.player->stop();
  s.source = nudgeSoundPath();
  s.player->play(s.source, 0);
  ++s.starts;
}

}  // namespace

std::string nudgeSoundPath() { return brennic_ui::assetsRoot() + "/sounds/nudge.mp3"; }

void installNudgeSound() { NudgeWavePlayer::setSoundPlayer(&play); }

void stopNudgeSound() {
  if (auto& s = sound(); s.player) s.player->stop();
}

NudgeSoundProbe nudgeSoundProbe() {
  const auto& s = sound();
  return {s.starts, s.player ? s.player->state() : AudioPlayerState::stopped, s.source};
}

}  // namespace vantrel
