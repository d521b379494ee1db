#include "application/services/speech/speech_feature.h"

#include "application/services/speech/speech_engine.h"

namespace vantrel {

void registerSpeechFeature(FeatureRegistry&) { installEspeakReadAloudVoice(); }

}  // namespace vantrel
