// The group page's derived view: shown name, admin, members as the users list knows them, sorted
// by character codes, candidates, the member subtitles and who gets a remove button.
#include <gtest/gtest.h>

#include "application/core/home/group_info_rules.h"

using namespace vantrel;

namespace {

// Builds users and group conversations by hand and checks the view that the group page derives
// from them. groupInfoViewFor combines the conversation's id lists with the known users, and the
// remove-button rule then works on that view, so the second test makes one view as an admin and
// one as a plain member. Nothing is stored between tests. Active and non-bot are the defaults, so
// a row names just what differs.
AppUser user(const char* id, const char* name, bool active = true, bool bot = false) {
  AppUser u;
  u.id = id;
  u.displayName = name;
  u.isActive = active;
  u.isBot = bot;
  return u;
}

// Admins are a separate id list and are not added to the members, so callers name an admin in
// both. A missing name and an empty one can both be built, and both must fall back to the given
// default.
Conversation group(std::vector<std::string> members, std::vector<std::string> admins,
                   std::optional<std::string> name = std::nullopt) {
  Conversation c;
  c.id = "g1";
  c.type = "group";
  c.members = std::move(members);
  c.admins = std::move(admins);
  c.name = std::move(name);
  return c;
}

std::vector<std::string> namesOf(const std::vector<AppUser>& users) {
  std::vector<std::string> out;
  for (const auto& u : users) out.push_back(u.displayName);
  return out;
}

}  // namespace

TEST(GroupInfoRules, MembersCandidatesAndAdmin) {
  // The order matters: candidates are expected in the order of this list, while members are
  // sorted. "Old" is inactive and in no group, so it must never turn up as a candidate.
  const std::vector<AppUser> users = {user("me", "mia"),       user("b", "Bob"),         user("c", "alice"),
                                      user("d", "Zed", false), user("e", "Robo", true, true), user("f", "Old", false),
                                      user("g", "Gus")};
  struct Case {
    Conversation conversation;
    std::string me;
    std::string shown;
    bool admin;
    std::vector<std::string> members;
    std::vector<std::string> candidates;
  } cases[] = {
      // Capitals sort before small letters; an inactive member is still a member; "x" is unknown.
      {group({"me", "b", "c", "d", "x"}, {"me"}, "Walkers"), "me", "Walkers", true, {"Bob", "Zed", "alice", "mia"},
       {"Robo", "Gus"}},
      {group({"me", "b"}, {"b"}), "me", "Group", false, {"Bob", "mia"}, {"alice", "Robo", "Gus"}},
      {group({"me", "b"}, {"b"}, ""), "me", "Group", false, {"Bob", "mia"}, {"alice", "Robo", "Gus"}},
      // Every active user is a member: no candidates.
      {group({"me", "b", "c", "e", "g"}, {"me"}), "me", "Group", true, {"Bob", "Gus", "Robo", "alice", "mia"}, {}},
      {group({"me"}, {"me"}), "", "Group", false, {"mia"}, {"Bob", "alice", "Robo", "Gus"}},
  };
  for (const auto& c : cases) {
    const auto view = groupInfoViewFor(c.conversation, c.me, users, "Group");
    EXPECT_EQ(view.shownName, c.shown);
    EXPECT_EQ(view.iAmAdmin, c.admin);
    EXPECT_EQ(namesOf(view.members), c.members);
    EXPECT_EQ(namesOf(view.candidates), c.candidates);
  }
}

TEST(GroupInfoRules, SubtitlesAndRemoveButtons) {
  const auto g = group({"me", "a2", "bot", "m"}, {"me", "a2"});
  // The admin role comes from the conversation's list, the bot role from the user's own flag.
  EXPECT_EQ(groupMemberRole(g, user("a2", "A")), GroupMemberRole::admin);
  EXPECT_EQ(groupMemberRole(g, user("bot", "R", true, true)), GroupMemberRole::bot);
  EXPECT_EQ(groupMemberRole(g, user("m", "M")), GroupMemberRole::member);
  const std::vector<AppUser> users = {user("me", "Me"), user("a2", "A"), user("m", "M")};
  const auto asAdmin = groupInfoViewFor(g, "me", users, "Group");
  EXPECT_FALSE(groupMemberRemovable(asAdmin, user("me", "Me"), "me")) << "not my own row";
  EXPECT_TRUE(groupMemberRemovable(asAdmin, user("a2", "A"), "me")) << "another admin can be removed";
  EXPECT_TRUE(groupMemberRemovable(asAdmin, user("m", "M"), "me"));
  // The same rows seen by someone who is not an admin: the button is refused because of the
  // viewer, not the row.
  const auto asMember = groupInfoViewFor(g, "m", users, "Group");
  EXPECT_FALSE(groupMemberRemovable(asMember, user("me", "Me"), "m"));
  // The page carries the bare conversation id as its argument.
  EXPECT_EQ(groupInfoPage("g1"), (AppPage{"GroupInfoScreen", "g1"}));
}
