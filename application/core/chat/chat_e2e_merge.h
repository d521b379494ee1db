#pragma once
// How copies of one message from different sources (store, server pages, realtime events,
// optimistic bubbles, local operations) are ordered, shown and merged. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/message_list.h"
#include "application/models/chat/message.h"

namespace vantrel {

// Negative when `a` sorts before `b` in a newest-first list.
int compareMessagesNewestFirst(const Message& a, const Message& b);
void sortNewestFirst(std::vector<Message>& list);
// The microseconds of a "temp_" send key (clientSendId, else id), or none.
std::optional<std::int64_t> clientSendOrder(const Message& m);

// The content the message's type needs is missing.
bool needsE2ePayloadFallback(const Message& m);
bool needsE2eDecryptRetry(const Message& m);
bool shouldHideEmptyGalleryAlbum(const Message& m);
std::vector<Message> filterVisibleMessages(std::vector<Message> list, const std::optional<Timestamp>& clearedAt);

std::vector<Message> mergeMessageLists(const std::vector<Message>& incoming, const std::vector<Message>& current,
                                       const std::optional<Timestamp>& clearedAt);
// The same merge over shared entries: what neither the page nor the filters touch keeps its
// pointer, and the changes name what was added, replaced and dropped.
struct MergedMessages {
  MessageList list;
  MessageChanges changes;
};
MergedMessages mergeIntoList(const std::vector<Message>& incoming, const MessageList& current,
                             const std::optional<Timestamp>& clearedAt);
// Where `m` goes in a newest-first list: after the entries that sort before it or equal to it.
std::size_t sortedInsertIndex(const MessageList& list, const Message& m);
// A server copy merged over what this device knew of the message. A server tombstone always
// wins, so a deletion made elsewhere never comes back from a local copy.
Message mergeReloadedWithPrior(const Message& reloaded, const Message* prior);
Message preserveResolvedFromPrior(const Message& resolved, const Message& current, const Message& rawEcho);
std::optional<GalleryAlbumRef> preferGalleryAlbum(const std::optional<GalleryAlbumRef>& first,
                                                  const std::optional<GalleryAlbumRef>& second);

int findPendingTempIndexForConfirmed(const std::vector<Message>& list, const std::string& me, const Message& confirmed);
int findPendingTempIndexForConfirmed(const MessageList& list, const std::string& me, const Message& confirmed);
int findOldestPendingTempIndex(const std::vector<Message>& list, const std::string& me, const std::string& type);

// The row to store for a resolved message: the raw server map with the resolved content laid over.
nlohmann::json storageRowForMessage(const Message& message, const nlohmann::json& raw);

// The field merge of a single message into an existing entry (current, incoming).
Message mergeUpsertedMessage(const Message& current, const Message& incoming);
Timestamp stableCreatedAt(const Message& current, const Message& incoming);
std::optional<std::string> mergeEditedText(const Message& current, const Message& incoming);
std::optional<LocationInfo> mergeLocation(const std::optional<LocationInfo>& current,
                                          const std::optional<LocationInfo>& incoming);

// The clear payload of a local bubble (type and its content), or none without content.
std::optional<nlohmann::json> cleartextPayloadFromMessage(const Message& m);

// What a deleted message of somebody else turns into: a text tombstone in the same place.
Message tombstoneOf(const Message& m);

}  // namespace vantrel
