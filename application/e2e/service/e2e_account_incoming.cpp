// E2eAccountService: opening incoming envelopes. A message opens under the conversation's stored
// session or under a partner identity this device accepts, each key derived in memory: trying
// keys never rewrites the stored session, so a header's claim cannot re-point the chat's keys.
// A message no accepted key opens is remembered (and not tried again) until those keys change;
// one that could not be tried in full (no answer from the server, no readable identity) is left
// for the next try. Either way the reason is logged once, without keys or text.
#include <glib.h>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "application/e2e/messages/e2e_envelope.h"
#include "application/e2e/messages/e2e_message_debug.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_conv_gate.h"
#include "application/e2e/service/e2e_decrypt_fail_store.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/models/chat/e2e_message_payload.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using e2ecrypto::Bytes;
using nlohmann::json;
using platform::Task;

namespace {

void trace(const std::string& line) { g_debug("E2eService %s", line.c_str()); }

constexpr std::chrono::seconds kClockSkew{60};

std::optional<std::string> headerKey(const json& header, const char* key) {
  if (!header.is_object()) return std::nullopt;
  auto it = header.find(key);
  if (it == header.end() || !it->is_string()) return std::nullopt;
  return normalizeX25519PublicKeyB64OrNone(it->get<std::string>());
}

// The bundles' identities, newest first, normalised.
std::vector<std::string> bundleIdentities(const std::vector<json>& bundles) {
  std::vector<std::string> out;
  for (const auto& b : bundles)
    if (b.is_object() && b.contains("identityPublicKey") && b["identityPublicKey"].is_string())
      if (auto n = normalizeX25519PublicKeyB64OrNone(b["identityPublicKey"].get<std::string>())) out.push_back(*n);
  return out;
}

}  // namespace

bool E2eAccountService::shouldSkipDecryptRetry(const std::string& messageId) const {
  return permanentFailures_.count(messageId) > 0;
}

void E2eAccountService::markPermanentDecryptFailure(const std::string& conversationId, const std::string& messageId) {
  if (permanentFailures_.emplace(messageId, conversationId).second) E2eDecryptFailStore::mark(conversationId, messageId);
}

