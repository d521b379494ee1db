// Lists kept one row per element: a pushed or refreshed change writes the rows it changed (and
// the rows that moved, see row_positions.h) instead of sealing and rewriting the whole list.
#include <unordered_map>

#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_db/local_db_engine_support.h"
#include "application/core/local_db/local_db_log.h"
#include "application/core/local_db/row_positions.h"
#include "application/core/local_db/sqlite_database.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;
using local_db_detail::decodeJson;
using local_db_detail::logged;

// The pointer leads into element, so it holds only while element lives unchanged. A missing id and
// one that is not a string both give null.
const std::string* idOf(const Json& element) {
  const auto id = element.find("id");
  if (id == element.end() || !id->is_string()) return nullptr;
  return &id->get_ref<const std::string&>();
}

}  // namespace

// A mark of its own tells a list kept as rows, since a count of rows could not tell an empty list
// from one never stored that way.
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
  if (!eachRow(key, offset, limit, [&out](Json&& element) { out.push_back(std::move(element)); })) return std::nullopt;
  return out;
}

// Rows go to take one by one in pos order, so when this returns false or throws, take may already
// have had some and the caller must not treat them as the whole list. The offset counts unreadable
// rows as well.
bool LocalDbEngine::eachRow(const std::string& key, int64_t offset, int64_t limit,
                            const std::function<void(Json&&)>& take) {
  std::vector<std::string> unreadable;
  {
    auto st = db_->prepare("SELECT id, json FROM snapshot_rows WHERE key = ? ORDER BY pos LIMIT ? OFFSET ?");
    st.bind(1, key).bind(2, limit).bind(3, offset);
    while (st.step()) {
      auto text = tryOpen(st.text(1));
      if (!text) {
        if (keyMayComeBack()) {
          st.reset();
          return false;  // the real key may open it next run
        }
        // Noted here and deleted after the loop, when the query is closed and the whole range has
        // been read.
        unreadable.push_back(st.text(0));
        continue;
      }
      Json element = decodeJson(*text);
      // Frees the opened text before take runs, so only the parsed element is held.
      text.reset();
      if (!element.is_object()) throw std::runtime_error("snapshot element is not an object");
      take(std::move(element));
    }
  }
  if (!unreadable.empty()) {
    SqliteTransaction tx(*db_);
    for (const auto& id : unreadable)
      db_->prepare("DELETE FROM snapshot_rows WHERE key = ? AND id = ?").bind(1, key).bind(2, id).run();
    tx.commit();
    localDbLog("LocalDb loadSnapshot: dropped " + std::to_string(unreadable.size()) + " unreadable row(s) of " + key);
  }
  return true;
}

// Replaces the list in one transaction, from the mark to the removal of the whole copy, so that a
// failure midway does not leave it half in each form.
void LocalDbEngine::writeAllRows(const std::string& key, const std::vector<Json>& list) {
  SqliteTransaction tx(*db_);
  markKeptAsRows(key);
  db_->prepare("DELETE FROM snapshot_rows WHERE key = ?").bind(1, key).run();
  int64_t pos = 0;
  for (const auto& element : list) {
    // The number grows before the id test, so a skipped element leaves its place empty: with a gap
    // of G, the elements a, one without id, and b put a at G and b at 3G.
    pos += kRowPositionGap;
    // Rows are kept by id: an element without one cannot be, nor read back as a record.
    const std::string* id = element.is_object() ? idOf(element) : nullptr;
    if (!id) continue;
    // When an id comes twice, the first element keeps it.
    db_->prepare("INSERT OR IGNORE INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
        .bind(1, key)
        .bind(2, *id)
        .bind(3, pos)
        .bind(4, seal(element.dump()))
        .run();
  }
  db_->prepare("DELETE FROM snapshots WHERE key = ?").bind(1, key).run();
  tx.commit();
}

// Updates rows already stored and nothing else: an id with no row changes nothing, and order and
// marks stay as they are.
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
    if (!rowsReady(key)) return std::nullopt;
    // SQLite takes a negative LIMIT as none, so a missing limit reads to the end.
    return readRows(key, offset, limit.value_or(-1));
  });
}

bool LocalDbEngine::eachSnapshotRow(const std::string& key, int64_t offset, const std::function<void(Json&&)>& take) {
  return logged("loadSnapshot", false, [&] { return rowsReady(key) && eachRow(key, offset, -1, take); });
}

bool LocalDbEngine::rowsReady(const std::string& key) {
  if (keptAsRows(key)) return true;
  // A list an older build kept whole: read once, then kept as rows.
  auto whole = loadSnapshot(key);
  if (!whole) return false;
  writeAllRows(key, *whole);
  return true;
}

LocalDbEngine::RowIndex LocalDbEngine::rowIndexOf(const std::vector<std::string>& order) {
  RowIndex index;
  index.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) index.emplace(order[i], i);
  return index;
}

// Makes the stored rows follow order and returns a number for each of its elements, stored or not,
// so the caller can insert the new ones. Rows whose id is not in order are deleted, so order must
// be the full list. It opens no transaction; both callers hold one.
std::vector<int64_t> LocalDbEngine::placeStoredRows(const std::string& key, const std::vector<std::string>& order,
                                                    const RowIndex& index) {
  std::vector<std::optional<int64_t>> stored(order.size());
  std::vector<std::string> gone;
  {
    auto st = db_->prepare("SELECT id, pos FROM snapshot_rows WHERE key = ?");
    st.bind(1, key);
    while (st.step()) {
      std::string id = st.text(0);
      const auto it = index.find(id);
      if (it == index.end())
        gone.push_back(std::move(id));
      else
        stored[it->second] = st.integer(1);
    }
  }
  for (const auto& id : gone)
    db_->prepare("DELETE FROM snapshot_rows WHERE key = ? AND id = ?").bind(1, key).bind(2, id).run();
  auto placed = placeRows(stored);
  // Only rows whose number changed are written: stored 10 and 30 with 10 and 20 placed would cost
  // one update.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (stored[i] && *stored[i] != placed[i])
      db_->prepare("UPDATE snapshot_rows SET pos = ? WHERE key = ? AND id = ?")
          .bind(1, placed[i])
          .bind(2, key)
          .bind(3, order[i])
          .run();
  return placed;
}

