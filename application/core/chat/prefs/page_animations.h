#pragma once
// The user's page-animations choice ("page_animations_enabled", default on), one of the chat
// preferences: chat_prefs.h owns its key, loader, notifier (`pageAnimationsEnabledProvider`) and
// start-up step. The root view hands it to the theme; on Linux pages switch instantly either way.
#include "application/core/chat/prefs/chat_prefs.h"

namespace vantrel {

inline constexpr const char* kPageAnimationsEnabledKey = "page_animations_enabled";

// The value a notifier created now starts from.
bool preloadedPageAnimations();
void preloadPageAnimations(bool enabled);

}  // namespace vantrel
