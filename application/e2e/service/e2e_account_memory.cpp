// E2eAccountService: what it keeps of a conversation across restarts, in the local database's
// sealed snapshots: the partner's identities and the accepted one (e2e_partner_memory.h), and
// the nonces of this account's own envelopes.
#include <glib.h>

#include <algorithm>

#include "application/core/local_db/local_db.h"
#include "application/core/data/state_inputs.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

std::optional<std::string> normalizedText(const json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return normalizeX25519PublicKeyB64OrNone(it->get<std::string>());
}

// Own envelopes stored before their nonces were kept are found among this many stored messages.
constexpr int kNonceSeedLimit = 100000;

}  // namespace

// The session's database, as the chat reads it (none before the session opens one).
std::shared_ptr<LocalDb> E2eAccountService::localDb() const { return container_.read(localDbInputProvider); }

Task<void> E2eAccountService::loadPartnerRecord(std::string conversationId) {
  if (memory_[conversationId].recordLoaded) co_return;
  const std::string me = meId();
  E2ePartnerRecord found;
  if (auto db = localDb()) {
    auto load = db->loadSnapshot(e2ePartnerRecordKey(me, conversationId));
    const auto rows = co_await platform::guarded(life_, std::move(load));
    if (rows && !rows->empty()) found = E2ePartnerRecord::fromJson(rows->front());
  }
  if (meId() != me) co_return;  // another account signed in meanwhile
  // Another step may have loaded it meanwhile; its view is the newer one.
  auto& m = memory_[conversationId];
  if (m.recordLoaded) co_return;
  m.record = std::move(found);
  m.recordLoaded = true;
}

Task<void> E2eAccountService::savePartnerRecord(std::string conversationId) {
  auto db = localDb();
  if (!db) co_return;
  auto save = db->saveSnapshot(e2ePartnerRecordKey(meId(), conversationId), {memory_[conversationId].record.toJson()});
  co_await platform::guarded(life_, std::move(save));
}

Task<void> E2eAccountService::notePublishedIdentities(std::string conversationId, std::string partnerUserId,
                                                      std::vector<json> bundles) {
  auto load = loadPartnerRecord(conversationId);
  co_await platform::guarded(life_, std::move(load));
  std::vector<std::string> newestFirst;
  for (const auto& b : bundles)
    if (auto n = normalizedText(b, "identityPublicKey")) newestFirst.push_back(*n);
  auto sp = keys_.loadPartnerIdentity(conversationId);
  const auto stored = normalizeX25519PublicKeyB64OrNone(co_await platform::guarded(life_, std::move(sp)));
  auto& record = memory_[conversationId].record;
  const bool wasPending = record.pending();
  const auto known = record.partnerUserId == partnerUserId ? record.identities : std::vector<std::string>{};
  if (e2eNotePublishedIdentities(record, partnerUserId, newestFirst, stored)) {
    if (record.pending() && !wasPending)
      g_debug("E2eService partner identity of %s changed; waiting for the user to look", conversationId.c_str());
    // A key not accepted before may open what no accepted key did.
    const bool grew = std::any_of(record.identities.begin(), record.identities.end(), [&](const std::string& id) {
      return std::find(known.begin(), known.end(), id) == known.end();
    });
    auto save = savePartnerRecord(conversationId);
    co_await platform::guarded(life_, std::move(save));
    if (grew) forgetDecryptFailures(conversationId);
  }
  platform::state::notifierOf(container_, e2eIdentityChangeProvider).show(conversationId, memory_[conversationId].record);
}

Task<void> E2eAccountService::acknowledgeIdentityChange(std::string conversationId) {
  followAccount();
  auto load = loadPartnerRecord(conversationId);
  co_await platform::guarded(life_, std::move(load));
  if (e2eAcceptIdentityChange(memory_[conversationId].record)) {
    auto save = savePartnerRecord(conversationId);
    co_await platform::guarded(life_, std::move(save));
  }
  platform::state::notifierOf(container_, e2eIdentityChangeProvider).show(conversationId, memory_[conversationId].record);
}

Task<void> E2eAccountService::safetyNumberLookedAt(std::string conversationId, std::string partnerUserId) {
  followAccount();
  // The number on screen is the one of the newest published identity: that one is looked at.
  auto f = fetchPartnerBundles(partnerUserId);
  auto bundles = co_await platform::guarded(life_, std::move(f));
  if (bundles.empty()) co_return;
  auto note = notePublishedIdentities(conversationId, partnerUserId, std::move(bundles));
  co_await platform::guarded(life_, std::move(note));
  auto ack = acknowledgeIdentityChange(conversationId);
  co_await platform::guarded(life_, std::move(ack));
}

