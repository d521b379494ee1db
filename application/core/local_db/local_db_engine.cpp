#include "application/core/local_db/local_db_engine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "application/core/local_db/local_db_log.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/message_row_merge.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/e2e/local_crypto/chat_local_crypto.h"
#include "application/models/common/json_time.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;

bool startsWithSealPrefix(const std::string& s) {
  return s.compare(0, ChatLocalCrypto::kPrefix.size(), ChatLocalCrypto::kPrefix) == 0;
}

// Decodes stored JSON with the same depth limit and lenient strings as server answers (a row
// holds what a server sent). The failure never quotes the input, which may be a message's text.
template <class J = Json>
J decodeJson(const std::string& text) {
  J out;
  switch (platform::json::parseInto(text, out)) {
    case platform::json::ParseOutcome::ok: return out;
    case platform::json::ParseOutcome::tooDeep: throw std::runtime_error("stored value is nested too deeply");
    case platform::json::ParseOutcome::invalid: break;
  }
  throw std::runtime_error("stored value is not valid JSON");
}

template <class J = Json>
J decodeObject(const std::string& text) {
  J j = decodeJson<J>(text);
  if (!j.is_object()) throw std::runtime_error("stored value is not a JSON object");
  return j;
}

// Serialises into a reused buffer: one allocation per batch instead of several per row.
void dumpInto(const Json& j, std::string& out) {
  out.clear();
  nlohmann::detail::serializer<Json> s(nlohmann::detail::output_adapter<char>(out), ' ');
  s.dump(j, false, false, 0);
}

void logFailure(const char* op, const std::exception& e) {
  localDbLog(std::string("LocalDb ") + op + " failed: " + e.what());
}

// Runs an operation body; a failure gives `empty` and writes the operation's console line.
template <class R, class F>
R logged(const char* op, R empty, F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    logFailure(op, e);
    return empty;
  }
}

template <class F>
void logged(const char* op, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    logFailure(op, e);
  }
}

template <class R, class F>
R silent(R empty, F&& body) {
  try {
    return body();
  } catch (const std::exception&) {
    return empty;
  }
}

// One result row keyed by column name, as the record readers take it.
Json rowMap(SqliteStatement& st) {
  Json row = Json::object();
  for (int c = 0; c < st.columnCount(); ++c) {
    if (st.isNull(c))
      row[st.columnName(c)] = nullptr;
    else if (st.isInteger(c))
      row[st.columnName(c)] = st.integer(c);
    else
      row[st.columnName(c)] = st.text(c);
  }
  return row;
}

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

std::string LocalDbEngine::seal(const std::string& text) const {
  if (!sealer_ || text.empty() || startsWithSealPrefix(text)) return text;
  return sealer_->sealNow(text);
}

std::string LocalDbEngine::sealUnsent(const std::string& text) const {
  // Sealed under a key that dies with this run, unsent work could never be opened again.
  if (sealer_ && sealer_->keyIsProvisional()) return text;
  return seal(text);
}

bool LocalDbEngine::keyMayComeBack() const { return sealer_ && sealer_->keyIsProvisional(); }

std::optional<std::string> LocalDbEngine::tryOpen(const std::string& text) const {
  if (!sealer_ || text.empty() || !startsWithSealPrefix(text)) return text;
  return sealer_->tryOpenNow(text);
}

// ---- whole database

void LocalDbEngine::clear() {
  logged("clear", [&] {
    for (const auto& table : localDbClearedTables()) db_->exec("DELETE FROM " + table);
  });
}

