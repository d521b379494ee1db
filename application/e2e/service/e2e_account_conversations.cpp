// The conversation switches of the account's end-to-end service: automatic enabling, enabling
// and disabling through the toggle, the reaction to a changed flag, the session sync and the
// remembered decrypt failures of a chat that opens.
#include <glib.h>

#include "application/core/chat/outbox_service.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/app_errors.h"
#include "application/core/session/session_state.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_conv_gate.h"
#include "application/e2e/service/e2e_decrypt_fail_store.h"
#include "platform/async/async.h"
#include "platform/http/request.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

void trace(const std::string& line) { g_debug("E2eService %s", line.c_str()); }

}  // namespace

Task<void> E2eAccountService::prefetchPermanentDecryptFailures(std::string conversationId) {
  followAccount();
  for (const auto& id : E2eDecryptFailStore::load(conversationId)) permanentFailures_.emplace(id, conversationId);
  co_return;
}

Task<void> E2eAccountService::hydratePermanentDecryptFailures(std::string conversationId, std::vector<Message> messages) {
  followAccount();
  const auto stored = E2eDecryptFailStore::load(conversationId);
  if (stored.empty()) co_return;
  std::set<std::string> present;
  for (const auto& m : messages) present.insert(m.id);
  std::vector<std::string> kept;
  for (const auto& id : stored)
    if (present.count(id)) kept.push_back(id);
  for (const auto& id : kept) permanentFailures_.emplace(id, conversationId);
  if (kept.size() < stored.size()) E2eDecryptFailStore::replace(conversationId, kept);
}

// Only a decision ends the attempts for the run. A partner without keys (or a failure on the
// way) is asked again when the chat opens again, and on a change or a send once a minute has
// passed: a friend who publishes while the chat is open gets an encrypted chat at once, and a
// partner who never publishes costs one bundle request a minute, not one per message.
Task<void> E2eAccountService::maybeAutoEnableE2e(std::string conversationId, E2eAutoEnableTrigger trigger) {
  followAccount();
  const auto conv = container_.read(conversationByIdProvider(conversationId));
  if (!conv || conv->e2eEnabled || conv->e2eOptOut || conv->isGroup()) co_return;
  if (autoEnableDecided_.count(conversationId)) co_return;
  auto& flight = autoEnableFlights_[conversationId];
  if (!flight) flight = std::make_shared<platform::SingleFlight<void>>();
  // A send that comes while an attempt runs waits for it, so it goes out by its outcome.
  if (!flight->inFlight() && trigger != E2eAutoEnableTrigger::open) {
    const auto noKeys = autoEnableNoKeysAt_.find(conversationId);
    if (noKeys != autoEnableNoKeysAt_.end() && platform::clock().steadyNow() - noKeys->second < kNoKeysRetry)
      co_return;
  }
  auto keep = flight;
  auto job = [this, conversationId] { return autoEnableAttempt(conversationId); };
  auto t = keep->run(std::move(job));
  co_await platform::guarded(life_, std::move(t));
}

Task<void> E2eAccountService::autoEnableAttempt(std::string conversationId) {
  const std::string account = accountId_;
  auto decided = [&] {
    if (accountId_ != account) return;
    autoEnableDecided_.insert(conversationId);
    autoEnableNoKeysAt_.erase(conversationId);
  };
  auto undecided = [&] {
    if (accountId_ == account) autoEnableNoKeysAt_[conversationId] = platform::clock().steadyNow();
  };
  if (meId().empty()) co_return;
  const auto partner = partnerOf(conversationId);
  if (!partner) {
    decided();
    co_return;
  }
  // A partner whose record is not loaded yet costs nothing to try again later.
  const auto user = container_.read(userByIdProvider(*partner));
  if (!user) co_return;
  if (user->isBot) {
    decided();
    co_return;
  }
  try {
    auto fresh = ensureMyKeysFresh();
    co_await platform::guarded(life_, std::move(fresh));
    auto ask = fetchPartnerBundlesAskingWhenNone(*partner);
    if ((co_await platform::guarded(life_, std::move(ask))).empty()) {
      undecided();
      co_return;
    }
    auto en = enableE2e(conversationId);
    co_await platform::guarded(life_, std::move(en));
    decided();
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const platform::http::RequestFailure& f) {
    trace("auto-enable " + conversationId + " failed: " + f.what());
    // The server's refusal is its answer; a failure of the way there is not.
    const auto status = f.status();
    const bool refused = status && *status >= 400 && *status != 401;
    if (refused && !isRetryableE2eToggleError(std::current_exception()))
      decided();
    else
      undecided();
  } catch (const std::exception& e) {
    trace("auto-enable " + conversationId + " failed: " + e.what());
    undecided();
  }
}

