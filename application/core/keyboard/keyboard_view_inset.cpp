/*
 * Defines the one provider that shares the keyboard's bottom inset.
 */
#include "application/core/keyboard/keyboard_view_inset.h"

namespace vantrel {

const platform::state::NotifierProvider<KeyboardViewInsetNotifier> keyboardViewInsetProvider(
    {.name = "keyboardViewInset"});

}  // namespace vantrel
