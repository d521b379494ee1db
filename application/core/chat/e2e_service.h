#pragma once
// What the chat asks of the end-to-end encryption service. This base service knows no keys: it
// decrypts nothing, enables nothing and cannot wrap a payload, so plain chats work end to end
// and an encrypted chat never falls back to sending clear text. The real service derives from
// it and installs itself in `e2eServiceProvider`.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/e2e_message_payload.h"
#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

// The partner has published no end-to-end keys: nothing can be sealed for them yet.
class E2ePartnerKeysMissing : public std::runtime_error {
 public:
  E2ePartnerKeysMissing() : std::runtime_error("E2ePartnerKeysMissing") {}
};

// What asks for automatic enabling: the chat opening, a change of the conversation
// (`conversation:updated`) or a send.
enum class E2eAutoEnableTrigger { open, change, send };

class E2eService {
 public:
  virtual ~E2eService() = default;

  virtual platform::Task<void> prefetchPermanentDecryptFailures(std::string conversationId);
  virtual platform::Task<void> hydratePermanentDecryptFailures(std::string conversationId,
                                                               std::vector<Message> messages);
  virtual platform::Task<void> maybeAutoEnableE2e(std::string conversationId,
                                                  E2eAutoEnableTrigger trigger = E2eAutoEnableTrigger::send);
  virtual platform::Task<void> syncE2eForConversation(std::string conversationId);
  // The message with its content filled in, or the message as given when it cannot be opened.
  virtual platform::Task<Message> decryptIncoming(Message message, std::string conversationId);
  virtual bool shouldSkipDecryptRetry(const std::string& messageId) const;
  virtual platform::Task<void> ensureKeysPublishedForSend();
  // The encrypted envelope of `payload`; a plain copy when any step fails (the caller checks).
  // Both keep their keys in wire order.
  virtual platform::Task<nlohmann::ordered_json> wrapOutgoingPayloadOrFallback(std::string conversationId,
                                                                               std::string peerUserId,
                                                                               nlohmann::ordered_json payload);
  // The conversation list's line for the newest message this device holds of an encrypted
  // chat, opened here; none when there is nothing to show (the list then says it is encrypted).
  virtual platform::Task<std::optional<std::string>> localListPreview(std::string conversationId);
  // The container it belongs to is being disposed (sign-out): callers may still hold the
  // service, but none of its work may resume into that container.
  virtual void shutdown() {}
};

class E2eServiceSlotNotifier : public platform::state::Notifier<std::shared_ptr<E2eService>> {
 public:
  ~E2eServiceSlotNotifier() override {
    if (installed_) installed_->shutdown();
  }
  std::shared_ptr<E2eService> build() override { return std::make_shared<E2eService>(); }
  void set(std::shared_ptr<E2eService> service) {
    installed_ = service;
    setState(std::move(service));
  }

 private:
  std::shared_ptr<E2eService> installed_;
};
extern const platform::state::NotifierProvider<E2eServiceSlotNotifier> e2eServiceProvider;

// Moves on when keys that messages failed to open with have changed (a partner identity newly
// accepted, this device's identity replaced, another account): an open chat tries its sealed
// messages again.
class E2eDecryptKeysChangedNotifier : public platform::state::Notifier<std::uint64_t> {
 public:
  std::uint64_t build() override { return 0; }
  void bump() { setState(state() + 1); }
};
extern const platform::state::NotifierProvider<E2eDecryptKeysChangedNotifier> e2eDecryptKeysChangedProvider;

// True when the conversation is listed and has end-to-end encryption on.
extern const platform::state::ProviderFamily<bool, std::string> e2eEnabledForConversationProvider;

namespace E2eMediaCrypto {
bool mediaInfoNeedsFileDecrypt(const MediaInfo& media);
}  // namespace E2eMediaCrypto

// Whether a wire payload is an encrypted envelope (what an encrypted chat may send).
bool isEncryptedEnvelope(const nlohmann::ordered_json& payload);

}  // namespace vantrel
