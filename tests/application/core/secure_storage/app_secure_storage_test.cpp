/*
 * Drives AppSecureStorage over fake keyrings to pin down its rules for failures and for the order
 * of calls. The store keeps a mirror in memory beside the backend, and tests give the two
 * different values to see which one a read returns. Normally the keyring's value wins; after a
 * failed write or delete the memory state does, until a write gets through. A locked or absent
 * keyring switches the store to memory only, corruption earns a write one retry, and other errors
 * are logged and leave the keyring in use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/async.h"
#include "support/log_capture.h"
#include "support/memory_keyring.h"

#include <vector>

using platform::Task;
using vantrel::AppSecureStorage;
using vantrel::SecretBackendError;
using Kind = SecretBackendError::Kind;

namespace {

// An in-memory keyring whose calls wait one main-loop turn and can be made to fail.
class FakeBackend : public vantrel::SecretBackend {
 public:
  // Tests also change this directly, to play an earlier run or another process that the store's
  // mirror knows nothing about.
  std::map<std::string, std::string> data;
  // Returns an error to raise for (operation, key), or nullptr.
  std::function<std::exception_ptr(const std::string& op, const std::string& key)> failWith;
  // Counts calls that were started, including those that then fail, so an unchanged number proves
  // that the backend was not asked.
  int calls = 0;
  // "+lookup key" when a call starts, "-lookup key" when it ends.
  std::vector<std::string> events;

  Task<std::optional<std::string>> lookup(std::string key) override {
    // In all four operations step comes before data is touched. An error it raises leaves data as
    // it was, and a lookup sees the contents at the end of its wait, not at its start.
    co_await step("lookup", key);
    auto it = data.find(key);
    if (it == data.end()) co_return std::nullopt;
    co_return it->second;
  }
  Task<void> store(std::string key, std::string value) override {
    co_await step("store", key);
    data[key] = value;
  }
  Task<void> clear(std::string key) override {
    co_await step("clear", key);
    data.erase(key);
  }
  Task<std::map<std::string, std::string>> readAll() override {
    co_await step("readAll", "");
    co_return data;
  }

 private:
  // Logs the start, gives up one main-loop turn, logs the end and only then raises the error, so
  // failed calls have both events too. Two overlapping calls show as +a +b -a -b. The parameters
  // can be references because each caller awaits step in the same expression, which keeps the
  // temporary op string and the caller's key alive across the suspension.
  Task<void> step(const std::string& op, const std::string& key) {
    ++calls;
    events.push_back("+" + op + " " + key);
    co_await platform::yieldToMain();
    events.push_back("-" + op + " " + key);
    if (failWith) {
      if (auto e = failWith(op, key)) std::rethrow_exception(e);
    }
  }
};

// Packs the error the way failWith returns it. Both parts count: the store goes by the kind and,
// for Kind::Other, by the text as well.
std::exception_ptr err(Kind k, const std::string& text) { return std::make_exception_ptr(SecretBackendError(k, text)); }

const std::string kSecret = "S3cr3t-value-4711";
const std::string kOtherSecret = "An0ther-secret-0815";

// Every test runs with a capture and checks at the end that no value ever reached a log line.
class SecureStorageTest : public ::testing::Test {
 protected:
  // The store takes ownership of the fake; backendPtr only observes it and is valid as long as the
  // store lives.
  SecureStorageTest() : backendPtr(new FakeBackend), store(std::unique_ptr<vantrel::SecretBackend>(backendPtr)) {}
  void TearDown() override {
    for (const auto& l : log.lines) {
      EXPECT_EQ(l.find(kSecret), std::string::npos) << l;
      EXPECT_EQ(l.find(kOtherSecret), std::string::npos) << l;
    }
  }
  // These helpers wait for the result, so calls made through them never overlap. Tests about order
  // call the store directly and hold the tasks.
  std::optional<std::string> read(const std::string& k) { return platform::blockOn(store.read(k)); }
  void write(const std::string& k, const std::string& v) { platform::blockOn(store.write(k, v)); }
  void del(const std::string& k) { platform::blockOn(store.deleteKey(k)); }
  std::map<std::string, std::string> all() { return platform::blockOn(store.readAll()); }

  LogCapture log;
  // Members are initialised in the order declared, so backendPtr must stand before backend and
  // store, which are both built from it. log comes before them all and is destroyed last.
  FakeBackend* backendPtr;
  FakeBackend& backend = *backendPtr;
  AppSecureStorage store;
};

}  // namespace

TEST_F(SecureStorageTest, WritesReachTheKeyringAndEmptyTextReadsAsNothing) {
  write("accessToken", kSecret);
  EXPECT_EQ(backend.data["accessToken"], kSecret);
  EXPECT_EQ(read("accessToken"), kSecret);
  write("sessionId", "");
  EXPECT_EQ(read("sessionId"), std::nullopt);
  del("accessToken");
  EXPECT_FALSE(backend.data.count("accessToken"));
  EXPECT_EQ(read("accessToken"), std::nullopt);
  // Successful calls log nothing at all, and neither does reading an absent key.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SecureStorageTest, LockedOrAbsentKeyringSwitchesToMemoryOnlyWithOneAnnouncement) {
  // The first two cases are recognised by their kind. The other three have Kind::Other and are
  // recognised only by words in the message, such as KeyringLocked or SecretService.
  struct Case {
    const char* name;
    std::exception_ptr error;
  } cases[] = {
      {"locked by kind", err(Kind::Locked, "Cannot unlock collection")},
      {"absent", err(Kind::Unavailable, "The name org.freedesktop.secrets was not provided by any .service files")},
      {"text KeyringLocked", err(Kind::Other, "PlatformException(KeyringLocked)")},
      {"text keyring is locked", err(Kind::Other, "the keyring is locked")},
      {"text SecretService", err(Kind::Other, "SecretService: no reply")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fake = new FakeBackend;
    // Each operation fails for the whole case, so any value that s returns below can only come
    // from memory.
    fake->failWith = [&](const std::string&, const std::string&) { return c.error; };
    AppSecureStorage s{std::unique_ptr<vantrel::SecretBackend>(fake)};
    // A capture for each case lets the announcement be counted for this store alone.
    LogCapture caseLog;
    EXPECT_EQ(platform::blockOn(s.read("accessToken")), std::nullopt);  // first read of the run
    EXPECT_TRUE(s.isMemoryOnly());
    const int callsWhenLocked = fake->calls;
    platform::blockOn(s.write("accessToken", kSecret));
    EXPECT_EQ(platform::blockOn(s.read("accessToken")), kSecret);
    EXPECT_EQ(platform::blockOn(s.readAll()), (std::map<std::string, std::string>{{"accessToken", kSecret}}));
    platform::blockOn(s.deleteKey("accessToken"));
    EXPECT_EQ(platform::blockOn(s.read("accessToken")), std::nullopt);
    EXPECT_EQ(fake->calls, callsWhenLocked);  // the keyring is not asked again this run
    EXPECT_EQ(caseLog.count("kept in memory for this run"), 1u);
    EXPECT_TRUE(caseLog.warnings.empty());
    for (const auto& l : caseLog.lines) EXPECT_EQ(l.find(kSecret), std::string::npos);
  }
}

TEST_F(SecureStorageTest, ProtectedKeysRefuseDeletion) {
  for (const char* key : {"e2e_identity_private", "e2e_identity_public", "e2e_last_uploaded_identity_pub", "e2e_device_id"}) {
    write(key, kSecret);
    // Taken after the write, so a backend call made by the delete would show.
    const int calls = backend.calls;
    del(key);
    EXPECT_EQ(backend.calls, calls) << key;  // neither the keyring
    EXPECT_EQ(read(key), kSecret) << key;    // nor the mirror is touched
    EXPECT_EQ(log.count(std::string("AppSecureStorage: refused to delete protected key ") + key), 1u);
  }
  write("e2e_session_c1", kSecret);  // other E2E keys may go
  del("e2e_session_c1");
  EXPECT_EQ(read("e2e_session_c1"), std::nullopt);
}

TEST_F(SecureStorageTest, StoreValueWinsOverTheMirrorAndAnEmptyStoreValueFallsBackToIt) {
  write("refreshToken", kSecret);
  backend.data["refreshToken"] = kOtherSecret;  // changed behind our back (another process)
  EXPECT_EQ(read("refreshToken"), kOtherSecret);
  EXPECT_EQ(all()["refreshToken"], kOtherSecret);
  backend.data["refreshToken"] = "";
  // The reads above returned the keyring's value without copying it into the mirror, which still
  // holds kSecret from the write. An empty entry and an absent one both fall back to it.
  EXPECT_EQ(read("refreshToken"), kSecret);
  backend.data.erase("refreshToken");
  EXPECT_EQ(read("refreshToken"), kSecret);
}

TEST_F(SecureStorageTest, AReadIssuedDuringAWriteSeesTheNewValue) {
  backend.data["accessToken"] = kOtherSecret;
  // The fake waits a turn before it stores, so the write is still under way when the read is
  // issued. A read that overtook it would return kOtherSecret.
  Task<void> w = store.write("accessToken", kSecret);
  Task<std::optional<std::string>> r = store.read("accessToken");  // not awaited in between
  EXPECT_EQ(platform::blockOn(std::move(r)), kSecret);
  platform::blockOn(std::move(w));
}

TEST_F(SecureStorageTest, OtherWriteFailureIsReportedAndTheMemoryValueStaysAuthoritative) {
  backend.data["refreshToken"] = kOtherSecret;  // the previous run's token
  // Only store fails. Lookups still work and would deliver the old token, so the reads below
  // really show which side wins.
  backend.failWith = [](const std::string& op, const std::string&) {
    return op == "store" ? err(Kind::Other, "Disk full") : nullptr;
  };
  std::vector<std::string> events;
  auto sub = store.unpersistedChanges().listen([&](const std::string& k) { events.push_back(k); });
  write("refreshToken", kSecret);
  // A full disk is no sign of a locked keyring, so the store goes on using it.
  EXPECT_FALSE(store.isMemoryOnly());
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_NE(log.warnings[0].find("AppSecureStorage: write failed (refreshToken): Disk full"), std::string::npos);
  EXPECT_EQ(store.unpersistedKeys(), std::set<std::string>{"refreshToken"});
  EXPECT_EQ(events, std::vector<std::string>{"refreshToken"});
  // The rotated token is what reads give, not the stale one the keyring still holds.
  EXPECT_EQ(read("refreshToken"), kSecret);
  EXPECT_EQ(all()["refreshToken"], kSecret);
  // Once a write gets through, the keyring is trusted again.
  backend.failWith = nullptr;
  write("refreshToken", kSecret + "2");
  EXPECT_TRUE(store.unpersistedKeys().empty());
  EXPECT_EQ(backend.data["refreshToken"], kSecret + "2");
}

TEST_F(SecureStorageTest, FailedDeleteDoesNotBringTheCredentialBack) {
  write("accessToken", kSecret);
  backend.failWith = [](const std::string& op, const std::string&) {
    return op == "clear" ? err(Kind::Other, "I/O error") : nullptr;
  };
  del("accessToken");
  EXPECT_EQ(backend.data["accessToken"], kSecret);  // still in the keyring
  EXPECT_EQ(read("accessToken"), std::nullopt);
  EXPECT_FALSE(all().count("accessToken"));
  EXPECT_EQ(log.warnings.size(), 1u);
  // The list covers deletes that did not reach the keyring as well as writes, so a key can be in
  // it without having a value in memory.
  EXPECT_TRUE(store.unpersistedKeys().count("accessToken"));
}

TEST_F(SecureStorageTest, ReadAndReadAllFailuresAnswerFromTheMirror) {
  write("me", R"({"id":"u1"})");
  // Put into the backend only: the mirror has no such key, so the failed read below gives nullopt.
  backend.data["sessionId"] = "s1";
  backend.failWith = [](const std::string& op, const std::string&) {
    return op == "lookup" || op == "readAll" ? err(Kind::Other, "Timeout was reached") : nullptr;
  };
  EXPECT_EQ(read("me"), R"({"id":"u1"})");
  EXPECT_EQ(read("sessionId"), std::nullopt);
  EXPECT_EQ(all(), (std::map<std::string, std::string>{{"me", R"({"id":"u1"})"}}));
  EXPECT_EQ(log.count("AppSecureStorage: read failed (me): Timeout was reached"), 1u);
  EXPECT_EQ(log.count("AppSecureStorage: readAll failed: Timeout was reached"), 1u);
  // A timeout leaves the store in normal use, unlike the locked and absent errors.
  EXPECT_FALSE(store.isMemoryOnly());
}

TEST_F(SecureStorageTest, ReadAllLaysTheKeyringOverTheMirror) {
  backend.data = {{"a", "store-a"}, {"b", "store-b"}};
  backend.failWith = [](const std::string& op, const std::string& key) {
    return op == "store" && key == "c" ? err(Kind::Other, "refused") : nullptr;
  };
  write("a", "mirror-a");
  // The write set both sides to mirror-a. This makes them differ again, so the result shows which
  // one readAll prefers.
  backend.data["a"] = "store-a";
  write("c", "mirror-c");  // only in memory
  EXPECT_EQ(all(), (std::map<std::string, std::string>{{"a", "store-a"}, {"b", "store-b"}, {"c", "mirror-c"}}));
}

TEST_F(SecureStorageTest, CorruptionRetriesTheWriteOnceAndDeletesNothing) {
  int storeFailures = 1;
  // The counter drops with each store call: from 1, the first attempt fails and the retry passes;
  // from 2, as set further down, both fail and the write is given up. The return type is spelled
  // out because err and nullptr have different types and could not be deduced together.
  backend.failWith = [&](const std::string& op, const std::string&) -> std::exception_ptr {
    if (op == "store" && storeFailures-- > 0) return err(Kind::Other, "CryptUnprotectData failed");
    if (op == "lookup") return err(Kind::Other, "DataProtector error");
    return nullptr;
  };
  write("journal_vault_key_v1", kSecret);
  EXPECT_EQ(backend.data["journal_vault_key_v1"], kSecret);  // the retry got through
  EXPECT_EQ(log.count("AppSecureStorage: write corruption, recovering (journal_vault_key_v1)"), 1u);
  EXPECT_EQ(read("journal_vault_key_v1"), kSecret);  // from the mirror after the failed read
  EXPECT_EQ(log.count("AppSecureStorage: read corruption, recovering (journal_vault_key_v1)"), 1u);
  // Once from the write and once from the read.
  EXPECT_EQ(log.count("nothing is deleted"), 2u);
  storeFailures = 2;
  write("journal_vault_key_v1", kOtherSecret);
  EXPECT_EQ(log.count("AppSecureStorage: write failed after recovery (journal_vault_key_v1)"), 1u);
  EXPECT_TRUE(store.unpersistedKeys().count("journal_vault_key_v1"));
}

// What a run changes while the keyring is locked reaches the keyring once it answers again:
// values written and keys deleted meanwhile, so a sign-in survives and a sign-out sticks. An E2E
// identity entry written blind is dropped instead of replacing the stored one.
TEST(SecureStorageReturn, ChangesOfTheLockedRunAreCarriedOverExceptTheIdentity) {
  // The store owns the keyring; the pointer is kept to lock it and to look at its entries without
  // going through the store.
  auto* keyring = new testsupport::MemoryKeyring;
  AppSecureStorage store{std::unique_ptr<vantrel::SecretBackend>(keyring)};
  auto run = [](auto t) { return platform::blockOn(std::move(t)); };
  run(store.write("sessionId", "s1"));
  run(store.write("e2e_identity_private", "stored-seed"));
  std::vector<bool> changes;
  auto sub = store.keyringChanges().listen([&](const bool& memoryOnly) { changes.push_back(memoryOnly); });

  keyring->setLocked(true);
  // This call meets the lock and switches the store to memory only, so the delete and the identity
  // write that follow are made blind.
  run(store.write("accessToken", "new-token"));
  ASSERT_TRUE(store.isMemoryOnly());
  EXPECT_FALSE(store.keyringAnswers("accessToken"));
  run(store.deleteKey("sessionId"));
  run(store.write("e2e_identity_private", "blind-seed"));
  // recheck asks whether the keyring answers without showing a prompt: the single prompt counted
  // below belongs to requestUnlock.
  EXPECT_FALSE(run(store.recheck())) << "still locked";
  EXPECT_EQ(run(store.requestUnlock()), true) << "the prompt unlocked it";
  EXPECT_EQ(keyring->unlockPrompts, 1);

  EXPECT_FALSE(store.isMemoryOnly());
  EXPECT_TRUE(store.keyringAnswers("accessToken"));
  EXPECT_EQ(keyring->entries().at("accessToken"), "new-token");
  EXPECT_EQ(keyring->entries().count("sessionId"), 0u);
  EXPECT_EQ(keyring->entries().at("e2e_identity_private"), "stored-seed");
  EXPECT_EQ(run(store.read("e2e_identity_private")), "stored-seed");
  EXPECT_EQ(run(store.read("sessionId")), std::nullopt);
  // One event for each switch, to memory only and back. The recheck that found the keyring still
  // locked adds none.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_TRUE(run(store.recheck()));
}

// The start-up reads its keys together: reads go to the keyring side by side, and a write waits
// for the reads issued before it (a read issued after it sees it).
TEST_F(SecureStorageTest, ReadsGoTogetherAndAWriteWaitsForTheReadsBeforeIt) {
  backend.data = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  // All five calls are issued before any is waited for, because the order of issue is what the
  // store has to respect.
  auto ra = store.read("a");
  auto rb = store.read("b");
  auto w = store.write("b", kSecret);
  auto after = store.read("b");
  auto rc = store.read("c");
  EXPECT_EQ(platform::blockOn(std::move(ra)), "1");
  EXPECT_EQ(platform::blockOn(std::move(rb)), "2");
  EXPECT_EQ(platform::blockOn(std::move(after)), kSecret);
  EXPECT_EQ(platform::blockOn(std::move(rc)), "3");
  platform::blockOn(std::move(w));
  // The lookups of a and b overlap. The store of b starts only when both have ended, so rb still
  // gets 2, and the next lookup of b starts once the store is done, so after gets the new value.
  // The read of c was issued after the write and does not overtake it, though it concerns another
  // key.
  EXPECT_EQ(backend.events, (std::vector<std::string>{"+lookup a", "+lookup b", "-lookup a", "-lookup b", "+store b",
                                                      "-store b", "+lookup b", "-lookup b", "+lookup c", "-lookup c"}));
}
