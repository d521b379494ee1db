#pragma once
// The signed-in user's conversation list: the local snapshot first, then the server's list,
// kept current by the realtime events that change conversations. The value is a
// ConversationList: one shared record per conversation, replaced one at a time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/social/conversation.h"
#include "application/models/social/conversation_me_state.h"
#include "application/core/data/conversation_list.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

// Realtime events that refresh or patch the conversation list.
inline constexpr std::string_view kConversationNew = "conversation:new";
inline constexpr std::string_view kConversationUpdated = "conversation:updated";

struct MessageChange;

class ConversationsNotifier : public platform::state::AsyncNotifier<ConversationList> {
 public:
  static constexpr const char* kSnapshotKey = "conversations";
  // Pushed conversations reach the stored snapshot at most once this long: a push after a quiet
  // spell is written at once, the pushes right behind it together once this long has passed; a
  // dispose, a rebuild or a change of the signed-in user writes them at once.
  static constexpr std::chrono::milliseconds kSnapshotWriteDelay{300};
  // Stored rows shown before the rest of a longer list is read: more than a tall window holds.
  static constexpr std::int64_t kFirstScreenful = 48;
  // The list answer's limit: far past the API's usual one, since 5,000 group chats with long
  // names and full member lists are some 33 MB.
  static constexpr std::size_t kMaxListAnswerBytes = std::size_t{256} * 1024 * 1024;

  // A new message's refresh waits until messages pause this long, and at most
  // kMessageRefreshMaxWait after the first of them asked: the message's push already shows it, so
  // a burst costs a few list requests instead of one per message. When it is due, it is left out
  // if the list shows every message that asked for it by then (their conversations' pushes came).
  static constexpr std::chrono::milliseconds kMessageRefreshQuiet{150};
  static constexpr std::chrono::milliseconds kMessageRefreshMaxWait{1000};

  ~ConversationsNotifier() override;

  platform::Task<ConversationList> build() override;

  // Fetches the list and replaces the state on success; failures keep the previous list.
  platform::Task<void> refreshList();
  // Replaces the listed conversation with the same id (a conversation not listed is not added);
  // the stored snapshot follows after kSnapshotWriteDelay.
  platform::Task<void> mergeConversation(nlohmann::json conversation);
  // The same for a record that others may share (the socket's payload): it is only read.
  // `parsed`, when given, is that record already read (on the socket's thread).
  platform::Task<void> mergeConversation(std::shared_ptr<const nlohmann::json> conversation,
                                         std::optional<Conversation> parsed = std::nullopt);
  platform::Task<Conversation> openDirect(std::string userId);
  platform::Task<Conversation> createGroup(std::string name, std::vector<std::string> memberIds);
  platform::Task<void> clearChat(std::string conversationId);
  platform::Task<void> deleteForMe(std::string conversationId);
  platform::Task<ConversationMeState> setHiddenFromChats(std::string conversationId, bool hidden);
  // Empties the list at once, without a server call.
  void clearLocalList();

  // Realtime subscriptions of the current build (four per build).
  // Whether a refresh asked for by events waits for its quiet period, waits for the one in
  // flight, or runs.
  bool eventRefreshQueued() const {
    return eventRefreshRunning_ || eventRefreshPending_ || messageRefreshPending_ || quietCheckPosted_ ||
           messageRefresh_.isActive();
  }

