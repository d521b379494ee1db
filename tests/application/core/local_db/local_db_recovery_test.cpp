// Damaged files and a process killed in the middle of a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "support/test_env.h"
#include "tests/application/core/local_db/local_db_test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_local_db::LogCapture;
using testing_local_db::messageRow;

class LocalDbRecoveryTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "vantrel.db").string(); }

  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      bool sidecar = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
      // rfind with position 0 can match only at the start of the name, so this is a prefix test.
      // The sidecar filter keeps one moved database that took its log along from counting as two.
      if (name.rfind("vantrel.db.corrupt-", 0) == 0 && !sidecar) out.push_back(e.path());
    }
    return out;
  }

  // A file with an outbox and a draft in its first pages and many messages after them, closed
  // cleanly so that everything is in the main file.
  void buildPopulatedFile(const std::shared_ptr<const ChatLocalCrypto>& sealer) {
    // A null sealer is accepted here; tests that only count rows pass one.
    auto r = openLocalDbFile(path());
    LocalDbEngine db(std::move(r.db));
    db.setSealer(sealer);
    db.enqueueOutbox("c1", "tmp1", json{{"text", "first unsent"}}, std::nullopt, 100);
    db.enqueueOutbox("c1", "tmp2", json{{"text", "second unsent"}}, std::string("offline"), 200);
    db.saveDraft("c1", "half written", std::nullopt, std::nullopt, 300);
    std::vector<json> rows;
    // 3000 texts of 200 characters make about 600,000 bytes, which pushes the middle of the file
    // far behind the few small rows written above. Tests that cut or overwrite from the middle
    // rely on that distance.
    for (int i = 0; i < 3000; ++i) rows.push_back(messageRow("m" + std::to_string(i), "c1", i, std::string(200, 'x')));
    db.upsertMessages(rows);
    // Copies the write-ahead log into the main file and empties it. Without this, rows could still
    // sit in the log, and halving the main file would not test what it claims to.
    db.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  testsupport::TempDir dir_{"vantrel_localdb_"};
  LogCapture log_;
};

TEST_F(LocalDbRecoveryTest, GarbageFileIsMovedAsideAndReplaced) {
  std::string garbage(8192, '\0');
  // Gives a repeatable byte pattern that starts 0, 138, 25, so it cannot pass for an SQLite
  // header.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
  testsupport::writeFile(path(), garbage);

  auto r = openLocalDbFile(path());
  ASSERT_TRUE(r.movedAsideTo);
  EXPECT_EQ(testsupport::readFile(*r.movedAsideTo), garbage) << "the damaged file is kept as it was";
  EXPECT_EQ(r.db->userVersion(), 10);
  EXPECT_EQ(r.stepsRun.size(), 9u);
  EXPECT_TRUE(log_.contains("LocalDb: database file is damaged"));
  EXPECT_TRUE(log_.contains("unsent messages may be missing")) << "nothing could be read: say so";
}

TEST_F(LocalDbRecoveryTest, TruncatedFileKeepsItsOutboxAndDrafts) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  buildPopulatedFile(sealer);
  auto size = fs::file_size(path());
  fs::resize_file(path(), size / 2);

  auto r = openLocalDbFile(path());
  ASSERT_TRUE(r.movedAsideTo);
  EXPECT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(r.salvagedOutboxRows, 2);
  EXPECT_EQ(r.salvagedDrafts, 1);
  EXPECT_TRUE(log_.contains("salvaged 2 outbox row(s) and 1 draft(s)"));

  LocalDbEngine db(std::move(r.db));
  // The open was given only a path and no key, so salvaged rows come across still sealed. They can
  // be read only with the sealer that wrote them.
  db.setSealer(sealer);
  auto outbox = db.loadOutbox(std::nullopt);
  ASSERT_EQ(outbox.size(), 2u);
  EXPECT_EQ(outbox[0].payload["text"], "first unsent");
  EXPECT_EQ(outbox[1].lastError, "offline");
  EXPECT_EQ(outbox[1].attempts, 0);
  EXPECT_EQ(db.loadDraft("c1")->text, "half written");
  EXPECT_EQ(db.loadMessages("c1", 10, std::nullopt).size(), 0u) << "the message cache starts again";
}

