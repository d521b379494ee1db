// The three event-driven banner states.
#include <gtest/gtest.h>

#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/orlaine_server_activity_notifier.h"
#include "application/core/data/pending_e2e_link_show_notifier.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

using nlohmann::json;
using vantrel::DeployWarning;
using vantrel::DeployWarningPhase;

namespace {

// The rows differ in one rule each. The string "true" does not count as active, an unknown phase
// name such as "done" falls back to pending, and "  v2 is up " comes back trimmed as "v2 is up".
TEST(DeployWarning, PayloadRules) {
  struct Case {
    json payload;
    bool active;
    DeployWarningPhase phase;
    std::optional<std::string> detail;
  };
  const std::vector<Case> cases = {
      {{{"active", true}}, true, DeployWarningPhase::pending, std::nullopt},
      {{{"active", "true"}}, false, DeployWarningPhase::pending, std::nullopt},
      {{{"active", true}, {"phase", "done"}}, true, DeployWarningPhase::pending, std::nullopt},
      {{{"active", true}, {"phase", "success"}, {"detail", "  v2 is up "}}, true, DeployWarningPhase::success, "v2 is up"},
      {{{"active", false}, {"phase", 7}}, false, DeployWarningPhase::pending, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto w = DeployWarning::fromPayload(c.payload);
    EXPECT_EQ(w.active, c.active);
    EXPECT_EQ(w.phase, c.phase);
    EXPECT_EQ(w.detail, c.detail);
  }
  // The last row has the same numeric phase and parses, because it is inactive. With active true
  // the number is rejected by an exception, so an unknown name is tolerated but a wrong type is
  // not.
  EXPECT_THROW(DeployWarning::fromPayload({{"active", true}, {"phase", 7}}), std::invalid_argument);
}

TEST(DeployWarning, AppliedAfterTheFrame) {
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::deployWarningProvider);
  n.onEvent({{"active", true}});
  // onEvent only queues the change. A read straight after it still sees the old state, and the new
  // one shows once the main context has run its queued work.
  EXPECT_FALSE(container.read(vantrel::deployWarningProvider).active);
  platform::drainMainContext();
  EXPECT_TRUE(container.read(vantrel::deployWarningProvider).active);
}

TEST(PendingE2eLinkShow, EveryRequestGetsANewNumber) {
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::pendingE2eLinkShowProvider);
  std::vector<int> seen;
  // The listener leaves out the empty value, so clear() adds nothing to `seen` and the vector
  // holds just the numbers handed out.
  auto sub = container.listen(vantrel::pendingE2eLinkShowProvider,
                              [&](const auto*, const std::optional<int>& v) { if (v) seen.push_back(*v); });
  n.onEvent();
  n.onEvent();
  platform::drainMainContext();
  // Clearing empties the value but not the count behind it: the two requests before gave 1 and 2,
  // and the next one gives 3. Starting over at 1 would make a new request look like an old one.
  n.clear();
  EXPECT_FALSE(container.read(vantrel::pendingE2eLinkShowProvider).has_value());
  n.onEvent();
  platform::drainMainContext();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(OrlaineServerActivity, EntriesPerConversation) {
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::orlaineServerActivityProvider);
  // A category other than "server" adds no entry, although the rest of the payload is complete.
  n.onEvent({{"category", "chat"}, {"conversationId", "c1"}, {"active", true}});
  EXPECT_TRUE(container.read(vantrel::orlaineServerActivityProvider).empty());
  // Texts are trimmed before they are stored, so a title of three blanks becomes an empty string
  // and " x " becomes "x". The entry can be read at once, without draining the main context.
  n.onEvent({{"category", "server"}, {"conversationId", "c1"}, {"active", true}, {"title", "   "}, {"detail", " x "}});
  const auto& map = container.read(vantrel::orlaineServerActivityProvider);
  ASSERT_EQ(map.count("c1"), 1u);
  EXPECT_EQ(map.at("c1").title, "");
  EXPECT_EQ(map.at("c1").detail, "x");
  EXPECT_THROW(n.onEvent({{"category", "server"}, {"conversationId", 5}, {"active", true}}), std::invalid_argument);
  n.onEvent({{"category", "server"}, {"conversationId", "c2"}, {"active", false}});  // no entry: unchanged
  n.onEvent({{"category", "server"}, {"conversationId", "c1"}, {"active", false}});
  EXPECT_TRUE(container.read(vantrel::orlaineServerActivityProvider).empty());
}

// An activity whose end never arrives goes by itself; every renewal starts its wait again.
TEST(OrlaineServerActivity, EntriesExpireWithoutARenewal) {
  using namespace std::chrono_literals;
  // Declared before the container, the fake clock is destroyed after it, so timers set by the
  // entries never outlive the clock they run on.
  platform::ScopedFakeClock clock;
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::orlaineServerActivityProvider);
  const json start = {{"category", "server"}, {"conversationId", "c1"}, {"active", true}, {"title", "Indexing"}};
  n.onEvent(start);
  n.onEvent({{"category", "server"}, {"conversationId", "c2"}, {"active", true}});
  clock.advance(9min);
  n.onEvent(start);  // renewed
  // Both entries start at 0:00 and c1 is renewed at 9:00. The clock now stands at 10:01, which
  // puts c2 past its ten minutes while c1 has waited only 1:01.
  clock.advance(1min + 1s);
  const auto& map = container.read(vantrel::orlaineServerActivityProvider);
  EXPECT_EQ(map.count("c1"), 1u) << "renewed a minute ago";
  EXPECT_EQ(map.count("c2"), 0u) << "ten minutes without a word";
  // This brings the clock to 19:01, ten minutes and one second after the renewal of c1.
  clock.advance(9min);
  EXPECT_TRUE(container.read(vantrel::orlaineServerActivityProvider).empty());
  // An ended activity leaves no timer behind to end a later one early.
  n.onEvent(start);
  n.onEvent({{"category", "server"}, {"conversationId", "c1"}, {"active", false}});
  n.onEvent(start);
  clock.advance(9min);
  EXPECT_EQ(container.read(vantrel::orlaineServerActivityProvider).count("c1"), 1u);
  // c1 is still listed here, so the container is disposed of while that entry's wait is running
  // and the fake clock is in place.
  container.dispose();
}

}  // namespace
