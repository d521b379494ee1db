/*
 * Fills, extends and trims the open chat's message list from the local database, the server's
 * newest page and older pages fetched on demand. Rows are parsed, filtered by the cleared-at
 * cutoff and opened by the resolver before the host publishes them as a new state; server rows go
 * into the database first. Reloads pass through a chain, while the gap fill runs beside it and
 * compares reloadGeneration_ to notice a newer reload or a close. Other work can change the list
 * during an await, so the loads read it from the host again before they merge or append.
 */
#include "application/core/chat/chat_history.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_e2e_resolver.h"
#include "application/core/chat/chat_history_sync.h"
#include "application/core/chat/chat_host.h"
#include "application/core/chat/chat_sender.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/record_list.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;
using namespace std::chrono_literals;

namespace {

// The rows are moved out, so the body is spent afterwards. An empty array is a valid answer, but a
// body without the array throws, which sends the caller down its failure path instead of passing
// for an empty history.
std::vector<json> rowsOf(json& body) {
  std::vector<json> rows;
  if (body.is_object() && body.contains("messages") && body["messages"].is_array())
    for (auto& r : body["messages"]) rows.push_back(std::move(r));
  else
    throw std::runtime_error("The history answer carries no messages");
  return rows;
}

template <class List>
bool anyNeeds(const List& list, const std::function<bool(const Message&)>& f) {
  return std::any_of(list.begin(), list.end(), f);
}

// One message the client cannot read is left out (and reported), never the page.
std::vector<Message> parseRows(std::vector<json> rows) { return readRecordRows<Message>(std::move(rows), "messages"); }

// An older page is parsed off the main thread, so its arrival costs the frame it lands in less.
Task<std::vector<Message>> parseInWorker(std::vector<json> rows) {
  // The rows move into the job, so the worker owns what it parses and shares nothing with the
  // list.
  return platform::runInWorker([rows = std::move(rows)]() mutable { return parseRows(std::move(rows)); });
}

// Starts from a default state, so whatever is not set here, the messages included, falls back to
// its initial value.
ChatState settledState(bool hasMore) {
  ChatState s;
  s.loading = false;
  s.hasMore = hasMore;
  return s;
}

std::vector<std::string> idsOf(const MessageList& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& m : list) ids.push_back(m.id);
  return ids;
}

}  // namespace

// When the store has nothing to show, this returns without publishing, so the loader stays until a
// reload or the watchdog clears it.
Task<void> ChatHistory::loadFromCache() {
  auto life = host_.openLifetime();
  if (!host_.db()) co_return;
  auto load = host_.db()->loadMessages(host_.conversationId(), kNewestPage);
  auto rows = co_await platform::guarded(life, std::move(load));
  if (rows.empty()) co_return;
  std::vector<Message> cached = parseRows(std::move(rows));
  // A stored bubble of an unconfirmed send (offline media) is still on its way.
  for (Message& m : cached)
    if (isOptimisticTempId(m.id)) m.pending = true;
  sortNewestFirst(cached);
  cached = filterVisibleMessages(std::move(cached), host_.clearedAtCutoff());
  if (cached.empty()) co_return;
  auto conv = host_.conversation();
  // Comes before openAll, which asks the service through needsRetryFor which messages to leave
  // alone.
  if (conv && conv->e2eEnabled) {
    auto e2e = host_.container().read(e2eServiceProvider);
    auto t = e2e->hydratePermanentDecryptFailures(host_.conversationId(), cached);
    co_await platform::guarded(life, std::move(t));
  }
  // The stored rows hold what this device opened; rows stored as the server sent them are
  // opened before they show.
  auto open = e2e_.openAll(std::move(cached));
  cached = co_await platform::guarded(life, std::move(open));
  // A reply stored with the server's placeholder quotes the opened message instead.
  for (auto& m : cached) m = enrichReplyPreview(m, cached);
  // Merged into the list as it is now, since a server page or a realtime message may have arrived
  // during the awaits above. Only loading is settled; whether there is more is left to the
  // server's answer.
  MergedMessages merged = mergeIntoList(cached, host_.chatState().messages, host_.clearedAtCutoff());
  host_.setChatState(host_.chatState().withMessages(std::move(merged.list), std::move(merged.changes), false));
  host_.prefetchMedia(cached);
  if (anyNeeds(cached, [this](const Message& m) { return e2e_.needsRetryFor(m); })) e2e_.scheduleRetry();
}

