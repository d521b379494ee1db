/*
 * Controls playback of one audio message and keeps what its card shows in view_, calling
 * deps_.changed after playback updates. toggle() and playFromStart() lead to start(), which first
 * resolves the source and then creates the player through attach(). From then on the player's
 * listeners write state, position and duration back into view_.
 */
#include "application/widgets/file_cards/audio_message_controller.h"

#include "application/core/chat/file_cards/audio_message_rules.h"

namespace vantrel {

double AudioCardView::progress() const { return audioProgress(positionMs, durationMs); }

// Shows the elapsed time during playback and the total length otherwise, with 0 for an unknown
// length.
std::string AudioCardView::timeLabel() const {
  return formatAudioClock(playing() ? positionMs : durationMs.value_or(0));
}

AudioMessageController::AudioMessageController(Message message, Deps deps)
    : message_(std::move(message)), deps_(std::move(deps)) {
  view_.bars = audioWaveformBars(message_.id);
  if (message_.media && message_.media->durationMs && *message_.media->durationMs > 0)
    view_.durationMs = message_.media->durationMs;
}

AudioMessageController::~AudioMessageController() {
  // The player's listeners point here: they go first, then the player.
  if (player_) {
    player_->onState({});
    player_->onPosition({});
    player_->onDuration({});
  }
}

void AudioMessageController::updateMessage(Message message) {
  message_ = std::move(message);
  // A length reported by the player outranks the one in the message, so a later message update
  // does not replace it.
  if (!durationFromPlayer_ && message_.media && message_.media->durationMs && *message_.media->durationMs > 0)
    view_.durationMs = message_.media->durationMs;
}

void AudioMessageController::notify() {
  if (deps_.changed) deps_.changed();
}

void AudioMessageController::attach() {
  // One player with one set of listeners serves every later start.
  if (player_) return;
  player_ = deps_.makePlayer ? deps_.makePlayer() : makeAudioPlayer();
  player_->onState([this](AudioPlayerState s) {
    if (s == AudioPlayerState::completed) {
      // The position is reset before notify(), so the card is already back at the start when the
      // completed action runs.
      view_.positionMs = 0;
      view_.state = s;
      notify();
      if (deps_.completed) deps_.completed(message_);
      return;
    }
    view_.state = s;
    notify();
  });
  player_->onPosition([this](std::int64_t ms) {
    view_.positionMs = ms;
    notify();
  });
  player_->onDuration([this](std::int64_t ms) {
    // Zero or negative lengths are ignored, which keeps the message's own duration in place.
    if (ms <= 0) return;
    durationFromPlayer_ = true;
    view_.durationMs = ms;
    notify();
  });
}

platform::Task<std::optional<std::string>> AudioMessageController::ensureSource() {
  if (source_) co_return source_;
  if (!deps_.resolveSource) co_return std::nullopt;
  auto resolve = deps_.resolveSource(message_);
  auto found = co_await std::move(resolve);
  // Another call may have stored a source during the wait, and the first one stored is kept. A
  // failed lookup stores nothing, so the next start tries again.
  if (found && !source_) source_ = found;
  co_return source_;
}

void AudioMessageController::start(std::int64_t fromMs) {
  tasks_.spawn([this, fromMs]() -> platform::Task<void> {
    auto resolve = ensureSource();
    const auto src = co_await std::move(resolve);
    if (!src) co_return;  // nothing to play: the button shows play again
    attach();
    player_->stop();
    // Set after stop(), so a position reported while stopping cannot replace the requested one.
    view_.positionMs = fromMs;
    player_->play(*src, fromMs);
    loaded_ = true;
    notify();
  });
}

void AudioMessageController::toggle() {
  if (view_.state == AudioPlayerState::playing) {
    if (player_) player_->pause();
    return;
  }
  const bool atEnd = audioAtEnd(view_.positionMs, view_.durationMs);
  // Only a paused position short of the end resumes. Otherwise playback starts afresh: from 12000
  // ms if the user moved there before playing, or from 0 at the end.
  if (view_.state != AudioPlayerState::paused || atEnd) {
    start(atEnd ? 0 : view_.positionMs);
    return;
  }
  if (player_) player_->resume();
}

void AudioMessageController::seekToRatio(double ratio) {
  const auto target = audioSeekTargetMs(ratio, view_.durationMs);
  if (!target) return;
  view_.positionMs = *target;
  // Before anything is loaded, the target is only kept in view_, where toggle() picks it up as the
  // starting position.
  if (player_ && loaded_) player_->seek(*target);
  notify();
}

void AudioMessageController::playFromStart() { start(0); }

void AudioMessageController::setSaving(bool saving) {
  view_.saving = saving;
  notify();
}

}  // namespace vantrel
