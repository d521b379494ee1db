/*
 * Checks that main-thread-only objects refuse calls from a worker thread, and that the same calls
 * pass on the main thread. The helper installs a violation handler that throws, so a refused call
 * unwinds before it changes any state and the name given by the check comes back as a string to
 * compare. The whole test is compiled only when NDEBUG is not defined.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/async.h"
#include "platform/state/state.h"

#ifndef NDEBUG
namespace {

struct OffMainThread : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FlagNotifier : public platform::state::Notifier<int> {
 public:
  int build() override { return 0; }
  void set(int v) { setState(v); }
};
const platform::state::NotifierProvider<FlagNotifier> flagProvider({.name = "flag"});

// Runs each call on a worker thread with a handler that throws, and returns what it named.
template <class F>
std::string violationOf(F call) {
  auto previous = platform::setThreadViolationHandler([](const char* what) { throw OffMainThread(what); });
  // Stays in place when no check fires, so a missing check shows up as a mismatch.
  std::string named = "(none)";
  std::thread worker([&] {
    try {
      call();
    } catch (const OffMainThread& e) {
      named = e.what();
    }
  });
  // Joining orders the worker's write to named before the read below, and keeps the throwing
  // handler installed until the call has ended.
  worker.join();
  platform::setThreadViolationHandler(previous);
  return named;
}

}  // namespace

TEST(ThreadCheck, MainThreadOnlyStateRefusesWorkerThreads) {
  using namespace std::chrono_literals;
  platform::StreamController<int> controller;
  platform::state::ProviderContainer container;
  auto& flag = platform::state::notifierOf(container, flagProvider);
  EXPECT_EQ(violationOf([&] { controller.add(1); }), "StreamController::add");
  EXPECT_EQ(violationOf([&] { auto s = controller.stream().listen([](const int&) {}); }), "Stream::listen");
  EXPECT_EQ(violationOf([] { auto t = platform::Timer::once(1s, [] {}); }), "Timer");
  EXPECT_EQ(violationOf([&] { container.read(flagProvider); }), "ProviderContainer");
  EXPECT_EQ(violationOf([&] { flag.set(1); }), "Notifier::setState");
  EXPECT_EQ(container.read(flagProvider), 0);  // the refused calls changed nothing

  // The same calls on the main thread pass.
  controller.add(2);
  flag.set(3);
  EXPECT_EQ(container.read(flagProvider), 3);
}
#endif
