#pragma once
// The audio player plug-in: plays a local file or an http(s) URL from a position, with pause,
// resume, seek and reports of its state, position and duration. The platform side is a
// GStreamer playbin on the main loop. Callers never hand it a URL that carries a credential.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

enum class AudioPlayerState { stopped, playing, paused, completed };

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  // `source`: a local path, or an "http://" / "https://" URL streamed as it is.
  virtual void play(const std::string& source, std::int64_t fromMs) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual void seek(std::int64_t ms) = 0;
  virtual std::optional<std::int64_t> positionMs() const = 0;
  virtual AudioPlayerState state() const = 0;
  virtual void onState(std::function<void(AudioPlayerState)> listener) = 0;
  // About every 100 ms while playing.
  virtual void onPosition(std::function<void(std::int64_t ms)> listener) = 0;
  // The stream's length once known (none before).
  virtual std::optional<std::int64_t> durationMs() const { return std::nullopt; }
  // Called when a length greater than zero becomes known or changes.
  virtual void onDuration(std::function<void(std::int64_t ms)>) {}
};

// `sink`: a GStreamer sink element name ("" for the desktop's default output).
std::unique_ptr<AudioPlayer> makeAudioPlayer(std::string sink = {});
// Tests without a sound device: the sink that "" stands for ("" restores the desktop's output).
void setDefaultAudioSinkForTesting(std::string sink);

}  // namespace vantrel
