/*
 * Keeps the device's X25519 identity, its device id and the per-conversation keys in secure
 * storage. The stored seed is the authority for the identity: the public key is derived from it,
 * and the stored public copy is only compared and rewritten. Identity and device id are created on
 * first need, and only when the keyring answers. Session keys and partner identities also sit in
 * two memory maps, which saves and loads fill and the clear methods empty. Importing an identity,
 * or repairing its public copy through reconcileLocalIdentity, drops all sessions.
 */
#include "application/e2e/keys/device_key_store.h"

#include <stdexcept>
#include <vector>

#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/guarded.h"

namespace vantrel {

using e2ecrypto::Bytes;
using nlohmann::ordered_json;
using platform::Task;

Task<E2eIdentityRecord> DeviceKeyStore::ensureIdentityKeys() {
  auto job = [this] { return ensureIdentityKeysNow(); };
  co_return co_await identityFlight_.run(std::move(job));
}

// Used after a read, to trust a "nothing stored" answer, and again after writing a new value, to
// be sure it was kept.
void DeviceKeyStore::requireKeyring(const char* key) const {
  if (!storage_.keyringAnswers(key)) throw KeyringUnavailable();
}

// Has three outcomes. With no seed, a pair is generated and both halves are written; with a seed
// and a matching public copy, nothing is written; with a seed and a missing, unreadable or
// different copy, only the public half is rewritten.
Task<E2eIdentityRecord> DeviceKeyStore::ensureIdentityKeysNow() {
  auto readSeed = storage_.read(kE2eIdentityPrivateKey);
  const auto stored = co_await platform::guarded(life_, std::move(readSeed));
  // Without the keyring's answer "nothing" may be a stored identity that cannot be read, and a
  // seed held in memory only dies with this run: neither may be used, published or replaced.
  requireKeyring(kE2eIdentityPrivateKey);
  e2ecrypto::X25519KeyPair pair;
  if (!stored) {
    pair = e2ecrypto::x25519Generate();
    // The seed is written before the public key: if the run ends between the two writes, the next
    // call finds the seed and rebuilds the public half from it.
    auto w = storage_.write(kE2eIdentityPrivateKey, e2ecrypto::base64Encode(pair.privateKey));
    co_await platform::guarded(life_, std::move(w));
    requireKeyring(kE2eIdentityPrivateKey);
  } else {
    // A stored seed that is not base64 or not 32 bytes throws here. It is not replaced, as a new
    // seed would silently change the device's identity.
    pair = e2ecrypto::x25519FromSeed(e2ecrypto::base64Decode(*stored));
    auto readPub = storage_.read(kE2eIdentityPublicKey);
    const auto pub = co_await platform::guarded(life_, std::move(readPub));
    const std::string derived = e2ecrypto::base64Encode(pair.publicKey);
    bool same = false;
    if (pub) {
      try {
        // A stored copy that cannot be normalised leaves same false and is overwritten below.
        same = normalizeX25519PublicKeyB64(*pub) == derived;
      } catch (const std::exception&) {
      }
    }
    if (same) co_return E2eIdentityRecord{pair, pair.publicKey};
  }
  auto w = storage_.write(kE2eIdentityPublicKey, e2ecrypto::base64Encode(pair.publicKey));
  co_await platform::guarded(life_, std::move(w));
  co_return E2eIdentityRecord{pair, pair.publicKey};
}

// Creates the identity if there is none yet, so an export can write to storage. The result is the
// raw private key.
Task<Bytes> DeviceKeyStore::exportIdentitySeed() {
  auto t = ensureIdentityKeys();
  auto record = co_await platform::guarded(life_, std::move(t));
  co_return record.identity.privateKey;
}

Task<void> DeviceKeyStore::importIdentity(Bytes seed) {
  if (seed.size() != 32) throw std::invalid_argument("Identity seed must be 32 bytes");
  // An import the keyring cannot keep would be gone at the next start.
  if (storage_.isMemoryOnly()) throw KeyringUnavailable();
  // The pair is derived before the first write, so a failure here leaves the stored identity as it
  // was.
  const auto pair = e2ecrypto::x25519FromSeed(seed);
  auto w1 = storage_.write(kE2eIdentityPrivateKey, e2ecrypto::base64Encode(pair.privateKey));
  co_await platform::guarded(life_, std::move(w1));
  auto w2 = storage_.write(kE2eIdentityPublicKey, e2ecrypto::base64Encode(pair.publicKey));
  co_await platform::guarded(life_, std::move(w2));
  // Comes last, once the new identity is stored: session keys and partner identities saved under
  // the former one must not be used with it.
  auto c = clearSessions();
  co_await platform::guarded(life_, std::move(c));
}

// Returns true only when the public copy was rewritten and the sessions were cleared; no seed, or
// a matching copy, gives false. ensureIdentityKeys repairs the same mismatch without clearing
// sessions, and after it this method finds a match, so the order of the two matters.
Task<bool> DeviceKeyStore::reconcileLocalIdentity() {
  auto readSeed = storage_.read(kE2eIdentityPrivateKey);
  const auto stored = co_await platform::guarded(life_, std::move(readSeed));
  if (!stored) co_return false;
  const auto pair = e2ecrypto::x25519FromSeed(e2ecrypto::base64Decode(*stored));
  const std::string derived = e2ecrypto::base64Encode(pair.publicKey);
  auto readPub = storage_.read(kE2eIdentityPublicKey);
  const auto pub = co_await platform::guarded(life_, std::move(readPub));
  if (pub) {
    try {
      if (normalizeX25519PublicKeyB64(*pub) == derived) co_return false;
    } catch (const std::exception&) {
    }
  }
  auto w = storage_.write(kE2eIdentityPublicKey, derived);
  co_await platform::guarded(life_, std::move(w));
  auto c = clearSessions();
  co_await platform::guarded(life_, std::move(c));
  co_return true;
}

Task<std::string> DeviceKeyStore::deviceId() {
  auto job = [this] { return deviceIdNow(); };
  co_return co_await deviceIdFlight_.run(std::move(job));
}

Task<std::string> DeviceKeyStore::deviceIdNow() {
  auto r = storage_.read(kE2eDeviceIdKey);
  auto stored = co_await platform::guarded(life_, std::move(r));
  // Without this check an id that merely cannot be read would be taken for a missing one, and the
  // device would get a second id.
  requireKeyring(kE2eDeviceIdKey);
  if (stored) co_return *stored;
  // 16 random bytes become 24 characters of padded base64.
  const std::string id = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(16));
  auto w = storage_.write(kE2eDeviceIdKey, id);
  co_await platform::guarded(life_, std::move(w));
  // The new id is handed out only if the keyring kept it; otherwise the next start would produce
  // another.
  requireKeyring(kE2eDeviceIdKey);
  co_return id;
}

