/*
 * Follows whether the secure store is running from memory because the keyring is locked, and
 * catches up once it answers again. While locked, a timer keeps calling recheck(); the store's
 * change stream then drives follow(), which stops the timer and starts afterReturn() through
 * followUp_. Both recheck() and requestUnlock() wait for a follow-up in flight, so their callers
 * resume after the sealing, key upload and outbox steps have been tried.
 */
#include "application/core/session/keyring_watch.h"

#include <glib.h>

#include "application/core/data/state_inputs.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"

namespace vantrel {

using platform::Task;

const platform::state::NotifierProvider<KeyringWatchNotifier> keyringWatchProvider({.name = "keyringWatchProvider"});

AppSecureStorage& KeyringWatchNotifier::storage() {
  auto* s = ref().read(sessionEnvironmentProvider)->storage;
  return s ? *s : appSecureStorage();
}

KeyringWatchState KeyringWatchNotifier::build() {
  changes_ = storage().keyringChanges().listen([this](const bool& memoryOnly) { follow(memoryOnly); });
  const bool locked = storage().isMemoryOnly();
  // The stream reports changes, so a store that is already locked at this point needs its timer
  // started here.
  if (locked) {
    poll_ = platform::Timer::periodic(kRecheckPeriod, [this] { tasks_.spawn(recheck()); });
  }
  return {.locked = locked};
}

void KeyringWatchNotifier::follow(bool memoryOnly) {
  if (memoryOnly) {
    // A timer that is already running is left alone, so a repeated report does not restart its
    // period.
    if (!poll_.isActive()) poll_ = platform::Timer::periodic(kRecheckPeriod, [this] { tasks_.spawn(recheck()); });
    // Carries over unlocking, which belongs to requestUnlock(); a change that arrives during the
    // prompt must not reset it.
    setState({.locked = true, .unlocking = state().unlocking});
    return;
  }
  poll_.cancel();
  setState({.locked = false, .unlocking = state().unlocking});
  auto job = [this] { return afterReturn(); };
  tasks_.spawn(followUp_.run(std::move(job)));
}

Task<bool> KeyringWatchNotifier::recheck() {
  auto ask = storage().recheck();
  const bool ok = co_await platform::guarded(*this, std::move(ask));
  if (ok && followUp_.inFlight()) {
    // Joins the follow-up that the return started.
    auto wait = followUp_.run([]() -> Task<void> { co_return; });
    co_await platform::guarded(*this, std::move(wait));
  }
  co_return ok;
}

Task<bool> KeyringWatchNotifier::requestUnlock() {
  // Answers without a prompt when nothing is locked.
  if (!state().locked) co_return true;
  setState({.locked = state().locked, .unlocking = true});
  bool ok = false;
  try {
    auto ask = storage().requestUnlock();
    // If the notifier goes away during the prompt, the exception is passed on, because the lines
    // below use its members. Any other failure counts as a refusal and leaves ok false.
    ok = co_await platform::guarded(*this, std::move(ask));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (...) {
  }
  // The store is asked again after a refusal: if the keyring opened some other way meanwhile,
  // locked becomes false although the result is still false.
  setState({.locked = !ok && storage().isMemoryOnly(), .unlocking = false});
  if (ok && followUp_.inFlight()) {
    auto wait = followUp_.run([]() -> Task<void> { co_return; });
    co_await platform::guarded(*this, std::move(wait));
  }
  co_return ok;
}

// Runs three steps in order: sealing, key upload, outbox. Each has its own handler, so a failure
// is logged and the next step still runs; only the loss of the notifier ends the whole sequence.
Task<void> KeyringWatchNotifier::afterReturn() {
  const auto env = ref().read(sessionEnvironmentProvider);
  try {
    // The run's sealing key was never stored: the stored one takes its place, and the clear
    // unsent rows are sealed under it now rather than by the next start.
    auto reload = env->reloadSealer ? env->reloadSealer() : ChatLocalCrypto::reloadProvisional();
    auto sealer = co_await platform::guarded(*this, std::move(reload));
    if (sealer) {
      // The database the features use; the session's own when it set none.
      auto db = ref().read(localDbInputProvider);
      if (!db) db = ref().read(localDbProvider);
      // Attached before the purge, so that the purge runs with the reloaded key in place.
      db->attachSealer(sealer);
      auto purge = db->purgeUnreadableSealedRows();
      co_await platform::guarded(*this, std::move(purge));
      g_message("KeyringWatch: the keyring answers again; unsent work is sealed");
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("KeyringWatch: sealing after the keyring's return failed: %s", e.what());
  }
  // What waited for the identity: the key upload first, so that the queued sends find it.
  const bool signedIn = ref().read(signedInUserInputProvider).has_value();
  // The environment's callbacks may be unset, and a step without its callback is skipped.
  if (signedIn && env->mayUploadE2eKeys && env->uploadE2eDeviceKeys) {
    try {
      auto may = env->mayUploadE2eKeys();
      if (co_await platform::guarded(*this, std::move(may))) {
        auto up = env->uploadE2eDeviceKeys();
        co_await platform::guarded(*this, std::move(up));
      }
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_message("KeyringWatch: E2E key upload failed: %s", e.what());
    }
  }
  // Does not depend on the upload: the flush is tried even if that step was skipped, declined or
  // failed.
  if (env->flushOutbox) {
    try {
      auto flush = env->flushOutbox();
      co_await platform::guarded(*this, std::move(flush));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_message("KeyringWatch: outbox flush failed: %s", e.what());
    }
  }
}

}  // namespace vantrel
