#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

// One message waiting to be sent.
struct OutboxEntry {
  std::string id;  // the send's temporary id
  std::string conversationId;
  nlohmann::ordered_json payload;  // the message payload, keys in the order they were stored
  int64_t attempts = 0;
  std::optional<std::string> lastError;
};

// The composer's unsent state of one conversation.
struct Draft {
  std::string text;
  std::optional<std::string> replyToId;
  std::optional<std::string> editingId;
};

// What changed in a list kept one row per element (LocalDb::writeSnapshotRows).
struct SnapshotRowChanges {
  // Every id of the list, in order; rows of ids not named here are deleted.
  std::vector<std::string> order;
  // Elements to write, by id (new or changed ones); the others keep their stored element.
  std::vector<std::pair<std::string, nlohmann::json>> rows;
  // False: the order is the stored one, so only `rows` are written.
  bool orderChanged = true;
  // More elements to write, by id, whose JSON text `madeRow(i)` makes only as the i-th is written
  // (on the database's thread), so thousands of rows never wait in memory all at once.
  std::vector<std::string> madeRowIds;
  std::function<std::string(std::size_t)> madeRow;
};

// A pet-health cache value with the time it was stored.
struct VetraneCacheEntry {
  nlohmann::json json;
  int64_t updatedAtMs = 0;
};

}  // namespace vantrel
