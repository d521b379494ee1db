// The runner's early keyring lookup against a real keyring, alone and under the application's
// secure store: what it hands over, once, for its own schema and entries; that a change ends its
// answers; and that a locked keyring or none at all leaves the store as it is without it.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/async.h"
#include "runner/keyring_prefetch.h"
#include "support/self_child.h"
#include "support/test_env.h"
#include "support/test_keyring.h"

namespace {

using Answer = engine::KeyringPrefetch::Answer;
using vantrel::AppSecureStorage;

template <class T>
T run(platform::Task<T> t) {
  return platform::blockOn(std::move(t), std::chrono::seconds(30));
}

// The prefetch's calls belong to its thread: runs `fn` there and waits for it.
void onKeyringThread(engine::KeyringPrefetch* prefetch, std::function<void(std::function<void()> done)> fn) {
  std::promise<void> finished;
  auto* job = new std::function<void()>([&] { fn([&finished] { finished.set_value(); }); });
  g_main_context_invoke_full(
      prefetch->context(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

void waitSettled(engine::KeyringPrefetch* prefetch) {
  onKeyringThread(prefetch, [prefetch](std::function<void()> done) { prefetch->whenSettled(std::move(done)); });
}

struct Taken {
  Answer answer;
  std::string value;
};

Taken take(engine::KeyringPrefetch* prefetch, const std::string& schema, const std::string& key) {
  Taken out{Answer::unknown, {}};
  onKeyringThread(prefetch, [&](std::function<void()> done) {
    out.answer = prefetch->take(schema, key, &out.value);
    done();
  });
  return out;
}

class KeyringPrefetchTest : public testsupport::KeyringFixture {
 protected:
  void TearDown() override {
    if (schema_.empty()) return;
    AppSecureStorage cleanup(vantrel::makeLibsecretBackend(schema_));
    for (const char* k : {"accessToken", "refreshToken", "me"}) run(cleanup.deleteKey(k));
  }
  void store(const std::string& key, const std::string& value) {
    AppSecureStorage writer(vantrel::makeLibsecretBackend(schema_));
    run(writer.write(key, value));
  }
  engine::KeyringPrefetch* settledPrefetch() {
    auto* prefetch = runner::startKeyringPrefetch(schema_, {"accessToken", "refreshToken", "me"});
    waitSettled(prefetch);
    return prefetch;
  }
};

}  // namespace

TEST_F(KeyringPrefetchTest, HandsEachEntryOverOnceAndOnlyForItsSchemaAndKeys) {
  store("accessToken", "early-access-1");
  store("me", R"({"id":"u1"})");
  auto* prefetch = settledPrefetch();
  struct Case {
    const char* what;
    std::string schema, key;
    Answer answer;
    std::string value;
  };
  const Case cases[] = {
      {"a stored entry", schema_, "accessToken", Answer::found, "early-access-1"},
      {"the same entry again", schema_, "accessToken", Answer::unknown, ""},
      {"an entry the keyring lacks", schema_, "refreshToken", Answer::absent, ""},
      {"an entry it did not look up", schema_, "sessionId", Answer::unknown, ""},
      {"another schema's entry", schema_ + ".other", "me", Answer::unknown, ""},
  };
  for (const auto& c : cases) {
    const auto got = take(prefetch, c.schema, c.key);
    EXPECT_EQ(got.answer, c.answer) << c.what;
    EXPECT_EQ(got.value, c.value) << c.what;
  }
  onKeyringThread(prefetch, [prefetch](std::function<void()> done) {
    prefetch->drop();
    done();
  });
  EXPECT_EQ(take(prefetch, schema_, "me").answer, Answer::unknown) << "after a drop";
}

TEST_F(KeyringPrefetchTest, TheStoreTakesTheEarlyAnswersFirstAndAChangeEndsThem) {
  store("accessToken", "early-access-2");
  store("refreshToken", "early-refresh-2");
  auto* prefetch = settledPrefetch();
  // Behind the store's back: only an answer looked up before this can still say the old values.
  store("accessToken", "later-access");
  store("me", R"({"id":"u2"})");

  AppSecureStorage app(vantrel::makeLibsecretBackend(schema_, prefetch));
  EXPECT_EQ(run(app.read("accessToken")), "early-access-2");  // the early answer
  EXPECT_EQ(run(app.read("accessToken")), "later-access");    // the keyring itself
  EXPECT_EQ(run(app.read("me")), std::nullopt);               // absent when looked up
  EXPECT_TRUE(app.keyringAnswers("me"));
  EXPECT_FALSE(app.isMemoryOnly());

  // A write of any entry ends the early answers: the next read asks the keyring.
  run(app.write("sessionId", "s-1"));
  store("refreshToken", "later-refresh");
  EXPECT_EQ(run(app.read("refreshToken")), "later-refresh");
  run(app.deleteKey("sessionId"));
}

// The child: an entry is stored and the keyring locked (no prompt can open here), or there is no
// session bus at all. The early lookup answers nothing, and a store over it reads as one without
// it: the locked entry counts as unreadable and the store turns memory-only.
TEST(KeyringPrefetchChild, Scenario) {
  const char* schema = std::getenv("VANTREL_PREFETCH_SCHEMA");
  const char* mode = std::getenv("VANTREL_PREFETCH_MODE");
  if (!schema || !mode) GTEST_SKIP() << "runs only as the keyring prefetch test's child";
  const bool locked = std::string(mode) == "locked";
  GDBusConnection* bus = nullptr;
  if (locked) {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");
    AppSecureStorage firstRun(vantrel::makeLibsecretBackend(schema));
    run(firstRun.write("accessToken", "locked-access"));
    ASSERT_EQ(run(firstRun.read("accessToken")), "locked-access");
    ASSERT_EQ(testsupport::lockLoginKeyring(bus), "");
  }
  auto* prefetch = runner::startKeyringPrefetch(schema, {"accessToken", "refreshToken"});
  waitSettled(prefetch);
  for (const char* key : {"accessToken", "refreshToken"}) EXPECT_EQ(take(prefetch, schema, key).answer, Answer::unknown) << key;

  // The same reads through a store over a fresh early lookup and through one without any.
  struct Seen {
    std::optional<std::string> access, refresh;
    bool memoryOnly, accessUnreadable;
    bool operator==(const Seen&) const = default;
  };
  auto readThrough = [](AppSecureStorage& app) {
    Seen seen{run(app.read("accessToken")), run(app.read("refreshToken")), false, false};
    seen.memoryOnly = app.isMemoryOnly();
    seen.accessUnreadable = app.lastReadFailed("accessToken");
    return seen;
  };
  AppSecureStorage early(vantrel::makeLibsecretBackend(schema, runner::startKeyringPrefetch(schema, {"accessToken", "refreshToken"})));
  AppSecureStorage plain(vantrel::makeLibsecretBackend(schema));
  const Seen withIt = readThrough(early);
  EXPECT_TRUE(withIt == readThrough(plain));
  EXPECT_EQ(withIt.access, std::nullopt);
  EXPECT_TRUE(withIt.accessUnreadable);
  if (locked) {
    EXPECT_TRUE(withIt.memoryOnly);
  }
  if (bus) g_object_unref(bus);
}

TEST(KeyringPrefetch, ALockedKeyringOrNoneLeavesTheStoreAsWithoutIt) {
  const std::string schema = "one.brennic.vantrel.Test." + std::to_string(getpid()) + ".KeyringPrefetch";
  {
    testsupport::PrivateKeyring keyring;
    ASSERT_EQ(keyring.problem(), "");
    EXPECT_EQ(testsupport::runSelfAsChild("KeyringPrefetchChild.Scenario",
                                          {"VANTREL_PREFETCH_SCHEMA=" + schema, "VANTREL_PREFETCH_MODE=locked",
                                           "DBUS_SESSION_BUS_ADDRESS=" + keyring.address()}),
              0);
  }
  // A session bus that is not there: no Secret Service can answer.
  testsupport::TempDir dir{"vantrel_prefetch_"};
  EXPECT_EQ(testsupport::runSelfAsChild("KeyringPrefetchChild.Scenario",
                                        {"VANTREL_PREFETCH_SCHEMA=" + schema, "VANTREL_PREFETCH_MODE=none",
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir.path() / "no-bus").string()}),
            0);
}
