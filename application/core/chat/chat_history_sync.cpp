#include "application/core/chat/chat_history_sync.h"

#include <set>
#include <string>

namespace vantrel {

using nlohmann::json;

namespace {
std::string textForm(const json& row, const char* key) {
  if (!row.is_object() || !row.contains(key) || row[key].is_null()) return {};
  return row[key].is_string() ? row[key].get<std::string>() : row[key].dump();
}
}  // namespace

bool newestFirstListHasRecentGap(const std::vector<Message>& list, Timestamp now) {
  if (list.size() < 2) return false;
  const Timestamp cutoff = now - kRecentSyncWindow;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    const auto& newer = list[i];
    const auto& older = list[i + 1];
    const bool recent = newer.createdAt >= cutoff || older.createdAt >= cutoff;
    if (recent && newer.createdAt - older.createdAt > kRecentGap) return true;
  }
  return false;
}

std::optional<Timestamp> oldestCreatedAtInRawPage(const std::vector<json>& rows) {
  std::optional<Timestamp> oldest;
  for (const auto& row : rows) {
    auto t = parseIsoTime(textForm(row, "createdAt"));
    if (t && (!oldest || *t < *oldest)) oldest = t;
  }
  return oldest;
}

bool recentSyncWindowCovered(Timestamp windowStart, const std::optional<Timestamp>& oldest) {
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
