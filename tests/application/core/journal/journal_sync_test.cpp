// The journal sync against the development server: the cycle's single flight and back-off, the
// key walk, push and pull between two devices of one account (the realtime event included), the
// conflict rule after both edited offline, attachments, undecryptable items and the older notes.
#include "application/core/journal/journal_sync_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/transport/socket_service.h"
#include "application/models/journal/journal_item_wire.h"
#include "platform/async/clock.h"
#include "platform/http/client.h"
#include "support/devserver_fixture.h"
#include "support/log_capture.h"
#include "tests/application/core/journal/journal_device.h"
#include "tests/platform/socketio/pump.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testsupport::JournalDevice;
using namespace std::chrono_literals;

class JournalSyncTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    server_->call("POST", "/api/dev/journal", json{{"email", "demo1@example.com"}, {"clear", true}});
    server_->call("POST", "/api/dev/reset-log");  // the request counts below start from here
  }
  std::unique_ptr<JournalDevice> device(JournalBytes seed = testsupport::testSeed(7)) {
    return std::make_unique<JournalDevice>(server_->signedInClient(), std::move(seed));
  }
  json devJournal(json body = json::object()) {
    body["email"] = "demo1@example.com";
    return server_->call("POST", "/api/dev/journal", body);
  }
  int requestCount(const std::string& method, const std::string& pathPrefix) {
    auto log = server_->call("GET", "/api/dev/requests");
    int n = 0;
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"].get<std::string>().rfind(pathPrefix, 0) == 0) ++n;
    return n;
  }
  int vaultGets() { return requestCount("GET", "/api/journal/vault"); }
  static json garbageItem(int n) {
    auto ct = journal_cipher::randomBytes(40);
    auto nonce = journal_cipher::randomBytes(12);
    return {{"clientId", "garbage-" + std::to_string(n)}, {"kind", "note"},
            {"ciphertext", base64Encode(ct.data(), ct.size())}, {"nonce", base64Encode(nonce.data(), nonce.size())},
            {"updatedAtMs", 1000 + n}};
  }
  // An item whose content opens to `plain` as it is, JSON or not.
  static json sealedText(const JournalBytes& key, const std::string& clientId, const std::string& plain, int64_t at) {
    const auto nonce = journal_cipher::randomBytes(journal_cipher::kNonceBytes);
    const auto ct = journal_cipher::seal(key, nonce, reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    return {{"clientId", clientId}, {"kind", "note"}, {"ciphertext", base64Encode(ct.data(), ct.size())},
            {"nonce", base64Encode(nonce.data(), nonce.size())}, {"updatedAtMs", at}};
  }
  static JournalBytes contentKey() { return journal_cipher::hmacSha256(testsupport::testSeed(7), kJournalContentLabel); }
  static json sealedItem(const JournalBytes& key, const std::string& clientId, const std::string& title, int64_t at) {
    auto s = JournalCrypto::sealJsonWithKey(key, json{{"title", title}, {"body", ""}, {"checklistItems", json::array()},
                                                      {"ticketCategory", "other"}, {"ticketDateMs", nullptr}});
    return {{"clientId", clientId}, {"kind", "note"}, {"ciphertext", s.ciphertext}, {"nonce", s.nonce}, {"updatedAtMs", at}};
  }
};

TEST_F(JournalSyncTest, ASessionThatEndsDuringACycleStoresPublishesAndPushesNothingMore) {
  auto a = device();
  a->run(a->repo->createItem(JournalKind::note, "typed before the sign-out"));
  const auto keysBefore = a->keyring->entries();
  auto cycle = a->sync->sync();
  ASSERT_FALSE(cycle.isDone()) << "the cycle waits on the keyring and the server";
  a->sync->dispose();  // the sign-out
  EXPECT_FALSE(a->sync->busy());
  // The answer it waited for still comes in; the cycle ends there and goes on with nothing.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return cycle.isDone(); }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(a->keyring->entries(), keysBefore);
  EXPECT_EQ(a->healthWrites, 0);
  EXPECT_EQ(requestCount("POST", "/api/journal/items") + requestCount("PUT", "/api/journal/items"), 0);
  EXPECT_EQ(devJournal()["hasVault"], false) << "no key wrap published";
  // And a sync asked for afterwards does not start.
  auto after = a->sync->sync(true);
  EXPECT_TRUE(after.isDone());
  EXPECT_FALSE(a->sync->busy());
}

