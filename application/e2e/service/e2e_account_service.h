#pragma once
// The end-to-end service of the signed-in account: publishes this device's keys, fetches and
// caches partner bundles (300 s), derives conversation sessions, seals outgoing payloads into
// the envelope and opens incoming ones (the AES work on a worker), remembers messages that can
// never be opened, switches a conversation's encryption and gives the safety number. Installed
// in `e2eServiceProvider` by the e2e feature; the chat core reaches it only through E2eService.
//
// Incoming messages open only under the partner's identities this device accepts: the ones the
// partner published (current or cached bundles, or kept from earlier runs) and the identity
// stored for the conversation. The key a header names (the partner's `senderIdentity`, or the
// `partnerIdentity` of an own message) is taken only when it is one of them; anything else is
// refused like a wrong key (and raises the key-mismatch warning). A partner's message that is one
// of this account's own envelopes sent back is refused. A change of the partner's published
// identity waits to be looked at.
#include <memory>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/e2e_service.h"
#include "application/e2e/keys/device_key_store.h"
#include "application/e2e/keys/key_nickname.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "platform/async/guarded.h"
#include "platform/async/single_flight.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class AppSecureStorage;
class ApiClient;
class LocalDb;

struct E2ePublishedIdentity {
  std::optional<std::string> deviceId;
  std::optional<std::string> nickname;
  std::optional<std::string> publicKey;
  bool published = false;
};

bool e2eMayPublishAccountKeys(const std::optional<std::string>& accountNickname,
                              const std::optional<std::string>& accountPublicKey, const std::string& localNickname,
                              const std::string& localPublicKey, bool published);
bool e2eAccountKeyMismatch(const std::optional<std::string>& accountNickname,
                           const std::optional<std::string>& accountPublicKey, const std::string& localNickname,
                           const std::string& localPublicKey, bool published);
// One bundle per deviceId (the greatest updatedAt in text order wins, the first on a tie),
// newest first.
std::vector<nlohmann::json> e2eProcessPartnerBundles(const nlohmann::json& bundles);
// Whether a toggle failure is worth another attempt.
bool isRetryableE2eToggleError(std::exception_ptr error);

class E2eAccountService : public E2eService {
 public:
  static constexpr std::chrono::seconds kBundleCacheAge{300};
  static constexpr std::chrono::minutes kFreshKeysPeriod{10};
  // A burst of encrypted sends publishes once: a forced publish within this time of the last
  // successful upload of the same identity is skipped.
  static constexpr std::chrono::seconds kForcedPublishReuse{60};
  // A partner without keys is asked again after this long (sooner only when the chat opens).
  static constexpr std::chrono::seconds kNoKeysRetry{60};

  struct Options {
    AppSecureStorage* storage = nullptr;                         // none: the session's store
    std::function<platform::Task<void>()> ensureRealtimeOnline;  // none: the session's
    std::function<platform::Task<void>()> flushOutbox;           // none: the outbox service
  };

  explicit E2eAccountService(platform::state::ProviderContainer& container);
  E2eAccountService(platform::state::ProviderContainer& container, Options options);
  E2eAccountService(const E2eAccountService&) = delete;
  E2eAccountService& operator=(const E2eAccountService&) = delete;

  // The chat seams.
  platform::Task<void> prefetchPermanentDecryptFailures(std::string conversationId) override;
  platform::Task<void> hydratePermanentDecryptFailures(std::string conversationId,
                                                       std::vector<Message> messages) override;
  platform::Task<void> maybeAutoEnableE2e(std::string conversationId,
                                          E2eAutoEnableTrigger trigger = E2eAutoEnableTrigger::send) override;
  platform::Task<void> syncE2eForConversation(std::string conversationId) override;
  platform::Task<Message> decryptIncoming(Message message, std::string conversationId) override;
  bool shouldSkipDecryptRetry(const std::string& messageId) const override;
  platform::Task<void> ensureKeysPublishedForSend() override { return ensureKeysPublishedForSend(false); }
  platform::Task<nlohmann::ordered_json> wrapOutgoingPayloadOrFallback(std::string conversationId,
                                                                       std::string peerUserId,
                                                                       nlohmann::ordered_json payload) override;