TEST_F(LocalDbRecoveryTest, DamagedPagesInTheMiddleAreDetectedAtOpen) {
  buildPopulatedFile(nullptr);
  {
    // Opening for both in and out keeps the existing content; out alone would empty the file. The
    // enclosing scope closes the stream, so the junk is written out before the reopen.
    std::fstream f(path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(path()) / 2));
    // Overwrites 12,288 bytes in place. The file keeps its length, so its size cannot give the
    // damage away.
    std::string junk(3 * 4096, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  auto r = openLocalDbFile(path());
  ASSERT_TRUE(r.movedAsideTo);
  EXPECT_EQ(r.salvagedOutboxRows, 2);
  LocalDbEngine db(std::move(r.db));
  EXPECT_EQ(db.outboxCount(std::nullopt), 2);
}

// A clean close's note spares the next open reading every page, only while the file is as the
// close left it; a changed, truncated or damaged file, or a week-old whole check, is read whole.
TEST_F(LocalDbRecoveryTest, CloseNoteSkipsTheWholeCheckOnlyForTheFileAsItWasLeft) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  struct Case {
    const char* name;
    // Age in seconds of the last whole check, not of the close.
    std::int64_t checkedAgo;
    std::function<void(const std::string&)> afterClose;
    bool wholeCheck;
    bool movedAside;
  };
  const auto damageMiddle = [](const std::string& file) {
    const auto closedAt = fs::last_write_time(file);
    {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
      std::string junk(3 * 4096, '\x5a');
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // Damage on disk comes later than the close; a write within the same clock tick (some ms on
    // kernels with coarse file times) would carry the close's time.
    fs::last_write_time(file, std::max(fs::last_write_time(file), closedAt + std::chrono::seconds(1)));
  };
  const Case cases[] = {
      {"as left", 3600, nullptr, false, false},
      {"pages damaged after the close", 3600, damageMiddle, true, true},
      {"truncated after the close", 3600, [](const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       true, true},
      {"replaced by a copy", 3600,
       [](const std::string& file) {
         // The copy has the same bytes but is a different file on disk once renamed over the
         // original. The note no longer applies, yet the whole check finds nothing wrong.
         fs::copy_file(file, file + ".copy");
         fs::rename(file + ".copy", file);
       },
       true, false},
      {"a log left beside it", 3600, [](const std::string& file) { testsupport::writeFile(file + "-wal", ""); }, true,
       false},
      {"last whole check a week ago", 7 * 24 * 3600, nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so databases, notes and moved files of the previous case have
    // to go first.
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    buildPopulatedFile(nullptr);
    // Comes after buildPopulatedFile has returned and its engine is gone, so the note describes
    // the file in its final state.
    noteCleanClose(path(), now - c.checkedAgo);
    if (c.afterClose) c.afterClose(path());
    auto r = openLocalDbFile(path());
    EXPECT_EQ(r.checkedWholeFile, c.wholeCheck);
    EXPECT_EQ(r.movedAsideTo.has_value(), c.movedAside);
    if (c.wholeCheck) {
      EXPECT_GE(r.wholeCheckedAt, now);
    } else {
      EXPECT_EQ(r.wholeCheckedAt, now - c.checkedAgo) << "the close carries the last whole check on";
    }
    EXPECT_FALSE(fs::exists(path() + ".closed")) << "the note speaks for one open only";
    LocalDbEngine db(std::move(r.db));
    EXPECT_EQ(db.outboxCount(std::nullopt), 2);
  }
}

TEST_F(LocalDbRecoveryTest, AnOpenWithoutACloseSinceChecksTheWholeFileAgain) {
  buildPopulatedFile(nullptr);
  noteCleanClose(path(), std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count());
  // The temporary result is dropped at the end of this statement without a new noteCleanClose,
  // which is how the test imitates a killed run.
  EXPECT_FALSE(openLocalDbFile(path()).checkedWholeFile);
  // That run ended without closing (killed): it left no note.
  EXPECT_TRUE(openLocalDbFile(path()).checkedWholeFile);
}

TEST_F(LocalDbRecoveryTest, UnusableDirectoryThrowsFromOpen) {
  // LocalDb turns this into "LocalDb unavailable: ..." and stays closed.
  testsupport::writeFile(dir_.path() / "file", "x");
  // The parent of this path is a regular file, so the open fails whatever permissions the test
  // runs with.
  EXPECT_THROW(openLocalDbFile((dir_.path() / "file" / "vantrel.db").string()), std::exception);
}

// A child process writes one 10,000-message batch and is killed at some point of it. The file
// must open cleanly afterwards and hold either the whole batch or none of it.
TEST_F(LocalDbRecoveryTest, KilledWriterLeavesAllOrNoneOfTheBatch) {
  auto key = ChatLocalCrypto::randomKey();
  { openLocalDbFile(path()); }
  const int delaysMs[] = {0, 5, 20, 60, 150, 400, -1};  // -1: let the last one finish
  int killedMidway = 0;
  int64_t expected = 0;
  for (int round = 0; round < static_cast<int>(std::size(delaysMs)); ++round) {
    // Built before the fork, so the delay is spent on the write and not on preparing rows.
    std::vector<json> rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i)
      rows.push_back(messageRow("r" + std::to_string(round) + "_" + std::to_string(i), "c1", i % 1440));
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child opens its own connection, because an SQLite connection must not be carried
      // across a fork.
      auto r = openLocalDbFile(path());
      LocalDbEngine db(std::move(r.db));
      db.setSealer(ChatLocalCrypto::withKey(key));
      char b = 1;
      (void)!write(ready[1], &b, 1);
      db.upsertMessages(rows);
      (void)!write(done[1], &b, 1);
      // Leaves without running destructors or exit handlers, so even a finished child never closes
      // its database properly.
      _exit(0);
    }
    // The parent has to give up its write ends: a pipe reports end of file only when no writer is
    // left, and the read from done would otherwise hang after a kill.
    close(ready[1]);
    close(done[1]);
    char b;
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    if (delaysMs[round] >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delaysMs[round]));
      kill(pid, SIGKILL);
    }
    int status = 0;
    // Once the child is reaped, its file locks are gone and the parent can open the database.
    waitpid(pid, &status, 0);
    // One byte means the batch call returned; 0 means the pipe ended first. A child killed after
    // its commit but before this byte also counts as unfinished, which is why 10,000 rows are
    // accepted in that case too.
    bool finished = read(done[0], &b, 1) == 1;
    close(ready[0]);
    close(done[0]);
    if (!finished) ++killedMidway;

    auto r = openLocalDbFile(path());
    ASSERT_FALSE(r.movedAsideTo) << "round " << round << ": file damaged";
    // Comparing a prefix with substr takes the underscore literally, where LIKE would treat it as
    // a wildcard. For round 0 the first 3 characters must equal "r0_".
    auto count = r.db->prepareUncached("SELECT COUNT(*) FROM messages WHERE substr(id, 1, ?) = ?");
    std::string prefix = "r" + std::to_string(round) + "_";
    count.bind(1, static_cast<int64_t>(prefix.size())).bind(2, prefix);
    ASSERT_TRUE(count.step());
    int64_t n = count.integer(0);
    EXPECT_TRUE(n == 0 || n == 10000) << "round " << round << " holds " << n << " rows";
    if (finished) {
      EXPECT_EQ(n, 10000);
    }
    // The file is kept from round to round. If the first two rounds leave 0 and 10,000 rows, the
    // total must be 10,000, so a later kill that lost earlier batches would show up.
    expected += n;
    auto total = r.db->prepareUncached("SELECT COUNT(*) FROM messages");
    total.step();
    EXPECT_EQ(total.integer(0), expected);
  }
  // Timing decides how many rounds die mid-batch; the figure is for the reader of the log.
  std::printf("killed mid-batch in %d of %zu rounds\n", killedMidway, std::size(delaysMs));
}

}  // namespace
}  // namespace vantrel