void E2eAccountService::forgetDecryptFailures(const std::string& conversationId) {
  bool any = false;
  for (auto it = permanentFailures_.begin(); it != permanentFailures_.end();) {
    if (conversationId.empty() || it->second == conversationId) {
      it = permanentFailures_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (conversationId.empty()) {
    derivedKeys_.clear();
    auto& prefs = platform::prefs::Preferences::instance();
    for (const auto& key : prefs.keys())
      if (key.rfind(E2eDecryptFailStore::kPrefix, 0) == 0 && key != E2eDecryptFailStore::kClearedFlag) {
        prefs.remove(key);
        any = true;
      }
  } else if (!E2eDecryptFailStore::load(conversationId).empty()) {
    E2eDecryptFailStore::replace(conversationId, {});
    any = true;
  }
  loggedFailures_.clear();
  if (any) platform::state::notifierOf(container_, e2eDecryptKeysChangedProvider).bump();
}

void E2eAccountService::logDecryptFailure(const std::string& conversationId, const std::string& messageId,
                                          const char* reason) {
  if (!loggedFailures_.insert(messageId + '\n' + reason).second) return;
  g_message("E2E: message %s in %s not opened: %s", messageId.c_str(), conversationId.c_str(), reason);
}

Task<Message> E2eAccountService::decryptIncoming(Message message, std::string conversationId) {
  followAccount();
  if (!message.encrypted || !message.ciphertext || !message.e2eHeader) co_return message;
  if (permanentFailures_.count(message.id)) co_return message;
  // As for the envelope: nothing runs into a container that is gone.
  auto job = [this, alive = life_.lifetime(), message, conversationId]() {
    if (alive.expired()) return platform::readyTask(message);
    return decryptIncomingUnlocked(message, conversationId);
  };
  auto t = e2eConvGateFor(conversationId).run(std::move(job));
  co_return co_await platform::guarded(life_, std::move(t));
}

Bytes E2eAccountService::keyFor(const E2eIdentityRecord& own, const std::string& partnerIdentity) {
  const std::string at = e2ecrypto::base64Encode(own.publicKey) + '\n' + partnerIdentity;
  if (auto it = derivedKeys_.find(at); it != derivedKeys_.end()) return it->second;
  Bytes key = e2ecrypto::x25519SharedSecret(own.identity.privateKey, e2ecrypto::base64Decode(partnerIdentity));
  derivedKeys_[at] = key;
  return key;
}

Task<std::optional<Message>> E2eAccountService::openWithKey(const Message& message, Bytes key, DecryptCall& call) {
  std::string nonce;
  try {
    nonce = e2eHeaderNonceB64(*message.e2eHeader);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  E2eDecryptArgs args{std::move(key), *message.ciphertext, nonce};
  auto work = [args = std::move(args)] {
    e2ecrypto::ThreadStateGuard release;
    return e2eDecryptInIsolate(args);
  };
  auto w = platform::runInWorker(std::move(work));
  const auto outcome = co_await platform::guarded(life_, std::move(w));
  if (!outcome.text) {
    if (outcome.error && isPermanentE2eDecryptFailure(*outcome.error)) call.authFailure = true;
    co_return std::nullopt;
  }
  try {
    co_return E2eMessagePayload::applyToMessage(message, *outcome.text);
  } catch (const std::exception&) {
    call.unreadable = "its content is not a payload this version reads";
    co_return std::nullopt;
  }
}

Task<std::set<std::string>> E2eAccountService::acceptedPartnerIdentities(std::string conversationId,
                                                                         std::string partnerUserId) {
  auto sp = keys_.loadPartnerIdentity(conversationId);
  const auto stored = normalizeX25519PublicKeyB64OrNone(co_await platform::guarded(life_, std::move(sp)));
  // What the partner published in earlier runs is kept in the local database (e2e_account_memory.cpp).
  auto load = loadPartnerRecord(conversationId);
  co_await platform::guarded(life_, std::move(load));
  std::set<std::string> accepted = knownPartnerIdentities_[partnerUserId];
  const auto& record = memory_[conversationId].record;
  if (record.partnerUserId == partnerUserId) {
    accepted.insert(record.identities.begin(), record.identities.end());
    if (record.accepted) accepted.insert(*record.accepted);
  }
  if (stored) accepted.insert(*stored);
  co_return accepted;
}

// Both reads of this device's identity fail alike: the message stays as it came, and the next
// decrypt pass tries again.
constexpr const char* kIdentityUnreadable = "this device's identity cannot be read now; tried again later";

Task<Message> E2eAccountService::decryptIncomingUnlocked(Message message, std::string conversationId) {
  const std::string me = meId();
  if (me.empty()) co_return message;  // nobody's keys to judge it with
  const bool own = message.senderId == me;
  if (!own) {
    bool reflectedEnvelope = false;
    try {
      auto reflected = isReflectedEnvelope(message, conversationId);
      reflectedEnvelope = co_await platform::guarded(life_, std::move(reflected));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
      logDecryptFailure(conversationId, message.id, kIdentityUnreadable);
      co_return message;
    }
    if (reflectedEnvelope) {
      // Never the partner's words: not shown, never tried again.
      markPermanentDecryptFailure(conversationId, message.id);
      raiseE2eSenderWarning(container_, conversationId, E2eSenderWarningKind::reflected);
      logDecryptFailure(conversationId, message.id, "one of this account's own envelopes sent back as the partner's");
      co_return message;
    }
  }
  E2eIdentityRecord ownKeys;
  try {
    auto idTask = keys_.ensureIdentityKeys();
    ownKeys = co_await platform::guarded(life_, std::move(idTask));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    logDecryptFailure(conversationId, message.id, kIdentityUnreadable);
    co_return message;
  }
  DecryptCall call;

  // The stored session first: the key of the identity this chat was last derived from.
  auto sp = keys_.loadPartnerIdentity(conversationId);
  const auto storedIdentity = normalizeX25519PublicKeyB64OrNone(co_await platform::guarded(life_, std::move(sp)));
  auto k = keys_.loadSessionKey(conversationId);
  const auto storedKey = co_await platform::guarded(life_, std::move(k));
  if (storedKey) {
    auto attempt = openWithKey(message, *storedKey, call);
    auto opened = co_await platform::guarded(life_, std::move(attempt));
    if (opened) {
      auto note = noteOpened(message, conversationId, own, storedIdentity);
      co_await platform::guarded(life_, std::move(note));
      co_return std::move(*opened);
    }
  }

  std::optional<std::string> partner = own ? partnerOf(conversationId) : std::optional<std::string>(message.senderId);
  if (!partner) {
    logDecryptFailure(conversationId, message.id, "the chat's partner is not known yet; tried again later");
    co_return message;
  }
  std::vector<json> bundles;
  bool bundlesKnown = false;
  const auto askedAt = platform::clock().steadyNow();
  try {
    auto f = fetchPartnerBundles(*partner);
    bundles = co_await platform::guarded(life_, std::move(f));
    bundlesKnown = true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  // The key the header names: the partner's own for their message, the one an own message was
  // sealed for. Either is taken only when the partner published it to this device (or the chat
  // was derived from it): otherwise anybody who knows this account's public key could seal a
  // message that shows as the partner's, or as this account's own.
  const auto claimed = headerKey(*message.e2eHeader, own ? "partnerIdentity" : "senderIdentity");
  auto acc = acceptedPartnerIdentities(conversationId, *partner);
  auto accepted = co_await platform::guarded(life_, std::move(acc));
  const auto cached = bundleCache_.find(*partner);
  // The cached bundles may predate the partner's publish (a chat opened before the partner had
  // keys): for a message written after they were fetched (give or take the clocks' skew) the
  // server is asked once more before the claim is judged. Older history opening in a burst
  // asks nothing more: what the partner published before it, the cache has seen.
  const bool mayPredate = cached != bundleCache_.end() && cached->second.fetchedAt < askedAt &&
                          message.createdAt + kClockSkew > cached->second.fetchedWall;
  if (claimed && !accepted.count(*claimed) && bundlesKnown && mayPredate) {
    try {
      auto f = fetchPartnerBundles(*partner, true);
      bundles = co_await platform::guarded(life_, std::move(f));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
      bundlesKnown = false;
    }
    auto again = acceptedPartnerIdentities(conversationId, *partner);
    accepted = co_await platform::guarded(life_, std::move(again));
  }
  const bool refusedClaim = claimed && !accepted.count(*claimed);
  // Without the partner's bundles the claim cannot be judged now: skipped, not condemned.
  if (refusedClaim && bundlesKnown) {
    trace("refused header identity " + e2eDebugPubHint(claimed) + " in " + conversationId);
    call.authFailure = true;
  }
  if (bundlesKnown && !bundles.empty()) {
    auto note = notePublishedIdentities(conversationId, *partner, bundles);
    co_await platform::guarded(life_, std::move(note));
  }

  // Every accepted identity: the header's, then the published ones newest first, then those
  // kept from before.
  std::vector<std::string> order;
  auto take = [&](const std::optional<std::string>& id) {
    if (!id || !accepted.count(*id) || std::find(order.begin(), order.end(), *id) != order.end()) return;
    if (storedKey && id == storedIdentity) return;  // its key was tried above
    order.push_back(*id);
  };
  if (!refusedClaim) take(claimed);
  for (const auto& id : bundleIdentities(bundles)) take(id);
  const auto& record = memory_[conversationId].record;
  for (auto it = record.identities.rbegin(); it != record.identities.rend(); ++it) take(*it);
  for (const auto& id : accepted) take(id);
  if (!storedKey) take(storedIdentity);
  if (!order.empty()) {
    try {
      auto pub = ensureKeysPublishedForSend(false);
      co_await platform::guarded(life_, std::move(pub));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  for (const auto& identity : order) {
    Bytes key;
    try {
      key = keyFor(ownKeys, identity);
    } catch (const std::exception&) {
      continue;  // not a usable public key
    }
    auto attempt = openWithKey(message, std::move(key), call);
    auto opened = co_await platform::guarded(life_, std::move(attempt));
    if (opened) {
      // Opened by an accepted key although the header named another: shown, with the warning.
      auto note = noteOpened(message, conversationId, own, identity);
      co_await platform::guarded(life_, std::move(note));
      co_return std::move(*opened);
    }
  }

  if (refusedClaim && bundlesKnown) raiseE2eSenderWarning(container_, conversationId, E2eSenderWarningKind::unknownKey);
  if (call.authFailure && bundlesKnown) {
    markPermanentDecryptFailure(conversationId, message.id);
    logDecryptFailure(conversationId, message.id,
                      refusedClaim ? "its header names a key the partner never published"
                                   : "no key the partner published opens it; tried again when the partner's keys change");
  } else if (call.unreadable) {
    logDecryptFailure(conversationId, message.id, call.unreadable->c_str());
  } else if (!bundlesKnown) {
    logDecryptFailure(conversationId, message.id, "the partner's keys could not be fetched; tried again later");
  } else {
    logDecryptFailure(conversationId, message.id, "its envelope is incomplete");
  }
  co_return message;
}

}  // namespace vantrel
