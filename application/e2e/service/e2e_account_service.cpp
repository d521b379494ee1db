/*
 * Publishes this device's X25519 identity for the signed-in account, derives a session secret per
 * conversation from the partner's newest published identity, and seals outgoing messages with it.
 * A send runs from wrapOutgoingPayload through the conversation's gate into encryptEnvelope, which
 * publishes the own keys, renews the session, remembers the nonce and only then seals. The free
 * functions at the top decide on plain values who may publish, which partner bundle counts and
 * which errors are worth another try. Caches, timestamps and per-conversation memories belong to
 * one account, and followAccount empties them when the user changes. Waits go through guarded with
 * life_, and its OwnerGone has to travel up uncaught by the general handlers.
 */
#include "application/e2e/service/e2e_account_service.h"

#include <glib.h>

#include <algorithm>

#include "application/core/chat/previews/message_list_preview.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/keys/safety_number.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "application/e2e/messages/e2e_envelope.h"
#include "application/e2e/messages/e2e_message_debug.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/service/e2e_conv_gate.h"
#include "application/e2e/service/e2e_decrypt_fail_store.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/models/chat/e2e_message_payload.h"
#include "platform/async/async.h"
#include "platform/http/request.h"

namespace vantrel {

using e2ecrypto::Bytes;
using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;

namespace {

// Debug lines name steps and key hints, never a key, a nonce or message text.
void trace(const std::string& line) { g_debug("E2eService %s", line.c_str()); }

// Absent and null both give no value, while a value of another type throws. A malformed answer
// about the account's keys therefore counts as a failed lookup in refreshKeyNicknameStatus, not as
// an account without a key.
std::optional<std::string> optText(const json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string("E2E: ") + key + " must be text");
  return it->get<std::string>();
}

// Lenient counterpart of optText: anything that is not text becomes the empty string. In the
// updatedAt comparisons below, empty text is less than any other text, so a bundle without a date
// loses to a dated one.
std::string textOf(const json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

// Decides whether this device may upload its identity without replacing another one. An account
// with nothing published accepts any device. Otherwise the public key decides whenever the account
// shows one, and the nickname counts only when the key is absent or empty. For example, with no
// account key, " fox " against a local "fox" is a match after trimming, while an empty account
// nickname is a refusal.
bool e2eMayPublishAccountKeys(const std::optional<std::string>& accountNickname,
                              const std::optional<std::string>& accountPublicKey, const std::string& localNickname,
                              const std::string& localPublicKey, bool published) {
  if (!published) return true;
  if (accountPublicKey && !accountPublicKey->empty())
    return normalizeX25519PublicKeyB64(*accountPublicKey) == normalizeX25519PublicKeyB64(localPublicKey);
  const std::string nick = trimmedText(accountNickname.value_or(""));
  if (nick.empty()) return false;
  return nick == trimmedText(localNickname);
}

// A mismatch exists only against a published identity; an account with none has nothing to differ
// from. A published account that shows neither key nor nickname does count as a mismatch, because
// nothing proves that this device holds its identity.
bool e2eAccountKeyMismatch(const std::optional<std::string>& accountNickname,
                           const std::optional<std::string>& accountPublicKey, const std::string& localNickname,
                           const std::string& localPublicKey, bool published) {
  if (!published) return false;
  return !e2eMayPublishAccountKeys(accountNickname, accountPublicKey, localNickname, localPublicKey, published);
}

// Reduces the server's list to one bundle per device, newest first. Callers rely on that order:
// ensureSessionUnlocked and safetyNumberFor take the front bundle as the partner's current
// identity. Null gives an empty list, and any other non-list throws.
std::vector<json> e2eProcessPartnerBundles(const json& bundles) {
  std::vector<json> kept;
  std::map<std::string, size_t> byDevice;
  if (bundles.is_null()) return kept;
  if (!bundles.is_array()) throw std::runtime_error("E2E: bundles must be a list");
  for (const auto& b : bundles) {
    if (!b.is_object()) throw std::runtime_error("E2E: a bundle must be an object");
    // Bundles without a text deviceId share the empty device name, so just one of them survives.
    const std::string device = b.contains("deviceId") ? textOf(b["deviceId"]) : "";
    auto it = byDevice.find(device);
    if (it == byDevice.end()) {
      // The map holds positions in kept, not copies. They stay valid because the loop only appends
      // or overwrites in place, and sorting waits until the loop is over. With A dated "2024-01",
      // B "2024-03" and A "2024-05", the third bundle overwrites position 0, leaving A "2024-05"
      // and B "2024-03".
      byDevice[device] = kept.size();
      kept.push_back(b);
    } else if (textOf(b.value("updatedAt", json())) > textOf(kept[it->second].value("updatedAt", json()))) {
      kept[it->second] = b;
    }
  }
  // Dates are compared as text, so the order is by time only for timestamps of one format that
  // sorts that way. The sort is stable: bundles with equal dates keep the order in which their
  // devices first appeared.
  std::stable_sort(kept.begin(), kept.end(), [](const json& a, const json& b) {
    const bool ha = a.contains("updatedAt") && a["updatedAt"].is_string();
    const bool hb = b.contains("updatedAt") && b["updatedAt"].is_string();
    // Bundles with a text date go ahead of those without one, even when that date is an empty
    // string, which the text comparison alone could not tell from a missing date.
    if (ha != hb) return ha;
    return textOf(a.value("updatedAt", json())) > textOf(b.value("updatedAt", json()));
  });
  return kept;
}

// Sorts failures into those worth another attempt and the rest. Only a RequestFailure can qualify,
// by a gateway status of 502, 503 or 504 or by one of the transient checks. A 409 or 403 gets past
// the status test and is left to those checks, and every other exception type gives false.
bool isRetryableE2eToggleError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::http::RequestFailure& f) {
    const auto status = f.status();
    if (status && (*status == 502 || *status == 503 || *status == 504)) return true;
    if (isTransientNetworkError(f)) return true;
    return isTransientUploadError(f);
  } catch (...) {
    return false;
  }
}