Task<void> E2eAccountService::loadOwnNonces(std::string conversationId) {
  if (memory_[conversationId].noncesLoaded) co_return;
  const std::string me = meId();
  std::vector<std::string> found;
  bool seeded = false;
  auto db = localDb();
  if (db) {
    const std::string key = e2eOwnNoncesKey(me, conversationId);
    auto load = db->loadSnapshotRows(key);
    const auto rows = co_await platform::guarded(life_, std::move(load));
    if (rows) {
      for (const auto& v : *rows)
        if (v.is_object() && v.contains("id") && v["id"].is_string()) found.push_back(v["id"].get<std::string>());
    } else {
      // Kept since this build: the own envelopes already stored give theirs once.
      auto stored = db->loadMessages(conversationId, kNonceSeedLimit);
      const auto messages = co_await platform::guarded(life_, std::move(stored));
      for (const auto& row : messages) {
        if (!row.is_object() || row.value("senderId", json()) != me) continue;
        auto header = row.find("e2eHeader");
        if (header == row.end()) continue;
        if (auto n = e2eCanonicalHeaderNonce(*header)) found.push_back(*n);
      }
      seeded = true;
    }
  }
  if (meId() != me) co_return;
  auto& m = memory_[conversationId];
  // Nonces remembered while the load ran come after the stored ones.
  std::vector<std::string> order;
  std::set<std::string> seen;
  for (auto* list : {&found, &m.nonceOrder})
    for (const auto& n : *list)
      if (seen.insert(n).second) order.push_back(n);
  m.ownNonces = std::move(seen);
  m.nonceOrder = std::move(order);
  const bool first = !m.noncesLoaded;
  m.noncesLoaded = true;
  if (db && seeded && first) {
    SnapshotRowChanges all{.order = m.nonceOrder, .rows = {}, .orderChanged = true};
    for (const auto& n : m.nonceOrder) all.rows.emplace_back(n, json{{"id", n}});
    auto save = db->writeSnapshotRows(e2eOwnNoncesKey(meId(), conversationId), std::move(all));
    co_await platform::guarded(life_, std::move(save));
  }
}

Task<void> E2eAccountService::rememberOwnNonce(std::string conversationId, std::string nonce) {
  auto load = loadOwnNonces(conversationId);
  co_await platform::guarded(life_, std::move(load));
  auto& m = memory_[conversationId];
  if (!m.ownNonces.insert(nonce).second) co_return;
  m.nonceOrder.push_back(nonce);
  auto db = localDb();
  if (!db) co_return;
  // Appended at the end: the stored rows keep their places and only the new one is written.
  SnapshotRowChanges added{.order = m.nonceOrder, .rows = {{nonce, json{{"id", nonce}}}}, .orderChanged = false};
  auto save = db->writeSnapshotRows(e2eOwnNoncesKey(meId(), conversationId), std::move(added));
  co_await platform::guarded(life_, std::move(save));
}

Task<bool> E2eAccountService::isReflectedEnvelope(const Message& message, std::string conversationId) {
  // The session key is the same both ways, so one of our envelopes opens as the partner's too:
  // only its nonce (which the seal binds) or a header naming our own identity gives it away.
  const json& header = *message.e2eHeader;
  if (const auto claimed = normalizedText(header, "senderIdentity")) {
    auto idTask = keys_.ensureIdentityKeys();
    const auto own = co_await platform::guarded(life_, std::move(idTask));
    if (*claimed == e2ecrypto::base64Encode(own.publicKey)) co_return true;
  }
  const auto nonce = e2eCanonicalHeaderNonce(header);
  if (!nonce) co_return false;
  auto load = loadOwnNonces(conversationId);
  co_await platform::guarded(life_, std::move(load));
  co_return memory_[conversationId].ownNonces.count(*nonce) > 0;
}

Task<void> E2eAccountService::noteOpened(const Message& message, std::string conversationId, bool own,
                                         std::optional<std::string> openedWith) {
  const json& header = *message.e2eHeader;
  if (own) {
    if (const auto nonce = e2eCanonicalHeaderNonce(header)) {
      auto keep = rememberOwnNonce(conversationId, *nonce);
      co_await platform::guarded(life_, std::move(keep));
    }
  }
  // Own message: the partner identity it was sealed for; the partner's: the one that sealed it.
  const auto claimed = normalizedText(header, own ? "partnerIdentity" : "senderIdentity");
  if (claimed && openedWith && *claimed != *openedWith) {
    g_debug("E2eService header identity differs from the opening one in %s", conversationId.c_str());
    raiseE2eSenderWarning(container_, conversationId, E2eSenderWarningKind::headerMismatch);
  }
}

}  // namespace vantrel