// Both awaits can create what is missing, so a first call also sets up the device id and the
// identity. KeyringUnavailable from either ends the call before a bundle exists. ordered_json
// keeps the fields in the order they are set.
Task<ordered_json> DeviceKeyStore::buildUploadBundle() {
  auto idTask = deviceId();
  const std::string device = co_await platform::guarded(life_, std::move(idTask));
  auto keysTask = ensureIdentityKeys();
  const auto record = co_await platform::guarded(life_, std::move(keysTask));
  // A fresh pre-key per bundle; its private half is never kept.
  const auto preKey = e2ecrypto::x25519Generate();
  const std::string pre = e2ecrypto::base64Encode(preKey.publicKey);
  ordered_json bundle;
  bundle["deviceId"] = device;
  bundle["identityPublicKey"] = e2ecrypto::base64Encode(record.publicKey);
  bundle["signedPreKey"] = pre;
  bundle["signedPreKeyId"] = 1;
  bundle["signedPreKeySignature"] = pre;
  bundle["oneTimePreKeys"] = ordered_json::array();
  co_return bundle;
}

Task<void> DeviceKeyStore::saveLastUploadedIdentity(std::string publicKeyB64) {
  auto w = storage_.write(kE2eLastUploadedIdentityKey, std::move(publicKeyB64));
  co_await platform::guarded(life_, std::move(w));
}