E2eAccountService::E2eAccountService(platform::state::ProviderContainer& container)
    : E2eAccountService(container, Options{}) {}

E2eAccountService::E2eAccountService(platform::state::ProviderContainer& container, Options options)
    : container_(container),
      options_(std::move(options)),
      keys_(options_.storage ? *options_.storage
                             : (container.read(sessionEnvironmentProvider)->storage
                                    ? *container.read(sessionEnvironmentProvider)->storage
                                    : appSecureStorage())) {
  // A sign-out ends the account's memories at once, not at the next call: what the next sign-in
  // knows comes from what was kept.
  accountWatch_ = container_.listen(signedInUserIdProvider, [this](const std::string*, const std::string&) { followAccount(); });
}

std::shared_ptr<ApiClient> E2eAccountService::api() const {
  // The session's client, as the chat reads it.
  auto a = container_.read(apiClientInputProvider);
  if (!a) throw StateError("Not signed in");
  return a;
}

std::string E2eAccountService::meId() const { return container_.read(signedInUserIdProvider); }

void E2eAccountService::followAccount() {
  // Caches and memories belong to one account: another user starts from nothing.
  const std::string me = meId();
  // Makes the call cheap enough to stand at the start of public entry points. The sign-in listener
  // and those calls can both arrive for the same change; whichever comes second finds the id
  // already updated and clears nothing.
  if (me == accountId_) return;
  accountId_ = me;
  bundleCache_.clear();
  knownPartnerIdentities_.clear();
  lastUploadAt_.reset();
  lastForcedPublishAt_.reset();
  permanentFailures_.clear();
  loggedFailures_.clear();
  autoEnableDecided_.clear();
  autoEnableNoKeysAt_.clear();
  memory_.clear();
}

void E2eAccountService::setStatus(E2eKeyNicknameStatus status) {
  platform::state::notifierOf(container_, e2eKeyNicknameStatusProvider).set(std::move(status));
}

// Gives the first member who is not the signed-in user. The check for an empty id matters: while
// signed out no member would equal it, and the user's own id could be returned as the partner.
std::optional<std::string> E2eAccountService::partnerOf(const std::string& conversationId) const {
  const std::string me = meId();
  if (me.empty()) return std::nullopt;
  const auto conv = container_.read(conversationByIdProvider(conversationId));
  if (!conv) return std::nullopt;
  for (const auto& m : conv->members)
    if (m != me) return m;
  return std::nullopt;
}

// Throws StateError before any request when no client is there. The local shared pointer stays in
// the coroutine's frame, so the client outlives the wait even if the session drops it meanwhile.
Task<json> E2eAccountService::getJson(std::string path) {
  auto client = api();
  auto t = client->http().get(path);
  auto res = co_await platform::guarded(life_, std::move(t));
  co_return res.data;
}

