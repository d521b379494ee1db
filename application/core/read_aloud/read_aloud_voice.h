#pragma once
// The voice that reads aloud: speaks one text to its end in a language, and can be stopped. The
// read-aloud service makes one from the voice installed at registration (services/speech:
// espeak-ng); without one nothing can be spoken and the service says read-aloud is unavailable.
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

// Makes the engine of one read-aloud service (one per account session).
using ReadAloudVoice = std::function<std::unique_ptr<SpeechEngine>()>;
void setReadAloudVoice(ReadAloudVoice make);
const ReadAloudVoice& readAloudVoice();

}  // namespace vantrel
