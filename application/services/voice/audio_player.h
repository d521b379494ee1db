#pragma once
// The audio player plug-in: plays a local file from a position, with pause, resume, seek and
// reports of its state and position. The platform side is a GStreamer playbin on the main loop.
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
  virtual void play(const std::string& path, std::int64_t fromMs) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual void seek(std::int64_t ms) = 0;
  virtual std::optional<std::int64_t> positionMs() const = 0;
  virtual AudioPlayerState state() const = 0;
  virtual void onState(std::function<void(AudioPlayerState)> listener) = 0;
  // About every 100 ms while playing.
  virtual void onPosition(std::function<void(std::int64_t ms)> listener) = 0;
};

// `sink`: a GStreamer sink element name ("" for the desktop's default output).
std::unique_ptr<AudioPlayer> makeAudioPlayer(std::string sink = {});

}  // namespace vantrel
