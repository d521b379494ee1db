// LocalDbEngine, the unsent work: the outbox and the drafts.
#include "application/core/local_db/local_db_engine.h"

#include <stdexcept>
#include <string>

#include "application/core/local_db/local_db_engine_support.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/sqlite_database.h"

namespace vantrel {

namespace {

using local_db_detail::decodeObject;
using local_db_detail::logged;
using local_db_detail::silent;

// The outbox holds what the user wrote and the server does not have yet: its commits reach the
// disk before they count as done (synchronous FULL), while the caches stay on NORMAL.
template <class F>
void withFullSync(SqliteDatabase& db, F&& body) {
  // SQLite refuses to change synchronous inside a transaction, so call this with none open. A body
  // that needs one opens and commits it itself, as releaseHeldOutbox does.
  db.exec("PRAGMA synchronous = FULL");
  try {
    body();
  } catch (...) {
    // The setting belongs to the connection, so it goes back even when body throws; otherwise
    // later cache writes would wait for the disk at each commit too.
    db.exec("PRAGMA synchronous = NORMAL");
    throw;
  }
  db.exec("PRAGMA synchronous = NORMAL");
}

// An empty string counts as blank, since the search gives npos there too. Only these six ASCII
// characters are skipped: a UTF-8 non-breaking space makes the text non-blank.
bool blankText(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

// ---- outbox

bool LocalDbEngine::enqueueOutbox(const std::string& conversationId, const std::string& id,
                                  const nlohmann::ordered_json& payload,
                                  const std::optional<std::string>& lastError, int64_t nowMs) {
  // The conflict clause updates the row in place, so createdAtMs and rowid stay while attempts
  // restarts: a row from 1000 with 3 attempts, enqueued again with nowMs 5000, remains at 1000
  // with 0 attempts.
  return logged("enqueueOutbox", false, [&] {
    withFullSync(*db_, [&] {
      // A row written again (a failed delivery with its error) keeps its first time, and so its
      // place in the replay order.
      auto st = db_->prepare(
          "INSERT OR REPLACE INTO outbox (id, conversationId, payloadJson, createdAtMs, attempts, lastError)"
          " VALUES (?, ?, ?, ?, 0, ?) ON CONFLICT(id) DO UPDATE SET conversationId = excluded.conversationId,"
          " payloadJson = excluded.payloadJson, attempts = 0, lastError = excluded.lastError");
      // dump() keeps the key order of ordered_json and throws on text that is not valid UTF-8; the
      // call then returns false and writes no row.
      st.bind(1, id).bind(2, conversationId).bind(3, sealUnsent(payload.dump())).bind(4, nowMs).bind(5, lastError).run();
    });
    return true;
  });
}

std::vector<OutboxEntry> LocalDbEngine::loadOutbox(const std::optional<std::string>& conversationId) {
  return logged("loadOutbox", std::vector<OutboxEntry>(), [&] {
    std::vector<OutboxEntry> out;
    // The rowid breaks ties, so two messages queued in the same millisecond come back in the order
    // they were inserted. Both queries must select the same columns in the same order, because the
    // loop reads them by index.
    auto st = conversationId
                  ? db_->prepare(
                        "SELECT id, conversationId, payloadJson, attempts, lastError FROM outbox"
                        " WHERE conversationId = ? ORDER BY createdAtMs ASC, rowid ASC")
                  : db_->prepare(
                        "SELECT id, conversationId, payloadJson, attempts, lastError FROM outbox"
                        " ORDER BY createdAtMs ASC, rowid ASC");
    if (conversationId) st.bind(1, *conversationId);
    while (st.step()) {
      auto text = tryOpen(st.text(2));
      if (!text || isSealed(*text)) continue;  // left for the purge (or a later run's key)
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
    // Synced like the insert: a delete lost in a power cut would put the message back into the
    // replay. An id with no row deletes nothing and is no failure.
    withFullSync(*db_, [&] { db_->prepare("DELETE FROM outbox WHERE id = ?").bind(1, id).run(); });
  });
}

void LocalDbEngine::bumpOutboxAttempt(const std::string& id, const std::string& error) {
  logged("bumpOutboxAttempt", [&] {
    withFullSync(*db_, [&] {
      // Adding in SQL needs no earlier read of the count. The row's payload and its place in the
      // replay order stay untouched.
      db_->prepare("UPDATE outbox SET attempts = attempts + 1, lastError = ? WHERE id = ?").bind(1, error).bind(2, id).run();
    });
  });
}

// Counts stored rows without opening them, so the number can exceed what loadOutbox returns, which
// skips payloads it cannot open. A failed read also gives 0.
int64_t LocalDbEngine::outboxCount(const std::optional<std::string>& conversationId) {
  return silent(int64_t{0}, [&]() -> int64_t {
    auto st = conversationId ? db_->prepare("SELECT COUNT(*) as c FROM outbox WHERE conversationId = ?")
                             : db_->prepare("SELECT COUNT(*) as c FROM outbox");
    if (conversationId) st.bind(1, *conversationId);
    return st.step() ? st.integer(0) : 0;
  });
}

int64_t LocalDbEngine::heldOutboxCount() {
  return silent(int64_t{0}, [&]() -> int64_t {
    auto st = db_->prepare("SELECT COUNT(*) as c FROM held_outbox");
    return st.step() ? st.integer(0) : 0;
  });
}

// ---- unsent messages held through a forced sign-out

std::vector<std::string> LocalDbEngine::clearForSignOut(const std::optional<std::string>& holdOutboxOf,
                                                        const std::vector<std::string>& keptSnapshotPrefixes) {
  // The hold has to come before the clear: outbox is listed in localDbClearedTables(), held_outbox
  // is not. Without an account id nothing is held.
  if (holdOutboxOf && !holdOutboxOf->empty()) {
    // Moved as stored (still sealed), in their replay order. A failure here must not keep the
    // account's data from being cleared below.
    logged("holdOutbox", [&] {
      withFullSync(*db_, [&] {
        db_->prepare(
               "INSERT OR REPLACE INTO held_outbox (accountId, id, conversationId, payloadJson, createdAtMs, attempts,"
               " lastError) SELECT ?, id, conversationId, payloadJson, createdAtMs, attempts, lastError FROM outbox"
               " ORDER BY createdAtMs ASC, rowid ASC")
            .bind(1, *holdOutboxOf)
            .run();
      });
    });
  }
  logged("clear", [&] { clearTablesKeepingSnapshots(keptSnapshotPrefixes); });
  std::vector<std::string> held;
  silent(0, [&] {
    // Takes the ids held for every account, so earlier sign-outs are included as well. If the read
    // fails midway, the ids gathered so far are still returned.
    auto st = db_->prepare("SELECT id FROM held_outbox");
    while (st.step()) held.push_back(st.text(0));
    // The value is unused; silent has no form for a body without a result.
    return 0;
  });
  return held;
}

int LocalDbEngine::releaseHeldOutbox(const std::string& accountId) {
  return logged("releaseHeldOutbox", 0, [&] {
    int moved = 0;
    withFullSync(*db_, [&] {
      // Opened after the switch to FULL and committed before the switch back. The copy and the
      // delete take effect together, so no message ends up in both tables.
      SqliteTransaction tx(*db_);
      db_->prepare(
             "INSERT OR IGNORE INTO outbox (id, conversationId, payloadJson, createdAtMs, attempts, lastError)"
             " SELECT id, conversationId, payloadJson, createdAtMs, attempts, lastError FROM held_outbox"
             " WHERE accountId = ? ORDER BY createdAtMs ASC, rowid ASC")
          .bind(1, accountId)
          .run();
      // Read before the DELETE, whose own count would replace it. With 3 held rows, one of them
      // with an id already in the outbox, moved is 2 while all 3 held rows are deleted; the queued
      // row stays as it was.
      moved = db_->changes();
      db_->prepare("DELETE FROM held_outbox WHERE accountId = ?").bind(1, accountId).run();
      tx.commit();
    });
    return moved;
  });
}

// ---- drafts

void LocalDbEngine::saveDraft(const std::string& conversationId, const std::string& text,
                              const std::optional<std::string>& replyToId,
                              const std::optional<std::string>& editingId, int64_t nowMs) {
  logged("saveDraft", [&] {
    // Blank text alone removes the draft, but a reply or edit target keeps the row even with no
    // text typed yet.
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
      // The inner block ends this statement before the DELETE below touches the same table.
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

}  // namespace vantrel
