// The development server answers in the shapes the client's strict readers expect.
#include <glib.h>
#include <gtest/gtest.h>

#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

// Cuts out the text between the first and second dot, the claims part of a JWT, and parses it as
// JSON; the signature is not looked at.
nlohmann::json jwtClaims(const std::string& token) {
  const auto a = token.find('.');
  const auto b = token.find('.', a + 1);
  std::string part = token.substr(a + 1, b - a - 1);
  // JWT parts use the URL-safe base64 alphabet without padding, while g_base64_decode expects '+',
  // '/' and '='. A 10-character part, for example, gets two '=' to reach 12.
  for (auto& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (part.size() % 4) part += '=';
  gsize n = 0;
  guchar* raw = g_base64_decode(part.c_str(), &n);
  // The decoded buffer need not end in a zero byte, so the length is passed along; the string is a
  // copy, which lets raw be freed before parsing.
  std::string text(reinterpret_cast<char*>(raw), n);
  g_free(raw);
  return nlohmann::json::parse(text);
}

// Turns the outcome into a number to compare: 200 for any call that does not throw, the server's
// status for a refusal, and 0 for a failure that carries no status, so such a failure cannot pass
// for an expected 401.
int statusOf(testsupport::DevServer& s, const std::string& method, const std::string& path, const nlohmann::json& body,
             const std::string& bearer = {}) {
  try {
    s.call(method, path, body, bearer);
    return 200;
  } catch (const platform::http::RequestFailure& f) {
    return f.status().value_or(0);
  }
}

TEST(DevServerContract, FirstAdminSecondFactorRefreshAndLogout) {
  testsupport::DevServer s;
  s.start({{"DEVSERVER_SEED", "0"}});
  EXPECT_EQ(s.call("GET", "/api/auth/status")["needsSetup"], true);
  const nlohmann::json device = {{"platform", "linux"}, {"deviceLabel", "box (Linux)"}, {"clientLabel", "v2.8.2-260930-linux"}};
  nlohmann::json reg = {{"email", "admin@example.com"}, {"password", "long-enough"}, {"displayName", "Admin"}};
  reg.update(device);
  auto admin = s.call("POST", "/api/auth/register", reg);
  EXPECT_EQ(admin["user"]["role"], "admin");
  EXPECT_EQ(admin["user"]["isFounder"], true);
  EXPECT_TRUE(admin["sessionId"].is_string());
  EXPECT_EQ(s.call("GET", "/api/auth/status")["needsSetup"], false);
  // The same body that just created the admin is refused once setup is done.
  EXPECT_EQ(statusOf(s, "POST", "/api/auth/register", reg), 403);

  const auto claims = jwtClaims(admin["accessToken"]);
  EXPECT_TRUE(claims["exp"].is_number_integer());
  EXPECT_GT(claims["exp"].get<std::int64_t>(), claims["iat"].get<std::int64_t>());

  // From here on the account has a second factor, so the correct password alone yields a challenge
  // instead of tokens.
  const std::string code = s.call("POST", "/api/dev/mfa", {{"email", "admin@example.com"}})["code"];
  auto challenge = s.call("POST", "/api/auth/login", {{"email", "admin@example.com"}, {"password", "long-enough"}});
  EXPECT_EQ(challenge["mfaRequired"], true);
  EXPECT_TRUE(challenge["expiresAt"].is_string());
  // A wrong code must not use up the challenge: the next call answers the same one and succeeds,
  // even with spaces around the code.
  EXPECT_EQ(statusOf(s, "POST", "/api/auth/mfa/verify", {{"challenge", challenge["challenge"]}, {"code", "000000"}}), 401);
  auto signedIn = s.call("POST", "/api/auth/mfa/verify", {{"challenge", challenge["challenge"]}, {"code", " " + code + " "}});
  EXPECT_TRUE(signedIn["accessToken"].is_string());

  auto refreshed = s.call("POST", "/api/auth/refresh", {{"refreshToken", signedIn["refreshToken"]}});
  EXPECT_NE(refreshed["refreshToken"], signedIn["refreshToken"]);
  EXPECT_EQ(statusOf(s, "POST", "/api/auth/refresh", {{"refreshToken", signedIn["refreshToken"]}}), 401);  // rotated

  const std::string token = refreshed["accessToken"];
  EXPECT_EQ(s.call("GET", "/api/auth/me", nullptr, token)["user"]["email"], "admin@example.com");
  auto sessions = s.call("GET", "/api/auth/sessions", nullptr, token)["sessions"];
  // One session comes from registering and one from the verified login; the refresh carries on the
  // login's session and adds no third.
  EXPECT_EQ(sessions.size(), 2u);
  s.call("POST", "/api/auth/logout", nlohmann::json::object(), token);
  // Logging out ends the token at once, without waiting for its exp.
  EXPECT_EQ(statusOf(s, "GET", "/api/auth/me", nullptr, token), 401);
}

TEST(DevServerContract, MessagesPageAndDeduplicateBySendId) {
  testsupport::DevServer s;
  s.start();
  const std::string token = s.login()["accessToken"];
  auto conv = s.call("GET", "/api/conversations", nullptr, token)["conversations"][0];
  for (const char* key : {"id", "type"}) EXPECT_TRUE(conv[key].is_string()) << key;
  EXPECT_TRUE(conv["members"].is_array());
  EXPECT_TRUE(conv["unreadCount"].is_number_integer());
  const std::string path = "/api/conversations/" + conv["id"].get<std::string>() + "/messages";

  // A retry with the same clientSendId gets the first message back, and the count of 4 below
  // confirms that nothing was stored twice.
  auto first = s.call("POST", path, {{"text", "one"}, {"clientSendId", "tmp-1"}}, token)["message"];
  auto again = s.call("POST", path, {{"text", "one"}, {"clientSendId", "tmp-1"}}, token)["message"];
  EXPECT_EQ(first["id"], again["id"]);
  EXPECT_EQ(first["clientSendId"], "tmp-1");
  for (const char* key : {"id", "conversationId", "senderId", "type", "createdAt"}) EXPECT_TRUE(first[key].is_string()) << key;
  for (const char* key : {"deliveredTo", "readBy", "reactions", "mentions"}) EXPECT_TRUE(first[key].is_array()) << key;
  s.call("POST", path, {{"text", "two"}}, token);

  auto all = s.call("GET", path, nullptr, token)["messages"];
  ASSERT_EQ(all.size(), 4u);  // two seeded, two sent
  // The before bound is exclusive and the page is oldest first: with seeded 0, seeded 1, "one" and
  // "two" in the list, asking before index 2 returns indexes 0 and 1.
  auto page = s.call("GET", path + "?limit=2&before=" + all[2]["createdAt"].get<std::string>(), nullptr, token)["messages"];
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]["id"], all[0]["id"]);
  EXPECT_EQ(page[1]["id"], all[1]["id"]);
  EXPECT_EQ(statusOf(s, "GET", "/api/conversations/nope/messages", nullptr, token), 404);
}

}  // namespace