Task<json> E2eAccountService::postJson(std::string path, std::optional<json> body) {
  auto client = api();
  auto t = client->http().post(path, std::move(body));
  auto res = co_await platform::guarded(life_, std::move(t));
  co_return res.data;
}

// ---- keys ----

Task<E2ePublishedIdentity> E2eAccountService::fetchPublishedIdentity() {
  auto t = getJson("/api/e2e/keys/me");
  const json res = co_await platform::guarded(life_, std::move(t));
  E2ePublishedIdentity out;
  // Only a literal true counts as published. For any other answer the remaining fields are not
  // read, so a stray nickname or key cannot take part in the comparison.
  if (res.is_object() && res.contains("published") && res["published"].is_boolean() && res["published"].get<bool>()) {
    out.published = true;
    out.nickname = optText(res, "identityNickname");
    out.publicKey = optText(res, "identityPublicKey");
    out.deviceId = optText(res, "deviceId");
  }
  co_return out;
}

// Compares the local identity with the account's, writes the outcome to the status provider and
// returns whether an upload may follow. The local identity is loaded outside the try block: if
// that fails the caller gets the exception and the status stays as it was.
Task<bool> E2eAccountService::refreshKeyNicknameStatus() {
  auto idTask = keys_.ensureIdentityKeys();
  const auto identity = co_await platform::guarded(life_, std::move(idTask));
  const std::string localPub = e2ecrypto::base64Encode(identity.publicKey);
  const std::string localNick = e2eKeyNicknameFromPublicKeyBytes(identity.publicKey);
  try {
    auto t = fetchPublishedIdentity();
    const auto published = co_await platform::guarded(life_, std::move(t));
    const bool mismatch =
        e2eAccountKeyMismatch(published.nickname, published.publicKey, localNick, localPub, published.published);
    const bool may =
        e2eMayPublishAccountKeys(published.nickname, published.publicKey, localNick, localPub, published.published);
    setStatus({localNick, published.nickname, published.published, mismatch, true});
    co_return may;
  } catch (const platform::OwnerGone&) {
    // Has to come before the general handler, which would otherwise write a status through
    // container_ for a service that is gone.
    throw;
  } catch (const std::exception& e) {
    trace(std::string("E2E key nickname status failed: ") + e.what());
    // With the account's state unknown, the status shows nothing published and no mismatch, and
    // the answer is false. Callers then hold back the upload, and exportIdentitySeed refuses to
    // hand out the seed.
    setStatus({localNick, std::nullopt, false, false, true});
    co_return false;
  }
}

// Sends this device's key bundle and records the result. Without allowIdentityReplace it first
// asks the account and stops quietly if another identity is published. With it that question is
// skipped, since importing an identity is meant to replace what the account shows.
Task<void> E2eAccountService::uploadDeviceKeys(bool allowIdentityReplace) {
  if (!allowIdentityReplace) {
    auto r = refreshKeyNicknameStatus();
    if (!co_await platform::guarded(life_, std::move(r))) co_return;
  }
  auto rec = keys_.reconcileLocalIdentity();
  // A true result means the local identity was rewritten, so messages that failed to open under
  // the former one deserve another try. It has to run before the bundle is built, so that the
  // bundle carries the reconciled identity.
  if (co_await platform::guarded(life_, std::move(rec))) forgetDecryptFailures({});
  auto b = keys_.buildUploadBundle();
  nlohmann::ordered_json bundle = co_await platform::guarded(life_, std::move(b));
  const std::string localPub = normalizeX25519PublicKeyB64(bundle["identityPublicKey"].get<std::string>());
  if (allowIdentityReplace) bundle["allowIdentityReplace"] = true;
  json res;
  try {
    // The bundle goes out in the order it was built, `allowIdentityReplace` last.
    auto client = api();
    auto t = apiPostInOrder(*client, "/api/e2e/keys", bundle);
    const auto r = co_await platform::guarded(life_, std::move(t));
    res = r.data;
  } catch (const platform::http::RequestFailure& f) {
    // Only the conflict is handled here. Other failures reach the caller, where ensureMyKeysFresh,
    // for one, uses them to allow an early retry.
    if (f.status() != 409) throw;
    res = nullptr;
  }
  if (res.is_null()) {
    // 409: another identity holds the account; the status shows it.
    auto r = refreshKeyNicknameStatus();
    co_await platform::guarded(life_, std::move(r));
    co_return;
  }
  // Stored only once the server has taken the bundle. The publish steps compare this value with
  // the current identity to decide whether an upload can be skipped, so saving it earlier would
  // hide a failed upload.
  auto save = keys_.saveLastUploadedIdentity(localPub);
  co_await platform::guarded(life_, std::move(save));
  lastUploadAt_ = platform::clock().steadyNow();
  std::string nick = e2eKeyNicknameFromPublicKeyB64(localPub);
  if (res.is_object() && res.contains("identityNickname") && res["identityNickname"].is_string())
    nick = res["identityNickname"].get<std::string>();
  // After a successful upload the local and the account nickname are the same, so one value fills
  // both. The server's nickname wins over the locally computed one when it is given as text.
  setStatus({nick, nick, true, false, true});
}

