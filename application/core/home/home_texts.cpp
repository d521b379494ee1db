/*
 * Formats the home's short texts and counts from plain values and keeps no state. Badge and
 * request-banner functions return nullopt when there is nothing to show, so callers need no count
 * check of their own. Number texts share oneDecimal, with the unit chosen before it is called.
 */
#include "application/core/home/home_texts.h"

#include <cmath>
#include <cstdio>

namespace vantrel {

namespace {

std::string oneDecimal(double v, const char* suffix) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f%s", v, suffix);
  return buf;
}

// Rounded to one decimal, as the text will show it.
double roundedTenths(double v) { return std::round(v * 10) / 10; }

}  // namespace

std::string timeOfDayGreeting(int h, bool hu) {
  // Brings any hour into 0..23. The % operator keeps the sign, so -1 stays -1, becomes 23 after
  // adding 24, and reads as night.
  h = ((h % 24) + 24) % 24;
  if (h >= 5 && h <= 11) return hu ? "Jó reggelt" : "Good morning";
  if (h >= 12 && h <= 17) return hu ? "Jó napot" : "Good afternoon";
  if (h >= 18 && h <= 21) return hu ? "Jó estét" : "Good evening";
  return hu ? "Jó éjszakát" : "Good night";
}

std::string compactStatNumber(std::int64_t n) {
  if (n >= 1000000) return oneDecimal(roundedTenths(static_cast<double>(n) / 1e6), "M");
  if (n >= 1000) {
    const double k = roundedTenths(static_cast<double>(n) / 1e3);
    // Rounding can carry into the next unit: 999,950 rounds to 1000.0 thousand and is redone from
    // n as "1.0M", while 999,949 stays "999.9k".
    if (k >= 1000) return oneDecimal(roundedTenths(static_cast<double>(n) / 1e6), "M");
    return oneDecimal(k, "k");
  }
  // Numbers below 1000 are written in full, negative ones of any size included.
  return std::to_string(n);
}

std::optional<std::string> railBadgeText(std::int64_t count) {
  if (count <= 0) return std::nullopt;
  return count > 99 ? std::string("99+") : std::to_string(count);
}

RailTicketCounts railTicketCounts(const std::vector<FeedbackTicket>& tickets) {
  std::int64_t bugs = 0, features = 0;
  for (const auto& t : tickets) {
    if (!t.isOpen()) continue;
    if (t.isBug()) ++bugs;
    else ++features;
  }
  RailTicketCounts counts;
  if (bugs > 0) counts.openBugs = bugs;
  if (features > 0) counts.openFeatureRequests = features;
  return counts;
}

std::optional<std::string> unreadBadgeText(std::int64_t count) {
  if (count <= 0) return std::nullopt;
  return std::to_string(count);
}

std::vector<UserConnection> incomingRequests(const std::vector<UserConnection>& connections) {
  std::vector<UserConnection> out;
  for (const auto& c : connections) {
    if (c.isIncoming()) out.push_back(c);
  }
  return out;
}

std::optional<std::string> connectionRequestsBannerText(const std::vector<UserConnection>& connections) {
  const auto incoming = incomingRequests(connections);
  if (incoming.empty()) return std::nullopt;
  if (incoming.size() == 1) return incoming.front().otherUser.displayName + " wants to connect";
  return std::to_string(incoming.size()) + " connection requests";
}

std::string issuesBannerText(std::int64_t n, bool hu) {
  // The Hungarian noun stays singular after a number, so both forms differ only in the count.
  if (hu) return n == 1 ? "1 felfedezett hiba" : std::to_string(n) + " felfedezett hiba";
  return n == 1 ? "Discovered 1 issue" : "Discovered " + std::to_string(n) + " issues";
}

std::string mediaBankUploadBannerText(std::int64_t n, bool hu) {
  if (hu) return std::to_string(n) + " feltöltés a média bankba";
  return n == 1 ? "1 upload to Media Bank" : std::to_string(n) + " uploads to Media Bank";
}

std::string formatCacheBytes(std::int64_t bytes) {
  // The unit follows from the raw byte count: 1536 bytes become "1.5 KB" and 1,572,864 become "1.5
  // MB". A negative count is written in bytes.
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes >= 1048576) return oneDecimal(static_cast<double>(bytes) / 1024 / 1024, " MB");
  return oneDecimal(static_cast<double>(bytes) / 1024, " KB");
}

int homeChatLoadingSlotCount(std::int64_t n) {
  if (n <= 0) return 0;
  // The limit is applied before the cast, so a count too large for int, such as 5,000,000,000,
  // still gives 3.
  return n >= 3 ? 3 : static_cast<int>(n);
}

int initialHomeChatLoadingSlotCount(std::int64_t last) {
  // A stored 0 is a real count and gives no rows, unlike a negative value.
  return last < 0 ? 2 : homeChatLoadingSlotCount(last);
}

std::string directPartnerId(const Conversation& c, const std::string& meId) {
  // With several other members the list's order decides. An empty list, or one that holds only
  // `meId`, falls through to `meId`.
  for (const auto& m : c.members) {
    if (m != meId) return m;
  }
  return meId;
}

}  // namespace vantrel
