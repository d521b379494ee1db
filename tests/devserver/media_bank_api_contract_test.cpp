// The devserver's media bank: pages strictly before a cursor without losing items that share the
// oldest time, deletes one item or all, and keeps wallpaper store uploads to administrators.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

using nlohmann::json;

// Checks paging, deletion and the wallpaper rights over HTTP against one DevServer shared by the
// suite. token() creates or reuses an account and signs it in, and status() turns a call into a
// bare status for the checks on refusals. Each test uses addresses of its own, because the item
// counts hold only for a bank that starts empty.
class MediaBankApiContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::DevServer();
    server_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string token(const std::string& email, json extra = json::object()) {
    extra["email"] = email;
    try {
      server_->call("POST", "/api/dev/users", extra);
    } catch (const platform::http::RequestFailure& f) {
      // Only "already exists" is passed over; other failures, including those without a status,
      // end the test.
      if (f.status() != 409) throw;
    }
    return server_->login(email)["accessToken"];
  }
  static int status(const std::string& method, const std::string& path, const json& body, const std::string& tok) {
    try {
      server_->call(method, path, body, tok);
      return 200;
    } catch (const platform::http::RequestFailure& f) {
      // 0 means the call failed without an HTTP status.
      return f.status().value_or(0);
    }
  }
  static testsupport::DevServer* server_;
};
testsupport::DevServer* MediaBankApiContract::server_ = nullptr;

TEST_F(MediaBankApiContract, PagingWithACursorNeverSkipsItemsOfTheSameTime) {
  const auto tok = token("bank-pager@example.com");
  server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, tok);
  // Seven items of one time straddle the page boundary of 5.
  server_->call("POST", "/api/dev/media-bank", {{"count", 7}, {"createdAt", "2026-03-01T10:00:00.000Z"}}, tok);
  server_->call("POST", "/api/dev/media-bank", {{"count", 2}, {"createdAt", "2026-02-01T10:00:00.000Z"}}, tok);

  struct Case {
    const char* name;
    bool withId;
  };
  // With time alone, the cursor cannot tell the seven items apart, so a page that ended among them
  // would make the next one lose or repeat some. With the id added, the position within the run is
  // known.
  for (const Case c : {Case{"time and id", true}, Case{"time alone", false}}) {
    SCOPED_TRACE(c.name);
    std::set<std::string> seen;
    std::size_t listed = 0;
    std::string path = "/api/media-bank?limit=5";
    // The bound ends the loop if a cursor fails to move on; the 12 items need far fewer than ten
    // pages.
    for (int guard = 0; guard < 10; ++guard) {
      const json items = server_->call("GET", path, nullptr, tok)["items"];
      if (items.empty()) break;
      for (const auto& i : items) {
        seen.insert(i["id"].get<std::string>());
        ++listed;
      }
      const json& last = items.back();
      path = "/api/media-bank?limit=5&before=" + platform::http::pathSegment(last["createdAt"].get<std::string>());
      if (c.withId) path += "&beforeId=" + platform::http::pathSegment(last["id"].get<std::string>());
    }
    // 3 + 7 + 2 = 12. The set shows that nothing was lost and the counter that nothing came twice:
    // one repeated item would give 12 seen but 13 listed.
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(listed, 12u) << "a strictly-before cursor lists each item once";
  }
}

TEST_F(MediaBankApiContract, DeletesOneOrAllAndOnlyAdminsUploadWallpapers) {
  const auto tok = token("bank-owner@example.com");
  const json made = server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, tok)["items"];
  const std::string first = made[0]["id"];
  EXPECT_EQ(status("DELETE", "/api/media-bank/" + first, nullptr, tok), 200);
  EXPECT_EQ(status("DELETE", "/api/media-bank/" + first, nullptr, tok), 404);
  // Three made and one deleted leaves two; the limit of 60 keeps paging out of the count.
  EXPECT_EQ(server_->call("GET", "/api/media-bank?limit=60", nullptr, tok)["items"].size(), 2u);
  // Without an id the call empties the caller's whole bank.
  EXPECT_EQ(status("DELETE", "/api/media-bank", nullptr, tok), 200);
  EXPECT_TRUE(server_->call("GET", "/api/media-bank?limit=60", nullptr, tok)["items"].empty());

  EXPECT_EQ(status("POST", "/api/chat-backgrounds/categories/c1/images", json::object(), tok), 403);
  const auto admin = token("bank-admin@example.com", {{"role", "admin"}});
  // The empty body is no real upload, so any answer but 403 will do: it shows that the role check
  // let the administrator through.
  EXPECT_NE(status("POST", "/api/chat-backgrounds/categories/c1/images", json::object(), admin), 403);
  // Everyone reads the wallpaper store's categories; only an administrator makes one.
  EXPECT_EQ(status("GET", "/api/chat-backgrounds/categories", nullptr, tok), 200);
  EXPECT_EQ(status("POST", "/api/chat-backgrounds/categories", {{"name", "Mine"}}, tok), 403);
  EXPECT_EQ(status("POST", "/api/chat-backgrounds/categories", {{"name", "Sea"}}, admin), 200);
}

}  // namespace
