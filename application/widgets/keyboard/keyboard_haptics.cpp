/*
 * A click runs one process-wide callback if set; swapping it returns the old one, so a test can
 * put it back.
 */
#include "application/widgets/keyboard/keyboard_haptics.h"

namespace vantrel {

namespace {
std::function<void()>& sink() {
  static std::function<void()> s;
  return s;
}
}  // namespace

void vantrelKeyboardSelectionClick() {
  if (sink()) sink()();
}

std::function<void()> setKeyboardHapticSinkForTesting(std::function<void()> next) {
  auto previous = std::move(sink());
  sink() = std::move(next);
  return previous;
}

}  // namespace vantrel
