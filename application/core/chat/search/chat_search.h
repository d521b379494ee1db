#pragma once
// Searching one conversation (the server for plain chats, the device's copies for end-to-end
// encrypted ones, which never asks the server) and the conversation's media listing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/core/chat/message_list.h"
#include "application/models/chat/media_info.h"
#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class ApiClient;
class LocalDb;

enum class ChatSearchFilter { all, text, media, links };

inline constexpr int kChatSearchLimit = 50;
inline constexpr int kChatSearchPageRows = 200;
inline constexpr int kChatSearchMaxRows = 10000;

// "all", "text", "media", "links".
std::string serverValue(ChatSearchFilter filter);
// "All"/"Mind", "Text"/"Szöveg", "Media"/"Média", "Links"/"Linkek".
std::string chatSearchFilterLabel(ChatSearchFilter filter, bool hungarian);

// Lower case code point by code point, so positions in the result match those in the input.
std::string chatSearchLower(const std::string& text);
// "http://" or "https://" anywhere in the text, in any letter case.
bool textHoldsWebLink(const std::string& text);

// The device search's rule: not deleted, passes the kind test, and (with a non-blank query)
// the query occurs in the text, media name, location label, transcript or a preview's text.
bool messageMatchesSearchFilter(const Message& m, ChatSearchFilter filter, const std::string& query);
// How much searchable content this copy carries (0..10); the richer copy of one id wins.
int messageSearchRichness(const Message& m);
// The text a result card shows.
std::string searchResultLabel(const Message& m, bool hungarian);
// Byte ranges [begin, end) of the shown text to highlight for the field's current text.
std::vector<std::pair<std::size_t, std::size_t>> searchHighlightRanges(const std::string& shown,
                                                                       const std::string& fieldText);

enum class ChatSearchResultKind { image, video, link, play, chat };
struct ChatSearchResultMeta {
  ChatSearchResultKind kind;
  unsigned iconRgb;
  unsigned tileRgb;
  std::optional<std::string> badge;
};
ChatSearchResultMeta searchResultMeta(const Message& m, bool hungarian);

// GET /api/conversations/<id>/messages/search with q (trimmed, only when not blank), filter
// and limit 50; the server's messages in its order.
platform::Task<std::vector<Message>> searchMessages(std::shared_ptr<ApiClient> api, std::string conversationId,
                                                    ChatSearchFilter filter, std::string query);
// The controller's messages and at most 10,000 stored rows (pages of 200), one copy per id (the
// richer), the cleared ones dropped; the newest 50 matches.
platform::Task<std::vector<Message>> searchLocalMessages(std::shared_ptr<LocalDb> db, std::optional<Timestamp> clearedAt,
                                                         std::string conversationId, ChatSearchFilter filter,
                                                         MessageList loaded, std::string query);

// The in-chat search's choice: the device search for a conversation with end-to-end
// encryption (its texts never reach the server, so it is never asked), the server otherwise.
platform::Task<std::vector<Message>> runChatSearch(platform::state::ProviderContainer& container,
                                                   std::string conversationId, ChatSearchFilter filter,
                                                   std::string query);

// One media message of the conversation's media listing.
struct MediaGridItem {
  std::string messageId;
  std::string type;
  MediaInfo media;
  Timestamp createdAt;
  std::optional<std::string> senderId;

  // Throws ParseError ("Media item missing media payload" when media is not an object).
  static MediaGridItem fromJson(const nlohmann::json& j);
  // A minimal message standing for the item (for forwarding it).
  Message toForwardMessage(const std::string& conversationId) const;
};

struct MediaDayGroup {
  Timestamp day;  // local midnight
  std::vector<MediaGridItem> items;
  std::size_t firstIndex = 0;
};

inline constexpr int kChatMediaPage = 60;
// GET /api/conversations/<id>/media?type=all&limit=60[&before=ISO]; unreadable items are dropped.
platform::Task<std::vector<MediaGridItem>> fetchChatMedia(std::shared_ptr<ApiClient> api, std::string conversationId,
                                                          std::optional<Timestamp> before = std::nullopt);
// Every page of it, newest first, each page asked from before the last item of the one before;
// ends on an empty page or one that does not reach further back.
platform::Task<std::vector<MediaGridItem>> fetchAllChatMedia(std::shared_ptr<ApiClient> api, std::string conversationId);
// Runs of one local calendar day, in input order (no sorting).
std::vector<MediaDayGroup> groupMediaByDay(const std::vector<MediaGridItem>& items);

}  // namespace vantrel
