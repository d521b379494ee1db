// The journal's local store over the real SQLite file: the conflict rule, tombstones, the marks
// a push leaves, attachments, and rows sealed at rest (the file holds no journal text).
#include "application/core/journal/journal_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/application/core/journal/journal_device.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Works on a signed-out device, so what the server would send is fed straight into the repository
// by pull(). row() reads the stored row itself, which also shows tombstones and marks that the
// view does not.
struct JournalStoreTest : ::testing::Test {
  testsupport::JournalDevice dev{nullptr};
  // Bound from dev, which therefore has to be declared before it.
  JournalRepository& repo = *dev.repo;

  JournalItem create(JournalKind kind, std::string title) { return dev.run(repo.createItem(kind, std::move(title))); }
  std::optional<JournalItemRow> row(const std::string& id) { return dev.run(dev.db->loadJournalItem(id)); }
  // Applies a page of one item, changed elsewhere at the time given, under the server id "srv-"
  // plus the local id.
  void pull(const std::string& id, int64_t at, json payload, bool deleted = false, JournalKind kind = JournalKind::note) {
    dev.run(repo.applyRemoteItems(
        {{deleted, kind, id, JournalItemContent::fromJson(payload), std::string("srv-") + id, at}}));
  }
};

// A pending edit loses only to a strictly later time: at 1000 it holds against 1000 and 999, and
// gives way to 1001. A row with nothing pending takes the pulled version even when that is older,
// here 10 against 1000.
TEST_F(JournalStoreTest, ConflictRuleAtEqualOlderAndNewerTimes) {
  struct Case {
    const char* name;
    bool localDirty;
    int64_t localAt;
    int64_t remoteAt;
    const char* wantTitle;
  };
  const Case cases[] = {
      {"pending edit, equal time: local wins", true, 1000, 1000, "local"},
      {"pending edit, older remote: local wins", true, 1000, 999, "local"},
      {"pending edit, newer remote: remote wins", true, 1000, 1001, "remote"},
      {"clean row, older remote: remote wins", false, 1000, 10, "remote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournalItem item = create(JournalKind::note, "local");
    // The row is rewritten directly in the database, because creating the item stamps it with the
    // current time and the case needs exact times.
    JournalItemRow r = *row(item.localId);
    r.updatedAtMs = c.localAt;
    r.dirty = c.localDirty;
    dev.run(dev.db->saveJournalItem(r));
    pull(item.localId, c.remoteAt, json{{"title", "remote"}, {"body", "b"}});
    auto after = row(item.localId);
    EXPECT_EQ(after->title, c.wantTitle);
    // The mark follows the winner: a local edit that holds still has to be pushed, a pulled
    // version has not.
    EXPECT_EQ(after->dirty, std::string(c.wantTitle) == "local");
  }
}

// A pending edit that loses to a newer one from elsewhere is kept as a copy of its own, to be
// pushed as a new item; nothing is copied when it says what the pulled one says, or for a ticket.
TEST_F(JournalStoreTest, APendingEditThatLosesStaysAsAConflictCopy) {
  struct Case {
    const char* name;
    JournalKind kind;
    const char* localTitle;
    const char* localBody;
    bool copied;
  };
  // Each local edit is from 1000 and the pulled version from 2000, so the pulled one wins in every
  // case and just the copy differs. The third case has the very title and body that are pulled, so
  // no text would be lost.
  const Case cases[] = {
      {"note typed offline", JournalKind::note, "Shopping", "bread, cheese", true},
      {"checklist renamed offline", JournalKind::checklist, "Groceries", "", true},
      {"same text as the pulled one", JournalKind::note, "remote", "b", false},
      {"ticket: its files stay with it", JournalKind::ticket, "ferry", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournalItem item = create(c.kind, c.localTitle);
    JournalItemRow r = *row(item.localId);
    r.body = c.localBody;
    r.updatedAtMs = 1000;
    r.dirty = true;
    dev.run(dev.db->saveJournalItem(r));
    // Counted after the local row is in place, since the cases share one store and earlier rows
    // are still there; any growth is then the copy.
    const auto before = dev.run(dev.db->loadJournalItems()).size();
    pull(item.localId, 2000, json{{"title", "remote"}, {"body", "b"}}, false, c.kind);
    EXPECT_EQ(row(item.localId)->title, "remote") << "the newer edit wins";
    const auto rows = dev.run(dev.db->loadJournalItems());
    ASSERT_EQ(rows.size(), before + (c.copied ? 1 : 0));
    if (!c.copied) continue;
    // The original row now bears the title "remote", so the old title with its suffix can belong
    // to the copy alone.
    const auto copy = std::find_if(rows.begin(), rows.end(), [&](const JournalItemRow& x) {
      return x.title == std::string(c.localTitle) + " (conflict copy)";
    });
    ASSERT_NE(copy, rows.end());
    EXPECT_EQ(copy->body, c.localBody);
    EXPECT_EQ(copy->kind, journalKindName(c.kind));
    EXPECT_TRUE(copy->dirty) << "pushed as a new item";
    EXPECT_FALSE(copy->serverId);
    // With the same local id the copy would take the place of the row that was just pulled.
    EXPECT_NE(copy->localId, item.localId);
  }
}

// This device's pending edit wins over the pulled version; that version's text stays as a copy
// only when it is news to this device (changed elsewhere after this device last synced the item).
TEST_F(JournalStoreTest, AWinningEditKeepsAnUnseenPulledVersionAsACopy) {
  struct Case {
    const char* name;
    std::optional<int64_t> syncedAt;
    int64_t remoteAt;
    const char* remoteTitle;
    bool copied;
  };
  // The pending edit is from 1000 and the pulled version from 900, so the local row wins
  // throughout. What decides on a copy is the last synced time: 500 is before 900, so the text is
  // news; 900 equals 900, so it was seen. Without a synced time no copy is made, nor when the
  // texts agree.
  const Case cases[] = {
      {"changed elsewhere since the last sync", 500, 900, "theirs", true},
      {"the version this device last saw", 900, 900, "theirs", false},
      {"no record of what was seen (older file)", std::nullopt, 900, "theirs", false},
      {"changed elsewhere to this device's text", 500, 900, "mine", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournalItem item = create(JournalKind::note, "mine");
    JournalItemRow r = *row(item.localId);
    r.updatedAtMs = 1000;
    r.dirty = true;
    r.syncedAtMs = c.syncedAt;
    dev.run(dev.db->saveJournalItem(r));
    const auto before = dev.run(dev.db->loadJournalItems()).size();
    pull(item.localId, c.remoteAt, json{{"title", c.remoteTitle}, {"body", ""}});
    EXPECT_EQ(row(item.localId)->title, "mine") << "the newer local edit wins";
    EXPECT_TRUE(row(item.localId)->dirty);
    const auto rows = dev.run(dev.db->loadJournalItems());
    ASSERT_EQ(rows.size(), before + (c.copied ? 1 : 0));
    if (!c.copied) continue;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const JournalItemRow& x) {
      return x.title == "theirs (conflict copy)" && x.dirty && !x.serverId;
    }));
    // Pulled once more, the same version is no longer news.
    pull(item.localId, c.remoteAt, json{{"title", c.remoteTitle}, {"body", ""}});
    // Still one more row than before: if each pull of an unchanged version made a copy, they would
    // pile up with every sync.
    EXPECT_EQ(dev.run(dev.db->loadJournalItems()).size(), before + 1);
  }
}

