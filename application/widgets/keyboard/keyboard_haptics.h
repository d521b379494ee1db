#pragma once
// The keyboard's selection click. X11 has no haptic device, so the click itself does nothing;
// tests observe the clicks through the sink.
#include <functional>

namespace vantrel {

void vantrelKeyboardSelectionClick();
// Replaces where clicks go (nullptr: nowhere); returns the previous sink.
std::function<void()> setKeyboardHapticSinkForTesting(std::function<void()> sink);

}  // namespace vantrel