Task<void> E2eAccountService::ensureKeysPublishedForSend(bool force) {
  followAccount();
  if (force) {
    // The envelope writer forces; a burst of sends still publishes once.
    if (lastForcedPublishAt_ && platform::clock().steadyNow() - *lastForcedPublishAt_ < kForcedPublishReuse) {
      // A recent forced publish is not enough on its own, because the identity may have changed
      // since. If the last uploaded key is not the current one, the call goes on to publish even
      // within the reuse period.
      auto last = keys_.loadLastUploadedIdentity();
      auto lastPub = co_await platform::guarded(life_, std::move(last));
      auto idTask = keys_.ensureIdentityKeys();
      const auto identity = co_await platform::guarded(life_, std::move(idTask));
      if (normalizeX25519PublicKeyB64OrNone(lastPub) == e2ecrypto::base64Encode(identity.publicKey)) co_return;
    }
    auto job = [this] { return publishForSendNow(true); };
    auto t = forcedPublishFlight_.run(std::move(job));
    co_await platform::guarded(life_, std::move(t));
    co_return;
  }
  // Forced and unforced publishes use separate flights. The unforced job may end without
  // uploading, which would not satisfy a caller that asked for a forced one.
  auto job = [this] { return publishForSendNow(false); };
  auto t = publishFlight_.run(std::move(job));
  co_await platform::guarded(life_, std::move(t));
}

Task<void> E2eAccountService::publishForSendNow(bool force) {
  auto r = refreshKeyNicknameStatus();
  if (!co_await platform::guarded(life_, std::move(r))) co_return;
  auto rec = keys_.reconcileLocalIdentity();
  const bool rewritten = co_await platform::guarded(life_, std::move(rec));
  if (rewritten) forgetDecryptFailures({});
  // An unforced run skips the upload only if reconciling changed nothing and the last uploaded key
  // equals the current one. When no upload was ever recorded, the comparison fails and the keys go
  // out.
  if (!force && !rewritten) {
    auto last = keys_.loadLastUploadedIdentity();
    auto lastPub = co_await platform::guarded(life_, std::move(last));
    auto idTask = keys_.ensureIdentityKeys();
    const auto identity = co_await platform::guarded(life_, std::move(idTask));
    if (normalizeX25519PublicKeyB64OrNone(lastPub) == e2ecrypto::base64Encode(identity.publicKey)) co_return;
  }
  auto up = uploadDeviceKeys(false);
  co_await platform::guarded(life_, std::move(up));
  // Reached only when the upload did not throw, so a failed forced publish opens no reuse period
  // and the next send tries again.
  if (force) lastForcedPublishAt_ = platform::clock().steadyNow();
}

Task<void> E2eAccountService::ensureMyKeysFresh() {
  followAccount();
  const auto now = platform::clock().steadyNow();
  if (lastUploadAt_ && now - *lastUploadAt_ < kFreshKeysPeriod) co_return;
  // Set before the upload starts, so that a second call arriving during the wait returns at once.
  // The handler below resets it on failure; otherwise a failed upload would block new attempts for
  // the whole period.
  lastUploadAt_ = now;
  try {
    auto t = uploadDeviceKeys(false);
    co_await platform::guarded(life_, std::move(t));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    lastUploadAt_.reset();
    trace(std::string("ensureMyKeysFresh failed: ") + e.what());
  }
}