 private:
  platform::Task<ConversationList> fetch();
  // `update` compared again with the list as it is now, when pushes changed it since `base` (the
  // list it was last compared with, which follows): conversations pushed since the fetch asked
  // keep their pushed records. `answerJustRead`: pushes before the answer was read count too.
  platform::Task<ConversationListUpdate> rebasedOnPushes(ConversationListUpdate update,
                                                          std::optional<ConversationList>& base,
                                                          std::uint64_t asked, std::weak_ptr<void> life,
                                                          bool answerJustRead);
  // Stops a new message's waiting refresh once the list shows every message that asked for it.
  void dropRefreshIfMessagesShown();
  // Whether the stored rows may be out of step with the listed records (another database, a
  // clear since the last write), so the next fetch writes every row.
  bool storedRowsStale(const std::shared_ptr<class LocalDb>& db) const;
  // Refreshes asked for by events: one in flight and at most one more after it, however many
  // events come meanwhile (a burst of new messages costs two list requests, not one each).
  void startRefresh();
  // A new message's refresh: after the quiet period above, or once the one in flight ends.
  void startRefreshAfterQuiet();
  void eventRefreshEnded();
  // A new message asks for a refresh unless the list shows it already; the quiet period's end
  // refreshes unless the list shows every message that asked meanwhile.
  void onNewMessage(const MessageChange& change);
  void refreshUnlessMessagesShown();
  platform::Task<void> runEventRefreshes();
  // The stored rows' refresh from the server, once home's first frame is drawn, unless another
  // started since `startedBefore` (a count of refreshList calls).
  platform::Task<void> refreshAfterHomeFirstFrame(std::uint64_t startedBefore);
  void queueSnapshotRow(const std::shared_ptr<class LocalDb>& db, std::string id,
                        std::shared_ptr<const nlohmann::json> row);
  void writeQueuedSnapshotRows();

  // The ids pushed while a list answer was asked for, so they keep their pushed record: the
  // answer may be older than the push. Each push has the next number; a fetch notes the number
  // when it asks.
  std::unordered_set<std::string> pushedSince(std::uint64_t asked) const;
  void fetchEnded(std::uint64_t asked);
  std::uint64_t pushes_ = 0;
  std::unordered_map<std::string, std::uint64_t> pushedAt_;
  std::multiset<std::uint64_t> fetchesAsked_;

  platform::SubscriptionBag subscriptions_;
  std::uint64_t refreshesStarted_ = 0;
  bool eventRefreshRunning_ = false;
  bool eventRefreshPending_ = false;
  // A new message asked while a refresh was in flight; its quiet period starts when that ends.
  bool messageRefreshPending_ = false;
  // A new message's check, after the current turn, whether the list shows it by then.
  bool quietCheckPosted_ = false;
  platform::Timer messageRefresh_;
  // The new messages the coming refresh answers, by conversation and time, until the list shows
  // them: a pushed record with a last message as new or newer, and the server's unread count.
  struct AwaitedMessage {
    std::string conversationId;
    std::optional<Timestamp> at;  // none: the message did not parse, so only a refresh answers it
  };
  static constexpr std::size_t kMaxAwaitedMessages = 256;  // past that, the refresh runs anyway
  bool listShows(const AwaitedMessage& message) const;
  // Drops the awaited messages the list shows by now; true when none is left to answer.
  bool awaitedMessagesShown();
  std::vector<AwaitedMessage> awaitedMessages_;
  bool awaitedOverflow_ = false;
  std::chrono::steady_clock::time_point messageRefreshAsked_;
  // Rows waiting for the debounced snapshot write, the latest per id, and the database they
  // belong to.
  std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> queuedSnapshotRows_;
  std::shared_ptr<class LocalDb> queuedSnapshotDb_;
  platform::Timer snapshotWrite_;
  std::optional<std::chrono::steady_clock::time_point> lastSnapshotWrite_;
  // The last list answer's elements by their text, and the entries read from them.
  std::shared_ptr<const ConversationAnswerTexts> answerTexts_;
  // The database and clear generation the stored rows were last written for.
  std::weak_ptr<class LocalDb> storedDb_;
  std::optional<uint64_t> storedGeneration_;
};

extern const platform::state::AsyncNotifierProvider<ConversationsNotifier> conversationsProvider;
// The first listed conversation with that id; none while no list is loaded.
extern const platform::state::ProviderFamily<std::optional<Conversation>, std::string> conversationByIdProvider;
// The same, read from a list in hand (none: no list loaded).
std::optional<Conversation> lookupConversation(const ConversationList* list, const std::string& id);
// The conversations not hidden from the chat list, in list order.
extern const platform::state::Provider<platform::state::AsyncValue<ConversationList>> visibleChatsProvider;
// The signed-in user's settings of one conversation (404/403: the default state).
extern const platform::state::FutureProviderFamily<ConversationMeState, std::string> conversationMeStateProvider;

// The me-state request with its retry: at most three attempts, 300 ms and 600 ms apart.
platform::Task<ConversationMeState> loadConversationMeState(std::shared_ptr<class ApiClient> api,
                                                            std::string conversationId);

}  // namespace vantrel
