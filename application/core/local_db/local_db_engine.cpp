#include "application/core/local_db/local_db_engine.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "application/core/local_db/local_db_engine_support.h"
#include "application/core/local_db/local_db_log.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/message_row_merge.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/models/common/json_time.h"
#include "platform/json/bounded_json.h"
#include "platform/json/compact_writer.h"

namespace vantrel {

namespace {

// Holds the connection's page cache at a few pages while it lives; the size it had comes back.
class ScanCache {
 public:
  explicit ScanCache(SqliteDatabase& db) : db_(db), kept_(size(db)) {
    db_.exec("PRAGMA cache_size = " + std::to_string(kScanCachePages));
  }
  ~ScanCache() {
    try {
      db_.exec("PRAGMA cache_size = " + std::to_string(kept_));
    } catch (const std::exception&) {
    }
  }
  ScanCache(const ScanCache&) = delete;
  ScanCache& operator=(const ScanCache&) = delete;

 private:
  static constexpr int kScanCachePages = 16;
  static std::int64_t size(SqliteDatabase& db) {
    auto st = db.prepareUncached("PRAGMA cache_size");
    return st.step() ? st.integer(0) : -2000;  // SQLite's default: 2,000 KiB
  }
  SqliteDatabase& db_;
  std::int64_t kept_;
};

using Json = nlohmann::json;
using local_db_detail::decodeJson;
using local_db_detail::decodeObject;
using local_db_detail::logFailure;
using local_db_detail::logged;
using local_db_detail::silent;

const std::string& requiredText(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) throw std::runtime_error(std::string("message row without ") + key);
  return it->get_ref<const std::string&>();
}

}  // namespace

std::optional<int64_t> parseIsoTimeMs(std::string_view text) {
  auto t = parseIsoTime(text);
  if (!t) return std::nullopt;
  return toEpochMs(*t);
}

LocalDbEngine::LocalDbEngine(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}
LocalDbEngine::~LocalDbEngine() = default;

bool LocalDbEngine::isSealed(const std::string& text) {
  return text.compare(0, ChatLocalCrypto::kPrefix.size(), ChatLocalCrypto::kPrefix) == 0;
}

std::string LocalDbEngine::seal(const std::string& text) const {
  if (!sealer_ || text.empty() || isSealed(text)) return text;
  return sealer_->sealNow(text);
}

std::string LocalDbEngine::sealUnsent(const std::string& text) const {
  // Sealed under a key that dies with this run, unsent work could never be opened again.
  if (sealer_ && sealer_->keyIsProvisional()) return text;
  return seal(text);
}

bool LocalDbEngine::keyMayComeBack() const { return sealer_ && sealer_->keyIsProvisional(); }

std::optional<std::string> LocalDbEngine::tryOpen(const std::string& text) const {
  if (!sealer_ || text.empty() || !isSealed(text)) return text;
  return sealer_->tryOpenNow(text);
}

// ---- whole database

void LocalDbEngine::clear() { clearKeepingSnapshots({}); }

void LocalDbEngine::clearKeepingSnapshots(const std::vector<std::string>& keyPrefixes) {
  logged("clear", [&] {
    clearTablesKeepingSnapshots(keyPrefixes);
    db_->exec("DELETE FROM held_outbox");
  });
}

void LocalDbEngine::clearTablesKeepingSnapshots(const std::vector<std::string>& keyPrefixes) {
  // The kept keys survive whether they are stored whole or one row per element.
  auto clearKeyed = [&](const std::string& table) {
    std::string sql = "DELETE FROM " + table;
    for (std::size_t i = 0; i < keyPrefixes.size(); ++i) sql += i == 0 ? " WHERE substr(key, 1, ?) <> ?" : " AND substr(key, 1, ?) <> ?";
    auto st = db_->prepare(sql);
    int at = 1;
    for (const auto& prefix : keyPrefixes) {
      st.bind(at++, static_cast<int64_t>(prefix.size()));
      st.bind(at++, prefix);
    }
    st.run();
  };
  for (const auto& table : localDbClearedTables()) {
    if (table == "snapshots" || table == "snapshot_rows" || table == "snapshot_row_lists")
      clearKeyed(table);
    else
      db_->exec("DELETE FROM " + table);
  }
}

