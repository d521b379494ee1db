// The devserver's people, connection and group calls, with the access rules the client also
// applies enforced on the server: direct chats need a bot, two admins or an accepted connection;
// group changes need a group admin; members may leave.
#include <string>

#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

using nlohmann::json;

// Checks the calls over HTTP against one DevServer that the whole suite shares, so accounts,
// connections and chats made by one test are still there in the next. A test signs people in
// through account(), then uses server_->call where a failure should end it with an exception, and
// send() where the status itself is under test. Because of the shared state, people whose
// connections matter have addresses of their own, while demo1 and demo2 come back in several
// tests.
class HomeApiContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::DevServer();
    server_->start();
  }
  // Clearing the pointer after the delete leaves no dangling address behind, and a repeated run of
  // the suite assigns a new server.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  struct Account {
    std::string token;
    std::string id;
  };
  // Creates the account if needed and signs it in, so it can be called again for the same address
  // within the suite. The extra fields are taken by value because the email and name are written
  // into them.
  static Account account(const std::string& email, json extra = json::object()) {
    extra["email"] = email;
    extra.emplace("displayName", email.substr(0, email.find('@')));
    try {
      server_->call("POST", "/api/dev/users", extra);
    } catch (const platform::http::RequestFailure& f) {
      // A 409 counts as an account that already exists, and the login below goes on with it. A
      // failure without a status does not equal 409 either, so it is thrown on.
      if (f.status() != 409) throw;
    }
    auto s = server_->login(email);
    return {s["accessToken"], s["user"]["id"]};
  }
  // The status of a call (200 for success) and its body.
  static std::pair<int, json> send(const std::string& method, const std::string& path, const json& body,
                                   const std::string& token) {
    try {
      // Success is read from the absence of an exception, so any answer that does not throw is
      // reported as 200.
      return {200, server_->call(method, path, body, token)};
    } catch (const platform::http::RequestFailure& f) {
      // Status 0 stands for a failure that carries no HTTP status; without a response the body is
      // null.
      return {f.status().value_or(0), f.response ? f.response->data : json()};
    }
  }
  static json conversationsOf(const Account& a) {
    return server_->call("GET", "/api/conversations", nullptr, a.token)["conversations"];
  }
  // Tells only whether the server returns the conversation to this account. One hidden by
  // delete-for-me is still returned, with a flag, so it counts as listed here.
  static bool lists(const Account& a, const std::string& id) {
    for (const auto& c : conversationsOf(a))
      if (c["id"] == id) return true;
    return false;
  }

  static testsupport::DevServer* server_;
};
testsupport::DevServer* HomeApiContract::server_ = nullptr;

TEST_F(HomeApiContract, DirectChatsNeedABotTwoAdminsOrAnAcceptedConnection) {
  // No role is passed, yet the checks below rely on this account being an administrator: it may
  // open a chat with boss but not with ann.
  const auto admin = account("demo1@example.com");
  const auto ann = account("ann@example.com");
  const auto ben = account("ben@example.com");
  const auto bot = account("helper@example.com", {{"isBot", true}, {"displayName", "Helper"}});
  const auto boss = account("boss@example.com", {{"role", "admin"}});
  // Made without account(), which would also sign in. A 409 is not caught here, so the address
  // must be new to the shared server.
  server_->call("POST", "/api/dev/users", {{"email", "off@example.com"}, {"isActive", false}});
  std::string offId;
  // The json(...) copy keeps the array alive for the loop; ranging over the element of the
  // temporary result directly would leave a dangling reference.
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, ann.token)["users"]))
    if (u["email"] == "off@example.com") offId = u["id"];

  auto open = [&](const Account& from, const std::string& to) {
    return send("POST", "/api/conversations/direct", {{"userId", to}}, from.token);
  };
  EXPECT_EQ(open(ann, ben.id).first, 403);
  EXPECT_EQ(open(ann, ben.id).second["error"], "You need to be connected with this person first.");
  EXPECT_EQ(open(admin, ann.id).first, 403) << "one admin alone is not enough";
  EXPECT_EQ(open(ann, bot.id).first, 200);
  EXPECT_EQ(open(admin, boss.id).first, 200);
  // An inactive person is refused with 403, while an id that belongs to nobody gives 404 below.
  EXPECT_EQ(open(ann, offId).first, 403);
  EXPECT_EQ(open(ann, "u_missing").first, 404);

  // Request, accept: now they may talk, from either side.
  const auto req = server_->call("POST", "/api/connections/request", {{"userId", ben.id}}, ann.token);
  const std::string kid = req["connection"]["id"];
  EXPECT_EQ(send("POST", "/api/connections/" + kid + "/accept", json::object(), ann.token).first, 403)
      << "the requester cannot accept";
  // The status is told from the caller's side, so ben sees an incoming request. It also shows that
  // ann's refused accept left the request pending.
  EXPECT_EQ(server_->call("GET", "/api/connections/status/" + ann.id, nullptr, ben.token)["status"],
            "pending_incoming");
  server_->call("POST", "/api/connections/" + kid + "/accept", json::object(), ben.token);
  const auto opened = open(ben, ann.id);
  // Stops the test here on failure, since the next check reads the conversation out of this body.
  ASSERT_EQ(opened.first, 200);
  // Opening the same pair from the other side gives back the existing conversation, not a second
  // one.
  EXPECT_EQ(open(ann, ben.id).second["conversation"]["id"], opened.second["conversation"]["id"]);
}

