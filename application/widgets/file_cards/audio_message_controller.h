#pragma once
// The state behind one audio message's player card: its own platform player, the resolved
// source, position, duration and the play / pause / seek / completion steps. The card is painted
// from `view()`; the controller says when that changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"
#include "application/services/voice/audio_player.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

struct AudioCardView {
  AudioPlayerState state = AudioPlayerState::stopped;
  std::int64_t positionMs = 0;
  std::optional<std::int64_t> durationMs;
  bool saving = false;
  std::vector<double> bars;
  bool playing() const { return state == AudioPlayerState::playing; }
  double progress() const;
  // While playing the position, otherwise the duration (0:00 while none is known).
  std::string timeLabel() const;
};

class AudioMessageController {
 public:
  struct Deps {
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // The playback source (local file or a permitted stream); none when there is none.
    std::function<platform::Task<std::optional<std::string>>(const Message&)> resolveSource;
    std::function<void()> changed;
    // The player reached the end (after the view went back to zero).
    std::function<void(const Message&)> completed;
  };
  AudioMessageController(Message message, Deps deps);
  ~AudioMessageController();
  AudioMessageController(const AudioMessageController&) = delete;
  AudioMessageController& operator=(const AudioMessageController&) = delete;

  const AudioCardView& view() const { return view_; }
  const Message& message() const { return message_; }
  // A newer record of the same message (the duration follows it until the player knows better).
  void updateMessage(Message message);

  void toggle();
  void seekToRatio(double ratio);
  void playFromStart();
  void setSaving(bool saving);
  bool loaded() const { return loaded_; }
  const std::optional<std::string>& source() const { return source_; }

 private:
  platform::Task<std::optional<std::string>> ensureSource();
  void start(std::int64_t fromMs);
  void attach();
  void notify();

  Message message_;
  Deps deps_;
  AudioCardView view_;
  std::unique_ptr<AudioPlayer> player_;
  std::optional<std::string> source_;
  bool loaded_ = false;
  bool durationFromPlayer_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