  // Keys.
  platform::Task<void> uploadDeviceKeys(bool allowIdentityReplace = false);
  platform::Task<bool> refreshKeyNicknameStatus();
  platform::Task<E2ePublishedIdentity> fetchPublishedIdentity();
  platform::Task<void> ensureKeysPublishedForSend(bool force);
  platform::Task<void> ensureMyKeysFresh();
  // The partner's bundles, from the 300 s cache unless `fresh` asks the server again.
  platform::Task<std::vector<nlohmann::json>> fetchPartnerBundles(std::string userId, bool fresh = false);
  platform::Task<bool> partnerHasKeys(std::string userId);
  // The partner's bundles; a cached empty answer is not believed and the server is asked.
  platform::Task<std::vector<nlohmann::json>> fetchPartnerBundlesAskingWhenNone(std::string userId);

  // Messages.
  platform::Task<nlohmann::ordered_json> wrapOutgoingPayload(std::string conversationId, std::string peerUserId,
                                                             nlohmann::ordered_json payload);
  void markPermanentDecryptFailure(const std::string& conversationId, const std::string& messageId);

  // Conversations and identity.
  platform::Task<void> enableE2e(std::string conversationId);
  platform::Task<void> disableE2e(std::string conversationId);
  platform::Task<void> onConversationE2eToggled(std::string conversationId, bool enabled);
  // Stores the seed as this device's identity, drops the sessions and the journal key, then
  // publishes (allowed to replace the account's identity); a publish failure is thrown after the
  // new identity was stored.
  platform::Task<void> importIdentityFromTransfer(e2ecrypto::Bytes seed);
  // The account's published identity seed; StateError when the refreshed status is not
  // determined, not published or a mismatch. Never creates an identity to hand on.
  platform::Task<e2ecrypto::Bytes> exportIdentitySeed();
  // This device's identity seed for keys derived on the device (the journal's), without the
  // published check: it never leaves the device, and works offline.
  platform::Task<e2ecrypto::Bytes> localIdentitySeed();
  platform::Task<std::optional<std::string>> safetyNumberFor(std::string partnerUserId);
  // The user looked at the partner's safety number or dismissed the notice that it changed: the
  // partner's newest published identity becomes the chat's accepted one.
  platform::Task<void> safetyNumberLookedAt(std::string conversationId, std::string partnerUserId);
  platform::Task<void> acknowledgeIdentityChange(std::string conversationId);
  platform::Task<std::optional<std::string>> localListPreview(std::string conversationId) override;

  DeviceKeyStore& keys() { return keys_; }
  std::weak_ptr<void> lifetime() const { return life_.lifetime(); }
  // Its container goes away: every step waiting inside the service is dropped.
  void shutdown() override { life_.token = std::make_shared<int>(0); }

 private:
  struct BundleCacheEntry {
    std::vector<nlohmann::json> bundles;
    std::chrono::steady_clock::time_point fetchedAt;
    std::chrono::system_clock::time_point fetchedWall;  // to compare with a message's time
  };
  struct DecryptCall {
    bool authFailure = false;               // some key was tried and refused by the tag
    std::optional<std::string> unreadable;  // a key opened it, but not to a payload this build reads
  };
  // What the local database keeps of one conversation (e2e_account_memory.cpp).
  struct ConversationMemory {
    bool recordLoaded = false;
    E2ePartnerRecord record;
    bool noncesLoaded = false;
    std::set<std::string> ownNonces;
    // The same nonces in the order they were stored: one stored row each, so a send writes one row.
    std::vector<std::string> nonceOrder;
  };

  std::shared_ptr<ApiClient> api() const;
  std::string meId() const;
  void followAccount();
  void setStatus(E2eKeyNicknameStatus status);
  std::optional<std::string> partnerOf(const std::string& conversationId) const;

  platform::Task<nlohmann::json> getJson(std::string path);
  platform::Task<nlohmann::json> postJson(std::string path, std::optional<nlohmann::json> body);
  platform::Task<void> publishForSendNow(bool force);

