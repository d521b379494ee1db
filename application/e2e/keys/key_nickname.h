#pragma once
// Two-word nicknames of X25519 identity public keys ("Amber Otter"), the same on every device,
// and the comparison of this device's key with the account's published key.
#include <optional>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/state/providers.h"

namespace vantrel {

// std::invalid_argument "identity public key is empty" for no bytes.
std::string e2eKeyNicknameFromPublicKeyBytes(const e2ecrypto::Bytes& publicKey);
// Normalises first (the normalisation's errors pass through).
std::string e2eKeyNicknameFromPublicKeyB64(const std::string& publicKeyB64);

struct E2eKeyNicknameStatus {
  std::string deviceNickname;
  std::optional<std::string> accountNickname;
  bool accountPublished = false;
  bool mismatch = false;
  bool compared = false;
  bool operator==(const E2eKeyNicknameStatus&) const = default;
};

class E2eKeyNicknameStatusNotifier : public platform::state::Notifier<E2eKeyNicknameStatus> {
 public:
  E2eKeyNicknameStatus build() override { return {}; }
  void set(E2eKeyNicknameStatus status) { setState(std::move(status)); }
  // The mismatch dialog was put off for the rest of this process; not part of the state.
  void snoozeDialogForSession() { snoozed_ = true; }
  void clearSnooze() { snoozed_ = false; }
  bool snoozed() const { return snoozed_; }

 private:
  bool snoozed_ = false;
};
extern const platform::state::NotifierProvider<E2eKeyNicknameStatusNotifier> e2eKeyNicknameStatusProvider;

}  // namespace vantrel
