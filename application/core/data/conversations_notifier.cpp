#include "application/core/data/conversations_notifier.h"

#include <glib.h>

#include <unistd.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/home_first_frame.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/message_store.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/models/common/record_list.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/http/request.h"
#include "platform/system/heap_release.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;
namespace fs = std::filesystem;

namespace {

Conversation parseAnswerConversation(const json& body) {
  if (!body.is_object() || !body.contains("conversation") || !body["conversation"].is_object()) {
    throw ParseError(ParseError::Kind::type, "Conversation answer", "conversation", "not an object");
  }
  return Conversation::fromJson(body["conversation"]);
}

// Refreshes that were started by events: their failures are swallowed inside refreshList.
void runDetached(Task<void> task) { task.detach(); }

// Realtime callers drop a merge failure (a payload that does not parse).
Task<void> mergeQuietly(ConversationsNotifier& self, std::shared_ptr<const json> conversation,
                        std::optional<Conversation> parsed = std::nullopt) {
  try {
    auto merge = self.mergeConversation(std::move(conversation), std::move(parsed));
    co_await platform::guarded(self, std::move(merge));
  } catch (const std::exception& e) {
    g_debug("conversation:updated dropped: %s", e.what());
  }
}

// The list refreshes after a change while it lives; its going away meanwhile never costs the
// change's caller the server's answer.
Task<void> refreshWhileListed(std::weak_ptr<void> life, ConversationsNotifier& self) {
  if (life.expired()) co_return;
  try {
    auto refresh = self.refreshList();
    co_await std::move(refresh);
  } catch (const platform::OwnerGone&) {
  }
}

// The first long answer, its parsed form and the rows stored from it are freed as a large block
// of heap that the allocator keeps resident; handed back to the system once the list is in and
// stored. Later refreshes of a list of ordinary size reuse what their predecessors freed, so for
// them this runs once a process; an answer of many MB is handed back after every refresh.
constexpr std::size_t kReleaseHeapAfterBytes = 256u * 1024;
// A list of ordinary size is read in memory: a file to make, write, read and remove costs the
// main loop more than its bytes do.
constexpr std::size_t kListAnswerInMemoryBelow = 256u * 1024;
constexpr std::size_t kOrderFreedOnWorkerFrom = 256;
constexpr std::size_t kReleaseHeapAlwaysAfterBytes = 4u * 1024 * 1024;
bool releaseHeapAfter(std::size_t bytes) {
  static bool seen = false;  // main loop only
  if (bytes > kReleaseHeapAlwaysAfterBytes) return true;
  if (seen || bytes <= kReleaseHeapAfterBytes) return false;
  return seen = true;
}

// The folder of the list answers being read (mode 0700 in the user's cache folder, made again
// whenever it is gone), and a new file name there for one answer; none when the folder cannot
// be made (the answer is then read in memory). A name carries the process id and a counter;
// answers an ended process left behind (it stopped while reading one) are removed when this
// process first uses the folder. Main loop only.
std::set<fs::path>& swept() {
  static std::set<fs::path> folders;
  return folders;
}
std::optional<fs::path> answersDir() {
  const fs::path d = fs::path(g_get_user_cache_dir()) / "one.brennic.vantrel" / "list_answers";
  std::error_code ec;
  // The folder as it was made: one look, not a fresh make (five calls to the file system) before
  // every refresh.
  if (const auto st = fs::symlink_status(d, ec); !ec && fs::is_directory(st) &&
      (st.permissions() & fs::perms::all) == fs::perms::owner_all && swept().count(d))
    return d;
  fs::create_directories(d, ec);
  if (ec || fs::is_symlink(fs::symlink_status(d, ec)) || !fs::is_directory(d, ec)) return std::nullopt;
  fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return std::nullopt;
  if (swept().insert(d).second) {
    const auto now = fs::file_time_type::clock::now();
    for (const auto& e : fs::directory_iterator(d, ec)) {
      std::error_code ignored;
      const auto written = e.last_write_time(ignored);
      if (!ignored && now - written > std::chrono::hours(1)) fs::remove(e.path(), ignored);
    }
  }
  return d;
}
std::optional<fs::path> newAnswerFile() {
  static std::atomic<std::uint64_t> counter{0};
  const auto dir = answersDir();
  if (!dir) return std::nullopt;
  return *dir / ("conversations-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
                 std::to_string(g_random_int()) + ".json");
}
void removeAnswerFile(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

// Whether a pushed record belongs first, before the one listed first now: its last message is
// newer than that one's and than its own listed one's (equal times keep the server's order).
bool movesToTop(const ConversationList& list, std::size_t at, const Conversation& incoming) {
  if (at == 0 || !incoming.lastMessageAt) return false;
  const auto& was = list[at].lastMessageAt;
  const auto& first = list[0].lastMessageAt;
  return (!was || *incoming.lastMessageAt > *was) && (!first || *incoming.lastMessageAt > *first);
}

}  // namespace


bool ConversationsNotifier::storedRowsStale(const std::shared_ptr<LocalDb>& db) const {
  if (!db) return false;
  return storedDb_.lock() != db || storedGeneration_ != db->clearGeneration();
}

Task<ConversationList> ConversationsNotifier::fetch() {
  auto api = requireApi(ref());
  auto db = localDbOf(ref());
  // Not guarded: the server's list is still stored when the list went away meanwhile.
  const auto life = lifetime();
  const std::optional<uint64_t> account = db ? std::optional(db->clearGeneration()) : std::nullopt;
  const std::uint64_t asked = pushes_;
  fetchesAsked_.insert(asked);
  struct Ended {
    std::weak_ptr<void> life;
    ConversationsNotifier* self;
    std::uint64_t asked;
    ~Ended() {
      if (!life.expired()) self->fetchEnded(asked);
    }
  } ended{life, this, asked};
  // The answer (tens of MB for thousands of conversations at hostile sizes) goes to a private
  // file as it arrives and is read from there, never whole in memory: a refresh beside the list
  // it replaces then costs about the records it makes.
  std::optional<fs::path> answer = newAnswerFile();
  std::string body;  // the answer in memory when it is short or no file could be made for it
  std::size_t answerBytes = 0;
  if (answer) {
    try {
      auto call = apiGetIntoFile(*api, "/api/conversations", answer->string(), kMaxListAnswerBytes,
                                 kListAnswerInMemoryBelow);
      auto res = co_await std::move(call);
      if (res.bodyInFile) {
        std::error_code ec;
        answerBytes = static_cast<std::size_t>(fs::file_size(*answer, ec));
        if (ec) throw StateError("Conversation list answer missing");
      } else {
        answer.reset();
        body = std::move(res.body);
        answerBytes = body.size();
      }
    } catch (...) {
      if (answer) removeAnswerFile(*answer);
      throw;
    }
  } else {
    auto res = co_await apiGetBytes(*api, "/api/conversations", kMaxListAnswerBytes);
    body = std::move(res.body);
    answerBytes = body.size();
  }
  const bool releaseHeap = releaseHeapAfter(answerBytes);
  // The list as it is now, which the answer is compared with; every row is stored when the
  // stored rows may not match it.
  std::optional<ConversationList> previous;
  bool allRows = true;
  if (!life.expired() && mounted()) {
    if (const auto* current = state().valueOrNull()) previous = *current;
    allRows = !previous || storedRowsStale(db);
  }
  // Parsing 2,000 conversations and comparing them with the listed ones is kept off the main
  // loop; unchanged conversations keep their records.
  std::optional<ConversationList> base = previous;
  // The answer before this one, by its elements' texts: what the server sends again unchanged is
  // not parsed again.
  std::shared_ptr<const ConversationAnswerTexts> texts = life.expired() ? nullptr : answerTexts_;
  auto read = platform::runInWorker([answer, body = std::move(body), previous = std::move(previous), allRows,
                                     texts = std::move(texts)]() mutable {
    // Each element becomes its record as soon as it is parsed (one malformed element is skipped
    // and logged instead of failing the whole list), and the answer's pages are given back as the
    // reading passes them: a list of tens of MB never exists whole, as text or as parsed JSON.
    struct Remove {
      const std::optional<fs::path>& file;
      ~Remove() {
        if (file) removeAnswerFile(*file);
      }
    } remove{answer};
    ConversationListReader reader(previous ? &*previous : nullptr, "conversations", allRows, std::move(texts));
    const auto outcome = answer ? platform::json::readListElementsInFile(*answer, "conversations", reader)
                                : platform::json::readListElements(body, "conversations", reader);
    std::string().swap(body);
    if (outcome != platform::json::ListOutcome::ok) {
      throw ParseError(ParseError::Kind::type, "Conversation list", "conversations", "not a list");
    }
    return std::move(reader).finish();
  });
  auto update = co_await std::move(read);
  if (!life.expired()) {
    // The answer before's texts hold an entry per conversation: thousands of frees, off the loop.
    if (auto old = std::exchange(answerTexts_, update.texts))
      platform::runInWorker([old = std::move(old)]() mutable {
        old.reset();
        return 0;
      }).detach();
  }
  // A push that landed while the answer was read is newer than the list it was compared with:
  // the answer is compared again with the list as it is now, on a worker too, so the main loop
  // still applies only what differs (and an answer the push already matches changes nothing).
  // Conversations pushed since the answer was asked for keep their pushed records (the answer
  // may say what they were before the push), also when the push landed before the answer did.
  update = co_await rebasedOnPushes(std::move(update), base, asked, life, /*answerJustRead=*/true);
  if (db) {
    if (!life.expired()) {
      // Pushed rows queued before the answer are written first, so the answer's rows land after
      // them.
      writeQueuedSnapshotRows();
      storedDb_ = db;
      storedGeneration_ = account;
    }
    if (allRows || update.orderChanged || !update.rows.empty()) {
      SnapshotRowChanges changes{std::move(update.order), {}, update.orderChanged || allRows};
      changes.madeRowIds.reserve(update.rows.size());
      for (const auto& record : update.rows) changes.madeRowIds.push_back(record->id);
      changes.madeRow = [rows = std::move(update.rows)](std::size_t i) { return conversationRowText(*rows[i]); };
      co_await db->init();  // opens the file unless it is open already
      co_await db->writeSnapshotRows(kSnapshotKey, std::move(changes), account);
    }
  }
  // The ids of an answer that changed nothing stored: thousands of frees, off the loop too.
  if (update.order.size() > kOrderFreedOnWorkerFrom)
    platform::runInWorker([order = std::move(update.order)]() mutable {
      std::vector<std::string>().swap(order);
      return 0;
    }).detach();
  if (releaseHeap) platform::releaseFreedHeapWhenQuiet();
  // A push that landed while the rows were stored is newer than the list they came with, too.
  if (db) {
    update.rows.clear();  // stored already, or moved to the write
    update.order.clear();
    update = co_await rebasedOnPushes(std::move(update), base, asked, life, /*answerJustRead=*/false);
  }
  co_return std::move(update.list);
}

Task<ConversationListUpdate> ConversationsNotifier::rebasedOnPushes(ConversationListUpdate update,
                                                                    std::optional<ConversationList>& base,
                                                                    std::uint64_t asked, std::weak_ptr<void> life,
                                                                    bool answerJustRead) {
  for (int round = 0; base && !life.expired() && mounted(); ++round) {
    const auto* now = state().valueOrNull();
    auto pushed = pushedSince(asked);
    if (!now || (*now == *base && (round > 0 || !answerJustRead || pushed.empty()))) break;
    base = *now;
    // Pushes that keep landing while a worker compares: the last comparison runs here, with
    // nothing able to land between it and the list being set.
    if (round == 2) co_return rebasedConversationList(std::move(update), *base, pushed);
    auto rebase = platform::runInWorker([update = std::move(update), current = *base, pushed = std::move(pushed)]() mutable {
      return rebasedConversationList(std::move(update), current, pushed);
    });
    update = co_await std::move(rebase);
  }
  co_return update;
}

std::unordered_set<std::string> ConversationsNotifier::pushedSince(std::uint64_t asked) const {
  std::unordered_set<std::string> out;
  for (const auto& [id, at] : pushedAt_)
    if (at > asked) out.insert(id);
  return out;
}

void ConversationsNotifier::fetchEnded(std::uint64_t asked) {
  if (const auto it = fetchesAsked_.find(asked); it != fetchesAsked_.end()) fetchesAsked_.erase(it);
  // What no fetch still in flight asked before is forgotten.
  const std::uint64_t oldest = fetchesAsked_.empty() ? pushes_ : *fetchesAsked_.begin();
  std::erase_if(pushedAt_, [oldest](const auto& e) { return e.second <= oldest; });
}

void ConversationsNotifier::startRefresh() {
  // Answers a new message's refresh waiting for its quiet period too.
  messageRefresh_.cancel();
  if (eventRefreshRunning_) {
    eventRefreshPending_ = true;
    return;
  }
  runDetached(runEventRefreshes());
}

void ConversationsNotifier::startRefreshAfterQuiet() {
  const auto now = platform::clock().steadyNow();
  if (eventRefreshRunning_) {
    if (!messageRefreshPending_) messageRefreshAsked_ = now;
    messageRefreshPending_ = true;
    return;
  }
  if (!messageRefresh_.isActive() && !messageRefreshPending_) messageRefreshAsked_ = now;
  messageRefreshPending_ = false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(messageRefreshAsked_ + kMessageRefreshMaxWait - now);
  const auto wait = std::clamp(left, std::chrono::milliseconds::zero(), kMessageRefreshQuiet);
  messageRefresh_ = platform::Timer::once(wait, [this] { refreshUnlessMessagesShown(); });
}

bool ConversationsNotifier::listShows(const AwaitedMessage& message) const {
  if (!message.at) return false;
  const auto* list = state().valueOrNull();
  if (!list) return false;
  const auto at = list->indexOf(message.conversationId);
  if (!at) return false;
  // A kept unread count (digest 0) is not the server's: only a refresh brings the new one.
  const auto& entry = list->entries()[*at];
  return entry.digest != 0 && entry.record->lastMessageAt && *entry.record->lastMessageAt >= *message.at;
}

void ConversationsNotifier::onNewMessage(const MessageChange& change) {
  AwaitedMessage message{change.conversationId, change.at};
  // Its conversation's push came first.
  if (listShows(message)) return;
  if (awaitedMessages_.size() < kMaxAwaitedMessages)
    awaitedMessages_.push_back(std::move(message));
  else
    awaitedOverflow_ = true;
  // The server pushes the conversation right after its message, usually in the same read: the
  // wait starts after this turn's events, and only if the list still does not show them (a timer
  // armed and dropped for each message cost more than the check).
  if (quietCheckPosted_) return;
  quietCheckPosted_ = true;
  platform::postToMain([this, alive = lifetime()] {
    if (alive.expired() || !quietCheckPosted_) return;
    quietCheckPosted_ = false;
    if (!awaitedMessagesShown()) startRefreshAfterQuiet();
  });
}

bool ConversationsNotifier::awaitedMessagesShown() {
  std::erase_if(awaitedMessages_, [this](const AwaitedMessage& m) { return listShows(m); });
  return awaitedMessages_.empty() && !awaitedOverflow_;
}

void ConversationsNotifier::dropRefreshIfMessagesShown() {
  if (!messageRefresh_.isActive() || messageRefreshPending_) return;
  // Nothing left for it to answer: no wake-up when it would have been due.
  if (awaitedMessagesShown()) messageRefresh_.cancel();
}

void ConversationsNotifier::refreshUnlessMessagesShown() {
  // The server pushes a new message's conversation beside it, so the list usually shows each
  // by now, and a list request (and a parse of every conversation) would change nothing.
  if (awaitedMessagesShown()) return;
  startRefresh();
}

void ConversationsNotifier::eventRefreshEnded() {
  eventRefreshRunning_ = false;
  if (eventRefreshPending_) {
    eventRefreshPending_ = false;
    startRefresh();
  } else if (messageRefreshPending_) {
    startRefreshAfterQuiet();
  }
}

Task<void> ConversationsNotifier::runEventRefreshes() {
  eventRefreshRunning_ = true;
  do {
    // This refresh answers every event so far.
    eventRefreshPending_ = false;
    messageRefreshPending_ = false;
    awaitedMessages_.clear();
    awaitedOverflow_ = false;
    auto refresh = refreshList();
    co_await platform::guarded(*this, std::move(refresh));
  } while (eventRefreshPending_);
  eventRefreshEnded();
}

Task<void> ConversationsNotifier::refreshAfterHomeFirstFrame(std::uint64_t startedBefore) {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  // One started since the rows were read (the socket connecting) already answers newer than
  // them: a second would fetch and parse the whole list again for nothing.
  if (refreshesStarted_ == startedBefore) startRefresh();
}

Task<void> ConversationsNotifier::refreshList() {
  ++refreshesStarted_;
  return refreshWith(fetch(), "conversations");
}

Task<ConversationList> ConversationsNotifier::build() {
  subscriptions_.clear();
  ref().onDispose([this] {
    subscriptions_.clear();
    messageRefresh_.cancel();
    quietCheckPosted_ = false;
    messageRefreshPending_ = false;
    awaitedMessages_.clear();
    awaitedOverflow_ = false;
    writeQueuedSnapshotRows();
    answerTexts_.reset();
  });
  // Rows of one account never wait into the next one's snapshot.
  ref().listen(signedInUserInputProvider, [this](const auto* previous, const auto& next) {
    const std::string before = previous && *previous ? (*previous)->id : std::string();
    if (before != (next ? next->id : std::string())) {
      writeQueuedSnapshotRows();
      answerTexts_.reset();
    }
  });
  auto socket = ref().read(socketProvider);
  auto db = localDbOf(ref());
  if (socket) {
    subscriptions_ += socket->events(kConversationNew).listen([this](const json&) { startRefresh(); });
    // Called by that socket only, so it outlives each call.
    // The pushed record is read on the socket's own thread; one that does not parse is dropped
    // where it is merged, as before.
    subscriptions_ += socket->prepareOffLoop(std::string(kConversationUpdated), [](const json& p) -> std::any {
      const auto conversation = p.find("conversation");
      if (conversation == p.end() || !conversation->is_object()) return {};
      return Conversation::fromJson(*conversation);
    });
    subscriptions_ += socket->events(kConversationUpdated).listen([this, events = socket.get()](const json& p) {
      if (p.is_object() && p.contains("conversation") && p["conversation"].is_object()) {
        // The row queued for the database shares the socket's payload: no copy of it here.
        const json& conversation = p["conversation"];
        auto shared = events->sharedPayload(p);
        std::optional<Conversation> parsed;
        std::any prepared = events->takePrepared(p);
        if (auto* ready = std::any_cast<Conversation>(&prepared)) parsed = std::move(*ready);
        mergeQuietly(*this, shared ? std::shared_ptr<const json>(std::move(shared), &conversation)
                                   : std::make_shared<const json>(conversation),
                     std::move(parsed))
            .detach();
      } else {
        startRefresh();
      }
    });
    // The message store writes the new message; the list refreshes unless its push shows it.
    subscriptions_ += ref().read(messageStoreProvider)->changes().listen([this](const MessageChange& c) {
      if (c.kind == MessageEventKind::created) onNewMessage(c);
    });
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected) startRefresh();
    });
  }
  // The first screenful of stored rows is read and shown before the rest is read and parsed.
  std::optional<std::vector<json>> snapshot;
  if (db) {
    auto open = db->init();
    co_await platform::guarded(*this, std::move(open));
    auto load = db->loadSnapshotRows(kSnapshotKey, 0, kFirstScreenful);
    snapshot = co_await platform::guarded(*this, std::move(load));
  }
  if (!snapshot) {
    // The first load is a refresh in flight too: one an event asks for meanwhile (the socket
    // connecting as the list loads) waits for it, instead of fetching and parsing the whole list
    // a second time beside it.
    const auto life = lifetime();
    eventRefreshRunning_ = true;
    std::optional<ConversationList> first;
    std::exception_ptr failure;
    try {
      first = co_await fetch();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!life.expired()) eventRefreshEnded();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*first);
  }
  storedDb_ = db;
  storedGeneration_ = db->clearGeneration();
  const std::uint64_t refreshesBefore = refreshesStarted_;
  const bool whole = static_cast<std::int64_t>(snapshot->size()) < kFirstScreenful;
  // A screenful is read here: the round trip to a worker would land after home's first layout
  // has begun, and the rows would wait for a second frame.
  ConversationList list = readConversationList(std::move(*snapshot), nullptr, "conversations snapshot").list;
  if (!whole) {
    setData(ConversationList(list.toEntries(), /*complete=*/false));
    // The rest is read once home's first frame shows the first screenful.
    co_await platform::guarded(*this, afterHomeFirstFrame());
    // Each row becomes its record as it is read: thousands of long rows never exist together.
    auto reader = std::make_shared<ConversationListReader>(nullptr, "conversations snapshot");
    auto loadRest = db->eachSnapshotRow(kSnapshotKey, kFirstScreenful, [reader](json&& row) { reader->add(std::move(row)); });
    const bool restRead = co_await platform::guarded(*this, std::move(loadRest));
    auto readRest = platform::runInWorker([reader = std::move(reader), restRead]() mutable {
      return restRead ? std::move(*reader).finish().list : ConversationList();
    });
    auto restList = co_await platform::guarded(*this, std::move(readRest));
    // The first screenful as it is now (a push may have replaced one of its records).
    const auto* shown = state().valueOrNull();
    list = (shown && !shown->complete() ? *shown : list).completedWith(restList.toEntries());
  }
  refreshAfterHomeFirstFrame(refreshesBefore).detach();
  // A refresh that landed meanwhile is newer than the stored rows.
  if (const auto* now = state().valueOrNull(); now && now->complete()) co_return *now;
  co_return list;
}