void LocalDbEngine::vacuum() {
  logged("vacuum", [&] {
    db_->clearStatementCache();
    // In WAL mode VACUUM writes the whole rebuilt file into the log, which keeps its size once
    // grown: a compaction would leave the file, the old log and the new copy of every page on
    // disk. The checkpoint before folds what is logged into the file; the one after moves the
    // rebuilt pages into it, cuts the file to their size and empties the log.
    db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db_->exec("VACUUM");
    db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  });
}

int LocalDbEngine::purgeUnreadableSealedRows() {
  if (!sealer_) return 0;
  // A key made for one run while the keyring could not be read says nothing about the stored
  // rows: the real key is likely still in the keyring and opens them again next run.
  if (sealer_->keyIsProvisional()) return 0;
  struct Table {
    const char* name;
    const char* keyColumn;
    const char* valueColumn;
    bool unsentWork;  // holds what the user wrote and has not sent yet
  };
  static constexpr Table kTables[] = {{"messages", "id", "json", false},
                                      {"snapshots", "key", "json", false},
                                      {"snapshot_rows", "rowid", "json", false},
                                      {"drafts", "conversationId", "text", true},
                                      {"outbox", "id", "payloadJson", true},
                                      {"held_outbox", "id", "payloadJson", true},
                                      {"journal_items", "localId", "body", false},
                                      {"journal_attachments", "localId", "localPath", false},
                                      {"journal_profile", "id", "phone", false}};
  int purged = 0;
  int journalPurged = 0;
  try {
    // The pass reads every row once, seconds after start-up: through a cache of a few pages, or
    // it would leave the whole file's pages in memory until the file is next quiet.
    const ScanCache small(*db_);
    for (const Table& t : kTables) {
      std::vector<std::string> unreadable;
      std::vector<std::pair<std::string, std::string>> clear;  // unsent work written without the key
      {
        auto st = db_->prepare(std::string("SELECT ") + t.keyColumn + ", " + t.valueColumn + " FROM " + t.name);
        while (st.step()) {
          std::string value = st.text(1);
          if (isSealed(value)) {
            if (!sealer_->tryOpenNow(value)) unreadable.push_back(st.text(0));
          } else if (t.unsentWork && !value.empty()) {
            clear.emplace_back(st.text(0), std::move(value));
          }
        }
      }
      for (const auto& key : unreadable) {
        auto del = db_->prepare(std::string("DELETE FROM ") + t.name + " WHERE " + t.keyColumn + " = ?");
        del.bind(1, key).run();
        ++purged;
        if (std::string_view(t.name).starts_with("journal_")) ++journalPurged;
      }
      for (const auto& [key, value] : clear) {
        auto up = db_->prepare(std::string("UPDATE ") + t.name + " SET " + t.valueColumn + " = ? WHERE " +
                               t.keyColumn + " = ?");
        up.bind(1, seal(value)).bind(2, key).run();
      }
    }
    sealClearJournalEdits();
  } catch (const std::exception& e) {
    logFailure("purgeUnreadableSealedRows", e);
    return purged;
  }
  if (journalPurged > 0) {
    // The server still holds what went: the next journal pull starts from the beginning.
    try {
      db_->exec("DELETE FROM journal_sync_meta WHERE key = 'journal_sync_seq'");
    } catch (const std::exception& e) {
      logFailure("purgeUnreadableSealedRows", e);
    }
  }
  if (purged > 0)
    localDbLog("LocalDb: purged " + std::to_string(purged) + " sealed row(s) unreadable with current vault key");
  return purged;
}

// ---- snapshots

