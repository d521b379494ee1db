#include "application/core/chat/chat_controller.h"
#include "application/core/chat/chat_controller_internal.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "application/core/transport/api_client.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/session/offline_state.h"
#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_history_sync.h"
#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/outbox_kinds.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/chat/outgoing_message_match.h"
#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/send_diagnostics.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/data/pending_incoming_decrypt_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/shell/window_focus.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;
using chatjson::objectAt;
using chatjson::textAt;
using namespace std::chrono_literals;


ChatController::Alive ChatController::alive() { return Alive{lifetime(), epoch_}; }

namespace {

Task<void> swallow(Task<void> t) {
  try {
    co_await std::move(t);
  } catch (...) {
  }
}

std::vector<json> rowsOf(json& body) {
  std::vector<json> rows;
  if (body.is_object() && body.contains("messages") && body["messages"].is_array())
    for (auto& r : body["messages"]) rows.push_back(std::move(r));
  else
    throw std::runtime_error("The history answer carries no messages");
  return rows;
}






constexpr std::size_t kPrefetchPerCall = 10;  // what MediaPrefetch takes from one call

template <class List>
bool anyNeeds(const List& list, const std::function<bool(const Message&)>& f) {
  return std::any_of(list.begin(), list.end(), f);
}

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

ChatController::ChatController(std::string conversationId) : conversationId_(std::move(conversationId)) {}

// ---- inputs ----------------------------------------------------------------------------

std::string ChatController::meId() { return container_ ? container_->read(signedInUserIdProvider) : std::string(); }

std::optional<Conversation> ChatController::conversation() {
  return container_->read(conversationByIdProvider(conversationId_));
}

std::shared_ptr<ApiClient> ChatController::api() {
  auto api = container_->read(apiClientInputProvider);
  if (!api) throw StateError("Not signed in");
  return api;
}

bool ChatController::cannotSendNow() { return container_->read(cannotSendProvider) || container_->read(airplaneModeProvider); }

std::optional<Timestamp> ChatController::clearedAtCutoff() {
  auto c = conversation();
  return c ? c->clearedAt : std::nullopt;
}

Timestamp ChatController::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
}

std::string ChatController::messagesPath() const {
  // The id is one path segment whatever it holds, so it cannot point the call elsewhere.
  gchar* escaped = g_uri_escape_string(conversationId_.c_str(), nullptr, FALSE);
  std::string path = std::string("/api/conversations/") + escaped + "/messages";
  g_free(escaped);
  return path;
}

void ChatController::logDebug(const std::string& line) const {
  g_debug("ChatController(%s) %s", conversationId_.c_str(), line.c_str());
}

// ---- build, open, dispose --------------------------------------------------------------

ChatState ChatController::build() {
  container_ = &ref().container();
  const std::string me = ref().watch(signedInUserIdProvider);
  ref().onDispose([this] {
    ++epoch_;
    ++reloadGeneration_;
    decryptRetryTimer_.cancel();
    openWatchdog_.cancel();
    emptyHistoryRetryTimer_.cancel();
    markReadTimer_.cancel();
    subscriptions_.clear();
    auto waiters = std::move(tempCompleters_);
    tempCompleters_.clear();
    for (auto& [id, c] : waiters) c->fail(StateError("chat closed"));
    cancelledSends_.clear();
    decryptRetryRunning_ = false;
    emptyHistoryRetryAttempts_ = 0;
    lastGapFillAt_.reset();
    lastE2eEnabled_.reset();
  });
  if (me.empty()) return settledState(true);

  db_ = ref().read(localDbInputProvider);
  socket_ = ref().read(socketProvider);
  subscribe();

  ref().listen(sessionProvider, [this](const SessionState* prev, const SessionState& next) {
    if (prev && prev->offline && !next.offline) {
      auto a = alive();
      auto t = reloadThenRetry(a);
    }
  });
  lastE2eEnabled_ = [&]() -> std::optional<bool> {
    auto c = ref().read(conversationByIdProvider(conversationId_));
    return c ? std::optional<bool>(c->e2eEnabled) : std::nullopt;
  }();
  ref().listen(conversationByIdProvider(conversationId_),
               [this](const std::optional<Conversation>*, const std::optional<Conversation>& next) {
                 std::optional<bool> flag = next ? std::optional<bool>(next->e2eEnabled) : std::nullopt;
                 if (flag == lastE2eEnabled_) return;
                 lastE2eEnabled_ = flag;
                 if (!state().messages.empty()) {
                   auto t = reresolveAllMessages(alive());
                 }
               });

  openWatchdog_ = platform::Timer::once(kOpenWatchdog, [this, a = alive()] {
    if (!a.ok(this) || !state().loading) return;
    logDebug("open watchdog: clearing loader");
    setState(state().withFlags(false));
  });
  platform::postToMain([this, a = alive()] {
    if (!a.ok(this)) return;
    auto t = openSequence(a);
  });
  return ChatState{};
}