TEST_F(HomeApiContract, ARequestCanBeCancelledOnlyByItsSenderWhilePending) {
  const auto cara = account("cara@example.com");
  const auto dan = account("dan@example.com");
  const auto req = server_->call("POST", "/api/connections/request", {{"userId", dan.id}}, cara.token);
  const std::string kid = req["connection"]["id"];
  // The receiver gets 404 for a cancel, not the 403 that a requester gets for trying to accept.
  EXPECT_EQ(send("POST", "/api/connections/" + kid + "/cancel", json::object(), dan.token).first, 404);
  EXPECT_EQ(send("POST", "/api/connections/" + kid + "/cancel", json::object(), cara.token).first, 200);
  EXPECT_EQ(server_->call("GET", "/api/connections/status/" + dan.id, nullptr, cara.token)["status"], "none");
  // Declined, then asked again.
  const auto again = server_->call("POST", "/api/connections/request", {{"userId", dan.id}}, cara.token);
  server_->call("POST", "/api/connections/" + std::string(again["connection"]["id"]) + "/decline",
                {{"silent", true}}, dan.token);
  // The sender sees the refusal even though it was sent with silent set.
  EXPECT_EQ(server_->call("GET", "/api/connections/status/" + dan.id, nullptr, cara.token)["status"], "declined");
  // A declined request does not block a new one between the same two people.
  EXPECT_EQ(send("POST", "/api/connections/request", {{"userId", dan.id}}, cara.token).first, 200);
}

TEST_F(HomeApiContract, GroupsShowForEveryMemberAndOnlyAdminsChangeThem) {
  const auto owner = account("gina@example.com");
  const auto hal = account("hal@example.com");
  const auto ivy = account("ivy@example.com");
  const auto joe = account("joe@example.com");
  // A group needs at least one other member. json::array() is spelled out because empty braces
  // would not make a JSON array.
  EXPECT_EQ(send("POST", "/api/conversations/group", {{"name", "Walk"}, {"memberIds", json::array()}}, owner.token).first,
            400);
  const auto created =
      server_->call("POST", "/api/conversations/group", {{"name", "Walk"}, {"memberIds", {hal.id, ivy.id}}}, owner.token);
  const std::string gid = created["conversation"]["id"];
  // The owner is not in memberIds but is a member all the same, and acts as the group's admin
  // below.
  for (const auto* a : {&owner, &hal, &ivy}) EXPECT_TRUE(lists(*a, gid));
  EXPECT_FALSE(lists(joe, gid));

  // A member who is not an admin is refused every admin action.
  EXPECT_EQ(send("PATCH", "/api/conversations/" + gid, {{"name", "Mine"}}, hal.token).first, 403);
  EXPECT_EQ(send("POST", "/api/conversations/" + gid + "/members", {{"memberIds", {joe.id}}}, hal.token).first, 403);
  // Removing someone else needs an admin; the same call with one's own id is how a member leaves,
  // as ivy does later.
  EXPECT_EQ(send("DELETE", "/api/conversations/" + gid + "/members/" + ivy.id, nullptr, hal.token).first, 403);
  // An outsider gets 404 where a plain member gets 403, so the answer does not confirm that the
  // group exists.
  EXPECT_EQ(send("PATCH", "/api/conversations/" + gid, {{"name", "x"}}, joe.token).first, 404) << "not a member";

  // The admin renames, sets and removes the picture, adds and removes members.
  EXPECT_EQ(send("PATCH", "/api/conversations/" + gid, {{"name", "  "}}, owner.token).first, 400);
  auto renamed = server_->call("PATCH", "/api/conversations/" + gid, {{"name", "Evening walk"}}, owner.token);
  EXPECT_EQ(renamed["conversation"]["name"], "Evening walk");
  renamed = server_->call("PATCH", "/api/conversations/" + gid, {{"avatarUrl", "/api/media/files/x"}}, owner.token);
  EXPECT_EQ(renamed["conversation"]["avatarUrl"], "/api/media/files/x");
  // An empty string removes the picture, and it then reads as null, not as "".
  renamed = server_->call("PATCH", "/api/conversations/" + gid, {{"avatarUrl", ""}}, owner.token);
  EXPECT_TRUE(renamed["conversation"]["avatarUrl"].is_null());
  server_->call("POST", "/api/conversations/" + gid + "/members", {{"memberIds", {joe.id}}}, owner.token);
  EXPECT_TRUE(lists(joe, gid));
  server_->call("DELETE", "/api/conversations/" + gid + "/members/" + joe.id, nullptr, owner.token);
  EXPECT_FALSE(lists(joe, gid));

  // A member leaves; the last admin leaving hands the group to a member.
  server_->call("DELETE", "/api/conversations/" + gid + "/members/" + ivy.id, nullptr, ivy.token);
  EXPECT_FALSE(lists(ivy, gid));
  server_->call("DELETE", "/api/conversations/" + gid + "/members/" + owner.id, nullptr, owner.token);
  EXPECT_FALSE(lists(owner, gid));
  // With ivy and joe gone, hal is the one member left, so the admin list must be exactly his id.
  for (const auto& c : conversationsOf(hal)) {
    if (c["id"] == gid) {
      EXPECT_EQ(c["admins"], json::array({hal.id}));
    }
  }
  // The same kind of rename that gave hal 403 as a plain member now succeeds, so the handover
  // carries the actual right.
  EXPECT_EQ(send("PATCH", "/api/conversations/" + gid, {{"name", "Hal's"}}, hal.token).first, 200);

  // A direct chat is no group.
  const std::string direct = server_->call("POST", "/api/conversations/direct",
                                           {{"userId", account("demo1@example.com").id}},
                                           account("demo2@example.com").token)["conversation"]["id"];
  EXPECT_EQ(send("PATCH", "/api/conversations/" + direct, {{"name", "x"}}, account("demo2@example.com").token).first,
            400);
}

