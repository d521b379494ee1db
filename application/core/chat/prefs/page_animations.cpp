/*
 * Reads and writes the page-animations entry of the shared chat switches, keeping no copy here.
 */
#include "application/core/chat/prefs/page_animations.h"

namespace vantrel {

bool preloadedPageAnimations() { return preloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled); }
void preloadPageAnimations(bool enabled) { setPreloadedChatBoolPref(ChatBoolPref::pageAnimationsEnabled, enabled); }

}  // namespace vantrel