void LocalDbEngine::saveSnapshot(const std::string& key, const std::vector<Json>& list) {
  logged("saveSnapshot", [&] {
    if (keptAsRows(key)) return writeAllRows(key, list);
    Json arr = Json::array();
    for (const auto& item : list) arr.push_back(item);
    auto st = db_->prepare("INSERT OR REPLACE INTO snapshots (key, json) VALUES (?, ?)");
    st.bind(1, key).bind(2, seal(arr.dump())).run();
  });
}

std::optional<std::vector<LocalDbEngine::Json>> LocalDbEngine::loadSnapshot(const std::string& key) {
  return logged("loadSnapshot", std::optional<std::vector<Json>>(), [&]() -> std::optional<std::vector<Json>> {
    if (keptAsRows(key)) return readRows(key);
    std::string stored;
    {
      auto st = db_->prepare("SELECT json FROM snapshots WHERE key = ?");
      st.bind(1, key);
      if (!st.step()) return std::nullopt;
      stored = st.text(0);
    }
    auto text = tryOpen(stored);
    if (!text) {
      if (keyMayComeBack()) return std::nullopt;  // the real key may open it next run
      auto del = db_->prepare("DELETE FROM snapshots WHERE key = ?");
      del.bind(1, key).run();
      localDbLog("LocalDb loadSnapshot: dropped unreadable snapshot " + key);
      return std::nullopt;
    }
    Json arr = decodeJson(*text);
    if (!arr.is_array()) throw std::runtime_error("snapshot is not a list");
    std::vector<Json> out;
    out.reserve(arr.size());
    for (auto& item : arr) {
      if (!item.is_object()) throw std::runtime_error("snapshot element is not an object");
      out.push_back(std::move(item));
    }
    return out;
  });
}

void LocalDbEngine::replaceSnapshotRows(const std::string& key, const std::vector<Json>& rows) {
  std::unordered_map<std::string, const Json*> byId;
  for (const auto& row : rows) {
    auto id = row.find("id");
    if (id != row.end() && id->is_string()) byId[id->get<std::string>()] = &row;
  }
  if (byId.empty()) return;
  if (silent(false, [&] { return keptAsRows(key); })) return replaceStoredRows(key, rows);
  auto stored = loadSnapshot(key);
  if (!stored) return;
  bool changed = false;
  for (auto& el : *stored) {
    auto id = el.find("id");
    if (id == el.end() || !id->is_string()) continue;
    auto hit = byId.find(id->get_ref<const std::string&>());
    if (hit == byId.end()) continue;
    el = *hit->second;
    changed = true;
  }
  if (changed) saveSnapshot(key, *stored);
}

// ---- messages

std::optional<LocalDbEngine::Json> LocalDbEngine::loadMessageJson(const std::string& id) {
  return silent(std::optional<Json>(), [&]() -> std::optional<Json> {
    std::string stored;
    {
      auto st = db_->prepare("SELECT json FROM messages WHERE id = ? LIMIT 1");
      st.bind(1, id);
      if (!st.step()) return std::nullopt;
      stored = st.text(0);
    }
    auto text = tryOpen(stored);
    if (!text) return std::nullopt;
    return decodeObject(*text);
  });
}

namespace {

// The cores this process may run on besides the writer's (at least one): more helpers than that
// only take turns with the writer on the same cores.
size_t helperCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set) - 1);
}

// Helper threads for one large batch, fed a chunked job at a time: `forEach` runs a job over every
// chunk on the helpers and the caller alike and returns when all are done; `pipeline` prepares
// chunks on the helpers while the caller consumes them in order, so encoding overlaps with the
// writes, and the caller prepares the next chunk itself when no helper has started it. Small batches run everything inline on the caller.
class ChunkWorkers {
 public:
  static constexpr size_t kChunk = 256;
  using Range = std::function<void(size_t, size_t)>;