Task<void> ConversationsNotifier::mergeConversation(json conversation) {
  return mergeConversation(std::make_shared<const json>(std::move(conversation)));
}

Task<void> ConversationsNotifier::mergeConversation(std::shared_ptr<const json> conversation,
                                                    std::optional<Conversation> parsed) {
  Conversation incoming = parsed ? std::move(*parsed) : Conversation::fromJson(*conversation);
  if (!mounted()) co_return;
  const auto* current = state().valueOrNull();
  if (!current) co_return;
  const auto at = current->indexOf(incoming.id);
  if (!at) co_return;
  // Of the record just read: the same digest the payload gives, worked out when a refresh
  // compares it.
  std::uint64_t digest = ConversationList::kDigestOfRecord;
  // A payload without an unread count keeps the listed one; an explicit 0 (the chat was read)
  // lowers it. A kept count is not what the JSON says, so the next refresh parses it again.
  const auto unread = conversation->find("unreadCount");
  const bool saysUnread = unread != conversation->end() && !unread->is_null();
  if (!saysUnread && (*current)[*at].unreadCount > 0) {
    incoming = std::move(incoming).copyWith({.unreadCount = (*current)[*at].unreadCount});
    digest = 0;
  }
  std::string id = incoming.id;
  if (!fetchesAsked_.empty()) pushedAt_.insert_or_assign(id, ++pushes_);
  ConversationList::Entry entry{std::make_shared<const Conversation>(std::move(incoming)), digest};
  auto db = localDbOf(ref());
  if (!movesToTop(*current, *at, *entry.record)) {
    setData(current->withReplaced(*at, std::move(entry)));
  } else {
    // Newer than every listed conversation: first, where the server's list (newest first) has
    // it, so the refresh that follows a new message finds the list as it is and changes nothing,
    // instead of a second change of the list and a second redraw.
    ConversationList moved = current->withMovedToFront(*at, std::move(entry));
    setData(moved);
    // The stored row moves too, the others keep their places (a first screenful only, or rows of
    // another database, wait for the next fetch).
    if (db && moved.complete() && !storedRowsStale(db))
      db->moveSnapshotRowToFront(kSnapshotKey, id, db->clearGeneration()).detach();
  }
  // The push usually follows its message: the refresh that message asked for is then answered.
  dropRefreshIfMessagesShown();
  if (db) queueSnapshotRow(db, std::move(id), std::move(conversation));
}

