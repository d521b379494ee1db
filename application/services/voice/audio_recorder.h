#pragma once
// The audio recorder plug-in: records the default PulseAudio source into a 16-bit WAV file and
// reports the present level. The platform side runs `parecord` as a child process (no shell),
// reads its raw samples from a pipe and writes the WAV itself, so the level of every 50 ms
// block and the length cap come from the samples actually written.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

struct AudioRecordConfig {
  std::uint32_t sampleRate = 44100;
  std::uint16_t channels = 1;
  std::chrono::milliseconds amplitudeInterval{50};
  // Recording stops by itself after this long (onLimitReached is called once).
  std::chrono::milliseconds maxDuration = std::chrono::minutes(15);
};

class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;
  virtual platform::Task<bool> hasPermission() = 0;
  // Fails when the capture program cannot start; its message then contains "No such file"
  // when the program is missing.
  virtual platform::Task<void> start(std::string path, AudioRecordConfig config) = 0;
  // Ends the recording; the written file's path, or none when nothing was recording.
  virtual platform::Task<std::optional<std::string>> stop() = 0;
  virtual bool isRecording() const = 0;
  // Present level in dBFS, once per amplitude interval while recording.
  virtual void onAmplitude(std::function<void(double dbfs)> listener) = 0;
  virtual void onLimitReached(std::function<void()> listener) = 0;
  // Called once when the capture program ends on its own before a single sample arrived: no
  // sound server, or no input device to record from. The recording has then ended.
  virtual void onNoInput(std::function<void()> listener) = 0;
  // Frames written so far.
  virtual std::uint64_t framesWritten() const = 0;
  // Ends a running recording (the file stays) and drops the listeners.
  virtual void dispose() = 0;
};

// The platform's recorder (`parecord`); `program` is the capture program's name.
std::unique_ptr<AudioRecorder> makeAudioRecorder(std::string program = "parecord");

}  // namespace vantrel
