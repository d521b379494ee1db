#pragma once
// Listeners and set-up only one test program adds. Weak: a program that defines none links without it, and
// the shared main adds nothing for it.
#include <gtest/gtest.h>

namespace testsupport {

[[gnu::weak]] void addProgramListeners(::testing::TestEventListeners& listeners);
// The display only one test program starts for itself (support/own_display.cpp).
[[gnu::weak]] void startProgramDisplay();

}  // namespace testsupport