TEST_F(JournalSyncTest, ANoteEditedOnOneDeviceAppearsOnTheOtherThroughTheRealtimeEvent) {
  auto a = device();
  auto b = device();
  // B watches the journal as its screens do: a notifier following the account's realtime events.
  SocketService socket;
  socket.setServerOrigin(server_->url());
  socket.connect(*b->api->accessToken());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return socket.isConnected(); }));
  JournalNotifier watcher(b->repo, b->sync);
  b->run(watcher.build(socket.events("journal:changed")));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !b->sync->running(); }));

  JournalItem note = a->run(a->repo->createItem(JournalKind::note, "Shopping"));
  note.body = "apples";
  a->run(a->repo->saveItem(note));
  a->run(a->sync->sync());
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto& v = watcher.state().view;
    return v && v->find(note.localId) && v->find(note.localId)->body == "apples";
  }, std::chrono::seconds(15)));

  // An edit on A replaces B's clean copy.
  note = *a->view().find(note.localId);
  note.body = "apples, pears";
  a->run(a->repo->saveItem(note));
  a->run(a->sync->sync());
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto& v = watcher.state().view;
    return v && v->find(note.localId) && v->find(note.localId)->body == "apples, pears";
  }, std::chrono::seconds(15)));
  EXPECT_FALSE(a->view().find(note.localId)->dirty);
  watcher.dispose();
  socket.disconnect();
}

// Going online and socket reconnects start cycles outside the notifier: the view still follows
// the store, once per cycle that changed it, however many rows it brought.
TEST_F(JournalSyncTest, ACycleStartedElsewhereReloadsTheViewOnceAndAQuietOneNotAtAll) {
  auto a = device();
  auto b = device();
  platform::StreamController<json> noEvents;
  JournalNotifier watcher(b->repo, b->sync);
  int reloads = 0;
  auto sub = watcher.changes().listen([&](const JournalNotifier::State&) { ++reloads; });
  // The first view, and once more after the notifier's own first cycle.
  b->run(watcher.build(noEvents.stream()));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return reloads == 2 && !b->sync->running(); }));
  reloads = 0;

  std::vector<std::string> ids;
  for (const char* title : {"One", "Two", "Three"}) ids.push_back(a->run(a->repo->createItem(JournalKind::note, title)).localId);
  a->run(a->sync->sync());
  EXPECT_EQ(reloads, 0);
  b->run(b->sync->sync());
  EXPECT_EQ(reloads, 0);
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto& v = watcher.state().view;
    for (const auto& id : ids)
      if (!v || !v->find(id) || v->find(id)->dirty) return false;
    return true;
  }));
  testsupport::pumpUntilIdle();
  EXPECT_EQ(reloads, 1);

  b->run(b->sync->sync());
  testsupport::pumpUntilIdle();
  EXPECT_EQ(reloads, 1);
}