Task<void> ChatController::openSequence(Alive a) {
  bool failed = false;
  try {
    auto e2e = container_->read(e2eServiceProvider);
    auto conv = conversation();
    if (conv && conv->e2eEnabled) {
      auto t = e2e->prefetchPermanentDecryptFailures(conversationId_);
      co_await std::move(t);
      if (!a.ok(this)) co_return;
    }
    auto cache = loadFromCache(a);
    co_await std::move(cache);
    if (!a.ok(this)) co_return;
    auto hydrate = hydrateOutboxBubbles(a);
    co_await std::move(hydrate);
    if (!a.ok(this)) co_return;
    auto reload = reloadLatest();
    conv = conversation();
    if ((!conv || !conv->isGroup()) && (!conv || (!conv->e2eEnabled && !conv->e2eOptOut))) {
      auto t = swallow(e2e->maybeAutoEnableE2e(conversationId_));
    }
    conv = conversation();
    if (conv && conv->e2eEnabled) {
      auto t = swallow(e2e->syncE2eForConversation(conversationId_));
    }
    co_await std::move(reload);
    if (!a.ok(this)) co_return;
    maybeScheduleEmptyHistoryRetry(true);
    if (anyNeeds(state().messages, [this](const Message& m) { return needsE2eDecryptRetryFor(m); }))
      scheduleDecryptRetry();
    markReadSoon();
  } catch (...) {
    if (!a.ok(this)) co_return;
    logDebug("open failed: " + platform::describeException(std::current_exception()) + "\n");
    failed = true;
  }
  if (!a.ok(this)) co_return;
  openWatchdog_.cancel();
  if (state().loading) setState(state().withFlags(false));
  if (failed) maybeScheduleEmptyHistoryRetry(true);
}

Task<void> ChatController::loadFromCache(Alive a) {
  if (!db_) co_return;
  auto load = db_->loadMessages(conversationId_, kNewestPage);
  auto rows = co_await std::move(load);
  if (!a.ok(this) || rows.empty()) co_return;
  std::vector<Message> cached;
  for (auto& r : rows) {
    Message m = Message::fromJson(r);
    // A stored bubble of an unconfirmed send (offline media) is still on its way.
    if (isOptimisticTempId(m.id)) m.pending = true;
    cached.push_back(std::move(m));
  }
  sortNewestFirst(cached);
  cached = filterVisibleMessages(std::move(cached), clearedAtCutoff());
  if (cached.empty()) co_return;
  MergedMessages merged = mergeIntoList(cached, state().messages, clearedAtCutoff());
  setState(state().withMessages(std::move(merged.list), std::move(merged.changes), false));
  prefetchMedia(cached);
  auto conv = conversation();
  if (conv && conv->e2eEnabled) {
    auto e2e = container_->read(e2eServiceProvider);
    auto t = e2e->hydratePermanentDecryptFailures(conversationId_, cached);
    co_await std::move(t);
    if (!a.ok(this)) co_return;
  }
  if (anyNeeds(cached, [this](const Message& m) { return needsE2eDecryptRetryFor(m); })) scheduleDecryptRetry();
}

