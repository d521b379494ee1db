/*
 * Tests a broadcast stream whose listeners live as long as their Subscription. Events go to the
 * listeners present when they are added, also when listeners come, go or throw during delivery,
 * and destroying the controller closes the stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/async.h"
#include "support/capture_uncaught.h"

using platform::StreamController;
using platform::Subscription;

TEST(Stream, BroadcastsToCurrentListenersUntilTheyUnsubscribe) {
  StreamController<int> events;
  std::vector<std::string> log;
  Subscription a = events.stream().listen([&](const int& v) { log.push_back("a" + std::to_string(v)); });
  {
    // Leaving the block destroys b and thereby unsubscribes it, so the event 2 reaches only a.
    Subscription b = events.stream().listen([&](const int& v) { log.push_back("b" + std::to_string(v)); });
    events.add(1);
    EXPECT_EQ(events.listenerCount(), 2u);
  }
  events.add(2);
  a.cancel();
  events.add(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_FALSE(events.hasListeners());
}

TEST(Stream, UnsubscribingDuringDeliveryIsSafe) {
  StreamController<std::string> events;
  std::vector<std::string> log;
  auto self = std::make_unique<Subscription>();
  Subscription other;
  *self = events.stream().listen([&](const std::string& v) {
    log.push_back("self " + v);
    // The next line still reads a capture of this lambda, so delivery must keep the callable alive
    // until the call returns.
    self.reset();   // drops its own subscription (and this lambda's owner) mid-call
    other.cancel(); // and a later listener, which must not get this event
  });
  other = events.stream().listen([&](const std::string& v) { log.push_back("other " + v); });
  Subscription late;
  Subscription adder = events.stream().listen([&](const std::string&) {
    // A listener added while "x" is being delivered does not get "x"; its first event is "y".
    late = events.stream().listen([&](const std::string& v) { log.push_back("late " + v); });
  });
  events.add("x");
  // Otherwise "y" would run this listener again and replace `late`.
  adder.cancel();
  events.add("y");
  EXPECT_EQ(log, (std::vector<std::string>{"self x", "late y"}));
}

TEST(Stream, CloseEndsListenersAndNextWaitsForOneEvent) {
  auto events = std::make_unique<StreamController<int>>();
  platform::Stream<int> stream = events->stream();
  bool done = false;
  Subscription s = stream.listen([](const int&) {}, [&] { done = true; });
  // Must be called before the events are added, as they are not kept for later takers. It takes 9
  // and ignores 10.
  platform::Task<int> next = stream.next();
  events->add(9);
  events->add(10);
  EXPECT_EQ(platform::blockOn(std::move(next)), 9);
  platform::Task<int> pending = stream.next();
  events.reset();  // closing
  EXPECT_TRUE(done);
  EXPECT_THROW(platform::blockOn(std::move(pending)), platform::StreamClosed);
  // Listening on a closed stream does not throw but gives an inactive subscription.
  EXPECT_FALSE(stream.listen([](const int&) {}).isActive());
  s.cancel();  // the controller is gone; cancelling is harmless
}

TEST(Stream, ThrowingListenerDoesNotStopDelivery) {
  testsupport::CaptureUncaught uncaught;
  StreamController<int> events;
  int got = 0;
  // Registered first, so `good` gets its event only if delivery carries on past the exception.
  Subscription bad = events.stream().listen([](const int&) { throw std::runtime_error("listener bug"); });
  Subscription good = events.stream().listen([&](const int& v) { got = v; });
  events.add(4);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(uncaught.errors, std::vector<std::string>{"listener bug"});
}
