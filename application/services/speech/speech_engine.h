#pragma once
// The voice that reads aloud: speaks one text to its end in a language, and can be stopped.
#include <functional>
#include <memory>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  // True only when the text was spoken completely and no stop came meanwhile. `languageTag` is
  // "hu-HU" or "en-US".
  virtual platform::Task<bool> speak(std::string text, std::string languageTag) = 0;
  // Ends the utterance in progress; its speak answers false.
  virtual void stop() = 0;
  // Prepares the engine; true when it can speak.
  virtual platform::Task<bool> warmUp() = 0;
};

struct EspeakSpeechOptions {
  // A GStreamer sink for the speech ("" the desktop's output, "fakesink" in tests).
  std::string sink;
  // Keep each utterance's WAV in this folder instead of a temporary file that is deleted after
  // playing (tests listen to what was said).
  std::string keepWavDir;
  // Only synthesise, do not play (the WAV is the output).
  bool playback = true;
};
std::unique_ptr<SpeechEngine> makeEspeakSpeechEngine(EspeakSpeechOptions options = {});

}  // namespace vantrel