void ChatController::clearLocal() {
  ChatState s = settledState(false);
  s.changes.removed = idsOf(state().messages);
  setState(std::move(s));
}

// ---- history ---------------------------------------------------------------------------

Task<void> ChatController::reloadLatest() {
  auto a = alive();
  auto job = [this, a]() { return reloadLatestUnlocked(a); };
  auto t = reloadChain_.run(std::move(job));
  co_await std::move(t);
}

Task<platform::http::Response> ChatController::getMessagesHttpWithGatewayRetry(
    std::shared_ptr<ApiClient> api, std::vector<std::pair<std::string, std::string>> query) {
  const std::string path = messagesPath();
  const std::string id = conversationId_;
  for (int attempt = 1;; ++attempt) {
    std::string label;
    try {
      auto t = apiGet(*api, path, query);
      co_return co_await std::move(t);
    } catch (const ApiException& e) {
      const auto st = e.status();
      const bool retry = (st && (*st == 502 || *st == 503 || *st == 504)) || isTransientNetworkError(e);
      if (!retry || attempt >= kHttpAttempts) throw;
      label = st ? std::to_string(*st) : std::string(platform::http::failureKindName(e.kind));
    }
    g_debug("ChatController(%s) messages GET HTTP %s → retry %d/%d", id.c_str(), label.c_str(), attempt, kHttpAttempts);
    co_await platform::delay(kHttpRetryStep * attempt);
  }
}

Task<void> ChatController::reloadLatestUnlocked(Alive a) {
  if (!a.ok(this)) co_return;
  const int generation = ++reloadGeneration_;
  const Timestamp at = now();
  std::exception_ptr failure;
  try {
    auto get = getMessagesHttpWithGatewayRetry(api(), {{"limit", std::to_string(kNewestPage)}});
    auto res = co_await std::move(get);
    if (!a.ok(this)) co_return;
    std::vector<json> rows = rowsOf(res.data);
    if (!rows.empty() && db_) {
      auto up = db_->upsertMessages(rows);
      co_await std::move(up);
      if (!a.ok(this)) co_return;
    }
    applyServerPageMerge(rows, static_cast<int>(rows.size()) >= kNewestPage);
    auto hydrate = hydrateOutboxBubbles(a);
    co_await std::move(hydrate);
    if (!a.ok(this)) co_return;
    const bool recentlyChecked = lastGapFillAt_ && at - *lastGapFillAt_ < 15s;
    if (!recentlyChecked && !rows.empty() && newestFirstListHasRecentGap(state().messages, at)) {
      const auto oldest = oldestCreatedAtInRawPage(rows);
      if (oldest && !recentSyncWindowCovered(at - kRecentSyncWindow, oldest)) {
        auto fill = fillRecentGapAdditive(a, *oldest, generation, at);
        co_return;
      }
      lastGapFillAt_ = at;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !a.ok(this)) co_return;
  if (state().loading) setState(state().withFlags(false));
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    if (e.status() == 404 || e.status() == 403) co_return;
  } catch (...) {
  }
  maybeScheduleEmptyHistoryRetry();
}