  explicit ChunkWorkers(size_t n) : n_(n), chunks_((n + kChunk - 1) / kChunk) {
    const size_t helpers = n >= 2000 ? std::min<size_t>(3, helperCores()) : 0;
    for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
  }
  ~ChunkWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      next_.store(chunks_);  // a job still running takes no new chunks
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void forEach(Range job) {
    start(std::move(job));
    for (size_t c; (c = next_.fetch_add(1)) < chunks_;) runChunk(c);
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return finished_ == chunks_; });
    if (error_) std::rethrow_exception(error_);
  }

  template <class Consume>
  void pipeline(Range prep, Consume consume) {
    start(std::move(prep));
    for (size_t c = 0; c < chunks_; ++c) {
      // A chunk no helper has taken yet is prepared here rather than waited for: on a busy
      // machine the helpers may not get a core while the caller has one.
      size_t unclaimed = c;
      if (threads_.empty() || next_.compare_exchange_strong(unclaimed, c + 1)) {
        job_(c * kChunk, end(c));
      } else {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return state_[c] != 0; });
        if (error_) std::rethrow_exception(error_);
      }
      consume(c * kChunk, end(c));
    }
  }

 private:
  size_t end(size_t c) const { return std::min(n_, (c + 1) * kChunk); }

  void start(Range job) {
    {
      std::lock_guard<std::mutex> lock(m_);
      job_ = std::move(job);
      state_.assign(chunks_, 0);
      finished_ = 0;
      error_ = nullptr;
      next_.store(0);
      ++generation_;
    }
    cv_.notify_all();
  }

  void runChunk(size_t c) {
    std::exception_ptr err;
    try {
      job_(c * kChunk, end(c));
    } catch (...) {
      err = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      if (err && !error_) error_ = err;
      state_[c] = err ? 2 : 1;
      ++finished_;
    }
    cv_.notify_all();
  }

  void work() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
      }
      for (size_t c; (c = next_.fetch_add(1)) < chunks_;) runChunk(c);
    }
  }

  size_t n_;
  size_t chunks_;
  Range job_;               // set by the caller between jobs, while every chunk is done
  std::vector<int> state_;  // per chunk: 0 pending, 1 ready, 2 failed; guarded by m_
  size_t finished_ = 0;     // guarded by m_
  uint64_t generation_ = 0; // guarded by m_
  bool stop_ = false;       // guarded by m_
  std::atomic<size_t> next_{0};
  std::mutex m_;
  std::condition_variable cv_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

// Eight bytes of `s` from `from` as one big-endian number, zero past its end: comparing two such
// numbers orders the texts as their bytes do, as far as they reach.
uint64_t bytesAt(const std::string& s, size_t from) {
  uint64_t v = 0;
  for (size_t k = from; k < from + 8; ++k) v = v << 8 | (k < s.size() ? static_cast<unsigned char>(s[k]) : 0u);
  return v;
}

}  // namespace