ConversationsNotifier::~ConversationsNotifier() { writeQueuedSnapshotRows(); }

void ConversationsNotifier::queueSnapshotRow(const std::shared_ptr<LocalDb>& db, std::string id,
                                             std::shared_ptr<const json> row) {
  if (queuedSnapshotDb_ != db) writeQueuedSnapshotRows();
  queuedSnapshotDb_ = db;
  queuedSnapshotRows_.insert_or_assign(std::move(id), std::move(row));
  if (snapshotWrite_.isActive()) return;  // the write already due takes this row too
  // After a quiet spell the row is written in this turn of the loop, not by a wake of its own
  // later; pushes right behind a write wait until kSnapshotWriteDelay after it and go together.
  auto due = std::chrono::milliseconds::zero();
  if (lastSnapshotWrite_) {
    const auto since = platform::clock().steadyNow() - *lastSnapshotWrite_;
    if (since < kSnapshotWriteDelay)
      due = std::chrono::ceil<std::chrono::milliseconds>(kSnapshotWriteDelay - since);
  }
  snapshotWrite_ = platform::Timer::once(due, [this] { writeQueuedSnapshotRows(); });
}

void ConversationsNotifier::writeQueuedSnapshotRows() {
  snapshotWrite_.cancel();
  auto db = std::move(queuedSnapshotDb_);
  queuedSnapshotDb_.reset();
  if (!db || queuedSnapshotRows_.empty()) return;
  std::vector<std::shared_ptr<const json>> rows;
  rows.reserve(queuedSnapshotRows_.size());
  for (auto& [id, row] : queuedSnapshotRows_) rows.push_back(std::move(row));
  queuedSnapshotRows_.clear();
  lastSnapshotWrite_ = platform::clock().steadyNow();
  // Posted to the database's worker now, so it lands before any later write or clear.
  db->replaceSharedSnapshotRows(kSnapshotKey, std::move(rows)).detach();
}

