/*
 * Restores the accents of a batch of texts, through the server when the chat and the connection
 * allow it and on a worker otherwise. The word pairs the server returns go into a SQLite cache,
 * and later batches read them back as hints for the local path. The cache's blocking methods take
 * its mutex and the task forms run them on a worker. Database errors are logged and not passed on,
 * so a broken cache costs only the learned pairs.
 */
#include "application/core/read_aloud/hu_accent_learned.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/session/offline_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

std::string& pathOverride() {
  static std::string p;
  return p;
}

std::string dbPath() {
  return pathOverride().empty() ? LocalDb::applicationSupportDirectory() + "/hu_accent_learned.db" : pathOverride();
}

// A missing key and a JSON null both count as absent; any other non-text value throws, so
// {"folded": 5} is an error and not a skipped pair.
std::optional<std::string> textOrAbsent(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string("mapping ") + key + " is not text");
  return it->get<std::string>();
}

}  // namespace

HuAccentLearnedCache& HuAccentLearnedCache::instance() {
  static HuAccentLearnedCache cache;
  return cache;
}

// Dropping the open database makes the next use open the file at the new path. The lock also
// guards the override, which open() reads under the same mutex.
void HuAccentLearnedCache::setPathForTesting(const std::string& path) {
  auto& c = instance();
  std::lock_guard lock(c.mutex_);
  c.db_.reset();
  pathOverride() = path;
}

// The caller must hold mutex_. The database is opened on first use; after a failure db_ stays
// null, so the next call tries again.
SqliteDatabase* HuAccentLearnedCache::open() {
  if (db_) return db_.get();
  try {
    auto db = std::make_unique<SqliteDatabase>(dbPath());
    // Version 0 means the schema is not finished. The version is set last, and IF NOT EXISTS lets
    // an interrupted creation be repeated.
    if (db->userVersion() == 0) {
      db->exec(
          "CREATE TABLE IF NOT EXISTS learned (folded TEXT PRIMARY KEY, accented TEXT NOT NULL, source TEXT NOT NULL, "
          "updatedAtMs INTEGER NOT NULL);"
          "CREATE INDEX IF NOT EXISTS idx_learned_updated ON learned(updatedAtMs DESC);");
      db->setUserVersion(1);
    }
    db_ = std::move(db);
  } catch (const std::exception& e) {
    g_debug("HuAccentLearnedCache open failed: %s", e.what());
  }
  return db_.get();
}

HuAccentWordMap HuAccentLearnedCache::loadAllNow() {
  std::lock_guard lock(mutex_);
  HuAccentWordMap out;
  auto* db = open();
  if (!db) return out;
  try {
    auto st = db->prepare("SELECT folded, accented FROM learned");
    while (st.step()) out[st.text(0)] = st.text(1);
  } catch (const std::exception& e) {
    g_debug("HuAccentLearnedCache loadAll failed: %s", e.what());
    // A read that fails midway yields an empty map, not a partial one.
    out.clear();
  }
  return out;
}

void HuAccentLearnedCache::upsertNow(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::lock_guard lock(mutex_);
  auto* db = open();
  if (!db) return;
  try {
    // Microseconds to milliseconds. The whole batch shares one time, so its rows tie when the
    // oldest are pruned.
    const std::int64_t now = g_get_real_time() / 1000;
    {
      SqliteTransaction tx(*db);
      // folded is the primary key, so a newer accented form replaces the old one and renews its
      // age.
      auto st = db->prepare(
          "INSERT OR REPLACE INTO learned (folded, accented, source, updatedAtMs) VALUES (?1, ?2, 'server', ?3)");
      for (const auto& [folded, accented] : pairs) {
        if (folded.empty() || accented.empty()) continue;
        st.bind(1, folded).bind(2, accented).bind(3, now);
        st.run();
        st.reset();
      }
      tx.commit();
    }
    // Pruning comes after the commit and catches its own errors, so a failure here does not undo
    // the pairs just stored.
    try {
      auto count = db->prepare("SELECT COUNT(*) FROM learned");
      const std::int64_t rows = count.step() ? count.integer(0) : 0;
      if (rows > static_cast<std::int64_t>(kMaxRows)) {
        auto prune = db->prepare(
            "DELETE FROM learned WHERE folded IN (SELECT folded FROM learned ORDER BY updatedAtMs ASC LIMIT ?1)");
        // Deletes just the excess: with 8005 rows, the 5 oldest go.
        prune.bind(1, rows - static_cast<std::int64_t>(kMaxRows));
        prune.run();
      }
    } catch (const std::exception& e) {
      g_debug("HuAccentLearnedCache prune failed: %s", e.what());
    }
  } catch (const std::exception& e) {
    g_debug("HuAccentLearnedCache upsert failed: %s", e.what());
  }
}

