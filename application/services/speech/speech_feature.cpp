/*
 * Sets up both read-aloud voices at registration, the espeak-ng one before the natural Piper one.
 */
#include "application/services/speech/speech_feature.h"

#include "application/services/speech/piper_speech_engine.h"
#include "application/services/speech/speech_engine.h"

namespace vantrel {

void registerSpeechFeature(FeatureRegistry&) {
  installEspeakReadAloudVoice();
  installPiperReadAloudVoice();
}

}  // namespace vantrel
