#include "application/core/home/conversation_list_changes.h"

#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace vantrel {

ListChangeSet conversationListChanges(const std::vector<Conversation>& previous, const std::vector<Conversation>& next) {
  std::unordered_map<std::string, const Conversation*> before;
  before.reserve(previous.size());
  for (const auto& c : previous) before.emplace(c.id, &c);
  ListChangeSet out;
  std::unordered_set<std::string> seen;
  seen.reserve(next.size());
  for (const auto& c : next) {
    if (!seen.insert(c.id).second) continue;
    const auto it = before.find(c.id);
    if (it == before.end()) {
      out.inserted.push_back(c.id);
    } else if (it->second->toJson() != c.toJson()) {
      out.changed.push_back(c.id);
    }
  }
  for (const auto& c : previous) {
    if (!seen.count(c.id)) out.removed.push_back(c.id);
  }
  return out;
}

}  // namespace vantrel
