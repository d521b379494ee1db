#pragma once
// The small texts and counts of the home screen that follow fixed rules.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/core/data/feedback_ticket.h"
#include "application/models/social/conversation.h"
#include "application/models/social/user_connection.h"

namespace vantrel {

// "Good morning" (5–11), "Good afternoon" (12–17), "Good evening" (18–21), "Good night" (22–4).
std::string timeOfDayGreeting(int localHour, bool hungarian);

// The activity card's compact form: 999 → "999", 1,500 → "1.5k", 999,999 → "1.0M" (a value that
// rounds to 1000.0k is written in millions), 2,500,000 → "2.5M".
std::string compactStatNumber(std::int64_t n);

// The rail's unread and ticket badges: the count up to 99, then "99+"; none at 0 or below.
std::optional<std::string> railBadgeText(std::int64_t count);
// The rail's feedback entry: open bugs (status "open", kind "bug") and open requests of every
// other kind; a count of 0 is none.
struct RailTicketCounts {
  std::optional<std::int64_t> openBugs;
  std::optional<std::int64_t> openFeatureRequests;
  bool operator==(const RailTicketCounts&) const = default;
};
RailTicketCounts railTicketCounts(const std::vector<FeedbackTicket>& tickets);
// The home row's unread badge: the count written out in full; none at 0 or below.
std::optional<std::string> unreadBadgeText(std::int64_t count);

// The pending incoming requests of a connections list.
std::vector<UserConnection> incomingRequests(const std::vector<UserConnection>& connections);
// "<name> wants to connect" for one, "<n> connection requests" for more; none for none.
std::optional<std::string> connectionRequestsBannerText(const std::vector<UserConnection>& connections);

std::string issuesBannerText(std::int64_t count, bool hungarian);
std::string mediaBankUploadBannerText(std::int64_t count, bool hungarian);

// "1023 B", "1.0 KB", "1.5 KB", "1.0 MB".
std::string formatCacheBytes(std::int64_t bytes);

// The number of conversation placeholder rows for n visible conversations: 0..3.
int homeChatLoadingSlotCount(std::int64_t visibleConversations);
// The first state of that count: 2 when never counted (-1), else the clamp of it.
int initialHomeChatLoadingSlotCount(std::int64_t lastVisibleCount);

// The other member of a direct chat: the first member that is not `meId`, or `meId` itself.
std::string directPartnerId(const Conversation& c, const std::string& meId);

}  // namespace vantrel