Task<std::optional<std::string>> DeviceKeyStore::loadLastUploadedIdentity() {
  auto r = storage_.read(kE2eLastUploadedIdentityKey);
  co_return co_await platform::guarded(life_, std::move(r));
}

Task<void> DeviceKeyStore::saveSessionKey(std::string conversationId, Bytes key) {
  // Memory is updated before the await, so a load during the write already gets the new key. If
  // the write throws, the key still serves from memory until it is cleared.
  sessionKeys_[conversationId] = key;
  auto w = storage_.write(kE2eSessionPrefix + conversationId, e2ecrypto::base64Encode(key));
  co_await platform::guarded(life_, std::move(w));
}

// Looks in memory first, then in storage. A miss is not remembered, so the next call asks storage
// again.
Task<std::optional<Bytes>> DeviceKeyStore::loadSessionKey(std::string conversationId) {
  if (auto it = sessionKeys_.find(conversationId); it != sessionKeys_.end()) co_return it->second;
  auto r = storage_.read(kE2eSessionPrefix + conversationId);
  const auto stored = co_await platform::guarded(life_, std::move(r));
  if (!stored) co_return std::nullopt;
  // Decoded before it is cached: damaged text throws FormatError and leaves the map unchanged.
  Bytes key = e2ecrypto::base64Decode(*stored);
  sessionKeys_[conversationId] = key;
  co_return key;
}

// For callers that cannot go on without a key: an absent session becomes a StateError instead of
// nullopt.
Task<Bytes> DeviceKeyStore::sessionSecret(std::string conversationId) {
  auto t = loadSessionKey(conversationId);
  auto key = co_await platform::guarded(life_, std::move(t));
  if (!key) throw StateError("No E2E session for " + conversationId);
  co_return *key;
}

Task<void> DeviceKeyStore::savePartnerIdentity(std::string conversationId, std::string publicKeyB64) {
  // The map takes its copy before the string is moved into the write; in the other order it would
  // store a moved-from string.
  partnerIdentities_[conversationId] = publicKeyB64;
  auto w = storage_.write(kE2ePartnerIdentityPrefix + conversationId, std::move(publicKeyB64));
  co_await platform::guarded(life_, std::move(w));
}

Task<std::optional<std::string>> DeviceKeyStore::loadPartnerIdentity(std::string conversationId) {
  if (auto it = partnerIdentities_.find(conversationId); it != partnerIdentities_.end()) co_return it->second;
  auto r = storage_.read(kE2ePartnerIdentityPrefix + conversationId);
  auto stored = co_await platform::guarded(life_, std::move(r));
  if (stored) partnerIdentities_[conversationId] = *stored;
  co_return stored;
}

// Both maps are emptied before the first await, so the old values are no longer served from memory
// while the deletes run.
Task<void> DeviceKeyStore::clearSession(std::string conversationId) {
  sessionKeys_.erase(conversationId);
  partnerIdentities_.erase(conversationId);
  auto d1 = storage_.deleteKey(kE2eSessionPrefix + conversationId);
  co_await platform::guarded(life_, std::move(d1));
  auto d2 = storage_.deleteKey(kE2ePartnerIdentityPrefix + conversationId);
  co_await platform::guarded(life_, std::move(d2));
}

Task<void> DeviceKeyStore::clearSessions() {
  sessionKeys_.clear();
  partnerIdentities_.clear();
  // The maps hold only the conversations used in this run, so the entries to delete are found by
  // scanning storage itself.
  auto all = storage_.readAll();
  const auto entries = co_await platform::guarded(life_, std::move(all));
  for (const auto& [key, value] : entries) {
    // rfind with position 0 can match only at the start of the key, which makes it a prefix test.
    // Keys with neither prefix are left alone.
    if (key.rfind(kE2eSessionPrefix, 0) == 0 || key.rfind(kE2ePartnerIdentityPrefix, 0) == 0) {
      auto d = storage_.deleteKey(key);
      co_await platform::guarded(life_, std::move(d));
    }
  }
}

}  // namespace vantrel
