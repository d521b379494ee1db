#pragma once
// The start-up preference bootstrap: after the first frame, the stored choices that screens
// paint with are read one owner after another, in a fixed order, and left where the owners pick
// them up (preloaded values, or a hydration of an existing notifier).
#include <functional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

struct BootstrapStep {
  int number;
  std::string owner;
  std::function<platform::Task<void>(platform::state::ProviderContainer&)> run;  // none: owner not built yet
};

// The 29 steps in order; owners built later install their step with setBootstrapStep.
std::vector<BootstrapStep>& bootstrapSteps();
void setBootstrapStep(int number, std::function<platform::Task<void>(platform::state::ProviderContainer&)> run);

// Runs every step in order, awaiting each; `trace` (if given) gets each step's number as it runs.
// Afterwards the animated-emoji packs start loading after the next frame.
platform::Task<void> bootstrapPrefsAndDesktopWindow(platform::state::ProviderContainer& container,
                                                    std::vector<int>* trace = nullptr);

// The chat-bubble text clamps live with the chat preferences (chat/prefs/chat_prefs.h).

}  // namespace vantrel
