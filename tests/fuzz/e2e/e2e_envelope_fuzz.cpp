// Readers of what a peer or the server sends inside an encrypted message: the header (nonce,
// identities), the sealed text, the inner payload and the merge of an outgoing wire map. None of
// them may crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "application/e2e/messages/e2e_envelope.h"
#include "application/models/chat/e2e_message_payload.h"

using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 4;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  vantrel::Message shell;
  shell.id = "m";
  shell.type = "text";
  try {
    switch (mode) {
      case 0: {
        (void)vantrel::E2eMessagePayload::applyToMessage(shell, rest);
        break;
      }
      case 1: {
        const json header = json::parse(rest, nullptr, false);
        try {
          (void)vantrel::e2eHeaderNonceB64(header);
        } catch (const std::invalid_argument&) {
        }
        std::optional<std::string> sender, partner;
        if (header.is_object() && header.contains("senderIdentity") && header["senderIdentity"].is_string())
          sender = header["senderIdentity"].get<std::string>();
        if (header.is_object() && header.contains("partnerIdentity") && header["partnerIdentity"].is_string())
          partner = header["partnerIdentity"].get<std::string>();
        std::vector<json> bundles;
        if (header.is_object() && header.contains("bundles") && header["bundles"].is_array())
          for (const auto& b : header["bundles"]) bundles.push_back(b);
        (void)vantrel::e2ePartnerIdentitiesToTry(bundles, partner, data[0] & 4, sender);
        break;
      }
      case 2: {
        const size_t cut = rest.find('|');
        vantrel::E2eDecryptArgs args{vantrel::e2ecrypto::Bytes(32, 7), rest.substr(0, cut),
                                     cut == std::string::npos ? std::string() : rest.substr(cut + 1)};
        (void)vantrel::e2eDecryptInIsolate(args);
        break;
      }
      default: {
        const json payload = json::parse(rest, nullptr, false);
        if (!payload.is_object()) break;
        (void)vantrel::E2eMessagePayload::encode(payload);
        (void)vantrel::mergeE2eOutgoingPayload(payload, json{{"encrypted", true}});
        break;
      }
    }
  } catch (const std::invalid_argument&) {
    // A refusal of a malformed value is the expected answer.
  } catch (const std::exception&) {
    // Model readers refuse what they cannot build from; that is an answer, not a crash.
  }
  return 0;
}
