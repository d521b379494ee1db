#pragma once
// Puts process-wide state a test changed back when the test's scope ends, however it ends: an
// ASSERT that returns early runs it too, so the next test in the process starts from the state
// this one found (a testing hook, an environment variable, a development server setting).
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <utility>

namespace testsupport {

class OnScopeExit {
 public:
  explicit OnScopeExit(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~OnScopeExit() { runNow(); }
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;

  // Puts it back now, where the test goes on with the state restored.
  void runNow() {
    auto undo = std::exchange(undo_, nullptr);
    if (!undo) return;
    try {
      undo();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "putting the state back failed: " << e.what();
    }
  }

 private:
  std::function<void()> undo_;
};

}  // namespace testsupport