TEST_F(HomeApiContract, DeleteForMeAndClearAndStatistics) {
  const auto one = account("demo1@example.com");
  const auto two = account("demo2@example.com");
  const std::string cid = server_->call("POST", "/api/conversations/direct", {{"userId", two.id}}, one.token)["conversation"]["id"];
  server_->call("POST", "/api/conversations/" + cid + "/messages", {{"type", "text"}, {"text", "hi"}}, one.token);
  server_->call("POST", "/api/conversations/" + cid + "/clear", json::object(), one.token);
  EXPECT_TRUE(server_->call("GET", "/api/conversations/" + cid + "/messages", nullptr, one.token)["messages"].empty());
  // Clearing works for the caller alone: the other side still has the message.
  EXPECT_FALSE(server_->call("GET", "/api/conversations/" + cid + "/messages", nullptr, two.token)["messages"].empty());
  server_->call("POST", "/api/conversations/" + cid + "/delete-for-me", json::object(), one.token);
  // Starts as false, so the check also fails if the conversation is missing from the list.
  bool hidden = false;
  for (const auto& c : conversationsOf(one))
    if (c["id"] == cid) hidden = c["hiddenFromChats"];
  EXPECT_TRUE(hidden);
  // Someone outside the conversation gets 404, as with groups.
  EXPECT_EQ(send("POST", "/api/conversations/" + cid + "/delete-for-me", json::object(),
                 account("ann@example.com").token).first,
            404);

  const auto stats = server_->call("GET", "/api/stats/app", nullptr, one.token);
  for (const char* k : {"totalMessages", "messagesToday", "conversations", "activeUsers", "mediaShared"}) {
    EXPECT_TRUE(stats[k].is_number_integer()) << k;
  }
  // The "hi" sent above guarantees at least one. It is a lower bound because other tests share the
  // server and may add messages.
  EXPECT_GE(stats["messagesToday"].get<int>(), 1);
}

TEST_F(HomeApiContract, ShareApkLookup) {
  const std::string token = "tok_abcdefghijklmnopqrstu";
  server_->call("POST", "/api/dev/share-apk",
                {{"token", token}, {"appName", "Walks"}, {"versionName", "1.2"}, {"artifactName", "walks.apk"}});
  // The lookup is made without an access token.
  const auto meta = server_->call("GET", "/api/share/" + token);
  // The whole object is compared, so an added field, such as the share token itself, would fail
  // the test.
  EXPECT_EQ(meta, json({{"appName", "Walks"}, {"versionName", "1.2"}, {"artifactName", "walks.apk"}}));
  EXPECT_EQ(send("GET", "/api/share/" + std::string(24, 'z'), nullptr, "").first, 404);
  EXPECT_EQ(send("GET", "/api/share/short", nullptr, "").first, 404);
  server_->call("POST", "/api/dev/share-apk", {{"clear", true}});
  EXPECT_EQ(send("GET", "/api/share/" + token, nullptr, "").first, 404);
}

TEST_F(HomeApiContract, ClientLabelsOnlyForPeopleOneMayTalkTo) {
  const auto kim = account("kim@example.com");
  const auto lou = account("lou@example.com");
  // These two have no connection, so the labels are refused just as a direct chat would be.
  EXPECT_EQ(send("GET", "/api/users/" + lou.id + "/clients", nullptr, kim.token).first, 403);
  const auto two = account("demo2@example.com");
  const auto one = account("demo1@example.com");
  // Only the type is checked, so an empty list passes too.
  EXPECT_TRUE(server_->call("GET", "/api/users/" + two.id + "/clients", nullptr, one.token)["clients"].is_array());
}

}  // namespace