// The ids are collected before the state is replaced, so the change set can name each dropped
// message. With hasMore false, loadMore returns at once afterwards.
void ChatHistory::clearLocal() {
  ChatState s = settledState(false);
  s.changes.removed = idsOf(host_.chatState().messages);
  host_.setChatState(std::move(s));
}

// Does nothing while a load is running, as that load is about to change the list itself. The
// trimmed state says there is more, so loadMore can fetch the dropped entries again. An unsent
// bubble raises the limit: with keep 50 and a pending entry at index 70, 71 entries stay.
void ChatHistory::keepNewest(std::size_t keep) {
  const ChatState& s = host_.chatState();
  if (s.loading || s.loadingMore || s.messages.size() <= keep) return;
  // A send on its way or failed is only in memory (and the outbox): it and what is newer stay.
  for (auto it = s.messages.begin(); it != s.messages.end(); ++it)
    if (it->pending || it->failed) keep = std::max(keep, it.index() + 1);
  if (s.messages.size() <= keep) return;
  // Whole chunks are shared with the current list; only the last kept one is cut.
  MessageList kept;
  std::vector<MessagePtr> tail;
  // With chunks of 40 entries and keep 100, the chunks starting at 0 and 40 are shared whole and
  // the one starting at 80 gives its first 20. The list is longer than keep here, so the loop ends
  // at the break.
  for (std::size_t c = 0; c < s.messages.chunkCount(); ++c) {
    const std::size_t start = s.messages.chunkStart(c);
    const auto chunk = s.messages.chunk(c);
    if (start + chunk.size() <= keep) {
      kept.appendChunkOf(s.messages, c);
      continue;
    }
    tail.assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(keep - start));
    break;
  }
  // The tail is empty when keep falls exactly on a chunk boundary.
  kept.append(tail);
  // No change set: nothing shows the chat, and the next list that does starts from the keys.
  host_.setChatState(s.withMessages(std::move(kept), {}, std::nullopt, std::nullopt, true));
}

// ---- history ---------------------------------------------------------------------------

Task<void> ChatHistory::reloadLatest() {
  auto life = host_.openLifetime();
  // The chain may start the job after the chat has closed: it then never runs.
  auto job = [this, life]() { return runWhileOpen<void>(life, [this] { return reloadLatestUnlocked(); }); };
  auto t = reloadChain_.run(std::move(job));
  co_await platform::guarded(life, std::move(t));
}

// Tries again on 502, 503, 504 and transient network errors; any other error, or the last
// attempt's, goes to the caller. The host is read only before the first await, and the shared
// pointer keeps the client alive across the attempts.
Task<platform::http::Response> ChatHistory::getMessagesHttpWithGatewayRetry(
    std::shared_ptr<ApiClient> api, std::vector<std::pair<std::string, std::string>> query) {
  const std::string path = host_.messagesPath();
  const std::string id = host_.conversationId();
  for (int attempt = 1;; ++attempt) {
    std::string label;
    try {
      auto t = apiGet(*api, path, query);
      co_return co_await std::move(t);
    } catch (const ApiException& e) {
      const auto st = e.status();
      const bool retry = (st && (*st == 502 || *st == 503 || *st == 504)) || isTransientNetworkError(e);
      if (!retry || attempt >= kChatHttpAttempts) throw;
      // Carried out of the handler because a coroutine may not co_await inside a catch block; the
      // wait therefore follows below.
      label = st ? std::to_string(*st) : std::string(platform::http::failureKindName(e.kind));
    }
    g_debug("ChatController(%s) messages GET HTTP %s → retry %d/%d", id.c_str(), label.c_str(), attempt, kChatHttpAttempts);
    // The wait grows with the attempt: one step after the first failure, two after the second.
    co_await platform::delay(kChatHttpRetryStep * attempt);
  }
}