TEST_F(JournalSyncTest, BothEditOneChecklistOfflineTheNewerEditWinsAndNothingElseIsLost) {
  auto a = device();
  auto b = device();
  JournalItem list = a->run(a->repo->createItem(JournalKind::checklist, "Packing"));
  list.checklistItems = {{"1", "tent", false}, {"2", "stove", false}};
  a->run(a->repo->saveItem(list));
  a->run(a->sync->sync());
  b->run(b->sync->sync());
  ASSERT_TRUE(b->view().find(list.localId));

  // Offline on both: A ticks the tent, later B ticks the stove and adds a line; A also writes a note.
  a->offline = b->offline = true;
  JournalItem onA = *a->view().find(list.localId);
  onA.checklistItems[0].checked = true;
  a->run(a->repo->saveItem(onA));
  JournalItem aNote = a->run(a->repo->createItem(JournalKind::note, "only on A"));
  JournalItem onB = *b->view().find(list.localId);
  onB.checklistItems[1].checked = true;
  onB.checklistItems.push_back({"3", "map", false});
  b->run(b->repo->saveItem(onB));
  // B's edit is the later one (the clocks of two devices rarely tie, but may within a test).
  auto bRow = *b->run(b->db->loadJournalItem(list.localId));
  bRow.updatedAtMs = a->run(a->db->loadJournalItem(list.localId))->updatedAtMs + 1000;
  b->run(b->db->saveJournalItem(bRow));
  const int before = vaultGets();
  a->run(a->sync->sync());
  EXPECT_EQ(vaultGets(), before);  // offline: no cycle ran

  a->offline = b->offline = false;
  a->run(a->sync->sync());
  b->run(b->sync->sync());
  a->run(a->sync->sync());
  for (auto* d : {a.get(), b.get()}) {
    auto v = d->view();
    const JournalItem* got = v.find(list.localId);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->checklistItems.size(), 3u);
    EXPECT_FALSE(got->checklistItems[0].checked);  // B's newer version as a whole
    EXPECT_TRUE(got->checklistItems[1].checked);
    EXPECT_FALSE(got->dirty);
    EXPECT_TRUE(v.find(aNote.localId));
    // A's edit reached the server first and B's replaced it there: A's ticks stay as a copy.
    const auto copies = std::count_if(v.items.begin(), v.items.end(), [](const JournalItem& i) {
      return i.title == "Packing (conflict copy)";
    });
    ASSERT_EQ(copies, 1);
    const auto copy = std::find_if(v.items.begin(), v.items.end(), [](const JournalItem& i) {
      return i.title == "Packing (conflict copy)";
    });
    ASSERT_EQ(copy->checklistItems.size(), 2u);
    EXPECT_TRUE(copy->checklistItems[0].checked);
    EXPECT_FALSE(copy->checklistItems[1].checked);
  }
}

TEST_F(JournalSyncTest, AnEditDuringThePushStaysDirtyAndIsPushedNextTime) {
  auto a = device();
  JournalItem note = a->run(a->repo->createItem(JournalKind::note, "draft"));
  struct EditOnPut : platform::http::Interceptor {
    JournalDevice* dev = nullptr;
    std::string id;
    bool done = false;
    platform::Task<void> onRequest(platform::http::Request& r) override {
      if (done || r.method != platform::http::Method::put || r.path.find("/api/journal/items/") == std::string::npos) co_return;
      done = true;
      auto item = *dev->view().find(id);
      item.body = "typed while the push was out";
      co_await dev->repo->saveItem(item);
    }
  };
  auto edit = std::make_shared<EditOnPut>();
  edit->dev = a.get();
  edit->id = note.localId;
  a->api->http().addInterceptor(edit);
  a->run(a->sync->sync());
  ASSERT_TRUE(edit->done);
  auto row = a->run(a->db->loadJournalItem(note.localId));
  EXPECT_TRUE(row->dirty);
  EXPECT_TRUE(row->serverId);
  a->run(a->sync->sync(true));
  EXPECT_FALSE(a->run(a->db->loadJournalItem(note.localId))->dirty);
  EXPECT_EQ(a->run(a->db->loadJournalItems()).size(), 1u) << "its own first push is no news to it: no copy";
  auto b = device();
  b->run(b->sync->sync());
  EXPECT_EQ(b->view().find(note.localId)->body, "typed while the push was out");
}

TEST_F(JournalSyncTest, ThreeCallsDuringACycleGiveOneRerun) {
  auto a = device();
  const int before = vaultGets();  // every cycle starts with one read of the wrapped key
  auto first = a->sync->sync();
  ASSERT_TRUE(a->sync->running());
  for (int i = 0; i < 3; ++i) a->run(a->sync->sync(i == 1));  // each returns at once
  a->run(std::move(first));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !a->sync->running() && vaultGets() == before + 2; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(a->sync->running());
  EXPECT_EQ(vaultGets(), before + 2);
}

TEST_F(JournalSyncTest, AFailedCycleHoldsPlainCallsBackFor45Seconds) {
  platform::ScopedFakeClock clock;
  LogCapture log;
  JournalDevice signedOut(nullptr);  // every cycle fails at its first step
  struct Step {
    std::chrono::seconds advance;
    bool force;
    int wantCycles;
  };
  const Step steps[] = {{0s, false, 1}, {10s, false, 1}, {0s, true, 2}, {44s, false, 2}, {1s, false, 3}};
  for (const auto& s : steps) {
    clock.advance(s.advance);
    signedOut.run(signedOut.sync->sync(s.force));
    EXPECT_EQ(log.count("JournalSyncService failed: "), static_cast<size_t>(s.wantCycles))
        << s.advance.count() << " s later, force " << s.force;
  }
}