void LocalDbEngine::vacuum() {
  logged("vacuum", [&] {
    db_->clearStatementCache();
    db_->exec("VACUUM");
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
                                      {"drafts", "conversationId", "text", true},
                                      {"outbox", "id", "payloadJson", true}};
  int purged = 0;
  try {
    for (const Table& t : kTables) {
      std::vector<std::string> unreadable;
      std::vector<std::pair<std::string, std::string>> clear;  // unsent work written without the key
      {
        auto st = db_->prepare(std::string("SELECT ") + t.keyColumn + ", " + t.valueColumn + " FROM " + t.name);
        while (st.step()) {
          std::string value = st.text(1);
          if (startsWithSealPrefix(value)) {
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
      }
      for (const auto& [key, value] : clear) {
        auto up = db_->prepare(std::string("UPDATE ") + t.name + " SET " + t.valueColumn + " = ? WHERE " +
                               t.keyColumn + " = ?");
        up.bind(1, seal(value)).bind(2, key).run();
      }
    }
  } catch (const std::exception& e) {
    logFailure("purgeUnreadableSealedRows", e);
    return purged;
  }
  if (purged > 0)
    localDbLog("LocalDb: purged " + std::to_string(purged) + " sealed row(s) unreadable with current vault key");
  return purged;
}

// ---- snapshots

void LocalDbEngine::saveSnapshot(const std::string& key, const std::vector<Json>& list) {
  logged("saveSnapshot", [&] {
    Json arr = Json::array();
    for (const auto& item : list) arr.push_back(item);
    auto st = db_->prepare("INSERT OR REPLACE INTO snapshots (key, json) VALUES (?, ?)");
    st.bind(1, key).bind(2, seal(arr.dump())).run();
  });
}

std::optional<std::vector<LocalDbEngine::Json>> LocalDbEngine::loadSnapshot(const std::string& key) {
  return logged("loadSnapshot", std::optional<std::vector<Json>>(), [&]() -> std::optional<std::vector<Json>> {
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

// Prepares a batch in chunks on helper threads while the caller consumes the chunks in order,
// so encoding overlaps with the writes. Small batches are prepared inline.
class ChunkPipeline {
 public:
  static constexpr size_t kChunk = 256;

  template <class Prep>
  ChunkPipeline(size_t n, Prep prep) : n_(n), chunks_((n + kChunk - 1) / kChunk), state_(chunks_), prep_(prep) {
    size_t helpers = n >= 2000 ? std::min<size_t>(3, std::max(1u, std::thread::hardware_concurrency())) : 0;
    for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
  }
  ~ChunkPipeline() {
    next_.store(chunks_);  // stop taking new chunks
    for (auto& t : threads_) t.join();
  }

  // Runs consume(begin, end) for each chunk in order once it is prepared; rethrows a failure.
  template <class Consume>
  void run(Consume consume) {
    for (size_t c = 0; c < chunks_; ++c) {
      if (threads_.empty()) {
        prep_(c * kChunk, std::min(n_, (c + 1) * kChunk));
      } else {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return state_[c] != 0; });
        if (state_[c] == 2) std::rethrow_exception(error_);
      }
      consume(c * kChunk, std::min(n_, (c + 1) * kChunk));
    }
  }

 private:
  void work() {
    for (;;) {
      size_t c = next_.fetch_add(1);
      if (c >= chunks_) return;
      int result = 1;
      std::exception_ptr err;
      try {
        prep_(c * kChunk, std::min(n_, (c + 1) * kChunk));
      } catch (...) {
        err = std::current_exception();
        result = 2;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        if (err && !error_) error_ = err;
        state_[c] = result;
      }
      cv_.notify_all();
    }
  }

  size_t n_;
  size_t chunks_;
  std::vector<int> state_;  // 0 pending, 1 ready, 2 failed; guarded by m_
  std::function<void(size_t, size_t)> prep_;
  std::atomic<size_t> next_{0};
  std::mutex m_;
  std::condition_variable cv_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace

void LocalDbEngine::upsertMessages(const std::vector<Json>& rows) {
  if (rows.empty()) return;
  logged("upsertMessages", [&] {
    // The stored copies are read inside the same transaction as the write, so nothing can slip in
    // between the read that a merge depends on and the write.
    SqliteTransaction tx(*db_);
    std::vector<std::pair<size_t, Json>> merged;  // encrypted rows, merged with their stored copy
    for (size_t i = 0; i < rows.size(); ++i) {
      const Json& incoming = rows[i];
      if (!incoming.is_object()) throw std::runtime_error("message row is not an object");
      auto enc = incoming.find("encrypted");
      if (enc == incoming.end() || !enc->is_boolean() || !enc->get<bool>()) continue;
      auto idIt = incoming.find("id");
      if (idIt != incoming.end() && idIt->is_string())
        merged.emplace_back(i, mergeIncomingMessageRow(incoming, loadMessageJson(idIt->get<std::string>())));
    }
    std::vector<const Json*> use(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) use[i] = &rows[i];
    for (auto& [i, row] : merged) use[i] = &row;

    // Encoding and sealing are pure CPU work, done ahead of the writes on helper threads.
    std::vector<std::string> texts(rows.size());
    std::vector<int64_t> times(rows.size());
    ChunkPipeline pipeline(rows.size(), [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const Json& row = *use[i];
        requiredText(row, "id");
        requiredText(row, "conversationId");
        auto createdAtMs = parseIsoTimeMs(requiredText(row, "createdAt"));
        if (!createdAtMs) throw std::runtime_error("message row with an unreadable createdAt");
        times[i] = *createdAtMs;
        texts[i].reserve(512);
        dumpInto(row, texts[i]);
        if (sealer_) texts[i] = seal(texts[i]);
      }
    });
    auto ins = db_->prepare("INSERT OR REPLACE INTO messages (id, conversationId, createdAtMs, json) VALUES (?, ?, ?, ?)");
    pipeline.run([&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        // The bound texts outlive the step, so SQLite need not copy them.
        ins.bindStatic(1, use[i]->find("id")->get_ref<const std::string&>())
            .bindStatic(2, use[i]->find("conversationId")->get_ref<const std::string&>())
            .bind(3, times[i])
            .bindStatic(4, texts[i]);
        ins.run();
        ins.reset();
      }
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

// ---- outbox

namespace {

// The outbox holds what the user wrote and the server does not have yet: its commits reach the
// disk before they count as done (synchronous FULL), while the caches stay on NORMAL.
template <class F>
void withFullSync(SqliteDatabase& db, F&& body) {
  db.exec("PRAGMA synchronous = FULL");
  try {
    body();
  } catch (...) {
    db.exec("PRAGMA synchronous = NORMAL");
    throw;
  }
  db.exec("PRAGMA synchronous = NORMAL");
}

}  // namespace

bool LocalDbEngine::enqueueOutbox(const std::string& conversationId, const std::string& id,
                                  const nlohmann::ordered_json& payload,
                                  const std::optional<std::string>& lastError, int64_t nowMs) {
  return logged("enqueueOutbox", false, [&] {
    withFullSync(*db_, [&] {
      auto st = db_->prepare(
          "INSERT OR REPLACE INTO outbox (id, conversationId, payloadJson, createdAtMs, attempts, lastError)"
          " VALUES (?, ?, ?, ?, 0, ?)");
      st.bind(1, id).bind(2, conversationId).bind(3, sealUnsent(payload.dump())).bind(4, nowMs).bind(5, lastError).run();
    });
    return true;
  });
}

std::vector<OutboxEntry> LocalDbEngine::loadOutbox(const std::optional<std::string>& conversationId) {
  return logged("loadOutbox", std::vector<OutboxEntry>(), [&] {
    std::vector<OutboxEntry> out;
    auto st = conversationId
                  ? db_->prepare(
                        "SELECT id, conversationId, payloadJson, attempts, lastError FROM outbox"
                        " WHERE conversationId = ? ORDER BY createdAtMs ASC")
                  : db_->prepare(
                        "SELECT id, conversationId, payloadJson, attempts, lastError FROM outbox"
                        " ORDER BY createdAtMs ASC");
    if (conversationId) st.bind(1, *conversationId);
    while (st.step()) {
      auto text = tryOpen(st.text(2));
      if (!text || startsWithSealPrefix(*text)) continue;  // left for the purge (or a later run's key)
      OutboxEntry e;
      e.id = st.text(0);
      e.conversationId = st.text(1);
      e.payload = decodeObject<nlohmann::ordered_json>(*text);  // in the order it was written
      e.attempts = st.integer(3);
      e.lastError = st.optText(4);
      out.push_back(std::move(e));
    }
    return out;
  });
}

void LocalDbEngine::removeOutbox(const std::string& id) {
  logged("removeOutbox", [&] {
    withFullSync(*db_, [&] { db_->prepare("DELETE FROM outbox WHERE id = ?").bind(1, id).run(); });
  });
}

void LocalDbEngine::bumpOutboxAttempt(const std::string& id, const std::string& error) {
  logged("bumpOutboxAttempt", [&] {
    withFullSync(*db_, [&] {
      db_->prepare("UPDATE outbox SET attempts = attempts + 1, lastError = ? WHERE id = ?").bind(1, error).bind(2, id).run();
    });
  });
}

int64_t LocalDbEngine::outboxCount(const std::optional<std::string>& conversationId) {
  return silent(int64_t{0}, [&]() -> int64_t {
    auto st = conversationId ? db_->prepare("SELECT COUNT(*) as c FROM outbox WHERE conversationId = ?")
                             : db_->prepare("SELECT COUNT(*) as c FROM outbox");
    if (conversationId) st.bind(1, *conversationId);
    return st.step() ? st.integer(0) : 0;
  });
}

// ---- drafts

namespace {

bool blankText(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

void LocalDbEngine::saveDraft(const std::string& conversationId, const std::string& text,
                              const std::optional<std::string>& replyToId,
                              const std::optional<std::string>& editingId, int64_t nowMs) {
  logged("saveDraft", [&] {
    if (blankText(text) && !replyToId && !editingId) {
      db_->prepare("DELETE FROM drafts WHERE conversationId = ?").bind(1, conversationId).run();
      return;
    }
    db_->prepare(
           "INSERT OR REPLACE INTO drafts (conversationId, text, replyToId, editingId, updatedAtMs)"
           " VALUES (?, ?, ?, ?, ?)")
        .bind(1, conversationId)
        .bind(2, sealUnsent(text))
        .bind(3, replyToId)
        .bind(4, editingId)
        .bind(5, nowMs)
        .run();
  });
}

std::optional<Draft> LocalDbEngine::loadDraft(const std::string& conversationId) {
  return silent(std::optional<Draft>(), [&]() -> std::optional<Draft> {
    Draft d;
    std::string stored;
    {
      auto st = db_->prepare("SELECT text, replyToId, editingId FROM drafts WHERE conversationId = ?");
      st.bind(1, conversationId);
      if (!st.step()) return std::nullopt;
      stored = st.text(0);
      d.replyToId = st.optText(1);
      d.editingId = st.optText(2);
    }
    auto text = tryOpen(stored);
    if (!text) {
      // Under a provisional key (locked keyring) the draft may open again next run: keep it.
      if (!keyMayComeBack())
        db_->prepare("DELETE FROM drafts WHERE conversationId = ?").bind(1, conversationId).run();
      return std::nullopt;
    }
    d.text = std::move(*text);
    return d;
  });
}

void LocalDbEngine::clearDraft(const std::string& conversationId) {
  logged("clearDraft", [&] { db_->prepare("DELETE FROM drafts WHERE conversationId = ?").bind(1, conversationId).run(); });
}

// ---- journal

template <class Row>
std::vector<Row> LocalDbEngine::loadRows(const std::string& sql, const std::optional<std::string>& arg) {
  std::vector<Row> out;
  auto st = db_->prepare(sql);
  if (arg) st.bind(1, *arg);
  while (st.step()) out.push_back(Row::fromMap(rowMap(st)));
  return out;
}

std::vector<JournalItemRow> LocalDbEngine::loadJournalItems() {
  return logged("loadJournalItems", std::vector<JournalItemRow>(), [&] {
    return loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE deleted = 0 ORDER BY updatedAtMs DESC",
                                    std::nullopt);
  });
}

std::optional<JournalItemRow> LocalDbEngine::loadJournalItem(const std::string& localId) {
  return silent(std::optional<JournalItemRow>(), [&]() -> std::optional<JournalItemRow> {
    auto rows = loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE localId = ? LIMIT 1", localId);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  });
}

std::vector<JournalItemRow> LocalDbEngine::loadDirtyJournalItems() {
  return silent(std::vector<JournalItemRow>(), [&] {
    return loadRows<JournalItemRow>("SELECT * FROM journal_items WHERE dirty = 1", std::nullopt);
  });
}

void LocalDbEngine::saveJournalItem(const JournalItemRow& row) {
  logged("saveJournalItem", [&] {
    Json m = row.toMap();
    auto st = db_->prepare(
        "INSERT OR REPLACE INTO journal_items (localId, serverId, kind, title, body, checklistJson, ticketCategory,"
        " ticketDateMs, updatedAtMs, deleted, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, row.localId)
        .bind(2, row.serverId)
        .bind(3, row.kind)
        .bind(4, row.title)
        .bind(5, row.body)
        .bind(6, row.checklistJson)
        .bind(7, row.ticketCategory)
        .bind(8, row.ticketDateMs)
        .bind(9, row.updatedAtMs)
        .bind(10, m["deleted"].get<int64_t>())
        .bind(11, m["dirty"].get<int64_t>())
        .run();
  });
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadJournalAttachments(const std::string& itemLocalId) {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>(
        "SELECT * FROM journal_attachments WHERE itemLocalId = ? ORDER BY updatedAtMs DESC", itemLocalId);
  });
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadAllJournalAttachments() {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>("SELECT * FROM journal_attachments ORDER BY updatedAtMs DESC", std::nullopt);
  });
}

std::vector<JournalAttachmentRow> LocalDbEngine::loadDirtyJournalAttachments() {
  return silent(std::vector<JournalAttachmentRow>(), [&] {
    return loadRows<JournalAttachmentRow>("SELECT * FROM journal_attachments WHERE dirty = 1", std::nullopt);
  });
}

void LocalDbEngine::saveJournalAttachment(const JournalAttachmentRow& row) {
  logged("saveJournalAttachment", [&] {
    db_->prepare(
           "INSERT OR REPLACE INTO journal_attachments (localId, serverId, itemLocalId, localPath, fileName, mimeType,"
           " updatedAtMs, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, row.localId)
        .bind(2, row.serverId)
        .bind(3, row.itemLocalId)
        .bind(4, row.localPath)
        .bind(5, row.fileName)
        .bind(6, row.mimeType)
        .bind(7, row.updatedAtMs)
        .bind(8, int64_t{row.dirty ? 1 : 0})
        .run();
  });
}

std::optional<JournalProfileRow> LocalDbEngine::loadJournalProfile() {
  return logged("loadJournalProfile", std::optional<JournalProfileRow>(), [&]() -> std::optional<JournalProfileRow> {
    auto st = db_->prepare("SELECT phone, address, updatedAtMs, dirty FROM journal_profile WHERE id = 1 LIMIT 1");
    JournalProfileRow p;
    if (!st.step()) return p;
    p.phone = st.text(0);
    p.address = st.text(1);
    p.updatedAtMs = st.optInteger(2).value_or(0);
    p.dirty = st.isInteger(3) && st.integer(3) == 1;
    return p;
  });
}

void LocalDbEngine::saveJournalProfile(const JournalProfileRow& row) {
  logged("saveJournalProfile", [&] {
    db_->prepare("INSERT OR REPLACE INTO journal_profile (id, phone, address, updatedAtMs, dirty) VALUES (1, ?, ?, ?, ?)")
        .bind(1, row.phone)
        .bind(2, row.address)
        .bind(3, row.updatedAtMs)
        .bind(4, int64_t{row.dirty ? 1 : 0})
        .run();
  });
}

std::optional<std::string> LocalDbEngine::journalSyncMeta(const std::string& key) {
  return silent(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    auto st = db_->prepare("SELECT value FROM journal_sync_meta WHERE key = ?");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    return st.optText(0);
  });
}

void LocalDbEngine::setJournalSyncMeta(const std::string& key, const std::string& value) {
  logged("setJournalSyncMeta", [&] {
    db_->prepare("INSERT OR REPLACE INTO journal_sync_meta (key, value) VALUES (?, ?)").bind(1, key).bind(2, value).run();
  });
}

// ---- personal vault

std::vector<LocalDbEngine::Json> LocalDbEngine::loadVaultItems(const char* op, const std::string& sql) {
  return logged(op, std::vector<Json>(), [&] {
    std::vector<Json> out;
    auto st = db_->prepare(sql);
    while (st.step()) {
      auto text = tryOpen(st.text(0));
      if (!text) continue;  // unreadable with this key; kept
      out.push_back(decodeObject(*text));
    }
    return out;
  });
}

std::vector<LocalDbEngine::Json> LocalDbEngine::loadPersonalVaultItems() {
  return loadVaultItems("loadPersonalVaultItems", "SELECT json FROM personal_vault_items ORDER BY createdAtMs DESC");
}

std::vector<LocalDbEngine::Json> LocalDbEngine::loadDirtyPersonalVaultItems() {
  return loadVaultItems("loadDirtyPersonalVaultItems", "SELECT json FROM personal_vault_items WHERE dirty = 1");
}

void LocalDbEngine::upsertPersonalVaultItem(const Json& item) {
  logged("upsertPersonalVaultItem", [&] {
    if (!item.is_object()) throw std::runtime_error("vault item is not an object");
    auto idIt = item.find("id");
    if (idIt == item.end() || !idIt->is_string()) throw std::runtime_error("vault item without id");
    auto cIt = item.find("createdAt");
    if (cIt == item.end() || !cIt->is_string()) throw std::runtime_error("vault item without createdAt");
    auto createdAtMs = parseIsoTimeMs(cIt->get_ref<const std::string&>());
    if (!createdAtMs) throw std::runtime_error("vault item with an unreadable createdAt");
    auto uIt = item.find("updatedAtMs");
    int64_t updatedAtMs = uIt != item.end() && uIt->is_number_integer() ? uIt->get<int64_t>() : *createdAtMs;
    auto flag = [&](const char* k) {
      auto it = item.find(k);
      return int64_t{it != item.end() && it->is_boolean() && it->get<bool>() ? 1 : 0};
    };
    db_->prepare(
           "INSERT OR REPLACE INTO personal_vault_items (id, json, createdAtMs, updatedAtMs, dirty, deleted)"
           " VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, idIt->get<std::string>())
        .bind(2, seal(item.dump()))
        .bind(3, *createdAtMs)
        .bind(4, updatedAtMs)
        .bind(5, flag("dirty"))
        .bind(6, flag("deleted"))
        .run();
  });
}

void LocalDbEngine::deletePersonalVaultItem(const std::string& id) {
  logged("deletePersonalVaultItem",
         [&] { db_->prepare("DELETE FROM personal_vault_items WHERE id = ?").bind(1, id).run(); });
}

std::optional<std::string> LocalDbEngine::personalVaultSyncMeta() {
  return logged("personalVaultSyncMeta", std::optional<std::string>(), [&]() -> std::optional<std::string> {
    auto st = db_->prepare("SELECT value FROM personal_vault_sync_meta WHERE key = 'lastSyncMs'");
    if (!st.step()) return std::nullopt;
    return st.optText(0);
  });
}

void LocalDbEngine::setPersonalVaultSyncMeta(const std::string& value) {
  logged("setPersonalVaultSyncMeta", [&] {
    db_->prepare("INSERT OR REPLACE INTO personal_vault_sync_meta (key, value) VALUES ('lastSyncMs', ?)")
        .bind(1, value)
        .run();
  });
}

void LocalDbEngine::clearPersonalVault() {
  logged("clearPersonalVault", [&] {
    db_->exec("DELETE FROM personal_vault_items");
    db_->exec("DELETE FROM personal_vault_sync_meta");
  });
}

// ---- pet-health cache

std::optional<VetraneCacheEntry> LocalDbEngine::loadVetraneCache(const std::string& key) {
  return logged("loadVetraneCache", std::optional<VetraneCacheEntry>(), [&]() -> std::optional<VetraneCacheEntry> {
    auto st = db_->prepare("SELECT json, updatedAtMs FROM vetrane_cache WHERE key = ?");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    if (!st.isInteger(1)) throw std::runtime_error("updatedAtMs is not an integer");
    return VetraneCacheEntry{decodeJson(st.text(0)), st.integer(1)};
  });
}

void LocalDbEngine::saveVetraneCache(const std::string& key, const Json& value, int64_t nowMs) {
  logged("saveVetraneCache", [&] {
    db_->prepare("INSERT OR REPLACE INTO vetrane_cache (key, json, updatedAtMs) VALUES (?, ?, ?)")
        .bind(1, key)
        .bind(2, value.dump())
        .bind(3, nowMs)
        .run();
  });
}

void LocalDbEngine::clearVetraneCache() {
  logged("clearVetraneCache", [&] { db_->exec("DELETE FROM vetrane_cache"); });
}

// ---- update record

std::optional<StoredInstallRelease> LocalDbEngine::loadPreUpdateRelease(const std::string& platform) {
  return logged("loadPreUpdateRelease", std::optional<StoredInstallRelease>(),
                [&]() -> std::optional<StoredInstallRelease> {
                  auto st = db_->prepare("SELECT * FROM app_update_previous WHERE platform = ? LIMIT 1");
                  st.bind(1, platform);
                  if (!st.step()) return std::nullopt;
                  return StoredInstallRelease::fromRow(rowMap(st));
                });
}

void LocalDbEngine::savePreUpdateRelease(int64_t buildNumber, const std::string& label, const std::string& platform,
                                         const std::string& version, int64_t nowMs) {
  logged("savePreUpdateRelease", [&] {
    db_->prepare(
           "INSERT OR REPLACE INTO app_update_previous (platform, version, buildNumber, label, savedAtMs)"
           " VALUES (?, ?, ?, ?, ?)")
        .bind(1, platform)
        .bind(2, version)
        .bind(3, buildNumber)
        .bind(4, label)
        .bind(5, nowMs)
        .run();
  });
}

}  // namespace vantrel
