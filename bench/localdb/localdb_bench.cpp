// LocalDb against raw SQLite: one 10,000-message batch, and the newest page of 50 out of 100,000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The process's processor time so far (every thread, user and system), in milliseconds.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}


// The anchor: the same rows through a prepared statement in one transaction, values ready-made
// (the JSON already serialised, and for the sealed-size anchor already sealed: the stored
// format's own cost, with none of the work that makes it).
class RawBatch {
 public:
  RawBatch(const fs::path& dir, const std::vector<json>& rows, const vantrel::ChatLocalCrypto* sealer) {
    check(sqlite3_open((dir / "raw.db").c_str(), &db_), db_);
    check(sqlite3_exec(db_,
                       "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                       "CREATE TABLE messages (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL,"
                       " createdAtMs INTEGER NOT NULL, json TEXT NOT NULL);"
                       "CREATE INDEX idx_messages_conv ON messages (conversationId, createdAtMs DESC);",
                       nullptr, nullptr, nullptr),
          db_);
    for (const auto& r : rows) {
      std::string text = r.dump();
      // The times LocalDb stores, so both indexes take the same keys in the same order.
      const int64_t ms = vantrel::parseIsoTimeMs(r["createdAt"].get<std::string>()).value_or(0);
      rows_.push_back({r["id"], r["conversationId"], sealer ? sealer->sealNow(text) : text, ms});
    }
    check(sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO messages (id, conversationId, createdAtMs, json) VALUES (?, ?, ?, ?)",
                             -1, &ins_, nullptr),
          db_);
  }
  ~RawBatch() {
    sqlite3_finalize(ins_);
    sqlite3_close(db_);
  }
  void empty() { check(sqlite3_exec(db_, "DELETE FROM messages", nullptr, nullptr, nullptr), db_); }
  void write() {
    check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db_);
    for (const auto& r : rows_) {
      sqlite3_bind_text(ins_, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins_, 2, r.conv.data(), static_cast<int>(r.conv.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins_, 3, r.ms);
      sqlite3_bind_text(ins_, 4, r.json.data(), static_cast<int>(r.json.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(ins_), db_);
      sqlite3_reset(ins_);
    }
    check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
  }

 private:
  struct Row {
    std::string id, conv, json;
    int64_t ms;
  };
  sqlite3* db_ = nullptr;
  sqlite3_stmt* ins_ = nullptr;
  std::vector<Row> rows_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One 10,000-message batch written four ways, alternating within each round (the order turns
// round by round), so that a slow stretch of a shared machine falls on every way alike: raw
// SQLite with the clear JSON (the anchor), raw SQLite with texts already sealed (the stored
// format's floor), LocalDb in clear and LocalDb sealed. Each round is one batch of each; the
// ratios are taken within a round, of the wall time and of the process's processor time (every
// thread: what the helpers add shows there even when spare cores hide it from the wall time). One iteration holds all the rounds (LOCALDB_ROUNDS, 11).
void BM_BatchRounds(benchmark::State& state) {
  const char* roundsEnv = std::getenv("LOCALDB_ROUNDS");
  const int rounds = roundsEnv ? std::max(1, std::atoi(roundsEnv)) : 11;
  const auto rows = batch(kBatch, "c1");
  auto key = sealerFor(true);
  RawBatch raw(benchDir("raw"), rows, nullptr);
  RawBatch rawSealed(benchDir("raw_sealed"), rows, key.get());
  vantrel::LocalDb clearDb(benchDir("upsert_clear").string());
  vantrel::LocalDb sealedDb(benchDir("upsert_sealed").string());
  sealedDb.attachSealer(key);
  platform::blockOn(clearDb.init());
  platform::blockOn(sealedDb.init());
  enum Way { kRaw, kRawSealed, kClear, kSealed, kWays };
  std::vector<double> times[kWays], cpu[kWays];
  auto one = [&](int way) {
    if (way == kRaw || way == kRawSealed) {
      auto& r = way == kRaw ? raw : rawSealed;
      r.empty();
      const auto t = Clock::now();
      const double c = processCpuMs();
      r.write();
      times[way].push_back(msSince(t));
      cpu[way].push_back(processCpuMs() - c);
      return;
    }
    auto& db = way == kClear ? clearDb : sealedDb;
    platform::blockOn(db.clear());
    auto copy = rows;  // upsertMessages takes its rows by value
    const auto t = Clock::now();
    const double c = processCpuMs();
    platform::blockOn(db.upsertMessages(std::move(copy)));
    times[way].push_back(msSince(t));
    cpu[way].push_back(processCpuMs() - c);
    // The batch's rows are freed after its result is handed back: waiting for that keeps the
    // freeing out of the next way's time.
    platform::blockOn(db.drain());
  };
  for (int w = 0; w < kWays; ++w) one(w);  // warm-up: files grown, statements prepared
  for (auto& t : times) t.clear();
  for (auto& t : cpu) t.clear();
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r)
      for (int k = 0; k < kWays; ++k) one((r + k) % kWays);
  }
  auto ratios = [&](int way) {
    std::vector<double> out;
    for (size_t r = 0; r < times[way].size(); ++r) out.push_back(times[way][r] / times[kRaw][r]);
    return out;
  };
  const char* names[kWays] = {"raw", "raw_sealed", "clear", "sealed"};
  for (int w = 0; w < kWays; ++w) {
    state.counters[std::string(names[w]) + "_ms"] = median(times[w]);
    if (w == kRaw) continue;
    auto r = ratios(w);
    state.counters[std::string(names[w]) + "_x"] = median(r);
    state.counters[std::string(names[w]) + "_x_min"] = *std::min_element(r.begin(), r.end());
    state.counters[std::string(names[w]) + "_x_max"] = *std::max_element(r.begin(), r.end());
    std::vector<double> c;
    for (size_t k = 0; k < cpu[w].size(); ++k) c.push_back(cpu[w][k] / cpu[kRaw][k]);
    state.counters[std::string(names[w]) + "_cpu_x"] = median(c);
  }
  state.counters["rounds"] = static_cast<double>(times[kRaw].size());
}
BENCHMARK(BM_BatchRounds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