  platform::Task<void> deriveSessionForIdentity(std::string conversationId, std::string identity);
  // `askWhenNone`: a cached "no bundles" answer is checked with the server (a sync or a send
  // about to fail); the decrypt retries keep to the cache.
  platform::Task<void> ensureSessionUnlocked(std::string conversationId, std::string partnerUserId, bool force,
                                             bool askWhenNone);
  platform::Task<nlohmann::ordered_json> encryptEnvelope(std::string conversationId, std::string partnerUserId,
                                                         nlohmann::ordered_json payload);
  // e2e_account_incoming.cpp: the partner identities this device accepts in the conversation, the
  // open under one key (on a worker), the key of one identity, and what a failure leaves.
  platform::Task<Message> decryptIncomingUnlocked(Message message, std::string conversationId);
  platform::Task<std::set<std::string>> acceptedPartnerIdentities(std::string conversationId, std::string partnerUserId);
  platform::Task<std::optional<Message>> openWithKey(const Message& message, e2ecrypto::Bytes key, DecryptCall& call);
  e2ecrypto::Bytes keyFor(const E2eIdentityRecord& own, const std::string& partnerIdentity);
  void logDecryptFailure(const std::string& conversationId, const std::string& messageId, const char* reason);
  // The remembered failures of one conversation (all when empty) may open now: the keys they were
  // tried with changed. Open chats are told to try them again.
  void forgetDecryptFailures(const std::string& conversationId);
  platform::Task<void> syncUnlocked(std::string conversationId);

  // The conversation memory, loaded from the local database once per run.
  std::shared_ptr<LocalDb> localDb() const;
  platform::Task<void> loadPartnerRecord(std::string conversationId);
  platform::Task<void> savePartnerRecord(std::string conversationId);
  platform::Task<void> notePublishedIdentities(std::string conversationId, std::string partnerUserId,
                                               std::vector<nlohmann::json> bundles);
  platform::Task<void> loadOwnNonces(std::string conversationId);
  platform::Task<void> rememberOwnNonce(std::string conversationId, std::string nonce);
  // A partner's message that is one of this account's own envelopes sent back.
  platform::Task<bool> isReflectedEnvelope(const Message& message, std::string conversationId);
  // After a message opened: an own envelope's nonce is kept; a header naming another identity
  // than the one that opened it raises the warning.
  platform::Task<void> noteOpened(const Message& message, std::string conversationId, bool own,
                                  std::optional<std::string> openedWith);
  platform::Task<void> autoEnableAttempt(std::string conversationId);
  platform::Task<std::optional<nlohmann::json>> postE2eToggle(std::string path);
  platform::Task<void> mergeToggledConversation(std::optional<nlohmann::json> conv);

  platform::state::ProviderContainer& container_;
  Options options_;
  DeviceKeyStore keys_;
  std::string accountId_;
  std::map<std::string, BundleCacheEntry> bundleCache_;
  // Every identity a partner has published to this client in this run, by user id.
  std::map<std::string, std::set<std::string>> knownPartnerIdentities_;
  std::map<std::string, ConversationMemory> memory_;
  std::optional<std::chrono::steady_clock::time_point> lastUploadAt_;
  std::optional<std::chrono::steady_clock::time_point> lastForcedPublishAt_;
  // Messages no accepted key opens, by id, with their conversation: not tried again until the
  // keys of that conversation (or this device's identity) change.
  std::map<std::string, std::string> permanentFailures_;
  // Failure reasons logged in this run, once per message and reason.
  std::set<std::string> loggedFailures_;
  // Conversation keys derived from this device's identity and a partner identity, by both.
  std::map<std::string, e2ecrypto::Bytes> derivedKeys_;
  platform::Subscription accountWatch_;
  // Automatic enabling: the conversations where it reached a decision (enabled, a bot, no
  // partner, a refusal), and when the others last found the partner without keys.
  std::set<std::string> autoEnableDecided_;
  std::map<std::string, std::chrono::steady_clock::time_point> autoEnableNoKeysAt_;
  std::map<std::string, std::shared_ptr<platform::SingleFlight<void>>> autoEnableFlights_;
  platform::SingleFlight<void> publishFlight_;
  platform::SingleFlight<void> forcedPublishFlight_;
  // The service's liveness, ended early by shutdown(): callers may keep the service alive after
  // its container is gone, and nothing waiting inside it may resume into that container.
  struct Life {
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::weak_ptr<void> lifetime() const { return token; }
  } life_;
};

}  // namespace vantrel