Task<void> ChatController::fillRecentGapAdditive(Alive a, Timestamp before, int generation, Timestamp at) {
  try {
    const Timestamp windowStart = at - kRecentSyncWindow;
    std::optional<Timestamp> cursor = before;
    bool complete = false;
    for (int page = 0; page < kGapFillMaxPages; ++page) {
      if (!a.ok(this) || reloadGeneration_ != generation) co_return;
      auto get = getMessagesHttpWithGatewayRetry(
          api(), {{"limit", std::to_string(kGapFillPage)}, {"before", formatIsoTime(*cursor)}});
      auto res = co_await std::move(get);
      if (!a.ok(this) || reloadGeneration_ != generation) co_return;
      std::vector<json> rows = rowsOf(res.data);
      if (rows.empty()) {
        applyServerPageMerge({}, false);
        complete = true;
        break;
      }
      if (db_) {
        auto up = db_->upsertMessages(rows);
        co_await std::move(up);
        if (!a.ok(this)) co_return;
      }
      cursor = oldestCreatedAtInRawPage(rows);
      complete = static_cast<int>(rows.size()) < kGapFillPage || (cursor && *cursor <= windowStart);
      applyServerPageMerge(rows, static_cast<int>(rows.size()) >= kGapFillPage);
      if (complete || !cursor) break;
    }
    if (a.ok(this) && reloadGeneration_ == generation && complete) lastGapFillAt_ = at;
  } catch (...) {
    if (a.ok(this)) logDebug("gap fill failed: " + platform::describeException(std::current_exception()));
  }
}

Task<void> ChatController::loadMore(std::optional<int> limit) {
  auto a = alive();
  const auto& s = state();
  if (!s.hasMore || s.messages.empty() || s.loadingMore) co_return;
  const int pageSize = std::clamp(limit.value_or(50), 1, 100);
  const Timestamp before = s.messages.back().createdAt;
  setState(s.withFlags(std::nullopt, true));
  std::exception_ptr outside;
  try {
    std::vector<Message> page;
    bool serverOk = false;
    try {
      auto get = getMessagesHttpWithGatewayRetry(
          api(), {{"limit", std::to_string(pageSize)}, {"before", formatIsoTime(before)}});
      auto res = co_await std::move(get);
      if (!a.ok(this)) co_return;
      std::vector<json> rows = rowsOf(res.data);
      if (db_) {
        auto up = db_->upsertMessages(rows);
        co_await std::move(up);
        if (!a.ok(this)) co_return;
      }
      page = parseVisible(rows);
      serverOk = true;
    } catch (...) {
      serverOk = false;
    }
    if (!a.ok(this)) co_return;
    if (!serverOk) {
      std::vector<json> rows;
      if (db_) {
        auto load = db_->loadMessages(conversationId_, pageSize, toEpochMs(before));
        rows = co_await std::move(load);
        if (!a.ok(this)) co_return;
      }
      page = parseVisible(rows);
      if (page.empty()) {
        setState(state().withFlags(std::nullopt, false, false));
        co_return;
      }
    }
    const bool more = static_cast<int>(page.size()) >= pageSize;
    sortNewestFirst(page);  // server pages come in any order; the list below stays newest first
    MessageList list = state().messages;
    // Only the page's ids are looked up, so the cost follows the page, not the loaded list.
    std::unordered_set<std::string_view> pageIds;
    for (const auto& m : page) pageIds.insert(m.id);
    std::unordered_set<std::string_view> known;
    for (const auto& m : list)
      if (pageIds.count(m.id)) known.insert(m.id);
    std::vector<Message> appended;
    std::vector<MessagePtr> shared;
    MessageChanges changes;
    for (auto& m : page)
      if (!known.count(m.id)) {
        appended.push_back(m);
        shared.push_back(std::make_shared<const Message>(m));
        changes.added.push_back(m.id);
      }
    list.append(shared);
    setState(state().withMessages(std::move(list), std::move(changes), std::nullopt, std::nullopt, more));
    prefetchMedia(appended);
    if (anyNeeds(appended, [this](const Message& m) { return needsE2eDecryptRetryFor(m); })) scheduleDecryptRetry();
  } catch (...) {
    outside = std::current_exception();
  }
  if (!a.ok(this)) co_return;
  if (state().loadingMore) setState(state().withFlags(std::nullopt, false));
  if (outside) std::rethrow_exception(outside);
}