// Returns the partner's bundles newest first, from the cache while the entry is younger than
// kBundleCacheAge and fresh is false. Empty answers are cached too, which is why
// fetchPartnerBundlesAskingWhenNone exists for callers that must not act on an old "no keys".
Task<std::vector<json>> E2eAccountService::fetchPartnerBundles(std::string userId, bool fresh) {
  followAccount();
  const auto now = platform::clock().steadyNow();
  if (auto it = bundleCache_.find(userId);
      !fresh && it != bundleCache_.end() && now - it->second.fetchedAt < kBundleCacheAge)
    co_return it->second.bundles;
  auto t = getJson("/api/e2e/keys/" + platform::http::pathSegment(userId));
  const json res = co_await platform::guarded(life_, std::move(t));
  const json list = res.is_object() && res.contains("bundles") ? res["bundles"] : json::array();
  auto bundles = e2eProcessPartnerBundles(list);
  // Identities are only added here, so a key the partner has since replaced stays known until the
  // account changes. Keys that cannot be normalized are skipped, though their bundle is still
  // returned.
  auto& known = knownPartnerIdentities_[userId];
  for (const auto& b : bundles)
    if (auto n = normalizeX25519PublicKeyB64OrNone(b.contains("identityPublicKey") && b["identityPublicKey"].is_string()
                                      ? std::optional<std::string>(b["identityPublicKey"].get<std::string>())
                                      : std::nullopt))
      known.insert(*n);
  bundleCache_[userId] = {bundles, platform::clock().steadyNow(), platform::clock().wallNow()};
  co_return bundles;
}

Task<bool> E2eAccountService::partnerHasKeys(std::string userId) {
  auto t = fetchPartnerBundles(userId);
  auto bundles = co_await platform::guarded(life_, std::move(t));
  co_return !bundles.empty();
}

Task<std::vector<json>> E2eAccountService::fetchPartnerBundlesAskingWhenNone(std::string userId) {
  // "No keys" may be older than the partner's publish (a chat opened before the partner signed
  // in): only a fresh answer of the server says so.
  followAccount();
  const auto cached = bundleCache_.find(userId);
  // Only a missing or empty entry forces a request. An entry with bundles still goes through the
  // age check in fetchPartnerBundles.
  const bool fresh = cached == bundleCache_.end() || cached->second.bundles.empty();
  auto t = fetchPartnerBundles(userId, fresh);
  co_return co_await platform::guarded(life_, std::move(t));
}

// ---- sessions ----

Task<void> E2eAccountService::deriveSessionForIdentity(std::string conversationId, std::string identity) {
  // The own identity first: without it (a locked keyring) the stored session stays as it is.
  auto idTask = keys_.ensureIdentityKeys();
  const auto own = co_await platform::guarded(life_, std::move(idTask));
  // Key and partner identity belong together, so the old pair is cleared before either half of the
  // new one is written.
  auto clear = keys_.clearSession(conversationId);
  co_await platform::guarded(life_, std::move(clear));
  const std::string normalized = normalizeX25519PublicKeyB64(identity);
  // X25519 gives both sides the same secret from their own private and the other's public key, so
  // no key has to be exchanged in a message. The same two identities always lead to the same
  // secret, and deriving again for an unchanged partner keeps earlier messages readable.
  const Bytes secret = e2ecrypto::x25519SharedSecret(own.identity.privateKey, e2ecrypto::base64Decode(normalized));
  auto save = keys_.saveSessionKey(conversationId, secret);
  co_await platform::guarded(life_, std::move(save));
  // Written after the key, because ensureSessionUnlocked reads this identity as proof that the
  // stored key was made for it. Saved first, it could vouch for a key that was never written.
  auto savePartner = keys_.savePartnerIdentity(conversationId, normalized);
  co_await platform::guarded(life_, std::move(savePartner));
}

