// Pure rules of the session: the access-token expiry reader and the client cutoff's versions,
// 426 answers and remembered minimum.
#include <gtest/gtest.h>

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/transport/app_version.h"
#include "application/core/session/client_cutoff.h"
#include "application/core/session/session_state.h"
#include "application/core/session/sign_out_notice.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/http/request.h"
#include "support/session_fixture.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

using testsupport::b64url;

// Every case is judged against a clock pinned at 1'900'000'000. An expiry up to and including 60
// seconds ahead is due, one 61 seconds ahead is not, and a token whose expiry can't be read as a
// number counts as due, so doubt leads to a refresh.
TEST(AccessTokenNeedsRefresh, ReadsTheExpiryWithASixtySecondMargin) {
  platform::ScopedFakeClock clock;
  // Must stay equal to `now` below: the cases sit one second either side of the margin, so a
  // running clock or a differing value would flip them.
  clock.setWallNow(std::chrono::system_clock::time_point(std::chrono::seconds(1'900'000'000)));
  const long long now = 1'900'000'000;
  // Only the payload varies between cases; the header is constant and the signature is the literal
  // "sig".
  auto jwt = [](const std::string& payload) { return b64url(R"({"alg":"HS256"})") + "." + b64url(payload) + ".sig"; };
  struct Case {
    std::optional<std::string> token;
    bool due;
  } cases[] = {
      {jwt(R"({"exp":)" + std::to_string(now + 59) + "}"), true},
      {jwt(R"({"exp":)" + std::to_string(now + 61) + "}"), false},
      {jwt(R"({"exp":)" + std::to_string(now + 61) + ".9}"), false},  // whole seconds
      {jwt(R"({"exp":)" + std::to_string(now + 60) + "}"), true},     // exactly at the margin
      {jwt(R"({"exp":")" + std::to_string(now + 3600) + "\"}"), true},  // not a number
      {jwt(R"({"sub":"u1"})"), true},
      {jwt(R"([1,2])"), true},
      {"onlyonepart", true},
      {"head.%%%not-base64%%%.sig", true},
      {"head." + b64url("\xff\xfe{") + ".sig", true},
      {std::string(), true},
      {std::nullopt, true},
      // Expiries past what a clock holds are far ahead, never an overflow (once stored, such a
      // token was read again at every start).
      {jwt(R"({"exp":99999999999})"), false},
      {jwt(R"({"exp":1e300})"), false},
      {jwt(R"({"exp":-1e300})"), true},
      {jwt(R"({"exp":-99999999999})"), true},
  };
  // The token is printed on failure because the cases have no names; a missing one shows as
  // "(none)".
  for (const auto& c : cases) EXPECT_EQ(accessTokenNeedsRefresh(c.token), c.due) << c.token.value_or("(none)");
}

// A count of zero gives an empty line, which is why the question further down comes back
// unchanged, without the blank line that otherwise separates the two.
TEST(SignOutNotice, SaysHowManyUnsentMessagesASignOutDrops) {
  struct Case {
    std::int64_t count;
    bool hungarian;
    const char* line;
  } cases[] = {
      {0, false, ""},
      {0, true, ""},
      {1, false, "1 unsent message will be lost."},
      {3, false, "3 unsent messages will be lost."},
      {1, true, "1 el nem küldött üzenet elvész."},
      {12, true, "12 el nem küldött üzenet elvész."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.hungarian ? " hu" : " en"));
    EXPECT_EQ(vantrel::unsentMessagesLostText(c.count, c.hungarian), c.line);
  }
  // No language is passed here, yet English is expected, so these two checks depend on the
  // language the test runs in.
  EXPECT_EQ(vantrel::withUnsentMessagesLost("Sure?", 0), "Sure?");
  EXPECT_EQ(vantrel::withUnsentMessagesLost("Sure?", 2), "Sure?\n\n2 unsent messages will be lost.");
}

TEST(ClientCutoffRules, NormalisesAndComparesVersions) {
  struct Norm {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } norms[] = {{"v2.9.0-beta+7", "2.9.0"}, {"  V3.0.1  ", "3.0.1"}, {"2.9", std::nullopt},
               {"2.9.0.1", std::nullopt}, {"", std::nullopt},       {std::nullopt, std::nullopt},
               {"2.10.3 build", "2.10.3"}, {"x.1.2", std::nullopt}};
  for (const auto& n : norms) EXPECT_EQ(normalizeClientSemver(n.in), n.out) << n.in.value_or("(none)");
  // These two lines hold only while the installed version is 2.8.2, so they must move with the
  // app's version. An unreadable minimum does not count as unmet.
  EXPECT_TRUE(isInstalledBelowMin("2.8.3"));
  EXPECT_FALSE(isInstalledBelowMin("2.8.2"));
  EXPECT_FALSE(isInstalledBelowMin("garbage"));
  // A minor of 100 reaches the next major, so two different versions can share one build number.
  EXPECT_EQ(appBuildNumberFromSemver("2.100.0"), appBuildNumberFromSemver("3.0.0"));
}

// Builds the exception a refused API call would raise. Just the status and body matter to the
// cutoff rules, so the request stays default.
ApiException failureWith(int status, nlohmann::json body) {
  platform::http::Response r;
  r.status = status;
  r.data = std::move(body);
  return ApiException(platform::http::Request{}, r, platform::http::FailureKind::badResponse, "refused");
}

TEST(ClientCutoffRules, ReadsTheMinimumOfAnUpdateDemand) {
  struct Case {
    int status;
    nlohmann::json body;
    // A minimum is read only from a 426. A code, when present, must be CLIENT_UPDATE_REQUIRED;
    // without one, minClientVersion alone is enough and is normalised, so "v9.1.0" gives "9.1.0".
    std::optional<std::string> min;
  } cases[] = {
      {426, {{"code", "CLIENT_UPDATE_REQUIRED"}, {"minClientVersion", "9.0.0"}}, "9.0.0"},
      {426, {{"code", "OTHER"}, {"minClientVersion", "9.0.0"}}, std::nullopt},
      {426, {{"minClientVersion", "v9.1.0"}}, "9.1.0"},
      {426, {{"error", "update"}}, std::nullopt},
      {426, "not an object", std::nullopt},
      {400, {{"minClientVersion", "9.0.0"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMinFromUpdateRequiredError(failureWith(c.status, c.body)), c.min) << c.body;
}

class ClientCutoffTest : public ::testing::Test {
 protected:
  // Set before any test reads the cutoff, so that the container never builds with the session
  // starting by itself.
  void SetUp() override {
    setInput(container_, sessionEnvironmentProvider, SessionEnvironment{.startOnBuild = false});
  }
  ClientCutoffNotifier& cutoff() { return platform::state::notifierOf(container_, clientCutoffProvider); }
  const ClientCutoffState& state() { return container_.read(clientCutoffProvider); }
  std::optional<std::string> pref() { return prefs_.prefs().getString(kClientCutoffPrefKey); }

  // Order matters: prefs_ is initialised from dir_.path(), and destruction runs in reverse, so the
  // container goes first and the directory last.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer container_;
};

TEST_F(ClientCutoffTest, AnUpdateDemandClosesTheGateAndIsRemembered) {
  // Called to build the notifier. The reporting function below takes no container, so the notifier
  // has to exist before a failure is reported.
  cutoff();
  notifyClientCutoffFromApiError(failureWith(426, {{"code", "OTHER"}, {"minClientVersion", "9.0.0"}}));
  EXPECT_FALSE(state().active);
  notifyClientCutoffFromApiError(failureWith(426, {{"code", "CLIENT_UPDATE_REQUIRED"}, {"minClientVersion", "9.0.0"}}));
  EXPECT_EQ(state(), (ClientCutoffState{true, "9.0.0"}));
  EXPECT_EQ(pref(), "9.0.0");
  // A 426 without a usable minimum changes nothing; a satisfied minimum opens the gate again.
  notifyClientCutoffFromApiError(failureWith(426, {{"error", "update"}}));
  EXPECT_TRUE(state().active);
  // A met minimum stays in the state but leaves the preferences: with 2.8.2 installed, "2.8.2"
  // opens the gate and nothing is kept for the next start.
  cutoff().applyMinClientVersion("2.8.2");
  EXPECT_EQ(state(), (ClientCutoffState{false, "2.8.2"}));
  EXPECT_EQ(pref(), std::nullopt);
  // Closes the gate again first, so that the following nullopt has an active state and a stored
  // value to clear.
  cutoff().applyMinClientVersion("9.0.0");
  cutoff().applyMinClientVersion(std::nullopt);
  EXPECT_EQ(state(), ClientCutoffState{});
  EXPECT_EQ(pref(), std::nullopt);
}

TEST_F(ClientCutoffTest, RememberedMinimumIsRestoredAtStart) {
  struct Case {
    const char* stored;
    ClientCutoffState expected;
    // An unmet minimum stays stored and a met one is erased. Unreadable text is ignored and left
    // in place, with the state at its default.
    std::optional<std::string> prefAfter;
  } cases[] = {
      {"9.0.0", {true, "9.0.0"}, "9.0.0"},
      {"2.8.0", {false, "2.8.0"}, std::nullopt},  // already met after an update
      {"nonsense", {}, "nonsense"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Written before the container exists, since the restore under test happens when the provider
    // is first read.
    prefs_.prefs().setString(kClientCutoffPrefKey, c.stored);
    // A new container for each case plays the part of a new start, while the preferences are
    // shared with the fixture.
    platform::state::ProviderContainer fresh;
    setInput(fresh, sessionEnvironmentProvider, SessionEnvironment{.startOnBuild = false});
    // This first read only triggers the build; the state is compared after the main context has
    // run whatever the build queued there.
    fresh.read(clientCutoffProvider);
    platform::drainMainContext();
    EXPECT_EQ(fresh.read(clientCutoffProvider), c.expected);
    EXPECT_EQ(pref(), c.prefAfter);
    // Ends this case's notifier before the next case stores its value and builds another.
    fresh.dispose();
  }
}

}  // namespace
