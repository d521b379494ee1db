#pragma once
// The voices that read aloud. A voice speaks one text to its end in a language and can be
// stopped. Two are installed at registration: the natural (neural) voice, which speaks only
// through a downloaded voice pack, and the system voice (services/speech: espeak-ng), which the
// service falls back to where no pack or no neural engine is there. Without either nothing can
// be spoken and the service says read-aloud is unavailable.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/read_aloud/read_aloud_feature.h"
#include "platform/async/task.h"

namespace vantrel {

struct ReadAloudVoiceOption {
  std::string id, label;
  std::optional<std::string> locale;
  bool operator==(const ReadAloudVoiceOption&) const = default;
};

class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  // True only when the text was spoken completely and no stop came meanwhile. `languageTag` is
  // "hu-HU" or "en-US".
  virtual platform::Task<bool> speak(std::string text, std::string languageTag) = 0;
  // A natural voice speaks with the pack of that gender; others ignore it.
  virtual platform::Task<bool> speakAs(std::string text, std::string languageTag, PiperVoiceGender) {
    return speak(std::move(text), std::move(languageTag));
  }
  // Ends the utterance in progress; its speak answers false.
  virtual void stop() = 0;
  // Prepares the engine; true when it can speak.
  virtual platform::Task<bool> warmUp() = 0;
  // Prepares the engine for this language and gender (a natural voice loads that pack).
  virtual platform::Task<bool> warmUpFor(std::string, PiperVoiceGender) { return warmUp(); }
  // Frees what speaking kept loaded (called when reading goes idle).
  virtual void releaseIdleEngine() {}
  virtual platform::Task<std::vector<ReadAloudVoiceOption>> listVoices() { co_return {}; }
};

// Makes the system voice of one read-aloud service (one per account session). Installing one
// hands back the one it replaces, for whoever puts it back.
using ReadAloudVoice = std::function<std::unique_ptr<SpeechEngine>()>;
ReadAloudVoice setReadAloudVoice(ReadAloudVoice make);

// The natural voice and the test it speaks by: whether a pack (by id) is installed.
struct ReadAloudNaturalVoice {
  ReadAloudVoice make;
  std::function<bool(const std::string& packId)> packInstalled;
};
ReadAloudNaturalVoice setReadAloudNaturalVoice(ReadAloudNaturalVoice voice);

}  // namespace vantrel