std::optional<int64_t> LocalDbEngine::storedPosition(const std::string& key, const std::string& id) {
  auto st = db_->prepare("SELECT pos FROM snapshot_rows WHERE key = ? AND id = ?");
  st.bind(1, key).bind(2, id);
  std::optional<int64_t> pos;
  if (st.step()) pos = st.integer(0);
  st.reset();
  return pos;
}

// For b in the order a, b, c this is a number between those of a and c; at either end that side is
// open. Nullopt means a neighbour has no row yet or no number is free, and the list must be
// placed.
std::optional<int64_t> LocalDbEngine::positionBetweenNeighbours(const std::string& key,
                                                               const std::vector<std::string>& order, std::size_t i) {
  const bool first = i == 0, last = i + 1 == order.size();
  const auto prev = first ? std::nullopt : storedPosition(key, order[i - 1]);
  const auto next = last ? std::nullopt : storedPosition(key, order[i + 1]);
  if ((!first && !prev) || (!last && !next)) return std::nullopt;
  return positionBetween(prev, next);
}

void LocalDbEngine::moveSnapshotRowToFront(const std::string& key, const std::string& id) {
  logged("moveSnapshotRowToFront", [&] {
    if (!keptAsRows(key)) return;  // the next whole write converts and orders it
    const auto own = storedPosition(key, id);
    if (!own) return;
    auto st = db_->prepare("SELECT MIN(pos) FROM snapshot_rows WHERE key = ?");
    st.bind(1, key);
    // The row found above belongs to this list, so MIN has a value to give.
    st.step();
    const int64_t lowest = st.integer(0);
    st.reset();
    if (lowest == *own) return;
    SqliteTransaction tx(*db_);
    if (const auto pos = positionBetween(std::nullopt, lowest)) {
      db_->prepare("UPDATE snapshot_rows SET pos = ? WHERE key = ? AND id = ?").bind(1, *pos).bind(2, key).bind(3, id).run();
    } else {
      // Numbers run out below: the list is numbered again, with the row first.
      std::vector<std::string> order{id};
      // Every stored id must enter order, since placeStoredRows deletes the rows it does not find
      // there.
      auto rows = db_->prepare("SELECT id FROM snapshot_rows WHERE key = ? ORDER BY pos");
      rows.bind(1, key);
      while (rows.step())
        if (rows.text(0) != id) order.push_back(rows.text(0));
      placeStoredRows(key, order, rowIndexOf(order));
    }
    tx.commit();
  });
}

void LocalDbEngine::writeSnapshotRows(const std::string& key, const SnapshotRowChanges& changes) {
  logged("writeSnapshotRows", [&] {
    if (!keptAsRows(key)) {
      // The first write of the list: a stored whole list becomes rows, which the changes then
      // correct.
      if (auto whole = loadSnapshot(key)) writeAllRows(key, *whole);
    }
    const auto& order = changes.order;
    SqliteTransaction tx(*db_);
    markKeptAsRows(key);
    const RowIndex index = rowIndexOf(order);
    // Every element's number once the list was placed; until then (an order the stored one
    // already has) rows keep theirs and a new one goes between its neighbours.
    std::vector<int64_t> placed;
    if (changes.orderChanged) placed = placeStoredRows(key, order, index);
    auto write = [&](std::size_t i, const std::string& text) {
      // An empty placed means the list has not been placed. An update that touches a row is then
      // enough, as its number stays; with no row to touch, the element is new and needs a number.
      if (placed.empty()) {
        db_->prepare("UPDATE snapshot_rows SET json = ? WHERE key = ? AND id = ?")
            .bind(1, text)
            .bind(2, key)
            .bind(3, order[i])
            .run();
        if (db_->changes() > 0) return;
        if (const auto pos = positionBetweenNeighbours(key, order, i)) {
          db_->prepare("INSERT INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
              .bind(1, key)
              .bind(2, order[i])
              .bind(3, *pos)
              .bind(4, text)
              .run();
          return;
        }
        // From here on placed is filled, so the later writes of this call go straight to the
        // insert below with their numbers ready.
        placed = placeStoredRows(key, order, index);  // no room: the list is placed after all
      }
      db_->prepare("INSERT OR REPLACE INTO snapshot_rows (key, id, pos, json) VALUES (?, ?, ?, ?)")
          .bind(1, key)
          .bind(2, order[i])
          .bind(3, placed[i])
          .bind(4, text)
          .run();
    };
    for (const auto& [id, element] : changes.rows) {
      const auto it = index.find(id);
      if (it != index.end()) write(it->second, seal(element.dump()));
    }
    // The text is made only for an id that has a place, and one at a time, so the rows are not all
    // held in memory together. Without madeRow the loop does not run.
    for (std::size_t i = 0; changes.madeRow && i < changes.madeRowIds.size(); ++i) {
      const auto it = index.find(changes.madeRowIds[i]);
      if (it != index.end()) write(it->second, seal(changes.madeRow(i)));
    }
    // A whole copy left here would be a second, older form of the same list.
    db_->prepare("DELETE FROM snapshots WHERE key = ?").bind(1, key).run();
    tx.commit();
  });
}

}  // namespace vantrel