void LocalDbEngine::upsertMessages(const std::vector<Json>& rows) {
  if (rows.empty()) return;
  logged("upsertMessages", [&] {
    // The stored copies are read inside the same transaction as the write, so nothing can slip in
    // between the read that a merge depends on and the write.
    SqliteTransaction tx(*db_);
    struct Row {
      const Json* json = nullptr;
      const std::string* id = nullptr;
      const std::string* conversationId = nullptr;
      int64_t createdAtMs = 0;
      bool encrypted = false;
    };
    // The id's first 16 bytes decide most comparisons of the sort without a look at the rows.
    struct SortKey {
      uint64_t hi = 0, lo = 0;
      uint32_t at = 0;
    };
    // What the writer binds for one row, all in the chunk's own buffers.
    struct Bound {
      std::string_view id, conversationId, text;
      int64_t createdAtMs = 0;
    };
    std::vector<Row> use(rows.size()), sorted(rows.size());
    std::vector<SortKey> order(rows.size());
    auto readRow = [&](const Json& row, size_t i) {
      Row& r = use[i];
      r.json = &row;
      r.id = &requiredText(row, "id");
      r.conversationId = &requiredText(row, "conversationId");
      auto createdAtMs = parseIsoTimeMs(requiredText(row, "createdAt"));
      if (!createdAtMs) throw std::runtime_error("message row with an unreadable createdAt");
      r.createdAtMs = *createdAtMs;
      order[i] = {bytesAt(*r.id, 0), bytesAt(*r.id, 8), static_cast<uint32_t>(i)};
    };
    std::vector<std::pair<size_t, Json>> merged;  // encrypted rows, merged with their stored copy
    // The stored texts, and the ids and conversations beside them, one buffer per chunk, so a
    // batch allocates per chunk rather than per row and the writer reads memory laid out in its
    // own order.
    const size_t chunks = (rows.size() + ChunkWorkers::kChunk - 1) / ChunkWorkers::kChunk;
    std::vector<Bound> bound(rows.size());
    // A chunk's buffers go back to `spare` once its rows are stepped, so a batch whose writer keeps
    // up with the helpers touches a few buffers' worth of fresh pages rather than one per chunk.
    struct ChunkBuffers {
      std::string plain, stored, keys;
    };
    std::vector<std::unique_ptr<ChunkBuffers>> buffers;
    std::vector<ChunkBuffers*> spare, chunkBuffers(chunks);
    std::mutex buffersMutex;
    // Declared after everything its jobs touch, so its helpers are joined before those go.
    ChunkWorkers workers(rows.size());
    // The first look at every row is a walk over memory the caller wrote, done in parallel; only
    // the encrypted rows, which merge with their stored copy, wait for the writer.
    workers.forEach([&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const Json& incoming = rows[i];
        if (!incoming.is_object()) throw std::runtime_error("message row is not an object");
        auto enc = incoming.find("encrypted");
        if (enc != incoming.end() && enc->is_boolean() && enc->get<bool>()) {
          auto id = incoming.find("id");
          if (id != incoming.end() && id->is_string()) {
            use[i].encrypted = true;
            continue;
          }
        }
        readRow(incoming, i);
      }
    });
    for (size_t i = 0; i < rows.size(); ++i)
      if (use[i].encrypted)
        merged.emplace_back(i, mergeIncomingMessageRow(rows[i], loadMessageJson(rows[i].find("id")->get<std::string>())));
    for (auto& [i, row] : merged) readRow(row, i);
    // Written in the order of their ids, so the id index grows at one end instead of splitting
    // pages all over; of two rows with one id the later still wins (the position breaks ties).
    std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
      if (a.hi != b.hi) return a.hi < b.hi;
      if (a.lo != b.lo) return a.lo < b.lo;
      if (int c = use[a.at].id->compare(*use[b.at].id)) return c < 0;
      return a.at < b.at;
    });
    for (size_t k = 0; k < order.size(); ++k) sorted[k] = use[order[k].at];

    // Encoding and sealing are pure CPU work, done ahead of the writes on helper threads.
    auto ins = db_->prepare("INSERT OR REPLACE INTO messages (id, conversationId, createdAtMs, json) VALUES (?, ?, ?, ?)");
    workers.pipeline(
        [&](size_t begin, size_t end) {
          ChunkBuffers* buf = nullptr;
          {
            std::lock_guard<std::mutex> lock(buffersMutex);
            if (spare.empty()) {
              buf = buffers.emplace_back(std::make_unique<ChunkBuffers>()).get();
            } else {
              buf = spare.back();
              spare.pop_back();
            }
          }
          chunkBuffers[begin / ChunkWorkers::kChunk] = buf;
          std::string& stored = buf->stored;
          std::string& encoded = sealer_ ? buf->plain : stored;
          encoded.clear();
          encoded.reserve((end - begin) * 512);
          std::vector<size_t> ends(end - begin);
          for (size_t i = begin; i < end; ++i) {
            platform::json::appendCompact(*sorted[i].json, encoded);
            ends[i - begin] = encoded.size();
          }
          std::vector<std::string_view> views(end - begin);
          for (size_t k = 0, from = 0; k < views.size(); from = ends[k++])
            views[k] = std::string_view(encoded).substr(from, ends[k] - from);
          if (sealer_) {
            sealer_->sealEachInto(views, stored, ends);
            for (size_t k = 0, from = 0; k < views.size(); from = ends[k++])
              views[k] = std::string_view(stored).substr(from, ends[k] - from);
          }
          std::string& keys = buf->keys;
          keys.clear();
          size_t keyBytes = 0;
          for (size_t i = begin; i < end; ++i) keyBytes += sorted[i].id->size() + sorted[i].conversationId->size();
          keys.reserve(keyBytes);  // whole, so the views below stay valid while it fills
          for (size_t i = begin; i < end; ++i) {
            const size_t at = keys.size();
            keys += *sorted[i].id;
            keys += *sorted[i].conversationId;
            const std::string_view all = std::string_view(keys.data() + at, keys.size() - at);
            bound[i] = {all.substr(0, sorted[i].id->size()), all.substr(sorted[i].id->size()), views[i - begin],
                        sorted[i].createdAtMs};
          }
        },
        [&](size_t begin, size_t end) {
          for (size_t i = begin; i < end; ++i) {
            // The bound texts outlive the step, so SQLite need not copy them.
            const Bound& b = bound[i];
            ins.bindStatic(1, b.id).bindStatic(2, b.conversationId).bind(3, b.createdAtMs).bindStatic(4, b.text);
            ins.run();
            ins.reset();
          }
          // Reset cleared the bindings: SQLite holds no pointer into these buffers any more.
          std::lock_guard<std::mutex> lock(buffersMutex);
          spare.push_back(chunkBuffers[begin / ChunkWorkers::kChunk]);
        });
    tx.commit();
  });
}

