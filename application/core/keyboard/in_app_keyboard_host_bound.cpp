/*
 * Defines the two flag providers the header declares extern, one object each for the whole
 * program, both starting at false.
 */
#include "application/core/keyboard/in_app_keyboard_host_bound.h"

namespace vantrel {

const platform::state::NotifierProvider<InAppKeyboardHostBoundNotifier> inAppKeyboardHostBoundProvider(
    {.name = "inAppKeyboardHostBound"});
const platform::state::NotifierProvider<InAppComposerReplacesKeyboardNotifier> inAppComposerReplacesKeyboardProvider(
    {.name = "inAppComposerReplacesKeyboard"});

}  // namespace vantrel
