#pragma once
// Listeners only one test program adds. Weak: a program that defines none links without it, and
// the shared main adds nothing for it.
#include <gtest/gtest.h>

namespace testsupport {

[[gnu::weak]] void addProgramListeners(::testing::TestEventListeners& listeners);

}  // namespace testsupport
