/*
 * Finds holes in the recent part of a newest-first list and measures how far back a raw server
 * page reaches. Both list overloads share one template walk, and the page helpers read JSON
 * through textForm, where a missing or null field becomes empty text.
 */
#include "application/core/chat/chat_history_sync.h"

#include <set>
#include <string>

namespace vantrel {

using nlohmann::json;

namespace {
std::string textForm(const json& row, const char* key) {
  if (!row.is_object() || !row.contains(key) || row[key].is_null()) return {};
  // A numeric id 7 becomes "7", so it matches a textual "7" when duplicates are dropped.
  return row[key].is_string() ? row[key].get<std::string>() : row[key].dump();
}
}  // namespace

namespace {
template <class List>
bool hasRecentGap(const List& list, Timestamp now) {
  if (list.size() < 2) return false;
  const Timestamp cutoff = now - kRecentSyncWindow;
  auto it = list.begin();
  const Message* newer = &*it;
  for (++it; it != list.end(); ++it) {
    const Message& older = *it;
    // One recent side is enough: neighbours 23 and 30 hours old count, as the newer lies inside
    // the window and they are 7 hours apart. Exactly 900 seconds is no gap.
    const bool recent = newer->createdAt >= cutoff || older.createdAt >= cutoff;
    if (recent && newer->createdAt - older.createdAt > kRecentGap) return true;
    newer = &older;
  }
  return false;
}
}  // namespace

bool newestFirstListHasRecentGap(const std::vector<Message>& list, Timestamp now) { return hasRecentGap(list, now); }

bool newestFirstListHasRecentGap(const MessageList& list, Timestamp now) { return hasRecentGap(list, now); }

std::optional<Timestamp> oldestCreatedAtInRawPage(const std::vector<json>& rows) {
  std::optional<Timestamp> oldest;
  for (const auto& row : rows) {
    auto t = parseIsoTimeInRange(textForm(row, "createdAt"));
    if (t && (!oldest || *t < *oldest)) oldest = t;
  }
  return oldest;
}

bool recentSyncWindowCovered(Timestamp windowStart, const std::optional<Timestamp>& oldest) {
  // A page without a parseable time never counts as covering the window.
  return oldest && *oldest <= windowStart;
}

std::vector<json> dedupeRawMessagesById(const std::vector<json>& rows) {
  std::vector<json> out;
  std::set<std::string> seen;
  for (const auto& row : rows) {
    std::string id = textForm(row, "id");
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back(row);
  }
  return out;
}

}  // namespace vantrel