TEST_F(JournalSyncTest, ReconnectsWithin2SecondsStartOneCycle2SecondsAfterTheLast) {
  auto a = device();
  platform::ScopedFakeClock clock;
  a->sync->scheduleSyncAfterReconnect();
  clock.advance(1s);
  a->sync->scheduleSyncAfterReconnect();
  clock.advance(1999ms);
  EXPECT_FALSE(a->sync->running());
  EXPECT_EQ(vaultGets(), 0);
  clock.advance(1ms);
  EXPECT_TRUE(a->sync->running());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !a->sync->running(); }));
  clock.advance(5s);
  EXPECT_FALSE(a->sync->running());
  EXPECT_EQ(vaultGets(), 1);
}

TEST_F(JournalSyncTest, TheKeyWalkStopsAfter64UnopenableSamples) {
  JournalBytes seed = testsupport::testSeed(7);
  JournalBytes derived = journal_cipher::hmacSha256(seed, kJournalContentLabel);
  struct Case {
    int garbage;
    bool wantChoice;
  };
  for (const Case c : {Case{64, false}, Case{63, true}}) {
    SCOPED_TRACE(c.garbage);
    SetUp();
    json items = json::array();
    for (int i = 0; i < c.garbage; ++i) items.push_back(garbageItem(i));
    items.push_back(sealedItem(derived, "opens", "opens with the derived key", 5000));
    devJournal({{"items", items}});
    auto a = device(seed);
    JournalBytes key = a->run(a->sync->ensureJournalVaultKeySynced());
    EXPECT_EQ(key, derived);
    const JournalSyncHealth want = c.wantChoice ? JournalSyncHealth{64, 1, 0, true, false} : JournalSyncHealth{64, 0, 64, true, false};
    EXPECT_EQ(a->health, want);
    EXPECT_EQ(devJournal()["hasVault"], c.wantChoice);  // no wrap is published without a choice
  }
}

TEST_F(JournalSyncTest, TheServersWrappedKeyIsAdoptedWhenItOpensTheItems) {
  // A device whose identity-derived key differs (an older account key) wrote the journal; a new
  // device of the same identity takes the key from the server's wrap.
  auto first = device();
  JournalBytes older(32, 0x42);
  first->run(first->crypto->importVaultKey(older, false));
  JournalItem note = first->run(first->repo->createItem(JournalKind::note, "under the older key"));
  first->run(first->sync->pushDirty());
  first->run(first->sync->ensureJournalVaultKeySynced());
  EXPECT_TRUE(first->crypto->resealPending());
  auto second = device();
  EXPECT_EQ(second->run(second->sync->ensureJournalVaultKeySynced()), older);
  EXPECT_TRUE(second->crypto->resealPending());
  second->run(second->sync->pullRemote());
  EXPECT_TRUE(second->view().find(note.localId));
}

// The wrap GET is tried twice when the server is briefly unavailable; after two such answers the
// key is settled without the server's wrap; other refusals reach the caller.
TEST_F(JournalSyncTest, AnUnavailableWrapIsTriedOnceMoreThenSkipped) {
  JournalBytes older(32, 0x42);
  JournalBytes derived = journal_cipher::hmacSha256(testsupport::testSeed(7), kJournalContentLabel);
  struct Case {
    std::vector<int> failures;
    std::optional<JournalBytes> key;  // none: the call fails
    int gets;
  };
  const Case cases[] = {{{503}, older, 2}, {{503, 503}, derived, 2}, {{502, 504}, derived, 2}, {{403}, std::nullopt, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.failures));
    SetUp();
    auto first = device();
    first->run(first->crypto->importVaultKey(older, false));
    first->run(first->repo->createItem(JournalKind::note, "under the older key"));
    first->run(first->sync->pushDirty());
    first->run(first->sync->ensureJournalVaultKeySynced());
    ASSERT_TRUE(devJournal()["hasVault"]);
    devJournal({{"failures", {{"vault", c.failures}}}});
    server_->call("POST", "/api/dev/reset-log");
    auto second = device();
    if (c.key) {
      EXPECT_EQ(second->run(second->sync->ensureJournalVaultKeySynced()), *c.key);
    } else {
      EXPECT_ANY_THROW(second->run(second->sync->ensureJournalVaultKeySynced()));
    }
    EXPECT_EQ(vaultGets(), c.gets);
  }
}