Task<Conversation> ConversationsNotifier::openDirect(std::string userId) {
  const auto life = lifetime();
  auto api = requireApi(ref());
  json body = {{"userId", userId}};
  auto res = co_await apiPost(*api, "/api/conversations/direct", std::move(body));
  Conversation c = parseAnswerConversation(res.data);
  co_await refreshWhileListed(life, *this);
  co_return c;
}

Task<Conversation> ConversationsNotifier::createGroup(std::string name, std::vector<std::string> memberIds) {
  const auto life = lifetime();
  auto api = requireApi(ref());
  json body = {{"name", name}, {"memberIds", memberIds}};
  auto res = co_await apiPost(*api, "/api/conversations/group", std::move(body));
  Conversation c = parseAnswerConversation(res.data);
  co_await refreshWhileListed(life, *this);
  co_return c;
}

Task<void> ConversationsNotifier::clearChat(std::string conversationId) {
  const auto life = lifetime();
  auto api = requireApi(ref());
  co_await apiPost(*api, "/api/conversations/" + platform::http::pathSegment(conversationId) + "/clear");
  co_await refreshWhileListed(life, *this);
}

Task<void> ConversationsNotifier::deleteForMe(std::string conversationId) {
  const auto life = lifetime();
  auto api = requireApi(ref());
  co_await apiPost(*api, "/api/conversations/" + platform::http::pathSegment(conversationId) + "/delete-for-me");
  co_await refreshWhileListed(life, *this);
}

