// Syncing a journal of 5,000 items into an empty device: one full sync cycle (key walk, pull,
// opening every item, the conflict rule and the sealed local rows), against the anchor that
// fetches the same answer and stores the same 5,000 rows (sealed, in one transaction) without
// opening anything or applying the conflict rule.
// Prints one line: "<mode> ms=<wall time> peak_kb=<peak RSS growth>".
//   journal_bench ORIGIN TOKEN seed     puts 5,000 sealed items on the server (once)
//   journal_bench ORIGIN TOKEN sync     one sync into a fresh device
//   journal_bench ORIGIN TOKEN anchor   the same answer stored as plain rows
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/core/journal/journal_crypto.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/journal/journal_sync_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "bench/lib/memory_secret_backend.h"
#include "platform/async/task.h"
#include "platform/http/client.h"

namespace {

using nlohmann::json;
using namespace vantrel;
constexpr int kItems = 5000;

long rssKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

const JournalBytes kSeed(32, 11);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: journal_bench ORIGIN TOKEN seed|sync|anchor\n");
    return 2;
  }
  const std::string origin = argv[1], token = argv[2], mode = argv[3];
  platform::http::Client http(platform::http::ClientOptions{.baseUrl = origin, .headers = {{"Authorization", "Bearer " + token}}});
  auto dir = std::filesystem::temp_directory_path() / ("vantrel_journal_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  AppSecureStorage storage(std::make_unique<benchlib::MemorySecretBackend>());
  auto crypto = std::make_shared<JournalCrypto>(storage, [] { return platform::readyTask(kSeed); });

  if (mode == "seed") {
    JournalBytes key = platform::blockOn(crypto->ensureVaultKey());
    json items = json::array();
    for (int i = 0; i < kItems; ++i) {
      json checklist = json::array({{{"id", "a"}, {"text", "line one of item " + std::to_string(i)}, {"checked", i % 2 == 0}}});
      auto s = JournalCrypto::sealJsonWithKey(key, json{{"title", "Item " + std::to_string(i)},
                                                        {"body", std::string(200, 'x')},
                                                        {"checklistItems", checklist},
                                                        {"ticketCategory", "other"},
                                                        {"ticketDateMs", nullptr}});
      items.push_back({{"clientId", "bench-" + std::to_string(i)}, {"kind", i % 3 == 0 ? "checklist" : "note"},
                       {"ciphertext", s.ciphertext}, {"nonce", s.nonce}, {"updatedAtMs", 1700000000000 + i}});
    }
    platform::blockOn(http.post("/api/dev/journal", json{{"email", "demo1@example.com"}, {"clear", true}, {"items", items}}));
    std::filesystem::remove_all(dir);
    return 0;
  }

  auto db = std::make_shared<LocalDb>(dir.string());
  db->attachSealer(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  platform::blockOn(db->init());
  auto repo = std::make_shared<JournalRepository>(db, dir.string());
  const long before = rssKb("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  size_t stored = 0;
  if (mode == "sync") {
    JournalSyncHealth health;
    JournalSyncDeps deps{.http = [&] { return &http; },
                         .repo = repo,
                         .crypto = crypto,
                         .health = [&] { return health; },
                         .setHealth = [&](JournalSyncHealth h) { health = h; },
                         .isOffline = [] { return false; },
                         .legacyMigrated = [] { return true; },
                         .setLegacyMigrated = [] {}};
    auto sync = std::make_shared<JournalSyncService>(std::move(deps));
    platform::blockOn(sync->sync(true));
    stored = platform::blockOn(db->loadJournalItems()).size();
  } else {
    platform::http::RequestOptions options;
    options.query.emplace_back("sinceSeq", "0");
    auto res = platform::blockOn(http.get("/api/journal/sync", std::move(options)));
    std::vector<JournalItemRow> rows;
    for (const auto& el : res.data["items"]) {
      JournalItemRow row;
      row.localId = el["clientId"].get<std::string>();
      row.kind = el["kind"].get<std::string>();
      row.body = el["ciphertext"].get<std::string>();
      row.updatedAtMs = el["updatedAtMs"].get<int64_t>();
      rows.push_back(std::move(row));
    }
    platform::blockOn(db->saveJournalItems(std::move(rows)));  // one transaction, as the sync writes a page
    stored = platform::blockOn(db->loadJournalItems()).size();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long peak = rssKb("VmHWM:");
  std::printf("%s ms=%.1f peak_kb=%ld items=%zu\n", mode.c_str(), ms, peak - before, stored);
  std::filesystem::remove_all(dir);
  return stored == static_cast<size_t>(kItems) ? 0 : 1;
}
