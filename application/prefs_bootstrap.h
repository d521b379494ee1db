#pragma once
// The start-up preference bootstrap: after the first frame, the stored choices that screens
// paint with are read one owner after another, in a fixed order, and left where the owners pick
// them up (preloaded values, or a hydration of an existing notifier). Each owner registers its
// steps with their numbers from its own folder (FeatureRegistry::addPreloadStep).
#include <vector>

#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// Runs every registered step in the order of its number, awaiting each; `trace` (if given) gets
// each step's number as it runs. Afterwards the after-bootstrap work runs after the next frame.
platform::Task<void> bootstrapPrefsAndDesktopWindow(platform::state::ProviderContainer& container,
                                                    std::vector<int>* trace = nullptr);

// The chat-bubble text clamps live with the chat preferences (chat/prefs/chat_prefs.h).

}  // namespace vantrel
