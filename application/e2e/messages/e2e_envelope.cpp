/*
 * Opens received end-to-end messages and shapes outgoing ones for the wire. For reading, it
 * extracts the nonce from a header, lists the partner keys worth trying and decrypts with a given
 * key, reporting failure as text. For sending, it merges the envelope with the few payload fields
 * that may travel outside it, cutting media down to its URLs and quality.
 */
#include "application/e2e/messages/e2e_envelope.h"

#include <set>
#include <stdexcept>

#include "application/core/common/text_trim.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "application/models/common/utf8_text.h"

namespace vantrel {

using nlohmann::json;

// Errors derived from std::exception become the second member of the result, so a caller trying
// several keys can go on to the next. One of text and error is set, not both.
E2eDecryptOutcome e2eDecryptInIsolate(const E2eDecryptArgs& args) {
  try {
    const auto nonce = e2ecrypto::base64Decode(args.nonce);
    const auto sealed = e2ecrypto::base64Decode(args.ciphertext);
    // A blob of exactly 16 bytes holds a tag and no text, so it is refused too; 17 is the smallest
    // size that goes on to decryption.
    if (sealed.size() <= e2ecrypto::kTagBytes) return {std::nullopt, "ciphertext too short"};
    const auto plain = e2ecrypto::aesGcmOpen(args.key, nonce, sealed);
    std::string text(plain.begin(), plain.end());
    if (!isValidUtf8(text)) return {std::nullopt, "FormatException: Invalid UTF-8 byte"};
    return {std::move(text), std::nullopt};
  } catch (const std::exception& e) {
    return {std::nullopt, std::string(e.what())};
  }
}

// Depends on the wording of the error, so this phrase has to stay in step with the text it is
// given. Other failures, such as "ciphertext too short", are not permanent here.
bool isPermanentE2eDecryptFailure(const std::string& errorText) {
  return errorText.find("wrong message authentication code") != std::string::npos;
}

// Accepts the nonce as base64 text or as an array of numbers, and gives base64 for both. An empty
// string or empty array falls through to the same error as a missing one.
std::string e2eHeaderNonceB64(const json& header) {
  if (header.is_object()) {
    auto it = header.find("nonce");
    if (it != header.end()) {
      if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
      if (it->is_array() && !it->empty()) {
        e2ecrypto::Bytes bytes;
        for (const auto& v : *it) {
          if (!v.is_number()) throw std::invalid_argument("E2E header missing nonce");
          // Keeps the low eight bits, so -1 becomes 255 and 256 becomes 0.
          bytes.push_back(static_cast<uint8_t>(v.get<int64_t>() & 0xff));
        }
        return e2ecrypto::base64Encode(bytes);
      }
    }
  }
  throw std::invalid_argument("E2E header missing nonce");
}

// The order is the order of trial: the identity named in the header first, then those of the
// bundles.
std::vector<std::string> e2ePartnerIdentitiesToTry(const std::vector<json>& bundles,
                                                   const std::optional<std::string>& headerPartnerIdentity,
                                                   bool ownMessage,
                                                   const std::optional<std::string>& headerSenderIdentity) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto take = [&](const std::optional<std::string>& v) {
    if (!v || v->empty()) return;
    try {
      // Duplicates are judged by the normalized key, but the original spelling is returned. A key
      // that fails to normalize is skipped without ending the search.
      if (seen.insert(normalizeX25519PublicKeyB64(*v)).second) out.push_back(*v);
    } catch (const std::exception&) {
    }
  };
  // The other side of the exchange is the partner for a message of one's own and the sender for a
  // received one.
  take(ownMessage ? headerPartnerIdentity : headerSenderIdentity);
  for (const auto& b : bundles) {
    if (!b.is_object()) continue;
    auto it = b.find("identityPublicKey");
    if (it != b.end() && it->is_string()) take(it->get<std::string>());
  }
  return out;
}

namespace {

// A JSON number 720 becomes the text "720".
std::string stringForm(const nlohmann::ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

// Builds a new map from named fields rather than deleting from the old one, so `fileKey`,
// `fileNonce` and anything else unlisted stay out. Without a usable URL there is no map at all.
std::optional<nlohmann::ordered_json> e2eWireMediaAcl(const nlohmann::ordered_json* media) {
  if (!media || !media->is_object()) return std::nullopt;
  auto url = media->find("url");
  if (url == media->end() || url->is_null()) return std::nullopt;
  if (!url->is_string()) throw std::invalid_argument("media url must be a string");
  const std::string trimmed = trimmedText(url->get<std::string>());
  if (trimmed.empty()) return std::nullopt;
  nlohmann::ordered_json out = {{"url", trimmed}};
  for (const char* key : {"thumbUrl", "hqUrl", "quality"}) {
    auto it = media->find(key);
    if (it == media->end() || it->is_null()) continue;
    const std::string v = trimmedText(stringForm(*it));
    if (!v.empty()) out[key] = v;
  }
  return out;
}

nlohmann::ordered_json mergeE2eOutgoingPayload(const nlohmann::ordered_json& payload,
                                               const nlohmann::ordered_json& envelope) {
  std::string type = "text";
  // The contains test must come first: reading a missing key of a const JSON object is undefined.
  if (payload.contains("type") && !payload["type"].is_null()) {
    if (!payload["type"].is_string()) throw std::invalid_argument("payload type must be a string");
    type = payload["type"].get<std::string>();
  }
  const bool textLike = type == "text" || type == "code";
  // Other clients read the wire map in this order: text and code lead with the envelope, every
  // other type with its `type`.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (textLike) {
    out = envelope;
    // An ordered map appends a new key but keeps the place of an existing one, so `type` lands
    // last unless the envelope already had it.
    out["type"] = type;
  } else {
    out["type"] = type;
    for (const auto& [key, value] : envelope.items()) out[key] = value;
  }
  // Payload values written from here on replace envelope fields of the same name.
  for (const char* key : {"replyToId", "mentions"})
    if (payload.contains(key) && !payload[key].is_null()) out[key] = payload[key];
  // Sent just for a boolean true; false or the text "true" leaves the field out.
  if (payload.contains("forwarded") && payload["forwarded"].is_boolean() && payload["forwarded"].get<bool>())
    out["forwarded"] = true;
  for (const char* key : {"clientSendId", "bubbleEffect"})
    if (payload.contains(key) && !payload[key].is_null()) out[key] = payload[key];
  if (!textLike && payload.contains("media")) {
    const nlohmann::ordered_json media = payload["media"];
    // Goes through the reduced map because this part of the message is outside the encrypted
    // envelope.
    if (auto acl = e2eWireMediaAcl(&media)) out["media"] = *acl;
  }
  return out;
}

}  // namespace vantrel
