/*
 * Drives the network link state with a scripted connectivity source and a fake clock, so that the
 * two-second confirmation of a loss can be checked to the millisecond. The fixture hands the fake
 * to the code through the service factory and records the degrade and go-online actions; a test
 * then starts the providers, pushes reports and moves the clock. In the state pairs the first flag
 * says whether there is a link, and the second turns true once that has been determined and is no
 * longer assumed. The last two tests cover the rules and providers derived from that state.
 */
#include "application/core/network/network_reachability.h"

#include <gtest/gtest.h>

#include "platform/async/async.h"
#include "support/fake_connectivity.h"

namespace {

using namespace std::chrono_literals;
using vantrel::ConnectivityKind;
using vantrel::ConnectivityReport;
using vantrel::NetworkLinkState;

using testsupport::FakeConnectivity;

class NetworkReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory hands out the one shared fake, so a report pushed by the test reaches the
    // service in use. The container exists before this runs, which works because no provider is
    // read until startWith.
    vantrel::setConnectivityServiceFactory([this] { return fake; });
    vantrel::setNetworkReachabilityActions({
        [this](const std::string& reason) { degraded.push_back(reason); },
        [this] { ++onlineRequests; },
    });
  }
  void TearDown() override {
    // The container goes first, while the actions and the factory still point at this fixture.
    // Both are then replaced, because their lambdas capture this and would outlive it.
    container.reset();
    vantrel::setNetworkReachabilityActions({});
    vantrel::setConnectivityServiceFactory(vantrel::makeNetworkManagerConnectivity);
  }

  // Reads the link and the bootstrap, as the root view does, and lets the start step run.
  void startWith(ConnectivityReport first) {
    // Set before the providers are watched, so the start step finds this answer.
    fake->current = std::move(first);
    subs.add(container->watch(vantrel::networkReachabilityBootstrapProvider, [](const auto&) {}));
    subs.add(container->watch(vantrel::networkLinkProvider, [this](const NetworkLinkState& s) { seen.push_back(s); }));
    // Holds whatever the first answer is: the start step waits for the flush below, and until then
    // a link is assumed.
    EXPECT_EQ(link(), (NetworkLinkState{true, false}));
    clock.flush();
  }
  NetworkLinkState link() { return container->read(vantrel::networkLinkProvider); }
  vantrel::NetworkLinkNotifier& notifier() {
    return platform::state::notifierOf(*container, vantrel::networkLinkProvider);
  }

  platform::ScopedFakeClock clock;
  std::shared_ptr<FakeConnectivity> fake = std::make_shared<FakeConnectivity>();
  std::unique_ptr<platform::state::ProviderContainer> container = std::make_unique<platform::state::ProviderContainer>();
  platform::SubscriptionBag subs;
  std::vector<NetworkLinkState> seen;
  std::vector<std::string> degraded;
  int onlineRequests = 0;
};

TEST_F(NetworkReachabilityTest, StartWithoutNetworkIsConfirmedAfterTwoSecondsWithoutDegrading) {
  startWith({ConnectivityKind::none});
  EXPECT_EQ(link(), (NetworkLinkState{true, false}));
  clock.advance(1999ms);
  EXPECT_EQ(link(), (NetworkLinkState{true, false}));
  clock.advance(1ms);
  EXPECT_EQ(link(), (NetworkLinkState{false, true}));
  EXPECT_TRUE(degraded.empty()) << "the first determination is no loss";
  // One query at the start and one when the two seconds are over: the confirmation asks again and
  // does not rely on the first answer.
  EXPECT_EQ(fake->queries, 2);
}

TEST_F(NetworkReachabilityTest, ReportsWithAnyLinkKeepTheStateUp) {
  startWith({ConnectivityKind::wifi, ConnectivityKind::ethernet});
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
  fake->report({ConnectivityKind::ethernet});
  // One kind other than none is enough for a link, so the none beside the vpn does not count.
  fake->report({ConnectivityKind::vpn, ConnectivityKind::none});
  clock.advance(5s);
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
  EXPECT_EQ(seen.size(), 2u) << "start value and the first report only";
}

TEST_F(NetworkReachabilityTest, FlickerShorterThanTwoSecondsChangesNothing) {
  startWith({ConnectivityKind::wifi});
  fake->report({});
  clock.advance(1500ms);
  // Comes 1500 ms into the wait and ends it, so the five seconds that follow confirm nothing.
  fake->report({ConnectivityKind::wifi});
  clock.advance(5s);
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
  EXPECT_TRUE(degraded.empty());
  EXPECT_EQ(onlineRequests, 0);
}

