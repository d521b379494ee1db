#pragma once
// The preview switches bubbles follow: the five chat preferences, all off in car reading mode.
#include <functional>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

MessagePreviewFlags readMessagePreviewFlags(platform::state::WatchScope& scope);
// Sets `flags` now and on every change of a switch or of car mode, then calls `changed`.
void watchMessagePreviewFlags(platform::state::WatchScope& scope, MessagePreviewFlags& flags, std::function<void()> changed);

}  // namespace vantrel