// The ticket was created just now and the pulled version is from time 1, so the local title holds.
// The date it lacks is still filled in, read from a string of digits, and the server id is taken
// over. The row stays dirty because its own title has yet to be pushed.
TEST_F(JournalStoreTest, APendingTicketTakesTheDateOfAnOlderPulledVersion) {
  JournalItem t = create(JournalKind::ticket, "ferry");
  pull(t.localId, 1, json{{"title", "old"}, {"ticketDateMs", "1767225600000"}}, false, JournalKind::ticket);
  auto r = row(t.localId);
  EXPECT_EQ(r->title, "ferry");
  EXPECT_EQ(r->ticketDateMs, 1767225600000);
  EXPECT_EQ(r->serverId, "srv-" + t.localId);
  EXPECT_TRUE(r->dirty);
}

// A pulled page is applied whole: the local edit that wins keeps its row, the others are written.
// (An item of the wrong shape never gets into a page: the pull leaves it out, journal_sync_test.)
TEST_F(JournalStoreTest, APulledPageIsWrittenWhole) {
  JournalItem mine = create(JournalKind::note, "mine");
  // The three entries take different paths: "a" is new here and inserted, the second is older than
  // the pending edit and loses, and "b" is a deletion of an item this device never held, which is
  // stored as a tombstone all the same.
  std::vector<JournalRepository::RemoteItem> page;
  page.push_back({false, JournalKind::note, "a", {.title = "A"}, std::string("srv-a"), 10});
  page.push_back({false, JournalKind::note, mine.localId, {.title = "older remote"}, std::string("srv-m"), 1});
  page.push_back({true, JournalKind::note, "b", {}, std::string("srv-b"), 11});
  dev.run(repo.applyRemoteItems(page));
  EXPECT_EQ(row("a")->title, "A");
  EXPECT_EQ(row(mine.localId)->title, "mine");
  EXPECT_TRUE(row(mine.localId)->dirty);
  EXPECT_TRUE(row("b")->deleted);
}

