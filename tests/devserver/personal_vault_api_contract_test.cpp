// The devserver's personal vault: one account's vault is its own and only a write that names its
// current version replaces it, a registration is made once per client id, sync pages never split
// a run of one change time, and deletions leave tombstones.
#include <string>

#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

using nlohmann::json;

// Checks the vault record, its items and their sync over HTTP against one DevServer shared by the
// suite. token() creates or reuses an account and signs it in, status() reduces a call to its
// status, and registration() builds a complete item to post. Each test has its own accounts, since
// a vault starts out missing and item counts start at zero only for an account not used before.
class PersonalVaultApiContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::DevServer();
    server_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string token(const std::string& email) {
    try {
      server_->call("POST", "/api/dev/users", {{"email", email}});
    } catch (const platform::http::RequestFailure& f) {
      // Only a 409, an account that already exists, is passed over before the login.
      if (f.status() != 409) throw;
    }
    return server_->login(email)["accessToken"];
  }
  static int status(const std::string& method, const std::string& path, const json& body, const std::string& tok) {
    try {
      server_->call(method, path, body, tok);
      return 200;
    } catch (const platform::http::RequestFailure& f) {
      // 0 stands for a failure without an HTTP status.
      return f.status().value_or(0);
    }
  }
  // Only the client id varies, so posting the same id twice repeats the same registration exactly.
  static json registration(const std::string& clientId) {
    return {{"clientId", clientId}, {"type", "image"}, {"blobUrl", "/api/media/files/f_1"}, {"blobNonce", "bm9uY2U="},
            {"metaCiphertext", "Y3Q="}, {"metaNonce", "bm9uY2U="}, {"size", 10}};
  }
  static inline testsupport::DevServer* server_ = nullptr;
};

TEST_F(PersonalVaultApiContract, VaultRecordLifecycle) {
  const auto t = token("vault-record@example.com");
  EXPECT_EQ(status("GET", "/api/personal-vault/vault", nullptr, t), 404);
  // Without the wrapped key fields the write is refused, and the create below still finds no vault
  // in its way.
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", {{"pinSalt", "a"}, {"pinHash", "b"}}, t), 400);
  const json config = {{"pinSalt", "a"}, {"pinHash", "b"}, {"wrappedCiphertext", "c"}, {"wrappedNonce", "d"}};
  // A write without a version is a create, which works only while the account has no vault.
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", config, t), 200);
  json read = server_->call("GET", "/api/personal-vault/vault", nullptr, t)["vault"];
  ASSERT_TRUE(read["version"].is_number_integer());
  const int first = read["version"];
  // The server adds the version to what was stored; with it taken out, the rest must equal the
  // written config exactly.
  read.erase("version");
  EXPECT_EQ(read, config);
  EXPECT_EQ(status("GET", "/api/personal-vault/vault", nullptr, token("vault-other@example.com")), 404);

  // Only a write that names the version it read replaces the vault: a create over it, a stale
  // version or a version of a vault that is gone are refused.
  json other = config;
  other["pinHash"] = "other";
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", other, t), 409) << "a create over the vault";
  other["version"] = first + 1;
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", other, t), 409) << "a version not given yet";
  other["version"] = first;
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", other, t), 200);
  read = server_->call("GET", "/api/personal-vault/vault", nullptr, t)["vault"];
  EXPECT_EQ(read["pinHash"], "other");
  // Only growth is required, not a step of one.
  EXPECT_GT(read["version"].get<int>(), first);
  // The body still names the first version, which the write just made has replaced. This is how a
  // second device with an old copy is kept from overwriting a newer vault.
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", other, t), 409) << "the version before the last write";
  // None of the refused writes may have changed the record or its version.
  EXPECT_EQ(server_->call("GET", "/api/personal-vault/vault", nullptr, t)["vault"], read);

  EXPECT_EQ(status("DELETE", "/api/personal-vault/vault", nullptr, t), 200);
  EXPECT_EQ(status("DELETE", "/api/personal-vault/vault", nullptr, t), 404);
  // Even the last valid version does not bring a deleted vault back; the 404 below confirms that
  // nothing was created.
  other["version"] = read["version"];
  EXPECT_EQ(status("PUT", "/api/personal-vault/vault", other, t), 409) << "a change of a vault that is gone";
  EXPECT_EQ(status("GET", "/api/personal-vault/vault", nullptr, t), 404);
  EXPECT_EQ(status("GET", "/api/personal-vault/vault", nullptr, "not-a-token"), 401);
}

