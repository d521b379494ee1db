// The people order and the decision chain of a tap on a person.
#include <gtest/gtest.h>

#include "application/core/home/people_rules.h"

using namespace vantrel;

namespace {

// The defaults describe an ordinary person: no bot, offline, active, with the user role. Each test
// then names only what departs from that.
AppUser user(const char* id, const char* name, bool bot = false, bool online = false, bool active = true,
             const char* role = "user") {
  AppUser u;
  u.id = id;
  u.displayName = name;
  u.isBot = bot;
  u.online = online;
  u.isActive = active;
  u.role = role;
  return u;
}

// Comparing ids alone keeps order checks readable and free of the other user fields.
std::vector<std::string> ids(const std::vector<AppUser>& users) {
  std::vector<std::string> out;
  for (const auto& u : users) out.push_back(u.id);
  return out;
}

}  // namespace

// Me and inactive users are dropped first, even when online. Then bots lead, online people follow,
// and the rest sort by name. By code units Bea and Carl come before bea, and zed is last although
// it stands second in the input.
TEST(PeopleRules, BotsThenOnlineThenNamesWithoutMeAndInactiveUsers) {
  const std::vector<AppUser> users = {
      user("me", "Aaron", false, true),     user("z", "zed"),
      user("b", "Bea"),                     user("o", "Zoe", false, true),
      user("bot", "Orlaine", true),         user("gone", "Abe", false, true, false),
      user("c", "Carl"),                    user("B", "bea"),
  };
  // Code-unit order: capitals before small letters.
  EXPECT_EQ(ids(sortedActivePeople(users, "me")), (std::vector<std::string>{"bot", "o", "b", "c", "B", "z"}));
  // hasActivePeople answers whether that list has anyone, without making it.
  const std::vector<std::vector<AppUser>> lists = {
      users, {}, {user("me", "Me")}, {user("me", "Me"), user("gone", "Abe", false, true, false)}, {user("z", "zed")}};
  // The shortcut must agree with the full list on every input, including lists that hold only me
  // or only me and an inactive user.
  for (const auto& list : lists) EXPECT_EQ(hasActivePeople(list, "me"), !sortedActivePeople(list, "me").empty());
  EXPECT_TRUE(sortedActivePeople({}, "me").empty());
  EXPECT_TRUE(sortedActivePeople({user("me", "Me")}, "me").empty());
}

TEST(PeopleRules, FirstName) {
  EXPECT_EQ(firstNameOf("Demo Two"), "Demo");
  EXPECT_EQ(firstNameOf("Cher"), "Cher");
  // The name is cut at the first space, so a leading space leaves an empty first name; callers
  // need to expect that.
  EXPECT_EQ(firstNameOf(" Leading"), "");
  EXPECT_EQ(firstNameOf(""), "");
}

// The checks run in order: no signed-in user or a tap on myself does nothing, even when marked
// connected. A bot, an admin tapping another admin, or a connected person opens the chat. Everyone
// else leads to asking for the link state, including an admin tapping an ordinary user and a user
// tapping an admin.
TEST(PeopleRules, TapDecisionChain) {
  const auto me = user("me", "Me");
  const auto admin = user("me", "Me", false, false, true, "admin");
  struct Case {
    std::optional<AppUser> me;
    AppUser person;
    bool connected;
    PersonTapStart expected;
  } cases[] = {
      {std::nullopt, user("x", "X"), true, PersonTapStart::nothing},
      {me, user("me", "Me"), true, PersonTapStart::nothing},
      {me, user("bot", "Bot", true), false, PersonTapStart::openChat},
      {admin, user("a2", "Other admin", false, false, true, "admin"), false, PersonTapStart::openChat},
      {me, user("a2", "Other admin", false, false, true, "admin"), false, PersonTapStart::askLinkState},
      {admin, user("x", "X"), false, PersonTapStart::askLinkState},
      {me, user("x", "X"), true, PersonTapStart::openChat},
      {me, user("x", "X"), false, PersonTapStart::askLinkState},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decidePersonTap(c.me, c.person, c.connected), c.expected) << c.person.displayName;
  }
}

// The connected flag is looked at before the status text. An incoming request can be answered only
// with a connection id, so a missing and an empty id both end in missingConnection. Statuses
// without a rule of their own, such as blocked, fall through to the request dialog.
TEST(PeopleRules, LinkStateSteps) {
  auto st = [](const char* status, bool connected, std::optional<std::string> id) {
    LinkState s;
    s.status = status;
    s.connected = connected;
    s.connectionId = std::move(id);
    return s;
  };
  struct Case {
    LinkState state;
    LinkStateStep step;
  } cases[] = {
      {st("accepted", true, "k1"), LinkStateStep::openChat},
      {st("pending_incoming", true, "k1"), LinkStateStep::openChat},  // connected wins
      {st("pending_incoming", false, "k1"), LinkStateStep::answerIncoming},
      {st("pending_incoming", false, std::nullopt), LinkStateStep::missingConnection},
      {st("pending_incoming", false, ""), LinkStateStep::missingConnection},
      {st("pending_outgoing", false, "k1"), LinkStateStep::alreadyRequested},
      {st("declined", false, "k1"), LinkStateStep::askAgain},
      {st("none", false, std::nullopt), LinkStateStep::requestDialog},
      {st("blocked", false, std::nullopt), LinkStateStep::requestDialog},
  };
  for (const auto& c : cases) EXPECT_EQ(linkStateStep(c.state), c.step) << c.state.status;
}

// The strip changes with the number of people: nobody gives no strip, one is centred, two to four
// share the width, and five or more scroll.
TEST(PeopleRules, StripAndBrickLayouts) {
  EXPECT_EQ(mobilePeopleRowLayout(0), MobilePeopleRowLayout::none);
  EXPECT_EQ(mobilePeopleRowLayout(1), MobilePeopleRowLayout::centred);
  EXPECT_EQ(mobilePeopleRowLayout(2), MobilePeopleRowLayout::shared);
  EXPECT_EQ(mobilePeopleRowLayout(4), MobilePeopleRowLayout::shared);
  EXPECT_EQ(mobilePeopleRowLayout(5), MobilePeopleRowLayout::scrolling);

  // Three people fit in a row. The first row starts at 20; the second is shifted by half a cell,
  // 20 + 100 / 2 = 70. It is not centred, which would put its single cell at 120.
  const auto rows = brickGridRows(4, 340);  // cell (340 - 40) / 3 = 100
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].people, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(rows[0].leftInset, 20);
  EXPECT_EQ(rows[1].people, (std::vector<std::size_t>{3}));
  EXPECT_DOUBLE_EQ(rows[1].leftInset, 70);
  EXPECT_TRUE(brickGridRows(0, 340).empty());
}