// A row whose list does not read (pulls stored lists unchecked before) costs the view only itself.
TEST_F(JournalStoreTest, ARowThatDoesNotReadIsLeftOutOfTheViewAlone) {
  JournalItem kept = create(JournalKind::note, "kept");
  // Three ways to fail: an entry whose text is a number, valid JSON that is no list, and text that
  // is not JSON at all.
  for (const char* list : {R"([{"text":3}])", R"("not a list")", "[[[["}) {
    SCOPED_TRACE(list);
    JournalItem bad = create(JournalKind::checklist, "bad");
    JournalItemRow r = *row(bad.localId);
    r.checklistJson = list;
    dev.run(dev.db->saveJournalItem(r));
    auto v = dev.view();
    EXPECT_TRUE(v.find(kept.localId));
    EXPECT_FALSE(v.find(bad.localId));
    // Removed before the next round, so each view meets one unreadable row; the deletion works
    // although the list does not read.
    dev.run(repo.deleteItem(bad.localId));
  }
}

TEST_F(JournalStoreTest, TombstonesAreNeverBroughtBackByAnEdit) {
  JournalItem item = create(JournalKind::checklist, "list");
  item.checklistItems = {{"1", "milk", false}};
  dev.run(repo.saveItem(item));
  // Stamped 10 seconds ahead, so the deletion is later than the edit saved just before it, which
  // is still pending.
  pull(item.localId, journalNowMs() + 10'000, json::object(), true);
  auto r = row(item.localId);
  EXPECT_TRUE(r->deleted);
  EXPECT_FALSE(r->dirty);
  // A tombstone keeps no content: title, list and category are back at their empty values.
  EXPECT_EQ(r->title, "");
  EXPECT_EQ(r->checklistJson, "[]");
  EXPECT_EQ(r->ticketCategory, "other");

  item.title = "edited after the pull";
  // The save reports false and leaves the row as it was, so an editor still open on the item
  // cannot revive it.
  EXPECT_FALSE(dev.run(repo.saveItem(item)));
  EXPECT_EQ(row(item.localId)->title, "");
  EXPECT_TRUE(dev.view().items.empty());
}

// A push mark carries the time of the version that was sent. The dirty mark is cleared when the
// row still has that time; a row changed since then stays dirty and goes out again.
TEST_F(JournalStoreTest, PushMarksKeepEditsMadeDuringThePush) {
  JournalItem item = create(JournalKind::note, "n");
  int64_t pushed = row(item.localId)->updatedAtMs;
  dev.run(repo.markItemSynced(item.localId, "s1", pushed));
  EXPECT_FALSE(row(item.localId)->dirty);

  JournalItem again = create(JournalKind::note, "typing");
  int64_t pushedAgain = row(again.localId)->updatedAtMs;
  JournalItemRow typed = *row(again.localId);
  typed.updatedAtMs = pushedAgain + 5;  // the user kept typing while the PUT was out
  dev.run(dev.db->saveJournalItem(typed));
  dev.run(repo.markItemSynced(again.localId, "s2", pushedAgain));
  EXPECT_TRUE(row(again.localId)->dirty);
  // The server id is recorded even though the edit is still pending, as the item does exist on the
  // server by now.
  EXPECT_EQ(row(again.localId)->serverId, "s2");

  dev.run(repo.saveProfile({"+36 1", "", 500, true}));
  // The mark for 499 does not cover the edit from 500, so the profile stays pending.
  dev.run(repo.markProfileSynced(499));
  EXPECT_TRUE(dev.run(dev.db->loadJournalProfile())->dirty);
  // A pulled profile with the same time as the pending edit replaces it (the server wins here).
  dev.run(repo.applyRemoteProfile("+36 2", "Main St", 500));
  auto p = dev.run(dev.db->loadJournalProfile());
  EXPECT_EQ(p->phone, "+36 2");
  EXPECT_FALSE(p->dirty);
  // Here the pending edit from 700 is later than the pulled 600 and is kept. So a pulled profile
  // needs an equal or later time, whereas an item's pending edit also wins a tie.
  dev.run(repo.saveProfile({"+36 3", "", 700, true}));
  dev.run(repo.applyRemoteProfile("+36 4", "", 600));
  EXPECT_EQ(dev.run(dev.db->loadJournalProfile())->phone, "+36 3");
}

// The copy is named after the attachment's local id, so the folder shows neither the name nor the
// type of the file; the original name is kept in the row and comes back through the view.
TEST_F(JournalStoreTest, AttachmentsAreCopiedWithoutTheirExtension) {
  JournalItem t = create(JournalKind::ticket, "train");
  auto src = dev.dir.path() / "ticket.pdf";
  std::ofstream(src) << "%PDF-1.4 boarding";
  auto a = dev.run(repo.addAttachment("ticket.pdf", t.localId, "application/pdf", src.string()));
  EXPECT_EQ(std::filesystem::path(a.localPath).filename().string(), a.localId);
  EXPECT_EQ(std::filesystem::path(a.localPath).parent_path().filename().string(), "journal_attachments");
  EXPECT_TRUE(a.dirty);
  auto v = dev.view();
  ASSERT_EQ(v.items.size(), 1u);
  ASSERT_EQ(v.items[0].attachments.size(), 1u);
  EXPECT_EQ(v.items[0].attachments[0].fileName, "ticket.pdf");

  dev.run(repo.deleteItem(t.localId));
  // False tells the caller that nothing was marked.
  EXPECT_FALSE(dev.run(repo.markAttachmentSynced(a.localId, "x")));  // its item is deleted
  // The source file does not exist. The failure of the task comes out of run() as an exception.
  EXPECT_THROW(dev.run(repo.addAttachment("gone.pdf", t.localId, "application/pdf", (dev.dir.path() / "none").string())),
               std::exception);
}

// Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(JournalStoreTest, TheDatabaseFileHoldsNoJournalTextInTheClear) {
  JournalItem t = create(JournalKind::ticket, "Budapest Keleti");
  t.body = "seat 42 carriage 7";
  t.checklistItems = {{"1", "passport", false}};
  t.ticketCategory = TicketCategory::train;
  dev.run(repo.saveItem(t));
  auto src = dev.dir.path() / "src.pdf";
  std::ofstream(src) << "x";
  dev.run(repo.addAttachment("boarding-pass-split.pdf", t.localId, "application/pdf", src.string()));
  dev.run(repo.saveProfile({"+36301234567", "Petofi utca 12", 1, true}));

  // Reading the values back first shows that they were stored, so their absence from the file
  // below cannot come from a lost write.
  auto v = dev.view();
  ASSERT_EQ(v.items.size(), 1u);
  EXPECT_EQ(v.items[0].title, "Budapest Keleti");
  EXPECT_EQ(v.items[0].body, "seat 42 carriage 7");
  EXPECT_EQ(v.items[0].ticketCategory, TicketCategory::train);
  EXPECT_EQ(v.items[0].attachments.at(0).fileName, "boarding-pass-split.pdf");
  EXPECT_EQ(v.profile.address, "Petofi utca 12");

  std::string all;
  // The database is still open, and SQLite may hold recent writes in the write-ahead log instead
  // of the main file, so both are searched.
  for (const char* suffix : {"", "-wal"}) {
    auto p = dev.dir.path() / (std::string("vantrel.db") + suffix);
    if (std::filesystem::exists(p)) all += fileBytes(p);
  }
  // Without bytes to search, each check below would pass for nothing.
  ASSERT_FALSE(all.empty());
  const std::string folder = dev.dir.path().filename().string();  // part of every attachment path
  // The words are pieces of the stored values, so a longer stretch of clear text is found too. The
  // list holds C strings, hence c_str() on the folder name, which outlives the loop.
  for (const std::string secret : {"Budapest", "seat 42", "passport", "boarding-pass", "application/pdf", "+3630123", "Petofi",
                                   folder.c_str(), "\"train\""})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(JournalStoreTest, RowsSealedUnderAnotherKeyArePurgedAndThePullStartsOver) {
  JournalItem n = create(JournalKind::note, "old key");
  // Stands for a device that has already pulled up to 41.
  dev.run(dev.db->setJournalSyncMeta("journal_sync_seq", "41"));
  // The next run holds another sealing key.
  dev.db->attachSealer(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  // Rows that the new key does not open are passed over, by the view and by the single load,
  // without an exception.
  EXPECT_TRUE(dev.view().items.empty());
  EXPECT_FALSE(row(n.localId));
  EXPECT_GE(dev.run(dev.db->purgeUnreadableSealedRows()), 1);
  // The purge drops the pull position along with the rows. If 41 stayed, the next pull would go on
  // from there and the purged items would not come back.
  EXPECT_FALSE(dev.run(dev.db->journalSyncMeta("journal_sync_seq")));
}

}  // namespace
}  // namespace vantrel