std::vector<LocalDbEngine::Json> LocalDbEngine::loadMessages(const std::string& conversationId, int limit,
                                                            std::optional<int64_t> beforeMs) {
  return logged("loadMessages", std::vector<Json>(), [&] {
    std::vector<Json> out;
    int skipped = 0;
    auto st = beforeMs ? db_->prepare(
                             "SELECT json FROM messages WHERE conversationId = ? AND createdAtMs < ?"
                             " ORDER BY createdAtMs DESC LIMIT ?")
                       : db_->prepare(
                             "SELECT json FROM messages WHERE conversationId = ? ORDER BY createdAtMs DESC LIMIT ?");
    int i = 1;
    st.bind(i++, conversationId);
    if (beforeMs) st.bind(i++, *beforeMs);
    st.bind(i++, static_cast<int64_t>(limit));
    out.reserve(static_cast<size_t>(std::max(0, std::min(limit, 1000))));
    while (st.step()) {
      auto text = tryOpen(st.text(0));
      if (!text) {
        ++skipped;
        continue;
      }
      Json j;
      platform::json::parseInto(*text, j);
      if (!j.is_object()) {
        ++skipped;
        continue;
      }
      out.push_back(std::move(j));
    }
    if (skipped > 0)
      localDbLog("LocalDb loadMessages: skipped " + std::to_string(skipped) +
                 " sealed row(s) (vault key mismatch) for " + conversationId);
    return out;
  });
}

std::optional<LocalDbEngine::Json> LocalDbEngine::loadMessageById(const std::string& id) {
  if (id.empty()) return std::nullopt;
  return loadMessageJson(id);
}

bool LocalDbEngine::hasMessageId(const std::string& id) {
  if (id.empty()) return false;
  return logged("hasMessageId", false, [&] {
    auto st = db_->prepare("SELECT id FROM messages WHERE id = ? LIMIT 1");
    st.bind(1, id);
    return st.step();
  });
}

void LocalDbEngine::deleteMessage(const std::string& id) {
  logged("deleteMessage", [&] { db_->prepare("DELETE FROM messages WHERE id = ?").bind(1, id).run(); });
}

void LocalDbEngine::purgeConversation(const std::string& conversationId) {
  logged("purgeConversation", [&] {
    db_->prepare("DELETE FROM messages WHERE conversationId = ?").bind(1, conversationId).run();
    db_->prepare("DELETE FROM outbox WHERE conversationId = ?").bind(1, conversationId).run();
    db_->prepare("DELETE FROM drafts WHERE conversationId = ?").bind(1, conversationId).run();
  });
}

}  // namespace vantrel
