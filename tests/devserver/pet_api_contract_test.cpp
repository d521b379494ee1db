// The devserver's pet calls keep the access rules of the real server: the tracker's walks and
// the pet-health weight changes only for an account that has them, and a watch report only from
// a signed-in account with a well-formed body.
#include <string>

#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

using nlohmann::json;

// Turns a call to the devserver into a status and a body, so that refusals and successes can be
// compared alike.
class PetApiContract : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // A call that returns counts as 200, whatever success code the server sent. A RequestFailure
  // gives its own status, or 0 when it carries none, and a null body when there is no response.
  static std::pair<int, json> send(const std::string& method, const std::string& path, const json& body,
                                   const std::string& token) {
    try {
      return {200, server_->call(method, path, body, token)};
    } catch (const platform::http::RequestFailure& f) {
      return {f.status().value_or(0), f.response ? f.response->data : json()};
    }
  }
  static std::string tokenOf(const std::string& email) { return server_->login(email)["accessToken"]; }
};

TEST_F(PetApiContract, WalksAndWeightChangesNeedAccessAndWatchReportsNeedASignedInWellFormedBody) {
  const auto token = tokenOf("demo2@example.com");
  // Enabled but without access, so the 403s below come from the access flag.
  server_->call("POST", "/api/dev/tractive", {{"email", "demo2@example.com"}, {"enabled", true}, {"access", false}});
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo2@example.com"}, {"enabled", true}, {"access", false}});
  EXPECT_EQ(send("GET", "/api/tractive/pets/daily-walk?offsetMinutes=60", nullptr, token).first, 403);
  EXPECT_EQ(send("GET", "/api/vetrane/weight-diffs", nullptr, token).first, 403);
  EXPECT_EQ(send("GET", "/api/vetrane/status", nullptr, token).second, (json{{"enabled", true}, {"access", false}}));

  // The body is well formed here, which leaves the empty token as the reason for the 401.
  EXPECT_EQ(send("POST", "/api/tractive/watch", {{"tier", "home"}, {"liveTrackerIds", json::array()}}, "").first, 401);
  EXPECT_EQ(send("POST", "/api/tractive/watch", {{"tier", "home"}}, token).first, 400);
  // Access is still false at this point: a watch report needs a signed-in account, not access.
  EXPECT_EQ(send("POST", "/api/tractive/watch", {{"tier", "home"}, {"liveTrackerIds", json::array()}}, token).first, 200);

  // The braces after "pets" build an array holding one object: [{"petId": "p1", "distanceMeters":
  // 5}].
  server_->call("POST", "/api/dev/tractive",
                {{"email", "demo2@example.com"}, {"access", true}, {"walk", {{"pets", {{{"petId", "p1"}, {"distanceMeters", 5}}}}}}});
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo2@example.com"}, {"access", true}, {"diffs", json::array()}});
  // Without offsetMinutes the walk is still served, exactly as it was posted.
  EXPECT_EQ(send("GET", "/api/tractive/pets/daily-walk", nullptr, token).second,
            (json{{"pets", {{{"petId", "p1"}, {"distanceMeters", 5}}}}}));
  EXPECT_EQ(send("GET", "/api/vetrane/weight-diffs", nullptr, token).second, (json{{"diffs", json::array()}}));
}

}  // namespace
