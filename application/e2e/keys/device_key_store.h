#pragma once
// The key material of end-to-end encryption on this installation, kept as text in the secure
// credential store: the account-wide X25519 identity, the device id, and per conversation the
// session key with the partner identity it was derived from (cached in memory).
//
//   DeviceKeyStore keys(appSecureStorage());
//   auto id = co_await keys.ensureIdentityKeys();        // created on first use, once
//   co_await keys.saveSessionKey(conversationId, key);
//
// Every comparison of public keys goes through normalizeX25519PublicKeyB64. Main-thread only.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "platform/async/guarded.h"
#include "platform/async/single_flight.h"
#include "platform/async/task.h"

namespace vantrel {

class AppSecureStorage;

inline constexpr const char* kE2eIdentityPrivateKey = "e2e_identity_private";
inline constexpr const char* kE2eIdentityPublicKey = "e2e_identity_public";
inline constexpr const char* kE2eLastUploadedIdentityKey = "e2e_last_uploaded_identity_pub";
inline constexpr const char* kE2eDeviceIdKey = "e2e_device_id";
inline constexpr const char* kE2eSessionPrefix = "e2e_session_";
inline constexpr const char* kE2ePartnerIdentityPrefix = "e2e_partner_identity_";

struct E2eIdentityRecord {
  e2ecrypto::X25519KeyPair identity;
  e2ecrypto::Bytes publicKey;  // "public": 32 bytes
};

class DeviceKeyStore {
 public:
  explicit DeviceKeyStore(AppSecureStorage& storage) : storage_(storage) {}
  DeviceKeyStore(const DeviceKeyStore&) = delete;
  DeviceKeyStore& operator=(const DeviceKeyStore&) = delete;

  // Concurrent first calls share one creation, so one identity is ever written. While the
  // keyring does not answer (locked, absent, a write it refused) it fails with
  // KeyringUnavailable and creates nothing; so do deviceId and everything built on them.
  platform::Task<E2eIdentityRecord> ensureIdentityKeys();
  platform::Task<e2ecrypto::Bytes> exportIdentitySeed();
  // std::invalid_argument "Identity seed must be 32 bytes" before anything is written;
  // KeyringUnavailable while the store is memory-only.
  platform::Task<void> importIdentity(e2ecrypto::Bytes seed);
  platform::Task<bool> reconcileLocalIdentity();
  // Base64url with padding of 16 random bytes, created once (concurrent first calls share it).
  platform::Task<std::string> deviceId();
  // deviceId, identityPublicKey, signedPreKey, signedPreKeyId, signedPreKeySignature, oneTimePreKeys.
  platform::Task<nlohmann::ordered_json> buildUploadBundle();

  platform::Task<void> saveLastUploadedIdentity(std::string publicKeyB64);
  platform::Task<std::optional<std::string>> loadLastUploadedIdentity();

  platform::Task<void> saveSessionKey(std::string conversationId, e2ecrypto::Bytes key);
  platform::Task<std::optional<e2ecrypto::Bytes>> loadSessionKey(std::string conversationId);
  // StateError "No E2E session for <id>" without a session.
  platform::Task<e2ecrypto::Bytes> sessionSecret(std::string conversationId);
  platform::Task<void> savePartnerIdentity(std::string conversationId, std::string publicKeyB64);
  platform::Task<std::optional<std::string>> loadPartnerIdentity(std::string conversationId);
  platform::Task<void> clearSession(std::string conversationId);
  platform::Task<void> clearSessions();

 private:
  platform::Task<E2eIdentityRecord> ensureIdentityKeysNow();
  platform::Task<std::string> deviceIdNow();
  void requireKeyring(const char* key) const;

  AppSecureStorage& storage_;
  std::map<std::string, e2ecrypto::Bytes> sessionKeys_;
  std::map<std::string, std::string> partnerIdentities_;
  platform::SingleFlight<E2eIdentityRecord> identityFlight_;
  platform::SingleFlight<std::string> deviceIdFlight_;
  // Every keyring wait goes through it: the account service that holds this store goes with the
  // container, and a read answered after that must not run on into the freed store.
  platform::Lifetime life_;
};

}  // namespace vantrel