Task<bool> ChatController::ensureMessageLoaded(std::string messageId, std::optional<Timestamp> createdAt) {
  auto a = alive();
  if (messageId.empty()) co_return false;
  auto has = [&] { return findById(messageId).has_value(); };
  if (has()) co_return true;
  for (int i = 0; i < kJumpMaxPages && state().hasMore; ++i) {
    const std::size_t before = state().messages.size();
    auto more = loadMore(kJumpPage);
    co_await std::move(more);
    if (!a.ok(this)) co_return false;
    if (has()) co_return true;
    if (state().messages.size() <= before) break;
    if (createdAt && state().messages.back().createdAt < *createdAt) break;
  }
  co_return has();
}

void ChatController::maybeScheduleEmptyHistoryRetry(bool resetAttempts) {
  static constexpr std::chrono::milliseconds kDelays[] = {2000ms, 5000ms, 12000ms, 25000ms};
  if (resetAttempts) emptyHistoryRetryAttempts_ = 0;
  emptyHistoryRetryTimer_.cancel();
  if (!state().messages.empty() || !expectsServerHistory() || emptyHistoryRetryAttempts_ >= 4) return;
  const auto wait = kDelays[emptyHistoryRetryAttempts_++];
  emptyHistoryRetryTimer_ = platform::Timer::once(wait, [this, a = alive()] {
    if (!a.ok(this) || !state().messages.empty()) return;
    auto t = reloadThenRetry(a);
  });
}

Task<void> ChatController::reloadThenRetry(Alive a) {
  if (!a.ok(this)) co_return;
  auto t = reloadLatest();
  co_await std::move(t);
  // A failed reload has already scheduled the next retry; scheduling again would skip a step.
  if (a.ok(this) && !emptyHistoryRetryTimer_.isActive()) maybeScheduleEmptyHistoryRetry();
}

bool ChatController::expectsServerHistory() {
  auto c = conversation();
  if (!c) return true;
  const bool preview = c->lastMessagePreview && !trimmedText(*c->lastMessagePreview).empty();
  return c->lastMessageAt || preview || c->lastMessageType;
}

// ---- merging ---------------------------------------------------------------------------

std::vector<Message> ChatController::parseVisible(const std::vector<json>& rows) {
  std::vector<Message> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(Message::fromJson(r));
  return filterVisibleMessages(std::move(out), clearedAtCutoff());
}

void ChatController::publish(MessageList list, MessageChanges changes) {
  setState(state().withMessages(std::move(list), std::move(changes)));
}

void ChatController::prefetchMedia(const std::vector<Message>& messages) {
  auto api = container_->read(apiClientInputProvider);
  if (!api || messages.empty()) return;
  const std::string me = meId();
  MediaPrefetch::instance().prefetchMessages(api, messages, me.empty() ? std::nullopt : std::optional(me));
}

void ChatController::prefetchMedia(const MessageList& messages) {
  auto api = container_->read(apiClientInputProvider);
  if (!api || messages.empty()) return;
  const std::string me = meId();
  const auto own = me.empty() ? std::nullopt : std::optional(me);
  // Only the messages the prefetch would take are copied, never the whole list.
  std::vector<Message> eligible;
  for (const auto& m : messages) {
    if (eligible.size() == kPrefetchPerCall) break;
    if (MediaPrefetch::prefetchUrlFor(m, own)) eligible.push_back(m);
  }
  MediaPrefetch::instance().prefetchMessages(api, eligible, own);
}

