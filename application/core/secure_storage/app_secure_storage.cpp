/*
 * Keeps credentials in the desktop keyring, with an in-memory mirror that answers when the keyring
 * cannot. Writes and deletes change the mirror at once and then run one at a time on queue_, after
 * direct reads have finished; reads go straight to the backend unless the queue is busy. A locked
 * keyring switches the store to memory-only mode and notes the changed keys in missedByKeyring_,
 * which recheck later replays. Other failed changes put the key in unpersisted_, so memory answers
 * for it. Backend exceptions end inside these methods, so callers get a fallback value and not an
 * error.
 */
#include "application/core/secure_storage/app_secure_storage.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"
#include "application/core/secure_storage/e2e_storage_keys.h"

namespace vantrel {
namespace {

bool contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

// Log lines carry keys and platform error texts only, never values.
void debugLine(const std::string& line) { g_message("%s", line.c_str()); }

}  // namespace

AppSecureStorage::AppSecureStorage(std::unique_ptr<SecretBackend> backend) : backend_(std::move(backend)) {}

// Rethrows the exception to learn its type and message. A backend error of a kind other than Other
// counts as Locked, and so does a message that names a locked keyring or the secret service; this
// is tested before corruption and therefore wins. text must not be null.
AppSecureStorage::ErrorClass AppSecureStorage::classify(std::exception_ptr e, std::string* text) {
  bool lockedOrAbsent = false;
  try {
    std::rethrow_exception(e);
  } catch (const SecretBackendError& err) {
    *text = err.what();
    lockedOrAbsent = err.kind() != SecretBackendError::Kind::Other;
  } catch (const std::exception& err) {
    *text = err.what();
  } catch (...) {
    *text = "unknown error";
  }
  if (lockedOrAbsent || contains(*text, "KeyringLocked") || contains(*text, "keyring is locked") ||
      contains(*text, "SecretService")) {
    return ErrorClass::Locked;
  }
  const auto l = asciiLowered(*text);
  if (contains(l, "cryptunprotectdata") || contains(l, "dataprotector")) return ErrorClass::Corruption;
  return ErrorClass::Other;
}

// Applies the side effects of a failure and returns its class, so the caller decides on retries.
// Entering memory-only mode and recovering are logged on the way; callers report Other themselves.
AppSecureStorage::ErrorClass AppSecureStorage::absorbFailure(std::exception_ptr failure, const char* op,
                                                             const std::string& key, std::string* text, bool recover) {
  const ErrorClass kind = classify(std::move(failure), text);
  if (kind == ErrorClass::Locked) enterMemoryOnly();
  if (kind == ErrorClass::Corruption && recover) {
    debugLine(std::string("AppSecureStorage: ") + op + " corruption, recovering" + (key.empty() ? "" : " (" + key + ")"));
    recoverFromCorruption();
  }
  return kind;
}

void AppSecureStorage::enterMemoryOnly() {
  // The event goes out on the change alone, and announced_ keeps the log line to one per lock
  // until recheckNow resets it.
  if (!memoryOnly_) {
    memoryOnly_ = true;
    keyringEvents_.add(true);
  }
  if (announced_) return;
  announced_ = true;
  debugLine(
      "AppSecureStorage: the desktop keyring is locked or unavailable; sign-in and session credentials are "
      "kept in memory for this run");
}

void AppSecureStorage::recoverFromCorruption() {
  debugLine("AppSecureStorage: recovering from store corruption; the E2E identity keys are left intact and "
            "nothing is deleted");
}

std::optional<std::string> AppSecureStorage::fromMirror(const std::string& key) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

std::map<std::string, std::string> AppSecureStorage::mirrorCopy() const { return mirror_; }

void AppSecureStorage::markUnpersisted(const std::string& key) {
  unpersisted_.insert(key);
  unpersistedEvents_.add(key);
}

void AppSecureStorage::readEnded() {
  if (--readsRunning_ > 0) return;
  // The list is emptied before anyone is woken, so a resumed waiter may register again without
  // disturbing this loop.
  auto waiters = std::move(drainWaiters_);
  drainWaiters_.clear();
  for (auto& w : waiters) w.complete();
}

platform::Task<void> AppSecureStorage::readsDrained() {
  if (readsRunning_ == 0) co_return;
  platform::Completer<void> done;
  auto task = done.task();
  drainWaiters_.push_back(std::move(done));
  co_await std::move(task);
}

template <class F>
auto AppSecureStorage::exclusive(F job) -> std::invoke_result_t<F&> {
  // The job waits for direct reads after it has its turn in the queue. Reads that start meanwhile
  // find the queue busy and line up behind it, so none overlaps a change.
  return queue_.run([this, job = std::move(job)]() mutable -> std::invoke_result_t<F&> {
    auto drained = readsDrained();
    co_await std::move(drained);
    co_return co_await job();
  });
}

platform::Task<std::optional<std::string>> AppSecureStorage::read(std::string key) {
  try {
    // Behind a queued write the read keeps its place in line, so it sees that write.
    if (queue_.isBusy()) {
      auto job = [this, key]() { return readNow(key); };  // named: see platform/async/README.md (GCC 12)
      co_return co_await queue_.run(std::move(job));
    }
    ++readsRunning_;
    // The destructor counts the read down on success and on an exception alike; a missed count
    // would leave exclusive waiting for ever.
    struct End {
      AppSecureStorage* self;
      ~End() { self->readEnded(); }
    } end{this};
    auto lookup = readNow(key);
    co_return co_await std::move(lookup);
  } catch (...) {
    co_return fromMirror(key);
  }
}

platform::Task<void> AppSecureStorage::write(std::string key, std::string value) {
  // The mirror first: a read issued now already sees the value.
  mirror_[key] = value;
  try {
    auto job = [this, key, value = std::move(value)]() { return writeNow(key, value); };
    co_await exclusive(std::move(job));
  } catch (...) {
  }
}

platform::Task<void> AppSecureStorage::deleteKey(std::string key) {
  // Refused before the mirror is touched, so the key stays readable.
  if (isE2eProtectedStorageKey(key)) {
    debugLine("AppSecureStorage: refused to delete protected key " + key);
    co_return;
  }
  // Erased at once, so a read that falls back to memory already finds the key gone.
  mirror_.erase(key);
  try {
    auto job = [this, key]() { return deleteNow(key); };
    co_await exclusive(std::move(job));
  } catch (...) {
  }
}

platform::Task<std::map<std::string, std::string>> AppSecureStorage::readAll() {
  try {
    auto job = [this]() { return readAllNow(); };
    co_return co_await exclusive(std::move(job));
  } catch (...) {
    co_return mirrorCopy();
  }
}

platform::Task<std::optional<std::string>> AppSecureStorage::readNow(std::string key) {
  // Memory-only mode, and keys whose latest change the keyring did not take, answer from memory.
  if (memoryOnly_ || unpersisted_.count(key)) co_return fromMirror(key);
  std::exception_ptr failure;
  try {
    auto stored = co_await backend_->lookup(key);
    unreadable_.erase(key);
    if (stored && !stored->empty()) co_return stored;
    co_return fromMirror(key);
  } catch (...) {
    failure = std::current_exception();
  }
  unreadable_.insert(key);
  std::string text;
  if (absorbFailure(failure, "read", key, &text) == ErrorClass::Other)
    debugLine("AppSecureStorage: read failed (" + key + "): " + text);
  co_return fromMirror(key);
}

platform::Task<void> AppSecureStorage::writeNow(std::string key, std::string value) {
  if (memoryOnly_) {
    // The key is enough: recheckNow takes the newest value from the mirror when the keyring
    // returns.
    missedByKeyring_.insert(key);
    co_return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::exception_ptr failure;
    try {
      co_await backend_->store(key, value);
      unpersisted_.erase(key);
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    std::string text;
    // Recovery runs on the first attempt alone. Corruption twice in a row ends with the warning
    // and the key kept in memory; an Other failure ends there without a retry.
    const ErrorClass kind = absorbFailure(failure, "write", key, &text, attempt == 0);
    if (kind == ErrorClass::Locked) {
      missedByKeyring_.insert(key);
      co_return;
    }
    if (kind == ErrorClass::Corruption && attempt == 0) continue;  // one retry
    // Not silent: the credential now lives only in this process.
    g_warning("AppSecureStorage: write failed%s (%s): %s; kept in memory for this run only",
              kind == ErrorClass::Corruption ? " after recovery" : "", key.c_str(), text.c_str());
    markUnpersisted(key);
    co_return;
  }
}

platform::Task<void> AppSecureStorage::deleteNow(std::string key) {
  if (memoryOnly_) {
    missedByKeyring_.insert(key);
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await backend_->clear(key);
    unpersisted_.erase(key);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  std::string text;
  if (absorbFailure(failure, "delete", key, &text) == ErrorClass::Locked) {
    missedByKeyring_.insert(key);
    co_return;
  }
  // The keyring may still hold the old value: keep the key absent for this run and say so,
  // instead of letting the next read bring a deleted credential back.
  g_warning("AppSecureStorage: delete failed (%s): %s; the key reads as absent for this run", key.c_str(),
            text.c_str());
  markUnpersisted(key);
}

platform::Task<std::map<std::string, std::string>> AppSecureStorage::readAllNow() {
  if (memoryOnly_) co_return mirrorCopy();
  std::exception_ptr failure;
  try {
    auto stored = co_await backend_->readAll();
    // Starts from memory and lets stored values overwrite it, so keys the keyring lacks still
    // appear.
    auto out = mirrorCopy();
    for (auto& [k, v] : stored) {
      if (unpersisted_.count(k)) continue;  // memory holds the newer truth (or the deletion)
      out[k] = std::move(v);
    }
    co_return out;
  } catch (...) {
    failure = std::current_exception();
  }
  std::string text;
  if (absorbFailure(failure, "readAll", "", &text) == ErrorClass::Other)
    debugLine("AppSecureStorage: readAll failed: " + text);
  co_return mirrorCopy();
}

platform::Task<bool> AppSecureStorage::recheck() {
  if (!memoryOnly_) co_return true;
  try {
    auto job = [this]() { return recheckNow(); };
    co_return co_await exclusive(std::move(job));
  } catch (...) {
    co_return !memoryOnly_;
  }
}

platform::Task<bool> AppSecureStorage::recheckNow() {
  // Tested again because an earlier job in the queue may have reopened the keyring by now.
  if (!memoryOnly_) co_return true;
  auto availability = SecretBackend::Availability::unknown;
  try {
    availability = co_await backend_->probe();
  } catch (...) {
  }
  if (availability != SecretBackend::Availability::open) co_return false;
  // Must be cleared before the replay, or writeNow and deleteNow would merely note each key as
  // missed again.
  memoryOnly_ = false;
  announced_ = false;  // a later lock is told again
  unreadable_.clear();
  // Taken out first because a new lock during the replay inserts into missedByKeyring_ while the
  // loop runs.
  auto missed = std::move(missedByKeyring_);
  missedByKeyring_.clear();
  for (const auto& key : missed) {
    if (memoryOnly_) {  // locked again on the way: the rest waits for the next return
      missedByKeyring_.insert(key);
      continue;
    }
    if (isE2eProtectedStorageKey(key)) {
      // Written while the stored identity could not be read: it must not shadow that one.
      mirror_.erase(key);
      continue;
    }
    // A key still in the mirror was last written, one absent from it was deleted. The value is
    // copied since the mirror can change while the store is awaited.
    auto it = mirror_.find(key);
    if (it != mirror_.end()) {
      const std::string value = it->second;
      co_await writeNow(key, value);
    } else {
      co_await deleteNow(key);
    }
  }
  if (memoryOnly_) co_return false;
  debugLine("AppSecureStorage: the desktop keyring answers again; " + std::to_string(missed.size()) +
            " change(s) of this run carried over");
  keyringEvents_.add(false);
  co_return true;
}

platform::Task<bool> AppSecureStorage::requestUnlock() {
  // Not on the queue: the prompt may stay open for long, and reads meanwhile answer from memory.
  try {
    auto ask = backend_->unlock();
    // A failed prompt is ignored; the probe behind recheck gives the answer.
    co_await std::move(ask);
  } catch (...) {
  }
  auto again = recheck();
  co_return co_await std::move(again);
}

namespace {
engine::KeyringPrefetch* startupPrefetch = nullptr;
}  // namespace

// Has to be called before the first appSecureStorage, which reads the pointer once while building
// the store; a later call does not reach that store. The pointer is kept as is, and this code does
// not free it.
void setStartupKeyringPrefetch(engine::KeyringPrefetch* prefetch) { startupPrefetch = prefetch; }

AppSecureStorage& appSecureStorage() {
  // Built on first use and never deleted, so it stays usable while other static objects are
  // destroyed.
  static AppSecureStorage* store = new AppSecureStorage(makeLibsecretBackend(engine::kCredentialsSchema, startupPrefetch));
  return *store;
}

}  // namespace vantrel