// Makes the stored session match the partner's newest published identity. It takes no gate itself:
// the send path calls it from a job already running in the conversation's gate, and entering the
// same gate again from there could wait on itself.
Task<void> E2eAccountService::ensureSessionUnlocked(std::string conversationId, std::string partnerUserId, bool force,
                                                  bool askWhenNone) {
  auto fetch = askWhenNone ? fetchPartnerBundlesAskingWhenNone(partnerUserId) : fetchPartnerBundles(partnerUserId);
  const auto bundles = co_await platform::guarded(life_, std::move(fetch));
  if (bundles.empty()) throw E2ePartnerKeysMissing();
  // Must come before the session is derived. It reads the partner identity stored so far to notice
  // a change, and deriveSessionForIdentity overwrites that value.
  auto note = notePublishedIdentities(conversationId, partnerUserId, bundles);
  co_await platform::guarded(life_, std::move(note));
  const std::string newest = normalizeX25519PublicKeyB64(textOf(bundles.front().value("identityPublicKey", json())));
  if (!force) {
    auto k = keys_.loadSessionKey(conversationId);
    const auto key = co_await platform::guarded(life_, std::move(k));
    auto p = keys_.loadPartnerIdentity(conversationId);
    const auto partner = co_await platform::guarded(life_, std::move(p));
    // The stored session is reused only when a key exists and it was made for the newest identity.
    // A missing key or a changed partner leads to a new derivation.
    if (key && normalizeX25519PublicKeyB64OrNone(partner) == newest) co_return;
  }
  auto d = deriveSessionForIdentity(conversationId, newest);
  co_await platform::guarded(life_, std::move(d));
}

// Builds the sealed envelope and returns it without the plain payload. The steps depend on each
// other: the own keys are published so the partner can derive the same secret, then the session is
// renewed, and only after that are the key and partner identity read from storage.
Task<ordered_json> E2eAccountService::encryptEnvelope(std::string conversationId, std::string partnerUserId,
                                                      ordered_json payload) {
  auto publish = ensureKeysPublishedForSend(true);
  co_await platform::guarded(life_, std::move(publish));
  auto ensure = ensureSessionUnlocked(conversationId, partnerUserId, true, true);
  co_await platform::guarded(life_, std::move(ensure));
  auto idTask = keys_.ensureIdentityKeys();
  const auto own = co_await platform::guarded(life_, std::move(idTask));
  const std::string ownPub = e2ecrypto::base64Encode(own.publicKey);
  auto p = keys_.loadPartnerIdentity(conversationId);
  const auto partner = co_await platform::guarded(life_, std::move(p));
  const std::string inner = E2eMessagePayload::encode(payload);
  auto s = keys_.sessionSecret(conversationId);
  const Bytes key = co_await platform::guarded(life_, std::move(s));
  // The session key stays the same from message to message and serves both directions, so each
  // envelope needs a fresh nonce. Using one twice under the same key would break AES-GCM's secrecy
  // and its protection against tampering.
  const Bytes nonce = e2ecrypto::randomBytes(e2ecrypto::kNonceBytes);
  // Kept before the envelope leaves, so it is known when the server sends it back.
  auto keep = rememberOwnNonce(conversationId, e2ecrypto::base64Encode(nonce));
  co_await platform::guarded(life_, std::move(keep));
  const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
  ordered_json header = {{"v", 1}, {"nonce", e2ecrypto::base64Encode(nonce)}, {"senderIdentity", ownPub}};
  // Names the identity the message was sealed for, which noteOpened later compares with the one
  // that opened it. The field is left out when no partner identity is stored.
  if (partner) header["partnerIdentity"] = *partner;
  trace("envelope " + conversationId + " sender=" + e2eDebugPubHint(ownPub) + " partner=" + e2eDebugPubHint(partner));
  co_return ordered_json{{"encrypted", true}, {"ciphertext", e2ecrypto::base64Encode(sealed)}, {"e2eHeader", header}};
}

Task<ordered_json> E2eAccountService::wrapOutgoingPayload(std::string conversationId, std::string peerUserId,
                                                          ordered_json payload) {
  followAccount();
  // The gate outlives every service: a job it starts after this one's shutdown never reaches into
  // the container that went with it (its caller, guarded by the same life, is dropped meanwhile).
  auto job = [this, alive = life_.lifetime(), conversationId, peerUserId, payload]() {
    if (alive.expired()) return platform::readyTask(ordered_json{});
    return encryptEnvelope(conversationId, peerUserId, payload);
  };
  auto t = e2eConvGateFor(conversationId).run(std::move(job));
  const ordered_json envelope = co_await platform::guarded(life_, std::move(t));
  // The job sealed its own copy of the payload, so the original is still here to be merged with
  // the envelope.
  co_return mergeE2eOutgoingPayload(payload, envelope);
}

Task<ordered_json> E2eAccountService::wrapOutgoingPayloadOrFallback(std::string conversationId,
                                                                    std::string peerUserId, ordered_json payload) {
  try {
    auto t = wrapOutgoingPayload(conversationId, peerUserId, payload);
    co_return co_await platform::guarded(life_, std::move(t));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    trace("wrap failed for " + conversationId + ": " + e.what());
    co_return payload;
  }
}

