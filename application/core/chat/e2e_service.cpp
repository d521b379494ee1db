/*
 * Supplies the base service's inert answers, the providers, and two checks on message data. The
 * base coroutines finish without waiting and hand back their input or nothing, so a sender learns
 * whether a payload was sealed by testing the result with isEncryptedEnvelope.
 */
#include "application/core/chat/e2e_service.h"

#include "application/core/data/conversations_notifier.h"

namespace vantrel {


platform::Task<void> E2eService::prefetchPermanentDecryptFailures(std::string) { co_return; }
platform::Task<void> E2eService::hydratePermanentDecryptFailures(std::string, std::vector<Message>) { co_return; }
platform::Task<void> E2eService::maybeAutoEnableE2e(std::string, E2eAutoEnableTrigger) { co_return; }
platform::Task<void> E2eService::syncE2eForConversation(std::string) { co_return; }
platform::Task<Message> E2eService::decryptIncoming(Message message, std::string) { co_return message; }
bool E2eService::shouldSkipDecryptRetry(const std::string&) const { return false; }
platform::Task<std::optional<std::string>> E2eService::localListPreview(std::string) { co_return std::nullopt; }
platform::Task<void> E2eService::ensureKeysPublishedForSend() { co_return; }
platform::Task<nlohmann::ordered_json> E2eService::wrapOutgoingPayloadOrFallback(std::string, std::string,
                                                                                nlohmann::ordered_json payload) {
  co_return payload;
}

const platform::state::NotifierProvider<E2eServiceSlotNotifier> e2eServiceProvider({.name = "e2eService"});

const platform::state::NotifierProvider<E2eDecryptKeysChangedNotifier> e2eDecryptKeysChangedProvider(
    {.name = "e2eDecryptKeysChanged"});

const platform::state::ProviderFamily<bool, std::string> e2eEnabledForConversationProvider(
    [](platform::state::Ref& ref, const std::string& conversationId) {
      // Watching ties the answer to the conversation, so it follows later changes; an unlisted
      // conversation gives false.
      const auto& c = ref.watch(conversationByIdProvider(conversationId));
      return c.has_value() && c->e2eEnabled;
    },
    {.name = "e2eEnabledForConversation"});

namespace E2eMediaCrypto {
bool mediaInfoNeedsFileDecrypt(const MediaInfo& media) {
  // A key without its nonce, or the reverse, counts as not needing decryption, as does an empty
  // one.
  return media.fileKey && !media.fileKey->empty() && media.fileNonce && !media.fileNonce->empty();
}
}  // namespace E2eMediaCrypto

bool isEncryptedEnvelope(const nlohmann::ordered_json& payload) {
  // The order matters: contains comes before operator[], which must not be used on a const object
  // for a missing key, and the type test comes before get, which throws on a mismatch.
  return payload.is_object() && payload.contains("encrypted") && payload["encrypted"].is_boolean() &&
         payload["encrypted"].get<bool>() && payload.contains("ciphertext") &&
         payload["ciphertext"].is_string() && !payload["ciphertext"].get<std::string>().empty();
}

}  // namespace vantrel
