// Lists kept one row per element: a pushed or refreshed change writes the rows it changed (and
// the positions that moved) instead of sealing and rewriting the whole list.
#include <unordered_map>

#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_db/local_db_engine_support.h"
#include "application/core/local_db/local_db_log.h"
#include "application/core/local_db/sqlite_database.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;
using local_db_detail::decodeJson;
using local_db_detail::logged;

const std::string* idOf(const Json& element) {
  const auto id = element.find("id");
  if (id == element.end() || !id->is_string()) return nullptr;
  return &id->get_ref<const std::string&>();
}

}  // namespace

bool LocalDbEngine::keptAsRows(const std::string& key) {
  auto st = db_->prepare("SELECT 1 FROM snapshot_row_lists WHERE key = ?");
  st.bind(1, key);
  const bool kept = st.step();
  st.reset();
  return kept;
}

void LocalDbEngine::markKeptAsRows(const std::string& key) {
  db_->prepare("INSERT OR IGNORE INTO snapshot_row_lists (key) VALUES (?)").bind(1, key).run();
}

std::optional<std::vector<Json>> LocalDbEngine::readRows(const std::string& key, int64_t offset, int64_t limit) {
  std::vector<Json> out;
  std::vector<std::string> unreadable;
  {
    auto st = db_->prepare("SELECT id, json FROM snapshot_rows WHERE key = ? ORDER BY pos LIMIT ? OFFSET ?");
    st.bind(1, key).bind(2, limit).bind(3, offset);
    while (st.step()) {
      auto text = tryOpen(st.text(1));
      if (!text) {
        if (keyMayComeBack()) {
          st.reset();
          return std::nullopt;  // the real key may open it next run
        }
        unreadable.push_back(st.text(0));
        continue;
      }
      Json element = decodeJson(*text);
      if (!element.is_object()) throw std::runtime_error("snapshot element is not an object");
      out.push_back(std::move(element));
    }
  }
  if (!unreadable.empty()) {
    SqliteTransaction tx(*db_);
    for (const auto& id : unreadable)
      db_->prepare("DELETE FROM snapshot_rows WHERE key = ? AND id = ?").bind(1, key).bind(2, id).run();
    tx.commit();
    localDbLog("LocalDb loadSnapshot: dropped " + std::to_string(unreadable.size()) + " unreadable row(s) of " + key);
  }
  return out;
}

void LocalDbEngine::writeAllRows(const std::string& key, const std::vector<Json>& list) {
  SqliteTransaction tx(*db_);
  markKeptAsRows(key);
  db_->prepare("DELETE FROM snapshot_rows WHERE key = ?").bind(1, key).run();
  int64_t pos = 0;
  for (const auto& element : list) {
    // Rows are kept by id: an element without one cannot be, nor read back as a record.
    const std::string* id = element.is_object() ? idOf(element) : nullptr;
    if (!id) continue;
    db_->prepare("INSERT OR IGNORE INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
        .bind(1, key)
        .bind(2, *id)
        .bind(3, pos++)
        .bind(4, seal(element.dump()))
        .run();
  }
  db_->prepare("DELETE FROM snapshots WHERE key = ?").bind(1, key).run();
  tx.commit();
}

void LocalDbEngine::replaceStoredRows(const std::string& key, const std::vector<Json>& rows) {
  logged("replaceSnapshotRows", [&] {
    SqliteTransaction tx(*db_);
    for (const auto& row : rows) {
      const std::string* id = idOf(row);
      if (!id) continue;
      db_->prepare("UPDATE snapshot_rows SET json = ? WHERE key = ? AND id = ?")
          .bind(1, seal(row.dump()))
          .bind(2, key)
          .bind(3, *id)
          .run();
    }
    tx.commit();
  });
}

std::optional<std::vector<Json>> LocalDbEngine::loadSnapshotRows(const std::string& key, int64_t offset,
                                                                 std::optional<int64_t> limit) {
  return logged("loadSnapshot", std::optional<std::vector<Json>>(), [&]() -> std::optional<std::vector<Json>> {
    if (!keptAsRows(key)) {
      // A list an older build kept whole: read once, then kept as rows.
      auto whole = loadSnapshot(key);
      if (!whole) return std::nullopt;
      writeAllRows(key, *whole);
    }
    return readRows(key, offset, limit.value_or(-1));
  });
}

void LocalDbEngine::writeSnapshotRows(const std::string& key, const SnapshotRowChanges& changes) {
  logged("writeSnapshotRows", [&] {
    if (!keptAsRows(key)) {
      // The first write of the list: a stored whole list becomes rows, which the changes then
      // correct.
      if (auto whole = loadSnapshot(key)) writeAllRows(key, *whole);
    }
    std::vector<std::string> made;
    if (changes.order.empty() && changes.makeOrder) made = changes.makeOrder();
    const auto& order = made.empty() ? changes.order : made;
    SqliteTransaction tx(*db_);
    markKeptAsRows(key);
    std::unordered_map<std::string, int64_t> wanted;
    wanted.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) wanted.emplace(order[i], static_cast<int64_t>(i));
    if (changes.orderChanged) {
      std::vector<std::string> gone;
      std::vector<std::pair<std::string, int64_t>> moved;
      {
        auto st = db_->prepare("SELECT id, pos FROM snapshot_rows WHERE key = ?");
        st.bind(1, key);
        while (st.step()) {
          std::string id = st.text(0);
          const auto it = wanted.find(id);
          if (it == wanted.end()) {
            gone.push_back(std::move(id));
          } else if (it->second != st.integer(1)) {
            moved.emplace_back(std::move(id), it->second);
          }
        }
      }
      for (const auto& id : gone)
        db_->prepare("DELETE FROM snapshot_rows WHERE key = ? AND id = ?").bind(1, key).bind(2, id).run();
      for (const auto& [id, pos] : moved)
        db_->prepare("UPDATE snapshot_rows SET pos = ? WHERE key = ? AND id = ?").bind(1, pos).bind(2, key).bind(3, id).run();
    }
    for (const auto& [id, element] : changes.rows) {
      const auto it = wanted.find(id);
      if (it == wanted.end()) continue;
      db_->prepare("INSERT OR REPLACE INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
          .bind(1, key)
          .bind(2, id)
          .bind(3, it->second)
          .bind(4, seal(element.dump()))
          .run();
    }
    for (std::size_t i = 0; changes.madeRow && i < changes.madeRowIds.size(); ++i) {
      const auto it = wanted.find(changes.madeRowIds[i]);
      if (it == wanted.end()) continue;
      db_->prepare("INSERT OR REPLACE INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
          .bind(1, key)
          .bind(2, changes.madeRowIds[i])
          .bind(3, it->second)
          .bind(4, seal(changes.madeRow(i)))
          .run();
    }
    db_->prepare("DELETE FROM snapshots WHERE key = ?").bind(1, key).run();
    tx.commit();
  });
}

}  // namespace vantrel