// Capturing this relies on the cache outliving the worker's job, as the static from instance()
// does.
platform::Task<HuAccentWordMap> HuAccentLearnedCache::loadAll() {
  return platform::runInWorker([this] { return loadAllNow(); });
}

platform::Task<void> HuAccentLearnedCache::upsertMappings(std::vector<std::pair<std::string, std::string>> pairs) {
  return platform::runInWorker([this, pairs = std::move(pairs)] { upsertNow(pairs); });
}

// The whole list is checked before anything is written, so one malformed entry throws and none of
// the list is stored. Pairs with equal forms are dropped because they would change nothing.
platform::Task<void> HuAccentLearnedCache::upsertFromServer(nlohmann::json mappings) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& m : mappings) {
    if (!m.is_object()) throw std::runtime_error("mapping is not an object");
    const auto folded = textOrAbsent(m, "folded");
    const auto accented = textOrAbsent(m, "accented");
    if (folded && accented && !folded->empty() && !accented->empty() && *folded != *accented)
      pairs.emplace_back(*folded, *accented);
  }
  if (pairs.empty()) co_return;
  auto write = upsertMappings(std::move(pairs));
  co_await std::move(write);
}

platform::Task<std::vector<std::string>> HuAccentRestoreCoordinator::restoreBatch(HuAccentRestoreRequest request) {
  // The request is taken by value and lives in the coroutine's frame, so this reference stays
  // valid across the awaits.
  auto& texts = request.texts;
  if (texts.empty() || !container_.read(readAloudSettingsProvider).huAccentRestore) co_return texts;
  auto& cache = HuAccentLearnedCache::instance();
  auto learned = cache.loadAll();
  HuAccentWordMap hints = co_await std::move(learned);
  // The chat's own spelling wins over a learned one for the same folded word.
  for (const auto& [k, v] : request.chatHints) hints[k] = v;
  // An end-to-end encrypted chat's words stay on the device.
  if (!request.endToEnd && !container_.read(isOfflineProvider)) {
    // Whatever fails in this block leads on to the local restore below. A cancelled request does
    // so too, only without a log line.
    try {
      auto api = container_.read(apiProvider);
      if (api) {
        platform::http::RequestOptions o;
        o.extras["silentApiError"] = true;
        o.sendTimeout = std::chrono::seconds(20);
        o.receiveTimeout = std::chrono::seconds(20);
        auto call = api->http().post("/api/text/restore-hu-accents/batch", nlohmann::json{{"texts", texts}}, std::move(o));
        auto res = co_await std::move(call);
        const auto& results = res.data.is_object() ? res.data["results"] : nlohmann::json();
        // Results are matched to texts by position, so 2 results for 3 texts are rejected as a
        // whole and the batch is restored locally.
        if (results.is_array() && results.size() == texts.size()) {
          std::vector<std::string> answer;
          for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& r = results[i];
            if (!r.is_object()) {
              // An entry that is not an object, or has no text, leaves its own text as it was; the
              // rest of the answer is still used.
              answer.push_back(texts[i]);
              continue;
            }
            const auto text = r.find("text");
            // Throwing discards the answer built so far and restores the whole batch locally.
            // Pairs already stored from earlier entries stay in the cache.
            if (text != r.end() && !text->is_null() && !text->is_string()) throw std::runtime_error("result text is not text");
            answer.push_back(text != r.end() && text->is_string() ? text->get<std::string>() : texts[i]);
            if (const auto m = r.find("mappings"); m != r.end() && m->is_array()) {
              auto store = cache.upsertFromServer(*m);
              co_await std::move(store);
            }
          }
          co_return answer;
        }
      }
    } catch (const platform::http::RequestFailure& f) {
      if (f.kind != platform::http::FailureKind::cancelled)
        g_debug("HuAccentRestoreCoordinator server batch failed: %s", f.what());
    } catch (const std::exception& e) {
      g_debug("HuAccentRestoreCoordinator server batch failed: %s", e.what());
    }
  }
  // The shared map may still have to be read: off the interface thread.
  auto local = platform::runInWorker([hints = std::move(hints), texts = std::move(texts)] {
    // The hints hold the learned pairs overlaid with the chat's; the restorer consults them before
    // the shared map. One output is added per text, which keeps order and length.
    const auto restorer = HuAccentRestore::withChatHints(hints);
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.push_back(restorer->restoreText(t));
    return out;
  });
  co_return co_await std::move(local);
}

}  // namespace vantrel