void ChatController::applyServerPageMerge(const std::vector<json>& rows, bool hasMore) {
  const MessageList current = state().messages;
  std::vector<Message> page = parseVisible(dedupeRawMessagesById(rows));
  // What was deleted here while being sent stays deleted, whatever the server still lists.
  std::erase_if(page, [this](const Message& m) { return m.clientSendId && cancelledSends_.count(*m.clientSendId); });
  // The current copy of each page id, found in one pass over the list.
  std::vector<const Message*> priors(page.size(), nullptr);
  {
    std::unordered_map<std::string_view, std::size_t> at;
    for (std::size_t i = 0; i < page.size(); ++i) at.emplace(page[i].id, i);
    for (const auto& m : current)
      if (auto it = at.find(m.id); it != at.end() && !priors[it->second]) priors[it->second] = &m;
  }
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = mergeReloadedWithPrior(page[i], priors[i]);
  MergedMessages merged = mergeIntoList(page, current, clearedAtCutoff());
  const bool nonEmpty = !merged.list.empty();
  const bool retry = anyNeeds(merged.list, [this](const Message& m) { return needsE2eDecryptRetryFor(m); });
  setState(state().withMessages(std::move(merged.list), std::move(merged.changes), false, std::nullopt, hasMore));
  prefetchMedia(state().messages);
  if (retry) scheduleDecryptRetry();
  if (nonEmpty) {
    emptyHistoryRetryTimer_.cancel();
    emptyHistoryRetryAttempts_ = 0;
  }
}

void ChatController::upsert(const Message& incoming) {
  // A message deleted on this device while its send was in flight never comes back.
  if (incoming.clientSendId && cancelledSends_.count(*incoming.clientSendId) && !incoming.pending) return;
  const std::string me = meId();
  MessageList list = state().messages;
  MessageChanges changes;
  if (!me.empty() && incoming.senderId == me && !isOptimisticTempId(incoming.id) && !incoming.pending) {
    const int idx = findPendingTempIndexForConfirmed(list, me, incoming);
    if (idx >= 0) {
      changes.removed.push_back(list[static_cast<std::size_t>(idx)].id);
      list.erase(static_cast<std::size_t>(idx));
    }
  }
  const auto at = list.indexOf(incoming.id);
  const bool fresh = !at;
  if (fresh) {
    placeSorted(list, std::make_shared<const Message>(enrichReplyPreview(incoming, list)));
    changes.added.push_back(incoming.id);
  } else {
    auto merged = std::make_shared<const Message>(enrichReplyPreview(mergeUpsertedMessage(list[*at], incoming), list));
    if (merged->createdAt == list[*at].createdAt) {
      list.replace(*at, std::move(merged));
    } else {
      list.erase(*at);
      placeSorted(list, std::move(merged));
    }
    changes.changed.push_back(incoming.id);
  }
  publish(std::move(list), std::move(changes));
  if (fresh && !me.empty() && incoming.senderId != me)
    platform::state::notifierOf(*container_, typingProvider).clearUser(conversationId_, incoming.senderId);
}

void ChatController::placeSorted(MessageList& list, MessagePtr message) {
  const std::size_t at = sortedInsertIndex(list, *message);
  list.insert(at, std::move(message));
}

std::optional<Message> ChatController::findById(const std::string& id) const {
  const auto& list = state().messages;
  if (auto at = list.indexOf(id)) return list[*at];
  return std::nullopt;
}

void ChatController::replaceInPlace(const Message& m) {
  MessageList list = state().messages;
  const auto at = list.indexOf(m.id);
  if (!at) return;
  list.replace(*at, std::make_shared<const Message>(m));
  publish(std::move(list), MessageChanges{.changed = {m.id}});
}

void ChatController::removeMessageLocally(const std::string& id) {
  MessageList list = state().messages;
  MessageChanges changes;
  // Every copy of the id goes, as before.
  while (auto at = list.indexOf(id)) {
    list.erase(*at);
    if (changes.removed.empty()) changes.removed.push_back(id);
  }
  publish(std::move(list), std::move(changes));
  if (db_) auto t = db_->deleteMessage(id);
}

void ChatController::storeRow(json row) {
  if (!db_) return;
  std::vector<json> rows;
  rows.push_back(std::move(row));
  auto t = db_->upsertMessages(std::move(rows));
}

}  // namespace vantrel
