/*
 * Turns a partner's published identities into a small record that says which identity is accepted
 * and whether a different one is waiting to be looked at. Published identities are folded in,
 * which may open, move or close a pending change; accepting closes it by moving the accepted
 * identity. The functions that alter the record return whether it changed, and the notifier
 * mirrors its pending state per conversation.
 */
#include "application/e2e/service/e2e_partner_memory.h"

#include <algorithm>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/messages/e2e_envelope.h"

namespace vantrel {

using nlohmann::json;

namespace {

std::optional<std::string> textAt(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool E2ePartnerRecord::knows(const std::string& normalizedIdentity) const {
  // The accepted identity is checked separately because it may come from the stored session and
  // never have been added to the published list.
  return std::find(identities.begin(), identities.end(), normalizedIdentity) != identities.end() ||
         accepted == normalizedIdentity;
}

json E2ePartnerRecord::toJson() const {
  json j = {{"partner", partnerUserId}, {"identities", identities}};
  if (accepted) j["accepted"] = *accepted;
  if (changedTo) {
    j["changedTo"] = *changedTo;
    if (changedFrom) j["changedFrom"] = *changedFrom;
  }
  return j;
}

E2ePartnerRecord E2ePartnerRecord::fromJson(const json& j) {
  E2ePartnerRecord r;
  if (!j.is_object()) return r;
  r.partnerUserId = textAt(j, "partner").value_or("");
  if (auto it = j.find("identities"); it != j.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string() && !v.get_ref<const std::string&>().empty()) r.identities.push_back(v.get<std::string>());
  r.accepted = textAt(j, "accepted");
  r.changedTo = textAt(j, "changedTo");
  // A changedFrom without a changedTo is dropped, so a loaded record never holds half a change.
  if (r.changedTo) r.changedFrom = textAt(j, "changedFrom");
  return r;
}

bool e2eNotePublishedIdentities(E2ePartnerRecord& r, const std::string& partnerUserId,
                                const std::vector<std::string>& newestFirst,
                                const std::optional<std::string>& storedIdentity) {
  bool changed = false;
  if (r.partnerUserId != partnerUserId) {
    // A record of another person says nothing about this one.
    r = E2ePartnerRecord{};
    r.partnerUserId = partnerUserId;
    changed = true;
  }
  for (const auto& id : newestFirst)
    if (!id.empty() && std::find(r.identities.begin(), r.identities.end(), id) == r.identities.end()) {
      r.identities.push_back(id);
      changed = true;
    }
  // Without a newest identity there is nothing to compare, so the accepted one and any pending
  // change stay as they are.
  if (newestFirst.empty() || newestFirst.front().empty()) return changed;
  const std::string& newest = newestFirst.front();
  if (!r.accepted) {
    // With stored S and newest N, S is accepted and the code below records S to N as pending at
    // once. With no stored identity N is accepted and nothing is pending.
    r.accepted = storedIdentity && !storedIdentity->empty() ? *storedIdentity : newest;
    changed = true;
  }
  if (newest == *r.accepted) {
    // Back on the accepted key: nothing is left to look at.
    if (r.pending()) {
      r.changedFrom.reset();
      r.changedTo.reset();
      changed = true;
    }
    return changed;
  }
  // With A accepted, publishing B gives A to B, and publishing C next gives A to C: the origin
  // stays the accepted identity, not the skipped B. Seeing C again changes nothing.
  if (r.changedTo != newest) {
    r.changedFrom = r.accepted;
    r.changedTo = newest;
    changed = true;
  }
  return changed;
}

bool e2eAcceptIdentityChange(E2ePartnerRecord& r) {
  if (!r.pending()) return false;
  r.accepted = r.changedTo;
  r.changedFrom.reset();
  r.changedTo.reset();
  return true;
}

// Decoding and encoding again gives equal bytes one spelling, so nonces can be compared as text. A
// decoding error or empty result yields none.
std::optional<std::string> e2eCanonicalHeaderNonce(const json& header) {
  try {
    const auto bytes = e2ecrypto::base64Decode(e2eHeaderNonceB64(header));
    if (bytes.empty()) return std::nullopt;
    return e2ecrypto::base64Encode(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string e2ePartnerRecordKey(const std::string& accountId, const std::string& conversationId) {
  return "e2e_partner_keys:" + accountId + ":" + conversationId;
}

std::string e2eOwnNoncesKey(const std::string& accountId, const std::string& conversationId) {
  return "e2e_own_nonces:" + accountId + ":" + conversationId;
}

std::vector<std::string> e2eKeptSnapshotFamilies() {
  // Cuts after the first colon, so the families follow the key builders: "e2e_own_nonces::"
  // becomes "e2e_own_nonces:".
  auto family = [](const std::string& key) { return key.substr(0, key.find(':') + 1); };
  return {family(e2ePartnerRecordKey("", "")), family(e2eOwnNoncesKey("", ""))};
}

void E2eIdentityChangeNotifier::show(const std::string& conversationId, const E2ePartnerRecord& record) {
  auto next = state();
  if (record.pending())
    next[conversationId] = {record.partnerUserId, record.changedFrom, *record.changedTo};
  else
    next.erase(conversationId);
  // An unchanged map is not set again, so calling this repeatedly with the same record is
  // harmless.
  if (next != state()) setState(std::move(next));
}

const platform::state::NotifierProvider<E2eIdentityChangeNotifier> e2eIdentityChangeProvider(
    {.name = "e2eIdentityChange", .scope = platform::state::Scope::session});

}  // namespace vantrel
