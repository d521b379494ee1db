#pragma once
// The process-wide sealer of cached chat data at rest: AES-256-GCM with 12-byte nonces under one
// local content key kept in the secure credential store.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "platform/async/task.h"

namespace vantrel {

class SealingKeySource;

class ChatLocalCrypto {
 public:
  static constexpr std::string_view kPrefix = "vnxenc1:";
  // The content key's entry, shared with the journal's content key.
  static constexpr const char* kKeyName = "journal_vault_key_v1";
  // The former sealing-only entry: read only while kKeyName is absent, copied into it, kept.
  static constexpr const char* kLegacyKeyName = "chat_cache_vault_key_v1";
  // The key this sealer first used, kept apart from the shared entry, which the journal may
  // replace or delete; read first.
  static constexpr const char* kPinnedKeyName = "chat_local_seal_key_v1";
  using Key = std::array<uint8_t, 32>;

  // The process-wide sealer: created on the first call with the key loaded from (or created in)
  // the process key source; later calls give the same instance.
  static platform::Task<std::shared_ptr<ChatLocalCrypto>> ensureReady();
  // The process-wide instance if ensureReady has finished, else null.
  static std::shared_ptr<ChatLocalCrypto> current();
  // Where ensureReady keeps its key (the secure credential store unless replaced, e.g. by tests).
  static void setProcessKeySource(std::shared_ptr<SealingKeySource> source);
  static void resetProcessInstanceForTesting();
  // After the keyring came back: when the process instance holds a provisional key, loads the
  // stored key again and makes the result the process instance. Gives the new instance, or null
  // when nothing changed (no instance, a key that was never provisional, still unreadable).
  static platform::Task<std::shared_ptr<ChatLocalCrypto>> reloadProvisional();

  // Loads the key from the source or creates and stores a new one.
  static platform::Task<std::shared_ptr<ChatLocalCrypto>> load(SealingKeySource& source);
  // The load without the pinned entry: the shared entry, then the former one, else a new key.
  static platform::Task<std::shared_ptr<ChatLocalCrypto>> loadShared(SealingKeySource& source);
  // A sealer over a given key (tests, benchmarks, tools).
  static std::shared_ptr<ChatLocalCrypto> withKey(const Key& key, bool provisional = false);
  static Key randomKey();

  explicit ChatLocalCrypto(const Key& key, bool provisional);
  ~ChatLocalCrypto();
  ChatLocalCrypto(const ChatLocalCrypto&) = delete;
  ChatLocalCrypto& operator=(const ChatLocalCrypto&) = delete;

  platform::Task<std::string> seal(std::string text) const;
  platform::Task<std::optional<std::string>> tryOpen(std::string text) const;

  // The same work done on the calling thread; safe from any thread (the key never changes).
  std::string sealNow(std::string_view text) const;
  // Seals each text as sealNow would (an empty one stays empty), one after another into `out`,
  // sharing one cipher context, one scratch buffer, one draw from the random source for all their
  // nonces and one allocation; `ends[i]` is where text i's sealed form ends in `out`.
  void sealEachInto(std::span<const std::string_view> texts, std::string& out, std::vector<size_t>& ends) const;
  std::optional<std::string> tryOpenNow(std::string_view text) const;

  // True when the key was created while the secure store kept values in memory only (a locked
  // keyring): it dies with the process, and the stored key may come back once the keyring opens,
  // so rows that it cannot open are not necessarily lost for good.
  bool keyIsProvisional() const { return provisional_; }
  // The key itself, for sealed files that stream through their own cipher (the media cache's
  // sealed view files). Never logged or stored elsewhere.
  const Key& sealingKey() const { return key_; }

 private:
  Key key_;
  bool provisional_;
  uint64_t instanceId_;
};

}  // namespace vantrel