// A probe the server cannot answer for now (502, 503, 504) fails the settling: nothing is chosen,
// published or counted. Another probe failure settles on the device's own key without publishing.
TEST_F(JournalSyncTest, AProbeTheServerCannotAnswerFailsTheSettlingWithNothingPublished) {
  JournalBytes derived = journal_cipher::hmacSha256(testsupport::testSeed(7), kJournalContentLabel);
  for (const auto& [status, fails] : std::vector<std::pair<int, bool>>{{502, true}, {503, true}, {504, true}, {500, false}}) {
    SCOPED_TRACE(status);
    SetUp();
    devJournal({{"failures", {{"sync", {status}}}}});
    auto a = device();
    if (fails) {
      EXPECT_ANY_THROW(a->run(a->sync->ensureJournalVaultKeySynced()));
    } else {
      EXPECT_EQ(a->run(a->sync->ensureJournalVaultKeySynced()), derived);
    }
    EXPECT_EQ(a->health, JournalSyncHealth{});
    EXPECT_FALSE(devJournal()["hasVault"]);
    EXPECT_EQ(requestCount("PUT", "/api/journal/vault"), 0);
    // The next call, with the server answering again, settles and publishes.
    EXPECT_EQ(a->run(a->sync->ensureJournalVaultKeySynced()), derived);
    EXPECT_TRUE(devJournal()["hasVault"]);
  }
}

