// The local database engine's kept lists: one sealed row per element, written only where a
// list changed, and the clears that keep or drop them.
#include "application/core/local_db/local_db_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "application/core/local_db/local_db_schema.h"
#include "tests/application/core/local_db/local_db_engine_fixture.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testing_local_db::LocalDbEngineTest;
using testing_local_db::messageRow;

// The conversation list is kept one sealed row per conversation: a list an older build stored
// whole is converted on its first read, and later writes touch only the rows they name.
TEST_F(LocalDbEngineTest, ListsKeptAsRowsConvertOnceAndWriteOnlyWhatChanged) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto& db = open(sealer);
  auto conv = [](const char* id, const char* preview) { return json{{"id", id}, {"lastMessagePreview", preview}}; };
  auto ids = [](const std::optional<std::vector<json>>& list) {
    std::vector<std::string> out;
    for (const auto& c : list.value()) out.push_back(c["id"].get<std::string>() + "=" + c["lastMessagePreview"].get<std::string>());
    return out;
  };
  db.saveSnapshot("conversations", {conv("c1", "a"), conv("c2", "a"), conv("c3", "a")});
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations")), (std::vector<std::string>{"c1=a", "c2=a", "c3=a"}));
  EXPECT_EQ(count("snapshots"), 0) << "the whole-list value is gone once converted";
  for (const auto& value : column("SELECT json FROM snapshot_rows")) EXPECT_EQ(value.rfind("vnxenc1:", 0), 0u);

  watchRowWrites();
  auto touched = [&] { return rowsWritten(); };
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations")), (std::vector<std::string>{"c1=a", "c2=a", "c3=a"}));
  EXPECT_TRUE(touched().empty()) << "a later read converts nothing";
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations", 1, 1)), std::vector<std::string>{"c2=a"});
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations", 1)), (std::vector<std::string>{"c2=a", "c3=a"}));

  // c2 changed and moved to the top: c2 alone is written, the others keep their places.
  db.writeSnapshotRows("conversations", {{"c2", "c1", "c3"}, {{"c2", conv("c2", "b")}}, true});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c1=a", "c3=a"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c2"});
  // A change in place writes its row alone; an id that left the list loses its row.
  db.writeSnapshotRows("conversations", {{"c2", "c1", "c3"}, {{"c3", conv("c3", "b")}}, false});
  EXPECT_EQ(touched(), std::vector<std::string>{"c3"});
  // Rows made as they are written land like the others, only those named, each made once.
  {
    int made = 0;
    SnapshotRowChanges lazy{{"c2", "c1", "c3"}, {}, false};
    lazy.madeRowIds = {"c1", "c9"};
    lazy.madeRow = [&](std::size_t i) {
      ++made;
      return conv(i == 0 ? "c1" : "c9", "m").dump();
    };
    db.writeSnapshotRows("conversations", lazy);
    EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c1=m", "c3=b"}));
    EXPECT_EQ(touched(), std::vector<std::string>{"c1"}) << "an id not in the order is not written";
    EXPECT_EQ(made, 1);
  }
  db.writeSnapshotRows("conversations", {{"c2", "c3"}, {}, true});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c3=b"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c1"});
  // A pushed row replaces its stored one; a row of an unlisted id is not added.
  db.replaceSnapshotRows("conversations", {conv("c3", "c"), conv("c9", "c")});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c3=c"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c3"});

  // An empty list is still a stored list; a clear leaves none.
  db.writeSnapshotRows("conversations", {{}, {}, true});
  EXPECT_EQ(db.loadSnapshot("conversations"), std::optional<std::vector<json>>(std::vector<json>{}));
  db.saveSnapshot("conversations", {conv("c5", "d")});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), std::vector<std::string>{"c5=d"});
  EXPECT_EQ(count("snapshots"), 0);
  db.clear();
  EXPECT_EQ(db.loadSnapshotRows("conversations"), std::nullopt);
}