Task<ConversationMeState> ConversationsNotifier::setHiddenFromChats(std::string conversationId, bool hidden) {
  const auto life = lifetime();
  auto api = requireApi(ref());
  json body = {{"hiddenFromChats", hidden}};
  auto res = co_await apiPatch(*api, "/api/conversations/" + platform::http::pathSegment(conversationId) + "/prefs", std::move(body));
  if (!res.data.is_object()) {
    throw ParseError(ParseError::Kind::type, "ConversationMeState", "", "not an object");
  }
  ConversationMeState state = ConversationMeState::fromJson(res.data);
  co_await refreshWhileListed(life, *this);
  co_return state;
}

void ConversationsNotifier::clearLocalList() { setData({}); }

Task<ConversationMeState> loadConversationMeState(std::shared_ptr<ApiClient> api, std::string conversationId) {
  if (!api) throw StateError("Not signed in");
  const std::string path = "/api/conversations/" + platform::http::pathSegment(conversationId) + "/me-state";
  for (int n = 0;; ++n) {
    try {
      auto res = co_await apiGet(*api, path);
      if (!res.data.is_object()) {
        throw ParseError(ParseError::Kind::type, "ConversationMeState", "", "not an object");
      }
      co_return ConversationMeState::fromJson(res.data);
    } catch (const ApiException& failure) {
      const auto status = failure.status();
      if (status == 404 || status == 403) co_return ConversationMeState{};
      if (!isTransientNetworkError(failure) && !isTransientUploadError(failure)) throw;
      if (n >= 2) throw;
    }
    co_await platform::delay(std::chrono::milliseconds(300 * (n + 1)));
  }
}

