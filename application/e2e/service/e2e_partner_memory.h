#pragma once
// What this device keeps of a direct chat's partner keys across restarts: every identity the
// partner published to it, the identity the user accepted for the chat, and a change of the
// published identity that the user has not looked at yet. Beside it, the nonces of this account's
// own envelopes, by which a message of the partner that is really one of ours is told apart.
// Both live in the local database's sealed snapshots (E2eAccountService loads and writes them).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace vantrel {

struct E2ePartnerRecord {
  std::string partnerUserId;
  std::vector<std::string> identities;  // normalised, in the order first seen
  std::optional<std::string> accepted;
  // Set together: the published identity moved from the accepted one and the user has not
  // looked at the new one yet.
  std::optional<std::string> changedFrom;
  std::optional<std::string> changedTo;

  bool pending() const { return changedTo.has_value(); }
  bool knows(const std::string& normalizedIdentity) const;
  nlohmann::json toJson() const;
  // Unknown or malformed fields are left out; never throws.
  static E2ePartnerRecord fromJson(const nlohmann::json& j);
};

// Folds the partner's published identities (normalised, newest first) into the record. The first
// accepted identity is the one the chat's session was derived from (`storedIdentity`), or else
// the newest published one. A newest identity other than the accepted one is a pending change.
// True when the record changed.
bool e2eNotePublishedIdentities(E2ePartnerRecord& record, const std::string& partnerUserId,
                                const std::vector<std::string>& newestFirst,
                                const std::optional<std::string>& storedIdentity);
// The user looked at the new key (the safety number) or dismissed the notice. True when a change
// was pending.
bool e2eAcceptIdentityChange(E2ePartnerRecord& record);

// The header's nonce as the base64 of its bytes, whatever form it came in (text in either
// alphabet or a list of byte values); none when it has no usable nonce.
std::optional<std::string> e2eCanonicalHeaderNonce(const nlohmann::json& header);

// Snapshot keys of the local database, per signed-in account and conversation.
std::string e2ePartnerRecordKey(const std::string& accountId, const std::string& conversationId);
std::string e2eOwnNoncesKey(const std::string& accountId, const std::string& conversationId);
// Their key families ("e2e_partner_keys:", "e2e_own_nonces:"): a sign-out and the storage
// screen's wipe keep them, as the keyring keeps the session keys, so history that comes back
// from the server opens under the partner's earlier keys too.
std::vector<std::string> e2eKeptSnapshotFamilies();

// The conversations whose partner's published identity changed and was not looked at yet: the
// chat shows the notice and keeps its lock badge off.
struct E2eIdentityChange {
  std::string partnerUserId;
  std::optional<std::string> from;
  std::string to;
  bool operator==(const E2eIdentityChange&) const = default;
};
class E2eIdentityChangeNotifier
    : public platform::state::Notifier<std::map<std::string, E2eIdentityChange>> {
 public:
  std::map<std::string, E2eIdentityChange> build() override { return {}; }
  void show(const std::string& conversationId, const E2ePartnerRecord& record);
};
extern const platform::state::NotifierProvider<E2eIdentityChangeNotifier> e2eIdentityChangeProvider;

}  // namespace vantrel