// One element of the answer that does not read is left out with a line in the log, and only it:
// the items around it are stored and the cycle goes through, at every start. Most of these the
// server can make without the key; the list nested 400,000 deep is refused by the depth limit
// before anything walks it.
TEST_F(JournalSyncTest, AnElementThatDoesNotReadIsSkippedAndReportedAndTheRestOfThePullApplies) {
  const JournalBytes key = contentKey();
  const json readable = sealedItem(key, "bad", "bad", 2000);
  const auto spoiled = [&](const char* field, json value) {
    json e = readable;
    e[field] = std::move(value);
    return e;
  };
  const auto opensTo = [&](const std::string& plain) { return sealedText(key, "bad", plain, 2000); };
  const std::string deep = std::string(400000, '[') + std::string(400000, ']');
  struct Case {
    const char* name;
    std::function<void()> serve;
    const char* logged;
  };
  const auto element = [&](json e) { return [this, e] { devJournal({{"rawItems", json::array({e})}}); }; };
  const Case cases[] = {
      {"a ciphertext that is not base64", element(spoiled("ciphertext", "%%% not base64 %%%")), "Journal sync: item bad skipped"},
      {"a nonce that is not base64", element(spoiled("nonce", "!!")), "Journal sync: item bad skipped"},
      {"a kind that is a number", element(spoiled("kind", 7)), "Journal sync: item bad skipped"},
      {"a time that is text", element(spoiled("updatedAtMs", "yesterday")), "Journal sync: item bad skipped"},
      {"a deleted flag that is text", element(spoiled("deleted", "yes")), "Journal sync: item bad skipped"},
      {"no client id", element([&] { json e = readable; e.erase("clientId"); return e; }()), "Journal sync: item skipped"},
      {"not an object", element("bad"), "Journal sync: item skipped"},
      {"a title that is a number", element(opensTo(R"({"title":42})")), "Journal sync: item bad skipped"},
      {"a body that is a list", element(opensTo(R"({"title":"bad","body":["x"]})")), "Journal sync: item bad skipped"},
      {"a checklist entry whose text is a number", element(opensTo(R"({"title":"bad","checklistItems":[{"text":3}]})")),
       "Journal sync: item bad skipped"},
      {"content that is no JSON", element(opensTo("bad")), "Journal sync: item bad skipped"},
      {"a body longer than a note may be",
       element(opensTo(R"({"title":"bad","body":")" + std::string(kJournalMaxBodyBytes + 1, 'b') + R"("})")),
       "Journal sync: item bad skipped"},
      {"a list nested 400,000 deep", element(opensTo(R"({"title":"bad","checklistItems":)" + deep + "}")),
       "Journal sync: item bad skipped"},
      {"a profile sealed in no base64",
       [this] {
         server_->call("PUT", "/api/journal/profile", json{{"phoneCiphertext", "%%%"}, {"phoneNonce", "!!"}, {"updatedAtMs", 5}},
                       server_->login()["accessToken"].get<std::string>());
       },
       "Journal sync: profile skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    devJournal({{"items", json::array({sealedItem(key, "before", "before", 1000)})}});
    c.serve();
    devJournal({{"items", json::array({sealedItem(key, "after", "after", 3000)})}});
    LogCapture log;
    auto a = device();
    for (int start = 0; start < 2; ++start) {
      a->run(a->sync->sync(true));
      const auto v = a->view();
      EXPECT_TRUE(v.find("before") && v.find("after")) << "start " << start;
      EXPECT_FALSE(v.find("bad"));
      EXPECT_EQ(v.profile.phone, "");
    }
    EXPECT_EQ(log.count("JournalSyncService failed"), 0u);
    EXPECT_EQ(log.count(c.logged), 1u) << "reported once: the cursor passes it";
  }
}

TEST_F(JournalSyncTest, UndecryptableServerItemsAreKeptAndSetAsideOnceOtherItemsOpen) {
  JournalBytes seed = testsupport::testSeed(7);
  // Only undecryptable items: the cursor stays at the start and the health counts them.
  devJournal({{"items", json::array({garbageItem(1), garbageItem(2)})}});
  auto a = device(seed);
  JournalItem local = a->run(a->repo->createItem(JournalKind::note, "local"));
  a->run(a->sync->sync());
  // The device's own item now opens on the server too: the two it cannot open are kept there,
  // but set aside, so they no longer pin the cursor (a whole pull every cycle) or the banner.
  a->run(a->sync->sync(true));
  const auto undeletedGarbage = [&] {
    int n = 0;
    const json server = devJournal();
    for (const auto& it : server["items"])
      if (it["clientId"].get<std::string>().rfind("garbage-", 0) == 0 && it["deleted"] == false) ++n;
    return n;
  };
  EXPECT_EQ(undeletedGarbage(), 2);
  EXPECT_EQ(a->health.undecryptableCount, 0);
  EXPECT_NE(a->run(a->db->journalSyncMeta(kJournalCursorKey)), "0");
  EXPECT_TRUE(a->view().find(local.localId));
  const auto setAside = json::parse(a->run(a->db->journalSyncMeta(kJournalSetAsideKey)).value_or("{}"));
  EXPECT_EQ(setAside.value("ids", json::array()).size(), 2u);

  server_->call("POST", "/api/dev/reset-log");
  a->run(a->sync->sync(true));
  const json pulls = server_->call("GET", "/api/dev/requests");
  for (const auto& r : pulls["requests"])
    if (r["path"] == "/api/journal/sync" && r["query"].contains("sinceSeq")) {
      EXPECT_NE(r["query"]["sinceSeq"], "0") << "a later cycle pulls only what changed";
    }

  // Under another key they are tried again from the start.
  json otherKey = setAside;
  otherKey["key"] = "0000000000000000";
  a->run(a->db->setJournalSyncMeta(kJournalSetAsideKey, otherKey.dump()));
  server_->call("POST", "/api/dev/reset-log");
  a->run(a->sync->sync(true));
  bool fromStart = false;
  const json again = server_->call("GET", "/api/dev/requests");
  for (const auto& r : again["requests"])
    fromStart = fromStart || (r["path"] == "/api/journal/sync" && r["query"].value("sinceSeq", "") == "0");
  EXPECT_TRUE(fromStart);
  EXPECT_EQ(undeletedGarbage(), 2);
  EXPECT_EQ(a->health.undecryptableCount, 0);
}

TEST_F(JournalSyncTest, AttachmentsTravelSealedAndHostileNamesNeverBecomePaths) {
  auto a = device();
  JournalItem ticket = a->run(a->repo->createItem(JournalKind::ticket, "Ferry to Split"));
  auto pdf = a->dir.path() / "boarding.pdf";
  std::string content = "%PDF-1.4\n" + std::string(70000, 'p');
  std::ofstream(pdf, std::ios::binary) << content;
  auto att = a->run(a->repo->addAttachment("boarding.pdf", ticket.localId, "application/pdf", pdf.string()));
  a->run(a->sync->sync());
  EXPECT_FALSE(std::filesystem::exists(att.localPath + ".upload.enc"));

  // A hostile copy on the server: an attachment client id that walks out of the folder.
  auto key = a->run(a->crypto->ensureVaultKey());
  platform::http::MultipartBody form;
  auto name = JournalCrypto::sealJsonWithKey(key, json{{"v", "evil.pdf"}});
  auto mime = JournalCrypto::sealJsonWithKey(key, json{{"v", "application/pdf"}});
  form.addField("itemClientId", ticket.localId);
  form.addField("attachmentClientId", "../../escaped");
  form.addField("fileNameCiphertext", name.ciphertext);
  form.addField("fileNameNonce", name.nonce);
  form.addField("mimeCiphertext", mime.ciphertext);
  form.addField("mimeNonce", mime.nonce);
  form.addField("updatedAtMs", "1");
  auto sealed = a->run(a->crypto->encryptBytes(JournalBytes{'h', 'i'}));
  platform::http::MultipartPart file;
  file.name = "file";
  file.fileName = "blob.enc";
  file.data = std::string(sealed.begin(), sealed.end());
  form.parts.push_back(std::move(file));
  a->run(a->api->http().postMultipart("/api/journal/attachments", std::move(form)));

  auto b = device();
  b->run(b->sync->sync());
  auto v = b->view();
  const JournalItem* got = v.find(ticket.localId);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->attachments.size(), 2u);
  for (const auto& x : got->attachments) {
    auto parent = std::filesystem::path(x.localPath).parent_path();
    EXPECT_EQ(parent, b->dir.path() / "journal_attachments") << x.localPath;
    EXPECT_TRUE(std::filesystem::exists(x.localPath));
  }
  EXPECT_FALSE(std::filesystem::exists(b->dir.path().parent_path() / "escaped"));
  const auto& pdfCopy = got->attachments[0].fileName == "boarding.pdf" ? got->attachments[0] : got->attachments[1];
  std::ifstream in(pdfCopy.localPath, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), content);
  EXPECT_EQ(pdfCopy.mimeType, "application/pdf");
}

