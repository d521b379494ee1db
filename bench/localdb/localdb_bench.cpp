// LocalDb against raw SQLite: one 10,000-message batch, and the newest page of 50 out of 100,000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"
#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "platform/async/task.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kBatch = 10000;
constexpr int kLarge = 100000;

fs::path benchDir(const std::string& name) {
  fs::path base = fs::temp_directory_path() / ("vantrel_localdb_bench_" + std::to_string(getpid())) / name;
  fs::remove_all(base);
  fs::create_directories(base);
  return base;
}

// A message row as the server sends one: about 400 bytes of JSON.
json messageRow(int i, const std::string& conv) {
  char ts[40];
  snprintf(ts, sizeof ts, "2024-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + (i / 2678400) % 12, 1 + (i / 86400) % 28,
           (i / 3600) % 24, (i / 60) % 60, i % 60, i % 1000);
  return json{{"id", "msg_" + std::to_string(i)},
              {"conversationId", conv},
              {"senderId", "user_" + std::to_string(i % 7)},
              {"type", "text"},
              {"text", "Message number " + std::to_string(i) + " with some ordinary chat text in it."},
              {"createdAt", ts},
              {"deliveredTo", json::array({json{{"userId", "user_1"}, {"at", ts}}})},
              {"readBy", json::array()},
              {"reactions", json::array({json{{"userId", "user_2"}, {"emoji", "\u2764\ufe0f"}}})},
              {"mentions", json::array()},
              {"forwarded", false},
              {"deleted", false}};
}

std::vector<json> batch(int n, const std::string& conv) {
  std::vector<json> rows;
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows.push_back(messageRow(i, conv));
  return rows;
}

std::shared_ptr<vantrel::ChatLocalCrypto> sealerFor(bool sealed) {
  return sealed ? vantrel::ChatLocalCrypto::withKey(vantrel::ChatLocalCrypto::randomKey()) : nullptr;
}

void BM_LocalDbUpsertBatch(benchmark::State& state) {
  bool sealed = state.range(0) != 0;
  auto dir = benchDir("upsert");
  vantrel::LocalDb db(dir.string());
  db.attachSealer(sealerFor(sealed));
  platform::blockOn(db.init());
  auto rows = batch(kBatch, "c1");
  for (auto _ : state) {
    state.PauseTiming();
    platform::blockOn(db.clear());
    auto copy = rows;  // upsertMessages takes its rows by value
    state.ResumeTiming();
    platform::blockOn(db.upsertMessages(std::move(copy)));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel(sealed ? "sealed" : "clear");
}
BENCHMARK(BM_LocalDbUpsertBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// The same rows through a prepared statement in one transaction, values ready-made.
void BM_RawSqliteInsertBatch(benchmark::State& state) {
  auto dir = benchDir("raw");
  sqlite3* db = nullptr;
  check(sqlite3_open((dir / "raw.db").c_str(), &db), db);
  check(sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE messages (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL,"
                     " createdAtMs INTEGER NOT NULL, json TEXT NOT NULL);"
                     "CREATE INDEX idx_messages_conv ON messages (conversationId, createdAtMs DESC);",
                     nullptr, nullptr, nullptr),
        db);
  struct Row {
    std::string id, conv, json;
    int64_t ms;
  };
  std::vector<Row> rows;
  int i = 0;
  for (auto& r : batch(kBatch, "c1")) rows.push_back({r["id"], r["conversationId"], r.dump(), 1700000000000 + i++});
  sqlite3_stmt* ins = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO messages (id, conversationId, createdAtMs, json) VALUES (?, ?, ?, ?)",
                           -1, &ins, nullptr),
        db);
  for (auto _ : state) {
    state.PauseTiming();
    check(sqlite3_exec(db, "DELETE FROM messages", nullptr, nullptr, nullptr), db);
    state.ResumeTiming();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const auto& r : rows) {
      sqlite3_bind_text(ins, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, r.conv.data(), static_cast<int>(r.conv.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 3, r.ms);
      sqlite3_bind_text(ins, 4, r.json.data(), static_cast<int>(r.json.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(ins), db);
      sqlite3_reset(ins);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RawSqliteInsertBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocalDbNewestPage(benchmark::State& state) {
  bool sealed = state.range(0) != 0;
  auto dir = benchDir(sealed ? "page_sealed" : "page");
  vantrel::LocalDb db(dir.string());
  db.attachSealer(sealerFor(sealed));
  platform::blockOn(db.init());
  // 100,000 messages: most in one long conversation, the rest spread over others.
  for (int chunk = 0; chunk < kLarge / kBatch; ++chunk) {
    std::vector<json> rows;
    for (int i = 0; i < kBatch; ++i) {
      int n = chunk * kBatch + i;
      rows.push_back(messageRow(n, n % 5 == 0 ? "c" + std::to_string(n % 40) : "long"));
    }
    platform::blockOn(db.upsertMessages(std::move(rows)));
  }
  size_t got = 0;
  for (auto _ : state) {
    auto page = platform::blockOn(db.loadMessages("long", 50));
    got = page.size();
    benchmark::DoNotOptimize(page);
  }
  if (got != 50) state.SkipWithError("page was not full");
  state.SetLabel(sealed ? "sealed" : "clear");
}
BENCHMARK(BM_LocalDbNewestPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Opening a 100,000-message file, integrity check included.
void BM_LocalDbOpenLarge(benchmark::State& state) {
  auto dir = benchDir("open");
  {
    vantrel::LocalDb db(dir.string());
    platform::blockOn(db.init());
    for (int chunk = 0; chunk < kLarge / kBatch; ++chunk) {
      std::vector<json> rows;
      for (int i = 0; i < kBatch; ++i) rows.push_back(messageRow(chunk * kBatch + i, "long"));
      platform::blockOn(db.upsertMessages(std::move(rows)));
    }
  }
  for (auto _ : state) {
    vantrel::LocalDb db(dir.string());
    platform::blockOn(db.init());
    if (!db.isOpen()) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_LocalDbOpenLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::temp_directory_path() / ("vantrel_localdb_bench_" + std::to_string(getpid())));
  return 0;
}
