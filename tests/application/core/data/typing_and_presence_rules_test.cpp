// Fake-clock tables for typing expiry and pending-decryption marks; the presence visibility rule.
#include <gtest/gtest.h>

#include "application/core/data/pending_incoming_decrypt_notifier.h"
#include "application/core/common/presence_visibility.h"
#include "application/core/data/typing_notifier.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Checks three separate pieces: typing notices, marks for messages awaiting decryption, and the
// rule for who sees whose presence. In the first two, calls go into a notifier, the fake clock
// moves to just before or exactly onto a limit, and the result is read back through the whole map
// or the view of one conversation. The presence part calls plain functions on hand-made users and
// needs neither clock nor container. This helper builds the payload for most of the typing tests.
json notice(const char* user, bool typing) { return {{"conversationId", "c1"}, {"userId", user}, {"typing", typing}}; }

TEST(TypingState, NoticesExpireOnTheirOwn) {
  struct Step {
    std::chrono::milliseconds at;  // since the start
    enum { start, stop, clear, check } what;
    bool typingAfter;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A start lasts 28 s and a later start counts anew, so one at 20 s ends at 48 s. A stop cuts the
  // rest to 2 s: given at 1 s, it ends the typing at 3 s instead of 28 s. A clear ends it at once,
  // and the timer of the earlier stop must not bring it back or fail when its time comes.
  const std::vector<Case> cases = {
      {"start then nothing", {{0s, Step::start, true}, {27999ms, Step::check, true}, {28s, Step::check, false}}},
      {"stop 1 s later keeps 2 s more",
       {{0s, Step::start, true}, {1s, Step::stop, true}, {2999ms, Step::check, true}, {3s, Step::check, false}}},
      {"second start restarts the wait",
       {{0s, Step::start, true}, {20s, Step::start, true}, {47999ms, Step::check, true}, {48s, Step::check, false}}},
      {"clear during the stop grace",
       {{0s, Step::start, true}, {1s, Step::stop, true}, {1500ms, Step::clear, false}, {5s, Step::check, false}}},
      {"stop from not typing only starts a timer", {{0s, Step::stop, false}, {3s, Step::check, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedFakeClock clock;
    platform::state::ProviderContainer container;
    auto& n = platform::state::notifierOf(container, vantrel::typingProvider);
    std::chrono::milliseconds now{0};
    for (const auto& s : c.steps) {
      clock.advance(s.at - now);
      now = s.at;
      if (s.what == Step::start) n.onTyping(notice("u2", true));
      if (s.what == Step::stop) n.onTyping(notice("u2", false));
      if (s.what == Step::clear) n.clearUser("c1", "u2");
      // Reads the view of one conversation, where a user who is not typing is absent rather than
      // stored with a false flag.
      EXPECT_EQ(container.read(vantrel::typingForConversationProvider("c1")).count("u2"), s.typingAfter ? 1u : 0u)
          << "at " << s.at.count() << " ms";
    }
  }
}

TEST(TypingState, IncompleteNoticesAndUnknownConversations) {
  platform::ScopedFakeClock clock;
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::typingProvider);
  // This notice lacks the user and the next one the conversation. Neither may create an entry.
  n.onTyping({{"conversationId", "c1"}, {"typing", true}});
  n.onTyping({{"userId", "u2"}, {"typing", true}});
  EXPECT_TRUE(container.read(vantrel::typingProvider).empty());
  // Asking about a conversation that never had a notice gives an empty set, not an error.
  EXPECT_TRUE(container.read(vantrel::typingForConversationProvider("never")).empty());
  n.onTyping({{"conversationId", "c1"}, {"userId", "u2"}, {"typing", "yes"}});  // not true: a stop
  EXPECT_TRUE(container.read(vantrel::typingProvider).empty());
  // An emptied conversation leaves no entry behind, by clear and by expiry alike.
  n.onTyping(notice("u2", true));
  ASSERT_EQ(container.read(vantrel::typingProvider).count("c1"), 1u);
  n.clearUser("c1", "u2");
  EXPECT_EQ(container.read(vantrel::typingProvider).count("c1"), 0u);
  n.onTyping(notice("u2", true));
  n.onTyping(notice("u2", false));
  clock.advance(vantrel::TypingNotifier::kStopGrace);
  // Checks the whole map, so a leftover key with an empty set of users would fail here.
  EXPECT_TRUE(container.read(vantrel::typingProvider).empty());
}

// Many distinct pairs: each notice changes one entry in place, and expiry leaves nothing behind.
TEST(TypingState, ManyPairsUpdateInPlaceAndExpireToNothing) {
  platform::ScopedFakeClock clock;
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::typingProvider);
  // Taken before the first notice. If an update replaced the map with a copy, the address compared
  // below would differ.
  const auto* before = &container.read(vantrel::typingProvider).map();
  // 2000 users spread over 500 conversations give 4 in each: c7 gets u7, u507, u1007 and u1507.
  for (int i = 0; i < 2000; ++i)
    n.onTyping({{"conversationId", "c" + std::to_string(i % 500)}, {"userId", "u" + std::to_string(i)}, {"typing", true}});
  const auto& typing = container.read(vantrel::typingProvider);
  EXPECT_EQ(&typing.map(), before) << "the map is changed in place, not copied";
  EXPECT_EQ(typing.size(), 500u);
  EXPECT_EQ(container.read(vantrel::typingForConversationProvider("c7")).size(), 4u);
  // The clock stood still during the loop, so all the notices reach their expiry in this one step.
  clock.advance(vantrel::TypingNotifier::kTypingExpiry);
  EXPECT_TRUE(container.read(vantrel::typingProvider).empty());
  EXPECT_TRUE(container.read(vantrel::typingForConversationProvider("c7")).empty());
}

TEST(PendingIncomingDecrypt, MarksReleaseThemselvesAfter15s) {
  platform::ScopedFakeClock clock;
  platform::state::ProviderContainer container;
  auto& n = platform::state::notifierOf(container, vantrel::pendingIncomingDecryptProvider);
  int publishes = 0;
  auto sub = container.listen(vantrel::pendingIncomingDecryptProvider, [&](const auto*, const auto&) { ++publishes; });

  n.hold("c1", "u2");
  clock.advance(10s);
  n.hold("c1", "u2");  // restarts the wait
  // The second hold at 10 s moves the end from 15 s to 25 s. The mark is still there at 24999 ms
  // and gone 1 ms later.
  clock.advance(14999ms);
  EXPECT_EQ(container.read(vantrel::pendingIncomingDecryptForConversationProvider("c1")).count("u2"), 1u);
  clock.advance(1ms);
  EXPECT_EQ(container.read(vantrel::pendingIncomingDecryptProvider).count("c1"), 0u);  // entry gone

  // The holds and the expiry above may already have published, so the comparison starts from the
  // current count.
  const int before = publishes;
  n.release("c1", "u2");  // not held: nothing published
  EXPECT_EQ(publishes, before);

  n.hold("c1", "u2");
  n.hold("c1", "u3");
  n.release("c1", "u2");
  // Releasing one of two users keeps the conversation's entry for the other. The last release
  // removes the entry itself.
  EXPECT_EQ(container.read(vantrel::pendingIncomingDecryptProvider).at("c1").size(), 1u);
  n.release("c1", "u3");
  EXPECT_EQ(container.read(vantrel::pendingIncomingDecryptProvider).count("c1"), 0u);
  // A release must cancel the timer of its hold as well. One left running would still be pending
  // here, as the clock has not moved since the holds.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Fills in all the presence fields that the test checks, so a field found empty after masking was
// emptied by the mask.
vantrel::AppUser person(const char* id, const char* role = "user", bool bot = false) {
  vantrel::AppUser u;
  u.id = id;
  u.role = role;
  u.isBot = bot;
  u.online = true;
  u.lastSeenAt = vantrel::nowTimestamp();
  u.batteryPercent = 50;
  u.inCar = true;
  return u;
}

TEST(PresenceVisibility, WhoSeesWhom) {
  struct Case {
    const char* name;
    bool connected;
    vantrel::AppUser viewer, subject;
    bool visible;
  };
  // Without a connection, an admin sees another admin but not an ordinary user, so the viewer's
  // role alone is not enough. A bot is visible without a connection, and so is the viewer's own
  // record, recognised here by the equal id "a".
  const std::vector<Case> cases = {
      {"connected ordinary user", true, person("a"), person("b"), true},
      {"unconnected ordinary user", false, person("a"), person("b"), false},
      {"unconnected admins", false, person("a", "admin"), person("b", "admin"), true},
      {"admin viewer, ordinary subject", false, person("a", "admin"), person("b"), false},
      {"bot", false, person("a"), person("b", "user", true), true},
      {"oneself", false, person("a"), person("a"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vantrel::canSeeUserPresence(c.connected, c.viewer, c.subject), c.visible);
    // Masking must agree with the rule above: for a hidden subject the flags turn false and the
    // optional values become empty, and for a visible one they all stay.
    auto masked = vantrel::maskPresenceForViewer(c.connected, c.viewer, c.subject);
    EXPECT_EQ(masked.online, c.visible);
    EXPECT_EQ(masked.lastSeenAt.has_value(), c.visible);
    EXPECT_EQ(masked.batteryPercent.has_value(), c.visible);
    EXPECT_EQ(masked.inCar, c.visible);
  }
}

}  // namespace