TEST_F(PersonalVaultApiContract, ItemsRegisterOnceAndStayTheirOwners) {
  const auto t = token("vault-items@example.com"), other = token("vault-intruder@example.com");
  const json first = server_->call("POST", "/api/personal-vault", registration("local-1"), t)["item"];
  const json again = server_->call("POST", "/api/personal-vault", registration("local-1"), t)["item"];
  EXPECT_EQ(again["id"], first["id"]);
  // The repeat must move the change time strictly forward, because sync returns only items later
  // than the time a device asks from.
  EXPECT_GT(again["updatedAtMs"].get<std::int64_t>(), first["updatedAtMs"].get<std::int64_t>());
  // New metadata under the server's id changes the same item.
  json meta = registration(first["id"].get<std::string>());
  // The server's id is sent in the clientId field here, and the server must match it to the
  // existing item.
  meta["metaCiphertext"] = "bmV3";
  EXPECT_EQ(server_->call("POST", "/api/personal-vault", meta, t)["item"]["id"], first["id"]);
  const json items = server_->call("GET", "/api/personal-vault/sync?sinceMs=0", nullptr, t)["items"];
  // Three posts must have left one item. The assert also guards the index on the next line.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["metaCiphertext"], "bmV3");
  EXPECT_EQ(status("POST", "/api/personal-vault", {{"clientId", "x"}}, t), 400);

  // Another account neither sees nor deletes it.
  EXPECT_TRUE(server_->call("GET", "/api/personal-vault/sync?sinceMs=0", nullptr, other)["items"].empty());
  const std::string path = "/api/personal-vault/" + first["id"].get<std::string>();
  EXPECT_EQ(status("DELETE", path, nullptr, other), 404);
  // With no id after the slash the call deletes all of the caller's items, and answers 404 when
  // there are none. It must not touch the first account's item.
  EXPECT_EQ(status("DELETE", "/api/personal-vault/", nullptr, other), 404);

  // Deleting leaves a tombstone for the account's other devices, without the sealed metadata.
  EXPECT_EQ(status("DELETE", path, nullptr, t), 200);
  EXPECT_EQ(status("DELETE", path, nullptr, t), 404);
  const json after = server_->call("GET", "/api/personal-vault/sync?sinceMs=0", nullptr, t)["items"];
  // The item stays in the sync list after deletion, so a device that syncs later learns that it is
  // gone.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0]["deleted"].get<bool>());
  EXPECT_FALSE(after[0].contains("metaCiphertext"));
  // A tombstone does not count as an item to delete; once local-2 is registered, the same call
  // succeeds.
  EXPECT_EQ(status("DELETE", "/api/personal-vault/", nullptr, t), 404);  // nothing left
  server_->call("POST", "/api/personal-vault", registration("local-2"), t);
  EXPECT_EQ(status("DELETE", "/api/personal-vault/", nullptr, t), 200);
}

TEST_F(PersonalVaultApiContract, SyncPagesNeverSplitARunOfOneTime) {
  const auto t = token("vault-pages@example.com");
  // 499 items at 100 and the first at 200 make 500. The other two at 200 must come on the same
  // page, giving 502, while the two at 300 wait for the next.
  server_->call("POST", "/api/dev/personal-vault/items", {{"count", 499}, {"updatedAtMs", 100}}, t);
  server_->call("POST", "/api/dev/personal-vault/items", {{"count", 3}, {"updatedAtMs", 200}}, t);
  server_->call("POST", "/api/dev/personal-vault/items", {{"count", 2}, {"updatedAtMs", 300}}, t);
  const json page = server_->call("GET", "/api/personal-vault/sync?sinceMs=0", nullptr, t)["items"];
  EXPECT_EQ(page.size(), 502u) << "the run at 200 is not cut after its first item";
  EXPECT_EQ(page.back()["updatedAtMs"], 200);
  // sinceMs is exclusive, and a device passes the last time it received. Had the page stopped at
  // 500 items, asking from 200 would skip the two left over at that time for good.
  EXPECT_EQ(server_->call("GET", "/api/personal-vault/sync?sinceMs=200", nullptr, t)["items"].size(), 2u);
  // Asking from the newest time gives an empty page, which marks the end of the sync.
  EXPECT_TRUE(server_->call("GET", "/api/personal-vault/sync?sinceMs=300", nullptr, t)["items"].empty());
}

}  // namespace
