#pragma once
// The web links shared in a conversation: finding them in message texts and generic link
// previews, merging, grouping and filtering lists of them, and what a link card shows.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/web_links.h"
#include "application/models/chat/message.h"

namespace vantrel {

struct ChatSharedLink {
  std::string url;  // as written, trailing punctuation removed
  std::string messageId;
  std::string senderId;
  Timestamp createdAt;

  // The parsed host, lower case, without a leading "www."; the whole url when it does not parse.
  std::string host() const;
  // Path, "?query", "#fragment"; empty for "/" or an address that does not parse.
  std::string pathPreview() const;

  nlohmann::json toJson() const;
  // Requires the four keys as texts and an ISO-8601 createdAt; throws ParseError.
  static ChatSharedLink fromJson(const nlohmann::json& j);
  bool operator==(const ChatSharedLink&) const = default;
};

inline constexpr std::size_t kChatLinksKept = 500;


// Links of the messages that are neither deleted nor hidden, one per address and message
// (letter case ignored), newest first.
std::vector<ChatSharedLink> extractChatSharedLinks(const std::vector<Message>& messages,
                                                   const std::set<std::string>& hidden);
// Union by (message id, lower-case url); the later time wins, a tie keeps the first list's.
std::vector<ChatSharedLink> mergeChatSharedLinks(const std::vector<ChatSharedLink>& first,
                                                 const std::vector<ChatSharedLink>& second);
// (local midnight, links of that day in input order), newest day first.
std::vector<std::pair<Timestamp, std::vector<ChatSharedLink>>> groupChatSharedLinksByDay(
    const std::vector<ChatSharedLink>& links);
std::vector<ChatSharedLink> filterChatSharedLinks(const std::vector<ChatSharedLink>& links, bool today, bool yesterday,
                                                  bool includingMine, const std::optional<std::string>& me,
                                                  const std::string& query);
// Same length and, position by position, the same message id and exact url.
bool sameLinkList(const std::vector<ChatSharedLink>& a, const std::vector<ChatSharedLink>& b);

// The link card's tint, picked from the host by a 31-multiplier hash of its UTF-16 code units.
unsigned hostTint(const std::string& host);
// The badge letter: the host's first character in upper case, "?" for an empty host.
std::string hostBadgeLetter(const std::string& host);

}  // namespace vantrel
