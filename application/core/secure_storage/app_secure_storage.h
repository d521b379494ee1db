#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "application/core/secure_storage/secret_backend.h"
#include "platform/async/completer.h"
#include "platform/async/serial_queue.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace vantrel {

// The keyring cannot be read now (locked or absent), so a stored secret can neither be read nor
// told absent: whatever would be made in its place waits instead (the E2E identity, the device
// id).
class KeyringUnavailable : public std::runtime_error {
 public:
  KeyringUnavailable() : std::runtime_error("KeyringUnavailable") {}
};

// The one gateway for credentials and key material (tokens, session id, biometric sign-in,
// E2E keys, vault and journal keys). Over the platform keyring it keeps an in-memory mirror of
// this run's writes, switches to memory-only operation for the rest of the run once the keyring
// turns out locked or absent (announced once), refuses to delete the E2E identity entries, and
// never throws to its callers. Values never appear in log lines.
//
//   auto token = co_await appSecureStorage().read("accessToken");   // std::optional<std::string>
//   co_await appSecureStorage().write("refreshToken", refreshed);
//   co_await appSecureStorage().deleteKey("sessionId");             // "delete"
//   if (!appSecureStorage().unpersistedKeys().empty()) warnUser();  // kept in memory only
//
// Writes, deletes and rechecks run one at a time, in call order, each after the reads issued
// before it; a read issued after a write sees it. Reads issued while no write is waiting go to
// the keyring at once, side by side, so the start-up's reads cost one round of D-Bus calls (the
// desktop backend lets the first call of a run go alone: a locked keyring prompts once).
// A write the keyring rejects for another reason than "locked" is a g_warning; the key is then
// answered from memory for the rest of the run and listed by unpersistedKeys(). A failed delete
// likewise leaves the key absent for this run. Main-thread only.
class AppSecureStorage {
 public:
  explicit AppSecureStorage(std::unique_ptr<SecretBackend> backend);
  AppSecureStorage(const AppSecureStorage&) = delete;
  AppSecureStorage& operator=(const AppSecureStorage&) = delete;

  // The stored text; nothing when absent, empty, or unreadable.
  platform::Task<std::optional<std::string>> read(std::string key);
  platform::Task<void> write(std::string key, std::string value);
  // The delete operation; protected E2E identity keys are refused.
  platform::Task<void> deleteKey(std::string key);
  platform::Task<std::map<std::string, std::string>> readAll();

  bool isMemoryOnly() const { return memoryOnly_; }
  // True when the keyring itself answers for `key`: the store is not memory-only, the latest
  // read of `key` did not fail and its latest change reached the keyring. Only then is
  // "nothing" an absent entry and a written value kept beyond this run.
  bool keyringAnswers(const std::string& key) const {
    return !memoryOnly_ && !unreadable_.count(key) && !unpersisted_.count(key);
  }
  // Memory-only: asks the keyring, without a prompt, whether it answers again. If it does, the
  // writes and deletes of this run that it missed are carried over (the E2E identity entries
  // excepted: one made blind must never replace a stored identity) and keyringChanges() emits
  // false. True when the store is backed by the keyring.
  platform::Task<bool> recheck();
  // The keyring's own unlock prompt, then recheck().
  platform::Task<bool> requestUnlock();
  // Emits true when the store turns memory-only and false when the keyring answers again.
  platform::Stream<bool> keyringChanges() const { return keyringEvents_.stream(); }
  // Keys whose latest write or delete did not reach the keyring (outside memory-only mode).
  const std::set<std::string>& unpersistedKeys() const { return unpersisted_; }
  // True when the latest read of `key` failed: "nothing" then means "unknown", not "absent".
  bool lastReadFailed(const std::string& key) const { return unreadable_.count(key) > 0; }
  // Emits the key each time a write or delete fails to reach the keyring.
  platform::Stream<std::string> unpersistedChanges() const { return unpersistedEvents_.stream(); }

 private:
  enum class ErrorClass { Locked, Corruption, Other };
  static ErrorClass classify(std::exception_ptr e, std::string* text);
  // What every failed keyring call does first: a locked or absent keyring turns memory-only, a
  // damaged store is recovered ("<op> corruption, recovering (<key>)"; not when `recover` is
  // false, the retry after a recovery). The caller says what the failure means for its key.
  ErrorClass absorbFailure(std::exception_ptr failure, const char* op, const std::string& key, std::string* text,
                           bool recover = true);
  void enterMemoryOnly();
  void recoverFromCorruption();
  std::optional<std::string> fromMirror(const std::string& key) const;
  std::map<std::string, std::string> mirrorCopy() const;
  void markUnpersisted(const std::string& key);

  platform::Task<std::optional<std::string>> readNow(std::string key);
  platform::Task<void> writeNow(std::string key, std::string value);
  platform::Task<void> deleteNow(std::string key);
  platform::Task<std::map<std::string, std::string>> readAllNow();
  platform::Task<bool> recheckNow();
  // Runs `job` on the queue once the reads already running have ended.
  template <class F>
  auto exclusive(F job) -> std::invoke_result_t<F&>;
  platform::Task<void> readsDrained();
  void readEnded();

  std::unique_ptr<SecretBackend> backend_;
  platform::SerialQueue queue_;
  std::map<std::string, std::string> mirror_;
  std::set<std::string> unpersisted_;
  std::set<std::string> unreadable_;
  platform::StreamController<std::string> unpersistedEvents_;
  platform::StreamController<bool> keyringEvents_;
  // Keys written or deleted while memory-only: carried over when the keyring answers again.
  std::set<std::string> missedByKeyring_;
  bool memoryOnly_ = false;
  bool announced_ = false;
  int readsRunning_ = 0;
  std::vector<platform::Completer<void>> drainWaiters_;
};

// The process's one store over the desktop keyring, created on first use.
AppSecureStorage& appSecureStorage();

}  // namespace vantrel
