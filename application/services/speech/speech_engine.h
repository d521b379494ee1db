#pragma once
// The espeak-ng voice that reads aloud (the engine interface is core/read_aloud/read_aloud_voice.h).
#include <functional>
#include <memory>
#include <string>

#include "application/core/read_aloud/read_aloud_voice.h"

namespace vantrel {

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

// Makes espeak-ng on the desktop's output the read-aloud voice; the speech feature calls it when
// it registers.
void installEspeakReadAloudVoice();

}  // namespace vantrel
