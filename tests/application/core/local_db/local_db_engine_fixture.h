#pragma once
// The local database engine's test fixture: one database file in a folder of its own, opened
// with or without a sealer, and raw reads of what the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/sqlite_database.h"
#include "support/test_env.h"
#include "tests/application/core/local_db/local_db_test_support.h"

namespace vantrel::testing_local_db {

class LocalDbEngineTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "vantrel.db").string(); }

  LocalDbEngine& open(std::shared_ptr<const ChatLocalCrypto> sealer = nullptr) {
    engine_.reset();
    auto r = openLocalDbFile(path());
    engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));
    engine_->setSealer(std::move(sealer));
    return *engine_;
  }

  // Raw values of one column, straight from the file.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    auto st = engine_->database().prepareUncached(sql);
    while (st.step()) out.push_back(st.text(0));
    return out;
  }
  // From now on, the ids of the stored list rows written (added, changed or deleted).
  void watchRowWrites() {
    engine_->database().exec(
        "CREATE TABLE touched (id TEXT);"
        "CREATE TRIGGER touched_insert AFTER INSERT ON snapshot_rows BEGIN INSERT INTO touched VALUES (NEW.id); END;"
        "CREATE TRIGGER touched_update AFTER UPDATE ON snapshot_rows BEGIN INSERT INTO touched VALUES (NEW.id); END;"
        "CREATE TRIGGER touched_delete AFTER DELETE ON snapshot_rows BEGIN INSERT INTO touched VALUES (OLD.id); END;");
  }
  // The ids written since the last call, each once, in order.
  std::vector<std::string> rowsWritten() {
    auto out = column("SELECT DISTINCT id FROM touched ORDER BY id");
    engine_->database().exec("DELETE FROM touched");
    return out;
  }
  int64_t count(const std::string& table) {
    auto st = engine_->database().prepareUncached("SELECT COUNT(*) FROM " + table);
    st.step();
    return st.integer(0);
  }

  // Rows sealed under key A, plain rows, then the key changes to B.
  static void writeMixedRows(LocalDbEngine& db) {
    db.upsertMessages({messageRow("m1", "c1", 1), messageRow("m2", "c1", 2)});
    db.saveSnapshot("users", {nlohmann::json{{"id", "u1"}}});
    db.enqueueOutbox("c1", "tmp1", nlohmann::json{{"text", "x"}}, std::nullopt, 1);
    db.saveDraft("c1", "draft", std::nullopt, std::nullopt, 1);
    db.upsertPersonalVaultItem(nlohmann::json{{"id", "v1"}, {"createdAt", "2024-05-01T00:00:00Z"}});
  }

  testsupport::TempDir dir_{"vantrel_localdb_"};
  std::unique_ptr<LocalDbEngine> engine_;
  LogCapture log_;
};

}  // namespace vantrel::testing_local_db