TEST_F(JournalSyncTest, DirtyAttachmentsOfDeletedItemsAreNotUploaded) {
  auto a = device();
  JournalItem ticket = a->run(a->repo->createItem(JournalKind::ticket, "cancelled"));
  auto src = a->dir.path() / "t.png";
  std::ofstream(src) << "png";
  a->run(a->repo->addAttachment("t.png", ticket.localId, "image/png", src.string()));
  a->run(a->repo->deleteItem(ticket.localId));
  server_->call("POST", "/api/dev/reset-log");
  a->run(a->sync->sync());
  a->run(a->sync->sync(true));
  EXPECT_EQ(requestCount("POST", "/api/journal/attachments"), 0);
  EXPECT_TRUE(a->run(a->db->loadDirtyJournalAttachments()).empty());
}

TEST_F(JournalSyncTest, TheOlderNotesListIsImportedOnce) {
  devJournal({{"notes", json::array({{{"id", "n1"}, {"text", "  Groceries \n milk\nbread \n"}, {"obsolete", false}},
                                     {{"id", "n2"}, {"text", "Call the vet"}, {"obsolete", false}},
                                     {{"id", "n3"}, {"text", "   "}, {"obsolete", false}},
                                     {{"id", "n4"}, {"text", "old"}, {"obsolete", true}}})}});
  auto a = device();
  a->migrated = false;
  devJournal({{"notesMissing", true}});  // the older list answers 404: tried again next cycle
  a->run(a->sync->sync());
  EXPECT_FALSE(a->migrated);
  EXPECT_TRUE(a->view().items.empty());
  devJournal({{"notesMissing", false}});
  a->run(a->sync->sync(true));
  EXPECT_TRUE(a->migrated);
  auto v = a->view();
  ASSERT_EQ(v.items.size(), 2u);
  EXPECT_EQ(a->find(v, "Groceries")->body, "milk\nbread");
  EXPECT_EQ(a->find(v, "Call the vet")->body, "Call the vet");
  auto notes = devJournal()["notes"];
  for (const auto& n : notes) EXPECT_EQ(n["obsolete"], true) << n["id"];  // the blank one is marked too

  // A second device finds the journal on the server and imports nothing.
  auto b = device();
  b->migrated = false;
  b->run(b->sync->sync());
  EXPECT_TRUE(b->migrated);
  EXPECT_EQ(b->view().items.size(), 2u);
}

}  // namespace
}  // namespace vantrel