const platform::state::AsyncNotifierProvider<ConversationsNotifier> conversationsProvider({.name = "conversations"});

std::optional<Conversation> lookupConversation(const ConversationList* list, const std::string& id) {
  if (!list) return std::nullopt;
  if (auto record = list->find(id)) return *record;
  return std::nullopt;
}

const platform::state::ProviderFamily<std::optional<Conversation>, std::string> conversationByIdProvider(
    [](platform::state::Ref& ref, const std::string& id) {
      return lookupConversation(ref.watch(conversationsProvider).valueOrNull(), id);
    },
    {.name = "conversationById"});

const platform::state::Provider<platform::state::AsyncValue<ConversationList>> visibleChatsProvider(
    [](platform::state::Ref& ref) {
      using Value = platform::state::AsyncValue<ConversationList>;
      const auto& all = ref.watch(conversationsProvider);
      if (all.isLoading() || all.hasError() || !all.hasValue()) return all;
      return Value::data(all.valueOrNull()->visible());
    },
    {.name = "visibleChats"});

const platform::state::FutureProviderFamily<ConversationMeState, std::string> conversationMeStateProvider(
    [](platform::state::Ref& ref, const std::string& id) {
      return loadConversationMeState(ref.read(apiClientInputProvider), id);
    },
    {.name = "conversationMeState"});

}  // namespace vantrel