// Takes over an identity from its seed and makes it the account's. If the import throws, none of
// the later steps run. If only the upload throws, the new identity is already in place on this
// device and the caller learns that publishing failed.
Task<void> E2eAccountService::importIdentityFromTransfer(Bytes seed) {
  auto imp = keys_.importIdentity(std::move(seed));
  co_await platform::guarded(life_, std::move(imp));
  // What no key of the old identity opened may open under the new one.
  forgetDecryptFailures({});
  // The journal's key follows the identity, whatever the publish below does.
  notifyJournalIdentityChanged(container_);
  platform::state::notifierOf(container_, e2eKeyNicknameStatusProvider).clearSnooze();
  auto up = uploadDeviceKeys(true);
  co_await platform::guarded(life_, std::move(up));
}

Task<Bytes> E2eAccountService::exportIdentitySeed() {
  // Only the account's published identity leaves the device: a device that has none, or another
  // one, would hand on or back up a key that no other device of the account uses, and one made
  // here for the purpose would then replace the account's identity on the receiving device.
  auto r = refreshKeyNicknameStatus();
  // The returned flag is not used: it is also true for an account that has published nothing, and
  // exporting must be refused then. The status written by the call tells the two cases apart.
  co_await platform::guarded(life_, std::move(r));
  const auto status = container_.read(e2eKeyNicknameStatusProvider);
  if (!status.compared || !status.accountPublished || status.mismatch)
    throw StateError("This device does not hold the account's published encryption key");
  auto t = keys_.exportIdentitySeed();
  co_return co_await platform::guarded(life_, std::move(t));
}

// Returns the seed without the comparison made by exportIdentitySeed, so it may belong to an
// identity the account does not publish. Use exportIdentitySeed for anything that leaves the
// device.
Task<Bytes> E2eAccountService::localIdentitySeed() {
  auto t = keys_.exportIdentitySeed();
  co_return co_await platform::guarded(life_, std::move(t));
}

// Computes the number from the own key and the partner's newest published one, the same bundle
// that ensureSessionUnlocked uses. It gives no value when the partner has no bundles or the newest
// one has no text key.
Task<std::optional<std::string>> E2eAccountService::safetyNumberFor(std::string partnerUserId) {
  auto f = fetchPartnerBundles(partnerUserId);
  const auto bundles = co_await platform::guarded(life_, std::move(f));
  if (bundles.empty() || !bundles.front().contains("identityPublicKey") || !bundles.front()["identityPublicKey"].is_string())
    co_return std::nullopt;
  const Bytes partnerKey =
      normalizeX25519PublicKeyBytes(e2ecrypto::base64Decode(bundles.front()["identityPublicKey"].get<std::string>()));
  auto idTask = keys_.ensureIdentityKeys();
  const auto own = co_await platform::guarded(life_, std::move(idTask));
  // Both people mix in the same value, so both devices show the same number.
  auto c = E2eSafetyNumber::compute(own.publicKey, partnerKey, E2eSafetyNumber::contextFor(meId(), partnerUserId));
  co_return co_await platform::guarded(life_, std::move(c));
}

// Builds a list preview from one message in the local database, opening it first if it is sealed.
// No value means there is nothing fit to show: the conversation is unknown or not encrypted, no
// database or message is there, or the text is empty or still an encrypted placeholder.
Task<std::optional<std::string>> E2eAccountService::localListPreview(std::string conversationId) {
  const auto conv = container_.read(conversationByIdProvider(conversationId));
  if (!conv || !conv->e2eEnabled) co_return std::nullopt;
  auto db = container_.read(localDbProvider);
  if (!db) co_return std::nullopt;
  auto load = db->loadMessages(conversationId, 1);
  const auto rows = co_await platform::guarded(life_, std::move(load));
  if (rows.empty()) co_return std::nullopt;
  Message m = Message::fromJson(rows.front());
  // Checked before decrypting, so a deleted message costs no key work and cannot show its former
  // text.
  if (m.deleted) co_return std::string("Message deleted");
  if (m.encrypted) {
    auto d = decryptIncoming(m, conversationId);
    m = co_await platform::guarded(life_, std::move(d));
  }
  const std::string preview = messageListPreview(m);
  if (preview.empty() || isEncryptedReplyPreviewPlaceholder(preview)) co_return std::nullopt;
  co_return preview;
}

}  // namespace vantrel