TEST_F(NetworkReachabilityTest, ConfirmedLossDegradesAndRegainGoesOnline) {
  startWith({ConnectivityKind::wifi});
  fake->report({ConnectivityKind::none});
  clock.advance(1s);
  fake->report({ConnectivityKind::none});  // restarts the confirmation
  // Now 2500 ms after the first report but only 1500 ms after the second, so the link still
  // stands; the next 500 ms complete the wait.
  clock.advance(1500ms);
  EXPECT_TRUE(link().hasLink);
  clock.advance(500ms);
  EXPECT_EQ(link(), (NetworkLinkState{false, true}));
  EXPECT_EQ(degraded, std::vector<std::string>{"network link lost"});
  // Further reports without a link while down do nothing.
  fake->report({});
  clock.advance(3s);
  EXPECT_EQ(degraded.size(), 1u);

  fake->report({ConnectivityKind::mobile});
  // A regained link needs no confirmation: the state changes without the clock moving.
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
  EXPECT_EQ(onlineRequests, 1);
}

TEST_F(NetworkReachabilityTest, ServerAnswerProvesALinkAtOnce) {
  startWith({ConnectivityKind::none});
  clock.advance(2s);
  ASSERT_FALSE(link().hasLink);
  // The fake still answers none, so the server's answer alone lifts the state, with the same
  // go-online action as a regained link.
  notifier().noteServerReachable();
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
  EXPECT_EQ(onlineRequests, 1);
}

TEST_F(NetworkReachabilityTest, FailingStartLeavesTheLinkAssumed) {
  fake->failing = true;
  startWith({ConnectivityKind::wifi});
  EXPECT_EQ(link(), (NetworkLinkState{true, false}));
  fake->failing = false;
  // The fake still holds the wifi answer, so the first query that succeeds turns the assumed link
  // into a determined one.
  platform::blockOn(notifier().recheck());
  EXPECT_EQ(link(), (NetworkLinkState{true, true}));
}

TEST_F(NetworkReachabilityTest, FailingConfirmationCountsAsNoLink) {
  startWith({ConnectivityKind::wifi});
  fake->report({});
  // Set after the report, so it is the confirming query that fails. There an error counts as no
  // link, while at the start it leaves the assumption in place.
  fake->failing = true;
  clock.advance(2s);
  EXPECT_EQ(link(), (NetworkLinkState{false, true}));
  EXPECT_EQ(degraded.size(), 1u);
}

TEST(NetworkReachabilityRules, DerivedFlags) {
  NetworkLinkState up{true, true}, down{false, true}, unknown{true, false};
  EXPECT_FALSE(vantrel::deviceHasNoInternet(false, up));
  EXPECT_TRUE(vantrel::deviceHasNoInternet(false, down));
  // A missing link counts only once it has been determined, so the second flag must be true as
  // well.
  EXPECT_FALSE(vantrel::deviceHasNoInternet(false, {false, false}));
  EXPECT_TRUE(vantrel::deviceHasNoInternet(true, up));
  // A true last argument pauses even with the link up; with it false, the link state decides.
  EXPECT_TRUE(vantrel::networkPaused(false, up, true));
  EXPECT_FALSE(vantrel::networkPaused(false, unknown, false));
  EXPECT_TRUE(vantrel::networkPaused(false, down, false));
  EXPECT_EQ(vantrel::connectivityKindFromNetworkManagerType("802-11-wireless"), ConnectivityKind::wifi);
  EXPECT_EQ(vantrel::connectivityKindFromNetworkManagerType("802-3-ethernet"), ConnectivityKind::ethernet);
  EXPECT_EQ(vantrel::connectivityKindFromNetworkManagerType("gsm"), ConnectivityKind::mobile);
  EXPECT_EQ(vantrel::connectivityKindFromNetworkManagerType("loopback"), ConnectivityKind::none);
  EXPECT_FALSE(vantrel::reportHasLink({}));
  EXPECT_FALSE(vantrel::reportHasLink({ConnectivityKind::none}));
}

TEST_F(NetworkReachabilityTest, PausedFollowsTheSessionOfflineFlag) {
  startWith({ConnectivityKind::wifi});
  EXPECT_FALSE(container->read(vantrel::networkPausedProvider));
  platform::state::notifierOf(*container, vantrel::sessionOfflineFlagProvider).set(true);
  EXPECT_TRUE(container->read(vantrel::networkPausedProvider));
  // The session flag pauses the network without claiming that the device lost its link.
  EXPECT_FALSE(container->read(vantrel::deviceHasNoInternetProvider));
}

}  // namespace
