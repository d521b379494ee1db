/*
 * Defines the provider through which the auto-play state is reached.
 */
#include "application/core/chat/file_cards/voice_auto_play.h"

namespace vantrel {

const platform::state::NotifierProvider<VoiceAutoPlayController> voiceAutoPlayProvider({.name = "voiceAutoPlay"});

}  // namespace vantrel