// Many edits of a stored list, as pushes and refreshes make them: each reads back in the list's
// order, a move to the top or an addition writes one row, and a list stored before the rows had
// gaps between their numbers (0, 1, 2, ...) is renumbered once when something goes between two
// of them.
TEST_F(LocalDbEngineTest, EditedListsReadBackInOrderAndAMoveWritesOneRow) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  auto loaded = [&] {
    std::vector<std::string> out;
    const auto rows = db.loadSnapshotRows("conversations");
    for (const auto& c : rows.value()) out.push_back(c["id"].get<std::string>());
    return out;
  };
  std::vector<std::string> list;
  for (int i = 0; i < 40; ++i) list.push_back("c" + std::to_string(i));
  SnapshotRowChanges all{list, {}, true};
  for (const auto& id : list) all.rows.emplace_back(id, json{{"id", id}});
  db.writeSnapshotRows("conversations", all);
  // As an older build numbered them.
  engine_->database().exec("UPDATE snapshot_rows SET pos = pos / 65536 - 1");
  ASSERT_EQ(loaded(), list);
  watchRowWrites();
  auto touched = [&] { return static_cast<int64_t>(rowsWritten().size()); };
  std::mt19937 random(7);
  int fresh = 100;
  for (int round = 0; round < 300; ++round) {
    const int kind = static_cast<int>(random() % 6);
    auto pick = [&] { return static_cast<std::size_t>(random() % list.size()); };
    SnapshotRowChanges c;
    int64_t expectTouched = -1;
    if (kind == 0 || kind == 1) {  // a message: a conversation to the top, with its row
      const auto at = pick();
      const std::string id = list[at];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      list.insert(list.begin(), id);
      c = {list, {{id, json{{"id", id}, {"round", round}}}}, true};
      expectTouched = 1;
    } else if (kind == 2) {  // a new conversation at the top
      const std::string id = "n" + std::to_string(fresh++);
      list.insert(list.begin(), id);
      c = {list, {{id, json{{"id", id}}}}, true};
      expectTouched = 1;
    } else if (kind == 3 && list.size() > 5) {  // one leaves
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick()));
      c = {list, {}, true};
      expectTouched = 1;
    } else if (kind == 4) {  // one added in the middle, with the order otherwise unchanged
      const std::string id = "m" + std::to_string(fresh++);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(pick()), id);
      c = {list, {{id, json{{"id", id}}}}, false};
    } else {  // a refresh that reorders a few
      for (int k = 0; k < 3; ++k) std::swap(list[pick()], list[pick()]);
      c = {list, {}, true};
    }
    db.writeSnapshotRows("conversations", c);
    ASSERT_EQ(loaded(), list) << "round " << round << ", kind " << kind;
    const auto n = touched();
    if (expectTouched >= 0) {
      EXPECT_EQ(n, expectTouched) << "round " << round << ", kind " << kind;
    }
  }
  // A move to the bottom, and one to the top with its row made as it is written.
  std::rotate(list.begin(), list.begin() + 1, list.end());
  db.writeSnapshotRows("conversations", {list, {}, true});
  EXPECT_EQ(touched(), 1);
  std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
  SnapshotRowChanges lazy{list, {}, true};
  lazy.madeRowIds = {list.front()};
  lazy.madeRow = [&](std::size_t) { return json{{"id", list.front()}, {"made", true}}.dump(); };
  db.writeSnapshotRows("conversations", lazy);
  EXPECT_EQ(touched(), 1);
  EXPECT_EQ(loaded(), list);
  EXPECT_TRUE(db.loadSnapshotRows("conversations")->front()["made"].get<bool>());
  // A new message's move: its row alone, also once the numbers below have run out; an id without
  // a row changes nothing.
  for (const bool lowest : {false, true}) {
    if (lowest) engine_->database().exec("UPDATE snapshot_rows SET pos = -4611686018427387904 WHERE id = '" + list.front() + "'");
    touched();
    std::rotate(list.begin(), list.begin() + 7, list.begin() + 8);
    db.moveSnapshotRowToFront("conversations", list.front());
    EXPECT_EQ(loaded(), list);
    if (!lowest) {
      EXPECT_EQ(touched(), 1);
    }
  }
  touched();
  db.moveSnapshotRowToFront("conversations", "nobody");
  db.moveSnapshotRowToFront("conversations", list.front());
  EXPECT_EQ(touched(), 0);
  EXPECT_EQ(loaded(), list);
}

// A clear that keeps some keys keeps them in both forms: stored whole and one row per element.
TEST_F(LocalDbEngineTest, AClearKeepingKeysKeepsTheirRowListsToo) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  auto rowsOf = [](std::vector<std::string> ids) {
    SnapshotRowChanges c{.order = ids, .rows = {}, .orderChanged = true};
    for (const auto& id : ids) c.rows.emplace_back(id, json{{"id", id}});
    return c;
  };
  db.writeSnapshotRows("kept:a", rowsOf({"n1", "n2"}));
  db.writeSnapshotRows("conversations", rowsOf({"c1"}));
  db.saveSnapshot("kept:b", {json{{"whole", true}}});
  db.saveSnapshot("users", {json{{"id", "u"}}});
  db.clearKeepingSnapshots({"kept:"});
  ASSERT_TRUE(db.loadSnapshotRows("kept:a"));
  EXPECT_EQ(db.loadSnapshotRows("kept:a")->size(), 2u);
  EXPECT_TRUE(db.loadSnapshot("kept:b"));
  EXPECT_EQ(db.loadSnapshotRows("conversations"), std::nullopt);
  EXPECT_EQ(db.loadSnapshot("users"), std::nullopt);
}

TEST_F(LocalDbEngineTest, ClearEmptiesThePetHealthCacheToo) {
  auto& db = open();
  writeMixedRows(db);
  db.saveVetraneCache("pets", json::array({1, 2}), 10);
  db.saveVetraneCache("pets", json::array({3}), 20);
  auto pets = db.loadVetraneCache("pets");
  ASSERT_TRUE(pets);
  EXPECT_EQ(pets->json, json::array({3}));
  EXPECT_EQ(pets->updatedAtMs, 20);
  db.saveJournalProfile({"123", "street", 5, true});
  db.setJournalSyncMeta("journal_last_sync_ms", "5");
  db.savePreUpdateRelease(41, "2.8.1", "linux", "2.8.1", 7);
  db.clear();
  for (const auto& t : localDbClearedTables()) EXPECT_EQ(count(t), 0) << t;
  EXPECT_EQ(count("vetrane_cache"), 0);
  db.saveVetraneCache("pets", json::array({4}), 30);
  (void)db.clearForSignOut(std::string("alice"));
  EXPECT_EQ(count("vetrane_cache"), 0) << "a sign-out leaves no health row";
  db.saveVetraneCache("pets", json::array({5}), 40);
  db.clearVetraneCache();
  EXPECT_EQ(db.loadVetraneCache("pets"), std::nullopt);
  EXPECT_FALSE(log_.contains("failed"));
}

}  // namespace
}  // namespace vantrel
