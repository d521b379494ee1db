#pragma once
// The message envelope's pure rules: opening one sealed text (the body of the decrypt worker),
// the header's nonce, which identities to try for an incoming message, and the wire map of an
// encrypted send (envelope plus the clear shell the server needs).
//
// Envelope keys beside the message's clear fields: `encrypted` true, `ciphertext` (base64 of the
// AES-256-GCM ciphertext followed by its 16-byte tag) and `e2eHeader` {v: 1, nonce (12 bytes,
// base64), senderIdentity, partnerIdentity (only when the sender had one stored)}.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/e2e/crypto/e2e_crypto.h"
#include "application/models/chat/message.h"

namespace vantrel {

struct E2eDecryptArgs {
  e2ecrypto::Bytes key;
  std::string ciphertext;  // base64
  std::string nonce;       // base64
};
// Exactly one of the two is set.
struct E2eDecryptOutcome {
  std::optional<std::string> text;
  std::optional<std::string> error;
};

// Never throws: "ciphertext too short" below 17 bytes, otherwise the failure's own text.
E2eDecryptOutcome e2eDecryptInIsolate(const E2eDecryptArgs& args);
// True when the tag did not verify under the key tried.
bool isPermanentE2eDecryptFailure(const std::string& errorText);
// The header's nonce as base64: a non-empty string as it is, a list of integers as bytes;
// std::invalid_argument "E2E header missing nonce" otherwise.
std::string e2eHeaderNonceB64(const nlohmann::json& header);

// Candidates for an incoming message, in order: the header's partnerIdentity (own message) or
// senderIdentity, then each bundle's identityPublicKey (newest first). Empty, malformed and
// repeated (after normalisation) values are skipped; values keep the form they were written in.
std::vector<std::string> e2ePartnerIdentitiesToTry(const std::vector<nlohmann::json>& bundles,
                                                   const std::optional<std::string>& headerPartnerIdentity,
                                                   bool ownMessage,
                                                   const std::optional<std::string>& headerSenderIdentity);

// The media fields a receiver's server needs in the clear: the trimmed url, and thumbUrl, hqUrl
// and quality when not blank. Nothing without a usable url.
std::optional<nlohmann::ordered_json> e2eWireMediaAcl(const nlohmann::ordered_json* media);
// The wire map: the envelope plus type, replyToId, mentions, forwarded (only true), clientSendId,
// bubbleEffect and, for other types than text and code, the media access subset, in wire order
// (text and code: envelope first, then `type`; other types: `type` first, then the envelope).
nlohmann::ordered_json mergeE2eOutgoingPayload(const nlohmann::ordered_json& payload,
                                               const nlohmann::ordered_json& envelope);

}  // namespace vantrel