Task<void> ChatHistory::reloadLatestUnlocked() {
  auto life = host_.openLifetime();
  // A gap fill started by an earlier reload sees the new number at its next check and stops.
  const int generation = ++reloadGeneration_;
  const Timestamp at = host_.now();
  std::exception_ptr failure;
  try {
    auto get = getMessagesHttpWithGatewayRetry(host_.api(), {{"limit", std::to_string(kNewestPage)}});
    auto res = co_await platform::guarded(life, std::move(get));
    std::vector<json> rows = rowsOf(res.data);
    // An exception from this write takes the same path as a failed request, so the page is then
    // not applied.
    if (!rows.empty() && host_.db()) {
      auto up = host_.db()->upsertMessages(rows);
      co_await platform::guarded(life, std::move(up));
    }
    // A full page means older messages may follow. The raw rows are counted, so one that cannot be
    // parsed or is hidden does not make the page look like the last.
    auto apply = applyServerPage(rows, static_cast<int>(rows.size()) >= kNewestPage);
    co_await platform::guarded(life, std::move(apply));
    auto hydrate = sender_.hydrateOutboxBubbles();
    co_await platform::guarded(life, std::move(hydrate));
    // The gap check is skipped for 15 seconds after the last completed one, so a burst of reloads
    // does not repeat it.
    const bool recentlyChecked = lastGapFillAt_ && at - *lastGapFillAt_ < 15s;
    if (!recentlyChecked && !rows.empty() && newestFirstListHasRecentGap(host_.chatState().messages, at)) {
      const auto oldest = oldestCreatedAtInRawPage(rows);
      if (oldest && !recentSyncWindowCovered(at - kRecentSyncWindow, oldest)) {
        // Outside the reload chain: the next reload may start while the gap is filled.
        host_.spawn(fillRecentGapAdditive(*oldest, generation, at));
        co_return;
      }
      // Reached when the page already covers the recent window or yields no oldest time to page
      // from. A spawned fill records the time itself, once it is complete.
      lastGapFillAt_ = at;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // A successful page clears the loader in applyServerPage; after a failure it has to be done
  // here.
  if (host_.chatState().loading) host_.setChatState(host_.chatState().withFlags(false));
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    // The server's refusal or a missing conversation is an answer, so no retry is scheduled from
    // here. Other failures go on to the retry, which does nothing when messages are already shown.
    if (e.status() == 404 || e.status() == 403) co_return;
  } catch (...) {
  }
  maybeScheduleEmptyHistoryRetry();
}

// Pages backwards from the oldest time of the newest page until the server runs out, the window's
// start is reached or the page limit is hit. Each page is merged on its own, so what was found
// stays even if a later request fails.
Task<void> ChatHistory::fillRecentGapAdditive(Timestamp before, int generation, Timestamp at) {
  auto life = host_.openLifetime();
  try {
    const Timestamp windowStart = at - kRecentSyncWindow;
    std::optional<Timestamp> cursor = before;
    bool complete = false;
    for (int page = 0; page < kGapFillMaxPages; ++page) {
      if (reloadGeneration_ != generation) co_return;
      auto get = getMessagesHttpWithGatewayRetry(
          host_.api(), {{"limit", std::to_string(kGapFillPage)}, {"before", formatIsoTime(*cursor)}});
      auto res = co_await platform::guarded(life, std::move(get));
      // Checked again after the request, so an answer that a newer reload has overtaken is not
      // applied.
      if (reloadGeneration_ != generation) co_return;
      std::vector<json> rows = rowsOf(res.data);
      if (rows.empty()) {
        // Adds no messages; it records that the server has nothing older than the cursor.
        auto apply = applyServerPage({}, false);
        co_await platform::guarded(life, std::move(apply));
        complete = true;
        break;
      }
      if (host_.db()) {
        auto up = host_.db()->upsertMessages(rows);
        co_await platform::guarded(life, std::move(up));
      }
      cursor = oldestCreatedAtInRawPage(rows);
      // A short page means the end of the history. A full one completes the fill only when its
      // oldest message is at or before the window's start; otherwise that message's time is the
      // next cursor.
      complete = static_cast<int>(rows.size()) < kGapFillPage || (cursor && *cursor <= windowStart);
      auto apply = applyServerPage(rows, static_cast<int>(rows.size()) >= kGapFillPage);
      co_await platform::guarded(life, std::move(apply));
      if (complete || !cursor) break;
    }
    // Stopping at the page limit or without a cursor leaves the old time in place, so a later
    // reload may look for the gap again.
    if (reloadGeneration_ == generation && complete) lastGapFillAt_ = at;
  } catch (...) {
    host_.logDebug("gap fill failed: " + platform::describeException(std::current_exception()));
  }
}

// Appends one older page, from the server or, when that fails, from the store. The page size
// defaults to 50 and is clamped, so 0 asks for 1 and 500 for 100.
Task<void> ChatHistory::loadMore(std::optional<int> limit) {
  auto life = host_.openLifetime();
  const auto& s = host_.chatState();
  if (!s.hasMore || s.messages.empty() || s.loadingMore) co_return;
  const int pageSize = std::clamp(limit.value_or(50), 1, 100);
  // Copied before the state is replaced below, as s only refers to the host's state. The list is
  // not empty here, so back() is valid.
  const Timestamp before = s.messages.back().createdAt;
  // Also the lock: a second call returns at once while this flag is set.
  host_.setChatState(s.withFlags(std::nullopt, true));
  std::exception_ptr outside;
  try {
    std::vector<Message> page;
    std::size_t unreadable = 0;  // rows left out as unreadable still count towards a full page
    bool serverOk = false;
    try {
      auto get = getMessagesHttpWithGatewayRetry(
          host_.api(), {{"limit", std::to_string(pageSize)}, {"before", formatIsoTime(before)}});
      auto res = co_await platform::guarded(life, std::move(get));
      std::vector<json> rows = rowsOf(res.data);
      if (host_.db()) {
        auto up = host_.db()->upsertMessages(rows);
        co_await platform::guarded(life, std::move(up));
      }
      const std::size_t rowCount = rows.size();
      auto parsed = parseInWorker(std::move(rows));
      auto read = co_await platform::guarded(life, std::move(parsed));
      unreadable = rowCount - read.size();
      page = filterVisibleMessages(std::move(read), host_.clearedAtCutoff());
      serverOk = true;
    } catch (...) {
      // A failed request, an answer without messages and a failed write all lead to the store,
      // which is asked for rows before the same time.
      serverOk = false;
    }
    if (!serverOk) {
      if (host_.db()) {
        auto load = host_.db()->loadMessages(host_.conversationId(), pageSize, toEpochMs(before));
        auto stored = co_await platform::guarded(life, std::move(load));
        const std::size_t rowCount = stored.size();
        auto parsed = parseInWorker(std::move(stored));
        auto read = co_await platform::guarded(life, std::move(parsed));
        unreadable = rowCount - read.size();
        page = filterVisibleMessages(std::move(read), host_.clearedAtCutoff());
      }
      // Neither source has anything to show, so both flags are cleared together; the next server
      // page applied sets hasMore anew.
      if (page.empty()) {
        host_.setChatState(host_.chatState().withFlags(std::nullopt, false, false));
        co_return;
      }
    }
    // If 2 of 50 rows are unreadable and the other 48 are visible, 48 + 2 still makes a full page,
    // and scrolling can go on.
    const bool more = static_cast<int>(page.size() + unreadable) >= pageSize;
    sortNewestFirst(page);  // server pages come in any order; the list below stays newest first
    // Opened before they show: an older page never appears sealed first.
    auto open = e2e_.openAll(std::move(page));
    page = co_await platform::guarded(life, std::move(open));
    MessageList list = host_.chatState().messages;
    // Only the page's ids are looked up (each passes over the chunks whose summaries may hold
    // it), so the cost follows the page, not the loaded list.
    std::unordered_set<std::string_view> known;
    // The set holds views into the page's ids, so the page must not be changed or moved from while
    // it is in use.
    for (const auto& m : page)
      if (list.indexOf(m.id)) known.insert(m.id);
    std::vector<Message> appended;
    std::vector<MessagePtr> shared;
    MessageChanges changes;
    for (auto& m : page)
      if (!known.count(m.id)) {
        appended.push_back(m);
        shared.push_back(std::make_shared<const Message>(m));
        changes.added.push_back(m.id);
      }
    // Appending keeps the list newest first because the page was asked for from before the last
    // entry and sorted above. A message already in the list keeps its present copy.
    list.append(shared);
    host_.setChatState(host_.chatState().withMessages(std::move(list), std::move(changes), std::nullopt, std::nullopt, more));
    host_.prefetchMedia(appended);
    if (anyNeeds(appended, [this](const Message& m) { return e2e_.needsRetryFor(m); })) e2e_.scheduleRetry();
  } catch (...) {
    outside = std::current_exception();
  }
  // Cleared before the error goes on; left set, it would turn away every later call.
  if (host_.chatState().loadingMore) host_.setChatState(host_.chatState().withFlags(std::nullopt, false));
  if (outside) std::rethrow_exception(outside);
}

// Loads older pages until the message turns up, within a fixed number of pages. The id is taken by
// value because the coroutine needs it after its awaits.
Task<bool> ChatHistory::ensureMessageLoaded(std::string messageId, std::optional<Timestamp> createdAt) {
  auto life = host_.openLifetime();
  if (messageId.empty()) co_return false;
  auto has = [&] { return host_.findById(messageId).has_value(); };
  if (has()) co_return true;
  for (int i = 0; i < kJumpMaxPages && host_.chatState().hasMore; ++i) {
    const std::size_t before = host_.chatState().messages.size();
    auto more = loadMore(kJumpPage);
    co_await platform::guarded(life, std::move(more));
    if (has()) co_return true;
    // No growth means there was nothing to add, or another loadMore was running and this one
    // returned at once; asking again here would only spin.
    if (host_.chatState().messages.size() <= before) break;
    // With createdAt 10:00 and a last entry from 09:55, the list already reaches past the
    // message's place, so older pages cannot hold it.
    if (createdAt && host_.chatState().messages.back().createdAt < *createdAt) break;
  }
  co_return has();
}

// Waits 2, 5, 12 and then 25 seconds over four attempts; a fifth call schedules nothing until the
// count is reset. Any pending timer is cancelled first, so at most one is armed, and none once
// messages are there.
void ChatHistory::maybeScheduleEmptyHistoryRetry(bool resetAttempts) {
  static constexpr std::chrono::milliseconds kDelays[] = {2000ms, 5000ms, 12000ms, 25000ms};
  if (resetAttempts) emptyHistoryRetryAttempts_ = 0;
  emptyHistoryRetryTimer_.cancel();
  if (!host_.chatState().messages.empty() || !expectsServerHistory() || emptyHistoryRetryAttempts_ >= 4) return;
  const auto wait = kDelays[emptyHistoryRetryAttempts_++];
  // The timer is cancelled when the chat closes, so it only ever fires for the open chat.
  emptyHistoryRetryTimer_ = platform::Timer::once(wait, [this] {
    // Messages may have come by another way while the timer ran.
    if (!host_.chatState().messages.empty()) return;
    host_.spawn(reloadThenRetry());
  });
}

Task<void> ChatHistory::reloadThenRetry() {
  auto life = host_.openLifetime();
  // A reload that succeeds with an empty list schedules nothing itself, so the next step is taken
  // after it.
  auto t = reloadLatest();
  co_await platform::guarded(life, std::move(t));
  // A failed reload has already scheduled the next retry; scheduling again would skip a step.
  if (!emptyHistoryRetryTimer_.isActive()) maybeScheduleEmptyHistoryRetry();
}

// An unknown conversation counts as having history, so the retry is not given up for lack of data.
// Otherwise a last-message time, a type or a preview that is not just blanks is enough.
bool ChatHistory::expectsServerHistory() {
  auto c = host_.conversation();
  if (!c) return true;
  const bool preview = c->lastMessagePreview && !trimmedText(*c->lastMessagePreview).empty();
  return c->lastMessageAt || preview || c->lastMessageType;
}

std::vector<Message> ChatHistory::parseVisible(std::vector<json> rows) {
  return filterVisibleMessages(parseRows(std::move(rows)), host_.clearedAtCutoff());
}

// Shared by the reload and the gap fill. It publishes even for an empty page, since that also
// settles loading and hasMore.
Task<void> ChatHistory::applyServerPage(std::vector<json> rows, bool hasMore) {
  auto life = host_.openLifetime();
  std::vector<Message> page = parseVisible(dedupeRawMessagesById(rows));
  // What was deleted here while being sent stays deleted, whatever the server still lists.
  std::erase_if(page, [this](const Message& m) { return m.clientSendId && sender_.sendCancelled(*m.clientSendId); });
  {
    // The current copy of each page id, found in one pass over the list: what is open there
    // stays open, and only the rest is opened before the page shows.
    const MessageList& before = host_.chatState().messages;
    // These pointers refer to entries of the host's current list, so the scope closes before the
    // next await, during which that list may be replaced. A page message new to this device keeps
    // a null prior.
    std::vector<const Message*> priors(page.size(), nullptr);
    std::unordered_map<std::string_view, std::size_t> at;
    for (std::size_t i = 0; i < page.size(); ++i) at.emplace(page[i].id, i);
    for (const auto& m : before)
      if (auto it = at.find(m.id); it != at.end() && !priors[it->second]) priors[it->second] = &m;
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = mergeReloadedWithPrior(page[i], priors[i]);
  }
  auto open = e2e_.openAll(std::move(page));
  page = co_await platform::guarded(life, std::move(open));
  // Taken anew after the await, by value, so the merge works on one fixed list that includes
  // whatever arrived meanwhile.
  const MessageList current = host_.chatState().messages;
  // The quoted message is looked for in the page first, then in the loaded list.
  for (auto& m : page) m = enrichReplyPreview(enrichReplyPreview(m, page), current);
  MergedMessages merged = mergeIntoList(page, current, host_.clearedAtCutoff());
  const bool nonEmpty = !merged.list.empty();
  // Asked of the whole merged list, as entries outside the page may still be sealed, and before
  // the list is moved into the state.
  const bool retry = anyNeeds(merged.list, [this](const Message& m) { return e2e_.needsRetryFor(m); });
  host_.setChatState(host_.chatState().withMessages(std::move(merged.list), std::move(merged.changes), false, std::nullopt, hasMore));
  host_.prefetchMedia(host_.chatState().messages);
  if (retry) e2e_.scheduleRetry();
  if (nonEmpty) {
    // History has arrived, so a later empty list starts again from the shortest wait.
    emptyHistoryRetryTimer_.cancel();
    emptyHistoryRetryAttempts_ = 0;
  }
}

// Only takes the loader away when opening drags on; a load still under way continues and can fill
// the list later.
void ChatHistory::startOpenWatchdog() {
  // Cancelled when the chat closes, so it only ever fires for the open chat.
  openWatchdog_ = platform::Timer::once(kOpenWatchdog, [this] {
    if (!host_.chatState().loading) return;
    host_.logDebug("open watchdog: clearing loader");
    host_.setChatState(host_.chatState().withFlags(false));
  });
}

void ChatHistory::close() {
  // Makes a gap fill that is still running stop at its next check.
  ++reloadGeneration_;
  openWatchdog_.cancel();
  emptyHistoryRetryTimer_.cancel();
  emptyHistoryRetryAttempts_ = 0;
  // Forgotten so that the first reload after reopening checks for a gap without waiting out the 15
  // seconds.
  lastGapFillAt_.reset();
}

}  // namespace vantrel