Task<std::optional<json>> E2eAccountService::postE2eToggle(std::string path) {
  std::exception_ptr last;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    if (attempt > 1) {
      auto wait = platform::delay(std::chrono::milliseconds(450 << (attempt - 2)));
      co_await platform::guarded(life_, std::move(wait));
    }
    if (options_.ensureRealtimeOnline) {
      auto on = options_.ensureRealtimeOnline();
      co_await platform::guarded(life_, std::move(on));
    } else {
      auto on = platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline();
      co_await platform::guarded(life_, std::move(on));
    }
    try {
      auto t = postJson(path, std::nullopt);
      const json res = co_await platform::guarded(life_, std::move(t));
      if (res.is_object() && res.contains("conversation") && res["conversation"].is_object())
        co_return res["conversation"];
      co_return std::nullopt;
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (...) {
      last = std::current_exception();
      if (!isRetryableE2eToggleError(last)) throw;
    }
  }
  if (last) std::rethrow_exception(last);
  throw StateError("E2E toggle failed");
}

// The server answers a toggle with the conversation as it now is; the list is refreshed either way.
Task<void> E2eAccountService::mergeToggledConversation(std::optional<nlohmann::json> conv) {
  auto& list = platform::state::notifierOf(container_, conversationsProvider);
  if (conv) {
    auto m = list.mergeConversation(*conv);
    co_await platform::guarded(life_, std::move(m));
  }
  list.refreshList().detach();
}

Task<void> E2eAccountService::enableE2e(std::string conversationId) {
  followAccount();
  auto up = uploadDeviceKeys(false);
  co_await platform::guarded(life_, std::move(up));
  if (container_.read(conversationByIdProvider(conversationId))) {
    const auto partner = partnerOf(conversationId);
    if (!partner) throw StateError("No partner to encrypt for");
    auto has = partnerHasKeys(*partner);
    if (!co_await platform::guarded(life_, std::move(has))) throw E2ePartnerKeysMissing();
  }
  auto t = postE2eToggle("/api/e2e/conversations/" + platform::http::pathSegment(conversationId) + "/enable");
  auto conv = co_await platform::guarded(life_, std::move(t));
  auto merged = mergeToggledConversation(std::move(conv));
  co_await platform::guarded(life_, std::move(merged));
}

Task<void> E2eAccountService::disableE2e(std::string conversationId) {
  followAccount();
  auto t = postE2eToggle("/api/e2e/conversations/" + platform::http::pathSegment(conversationId) + "/disable");
  auto conv = co_await platform::guarded(life_, std::move(t));
  auto merged = mergeToggledConversation(std::move(conv));
  co_await platform::guarded(life_, std::move(merged));
  if (options_.flushOutbox)
    options_.flushOutbox().detach();
  else
    container_.read(outboxServiceProvider)->flush().detach();
}

Task<void> E2eAccountService::onConversationE2eToggled(std::string conversationId, bool enabled) {
  followAccount();
  auto clear = keys_.clearSession(conversationId);
  co_await platform::guarded(life_, std::move(clear));
  permanentFailures_.clear();
  E2eDecryptFailStore::replace(conversationId, {});
  if (enabled) {
    auto s = syncE2eForConversation(conversationId);
    co_await platform::guarded(life_, std::move(s));
  }
}

Task<void> E2eAccountService::syncE2eForConversation(std::string conversationId) {
  followAccount();
  // As for the envelope: nothing runs into a container that is gone.
  auto job = [this, alive = life_.lifetime(), conversationId]() {
    if (alive.expired()) return platform::readyTask();
    return syncUnlocked(conversationId);
  };
  auto t = e2eConvGateFor(conversationId).run(std::move(job));
  co_await platform::guarded(life_, std::move(t));
}

Task<void> E2eAccountService::syncUnlocked(std::string conversationId) {
  const auto conv = container_.read(conversationByIdProvider(conversationId));
  if (!conv || !conv->e2eEnabled || meId().empty()) co_return;
  const auto partner = partnerOf(conversationId);
  if (!partner) co_return;
  // A key change noted in an earlier run shows at once, also while the server cannot be asked.
  auto load = loadPartnerRecord(conversationId);
  co_await platform::guarded(life_, std::move(load));
  platform::state::notifierOf(container_, e2eIdentityChangeProvider).show(conversationId, memory_[conversationId].record);
  try {
    auto pub = ensureKeysPublishedForSend(false);
    co_await platform::guarded(life_, std::move(pub));
    auto e = ensureSessionUnlocked(conversationId, *partner, false, true);
    co_await platform::guarded(life_, std::move(e));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    trace("sync " + conversationId + " failed: " + e.what());
  }
}

}  // namespace vantrel
