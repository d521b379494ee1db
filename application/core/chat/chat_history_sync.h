#pragma once
// Pure rules of history paging and recent-gap filling.
#include <chrono>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/message_list.h"
#include "application/models/chat/message.h"

namespace vantrel {

inline constexpr std::chrono::seconds kRecentSyncWindow{86400};
inline constexpr std::chrono::seconds kRecentGap{900};

// Two neighbours more than 15 minutes apart, one of them within the last 24 hours.
bool newestFirstListHasRecentGap(const std::vector<Message>& newestFirst, Timestamp now);
bool newestFirstListHasRecentGap(const MessageList& newestFirst, Timestamp now);
// The earliest parseable `createdAt` of raw rows, or none.
std::optional<Timestamp> oldestCreatedAtInRawPage(const std::vector<nlohmann::json>& rows);
// The page reaches back to the window start.
bool recentSyncWindowCovered(Timestamp windowStart, const std::optional<Timestamp>& oldest);
// Rows with a non-empty id, the first of each id.
std::vector<nlohmann::json> dedupeRawMessagesById(const std::vector<nlohmann::json>& rows);

}  // namespace vantrel
