/*
 * Loads the queued rows from the local database and replays them one after another through the
 * chat notifier of each row's conversation. A row is removed once its replay completes, and a
 * failed one gets its attempt recorded with the error text. The flushing_ flag keeps two walks
 * from overlapping, and the end of a walk bumps the revision that the count provider watches. The
 * service provider starts walks from changes of connection and session state.
 */
#include "application/core/chat/outbox_service.h"

#include <glib.h>

#include "application/core/chat/signed_in_user.h"
#include "application/core/session/offline_state.h"
#include "application/core/chat/chat_controller.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/errors.h"

namespace vantrel {

using platform::Task;

namespace {
// How often one row is replayed when its chat closes under it, within one flush.
constexpr int kReplayRounds = 3;
}  // namespace

// The shared_ptr handed to the static coroutine keeps the service alive while the flush is
// suspended. It needs a service that is already owned by a shared_ptr.
Task<void> OutboxService::flush() { return run(shared_from_this()); }

Task<void> OutboxService::run(std::shared_ptr<OutboxService> self) {
  auto& c = self->container_;
  const auto life = self->lifetime();
  auto blocked = [&c] { return c.read(airplaneModeProvider) || c.read(cannotSendProvider); };
  // Nothing suspends between this test and setting the flag, so a second flush on the same thread
  // cannot slip in between.
  if (self->flushing_ || blocked()) co_return;
  auto db = c.read(localDbInputProvider);
  if (!db) co_return;
  self->flushing_ = true;
  // Held back until the flag is cleared and the revision bumped; otherwise one error would leave
  // flushing_ set and block later flushes.
  std::exception_ptr unexpected;
  try {
    auto load = db->loadOutbox();
    auto rows = co_await platform::guarded(life, std::move(load));
    for (auto& row : rows) {
      // Sending can become impossible during an earlier row's await; the remaining rows then stay
      // queued.
      if (blocked()) break;
      std::exception_ptr failure;
      // A chat rebuilt while its row is on the way (the signed-in user settling at start-up) ends
      // that replay with OwnerGone: the row is replayed again on the new chat before the rows
      // behind it, and clientSendId keeps the server from storing it twice if it did arrive.
      for (int round = 0; round < kReplayRounds; ++round) {
        // Cleared each round, so a row that meets a closed chat first and succeeds on the second
        // round records no failed attempt.
        failure = nullptr;
        bool chatClosed = false;
        try {
          auto& chat = platform::state::notifierOf(c, chatProvider(row.conversationId));
          // Leaves failure empty, so the row is neither removed nor counted as tried.
          if (chat.sendInFlight(row.id)) break;  // its own send settles it
          auto replay = chat.processOutboxItem(row.id, row.payload);
          co_await platform::guarded(life, std::move(replay));
          auto remove = db->removeOutbox(row.id);
          co_await platform::guarded(life, std::move(remove));
        } catch (const platform::OwnerGone&) {
          chatClosed = true;
          failure = std::current_exception();
        } catch (...) {
          failure = std::current_exception();
        }
        // Only a closed chat earns another round. Three closed rounds still record one attempt,
        // with the last error.
        if (!chatClosed || blocked()) break;
      }
      if (failure) {
        std::string text = platform::describeException(failure);
        auto bump = db->bumpOutboxAttempt(row.id, text);
        co_await platform::guarded(life, std::move(bump));
      }
    }
  } catch (...) {
    unexpected = std::current_exception();
  }
  self->flushing_ = false;
  platform::state::notifierOf(c, outboxRevisionProvider).bump();
  if (unexpected) std::rethrow_exception(unexpected);
}

const platform::state::Provider<std::shared_ptr<OutboxService>> outboxServiceProvider(
    [](platform::state::Ref& ref) {
      auto service = std::make_shared<OutboxService>(ref.container());
      std::weak_ptr<OutboxService> weak = service;
      ref.onDispose([weak] {
        if (auto s = weak.lock()) s->dispose();
      });
      ref.listen(socketConnectedInputProvider, [weak](const bool*, const bool& up) {
        // Does not look at the previous value, so a repeated true asks for a flush again; one
        // already running makes that call return early.
        if (auto s = weak.lock(); s && up) auto t = s->flush();
      });
      ref.listen(cannotSendProvider, [weak](const bool* prev, const bool& now) {
        // Requires a known previous value of true, so only the change from blocked to possible
        // starts a flush.
        if (auto s = weak.lock(); s && prev && *prev && !now) auto t = s->flush();
      });
      ref.listen(sessionProvider, [weak](const SessionState* prev, const SessionState& next) {
        if (auto s = weak.lock(); s && prev && prev->offline && !next.offline) auto t = s->flush();
      });
      return service;
    },
    {.name = "outboxService"});

const platform::state::NotifierProvider<OutboxRevisionNotifier> outboxRevisionProvider({.name = "outboxRevision"});

const platform::state::FutureProviderFamily<std::int64_t, std::string> outboxCountProvider(
    [](platform::state::Ref& ref, const std::string& conversationId) -> Task<std::int64_t> {
      ref.watch(outboxRevisionProvider);
      ref.watch(signedInUserInputProvider);
      // Read and not watched: the revision and the signed-in user are what make the count run
      // again.
      auto db = ref.read(localDbInputProvider);
      if (!db) co_return 0;
      std::optional<std::string> key;
      if (!conversationId.empty()) key = conversationId;
      auto t = db->outboxCount(key);
      co_return co_await std::move(t);
    },
    {.name = "outboxCount"});

}  // namespace vantrel
