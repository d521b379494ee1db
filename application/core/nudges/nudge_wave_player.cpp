#include "application/core/nudges/nudge_wave_player.h"

#include <algorithm>

#include "application/core/nudges/slap_wave_bus.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {
constexpr double kFirstProgress = 0.12;  // the first rows are already on their way when it shows
constexpr std::chrono::milliseconds kFrame{16};

std::function<void()>& soundPlayer() {
  static std::function<void()> play;
  return play;
}
}  // namespace

void NudgeWavePlayer::setSoundPlayer(std::function<void()> play) { soundPlayer() = std::move(play); }

void NudgeWavePlayer::playSound() {
  if (!soundPlayer()) return;
  try {
    soundPlayer()();
  } catch (...) {
    // A sound that cannot play leaves the wave and the banner as they are.
  }
}

void NudgeWavePlayer::playInChat(const std::string& conversationId,
                                 const std::function<void(const std::string&)>& wave) {
  playSound();
  if (wave) wave(conversationId);
}

NudgeWavePlayer& NudgeWavePlayer::instance() {
  static auto* player = new NudgeWavePlayer();  // never destroyed: its timer may outlive statics
  return *player;
}

void NudgeWavePlayer::playWave(const std::string& conversationId) {
  finish();
  auto& bus = SlapWaveBus::instance();
  conversationId_ = conversationId;
  start_ = platform::clock().steadyNow();
  ticket_ = bus.beginNudge(conversationId, kFirstProgress);
  timer_ = platform::Timer::periodic(kFrame, [this] { step(); });
}

bool NudgeWavePlayer::playing(const std::string& conversationId) const {
  if (!ticket_ || conversationId_ != conversationId) return false;
  // A slap that opened after it replaced the nudge on the bus.
  const auto& active = SlapWaveBus::instance().active();
  return active && active->isNudge && SlapWaveBus::instance().counter() == *ticket_;
}

void NudgeWavePlayer::step() {
  if (!ticket_) return;
  const double elapsed = std::chrono::duration<double, std::milli>(platform::clock().steadyNow() - start_).count();
  const double share = std::min(1.0, elapsed / static_cast<double>(kNudgeWaveDuration.count()));
  if (share >= 1) {
    finish();
    return;
  }
  SlapWaveBus::instance().update(*ticket_, share);
}

void NudgeWavePlayer::finish() {
  timer_.cancel();
  if (ticket_) SlapWaveBus::instance().end(*ticket_);  // ignored when a newer ticket replaced it
  ticket_.reset();
}

void NudgeWavePlayer::stopForTesting() { finish(); }

}  // namespace vantrel
