/*
 * Opens one conversation and keeps its collaborators in step with the session. build wires up the
 * subscriptions and returns a first state, then openSequence loads the cache, the outbox bubbles
 * and the newest page in that order. Every wait in that sequence is tied to the lifetime of the
 * open chat, which close ends before it shuts the collaborators down.
 */
#include "application/core/chat/chat_controller.h"

#include <algorithm>

#include "application/core/chat/e2e_service.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/delay.h"

namespace vantrel {

using platform::Task;

namespace {

// Drops every exception of the task, so a failed end-to-end set-up attempt cannot fail the code
// that started it.
Task<void> swallow(Task<void> t) {
  try {
    co_await std::move(t);
  } catch (...) {
  }
}

ChatState settledState(bool hasMore) {
  ChatState s;
  s.loading = false;
  s.hasMore = hasMore;
  return s;
}

// Keeps three cases apart: on, off, and no value while the conversation is not known.
std::optional<bool> e2eFlagOf(const std::optional<Conversation>& c) {
  return c ? std::optional<bool>(c->e2eEnabled) : std::nullopt;
}

}  // namespace

// The collaborators keep to the declaration order of the members, since each is handed references
// to those built before it.
ChatController::ChatController(std::string conversationId)
    : conversationId_(std::move(conversationId)),
      e2e_(*this),
      sender_(*this, e2e_),
      history_(*this, e2e_, sender_),
      realtime_(*this, e2e_, sender_, history_) {}

ChatController::~ChatController() = default;

std::weak_ptr<void> ChatController::openLifetime() const {
  return open_ ? open_->lifetime() : std::weak_ptr<void>();
}

void ChatController::spawn(Task<void> task) {
  if (open_)
    open_->spawn(std::move(task));
  else
    task.detach();  // started after the chat closed: its first guarded wait ends it
}

ChatState ChatController::build() {
  // Set before anything else, because the listeners and the opening coroutine reach providers
  // through this pointer.
  container_ = &ref().container();
  const std::string me = ref().watch(signedInUserIdProvider);
  open_.emplace();
  // Registered before the early return, so a signed-out build is closed as well.
  ref().onDispose([this] { close(); });
  // With nobody signed in there is nothing to load: loading is already false, and no listener,
  // watchdog or opening is started.
  if (me.empty()) return settledState(true);

  db_ = ref().read(localDbInputProvider);
  socket_ = ref().read(socketProvider);
  realtime_.subscribe();

  ref().listen(sessionProvider, [this](const SessionState* prev, const SessionState& next) {
    // Only the change from offline to online reloads; a first call without a previous state does
    // nothing.
    if (prev && prev->offline && !next.offline) spawn(history_.reloadThenRetry());
  });
  // Gives the resolver the current flag before the listener below reports changes to it.
  e2e_.startWatching(e2eFlagOf(ref().read(conversationByIdProvider(conversationId_))));
  // Keys that failed messages were tried with changed: what is still sealed is tried again.
  ref().listen(e2eDecryptKeysChangedProvider, [this](const std::uint64_t*, const std::uint64_t&) { e2e_.onKeysChanged(); });
  ref().listen(conversationByIdProvider(conversationId_),
               [this](const std::optional<Conversation>*, const std::optional<Conversation>& next) {
                 e2e_.onE2eFlag(e2eFlagOf(next));
                 // A partner may have published since the last try; the service keeps the pace.
                 if (next && !next->isGroup() && !next->e2eEnabled && !next->e2eOptOut)
                   spawn(swallow(container_->read(e2eServiceProvider)
                                     ->maybeAutoEnableE2e(conversationId_, E2eAutoEnableTrigger::change)));
               });
  history_.startOpenWatchdog();
  // The open starts after this build has published its first state.
  spawn(openSequence());
  return ChatState{};
}

Task<void> ChatController::openSequence() {
  // Taken before the first wait, so the coroutine stays bound to the open chat that started it,
  // not to a later build.
  auto life = openLifetime();
  auto hop = platform::yieldToMain();
  co_await platform::guarded(life, std::move(hop));
  bool failed = false;
  try {
    auto e2e = container_->read(e2eServiceProvider);
    auto conv = conversation();
    if (conv && conv->e2eEnabled) {
      auto t = e2e->prefetchPermanentDecryptFailures(conversationId_);
      co_await platform::guarded(life, std::move(t));
    }
    // Cached rows and unsent bubbles come before the network reload, so they need not wait for it.
    auto cache = history_.loadFromCache();
    co_await platform::guarded(life, std::move(cache));
    auto hydrate = sender_.hydrateOutboxBubbles();
    co_await platform::guarded(life, std::move(hydrate));
    auto reload = history_.reloadLatest();
    conv = conversation();
    if ((!conv || !conv->isGroup()) && (!conv || (!conv->e2eEnabled && !conv->e2eOptOut))) {
      auto t = swallow(e2e->maybeAutoEnableE2e(conversationId_, E2eAutoEnableTrigger::open));
    }
    // Read again, because the conversation may have changed since the copy above was taken.
    conv = conversation();
    if (conv && conv->e2eEnabled) {
      auto t = swallow(e2e->syncE2eForConversation(conversationId_));
    }
    co_await platform::guarded(life, std::move(reload));
    history_.maybeScheduleEmptyHistoryRetry(true);
    const auto& messages = state().messages;
    // Looks at the messages after the reload, so one retry is scheduled for whatever is still
    // sealed, and none if nothing is.
    if (std::any_of(messages.begin(), messages.end(), [this](const Message& m) { return e2e_.needsRetryFor(m); }))
      e2e_.scheduleRetry();
    realtime_.markReadSoon();
  } catch (...) {
    logDebug("open failed: " + platform::describeException(std::current_exception()) + "\n");
    failed = true;
  }
  // Success and failure both pass here: the watchdog stops and loading is cleared, so a failed
  // open does not leave the chat loading. The history retry after a failure is scheduled only
  // then.
  history_.stopOpenWatchdog();
  if (state().loading) setState(state().withFlags(false));
  if (failed) history_.maybeScheduleEmptyHistoryRetry(true);
}

void ChatController::close() {
  // First, so that no coroutine of this open chat resumes while the rest is torn down.
  open_.reset();
  history_.close();
  e2e_.close();
  realtime_.close();
  sender_.close();
}

const platform::state::NotifierProviderFamily<ChatController, std::string> chatProvider(
    {.name = "chat", .scope = platform::state::Scope::session});

}  // namespace vantrel
