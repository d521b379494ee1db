/*
 * Manages the journal's content key and seals or opens journal values with it. ensureVaultKey is
 * the way to the key for the asynchronous methods that encrypt or decrypt: it returns the cached
 * key, joins a running load or starts one. The synchronous members use the cache alone and throw
 * until it is filled. JSON and text travel as base64 pairs, while blobs and files use one
 * nonce-ciphertext-tag run and are processed on a worker. A generation counter lets a load notice
 * that the identity changed while it was suspended.
 */
#include "application/core/journal/journal_crypto.h"

#include <glib.h>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

using nlohmann::json;
namespace jc = journal_cipher;

std::string b64(const JournalBytes& b) { return base64Encode(b.data(), b.size()); }

// Callers rely on the exception type: unwrapVaultKeyBytes and decryptJsonWithKey each turn it into
// a failure of their own, and openTextNow lets it through.
JournalBytes unb64(const std::string& text) {
  auto d = base64Decode(text);
  if (!d) throw std::invalid_argument("not base64");
  return *d;
}

// Each call draws a new nonce, so sealing the same data twice gives different results.
JournalSealed sealBytes(const JournalBytes& key, const uint8_t* data, size_t size) {
  JournalBytes nonce = jc::randomBytes(jc::kNonceBytes);
  return {b64(jc::seal(key, nonce, data, size)), b64(nonce)};
}

JournalBytes openPair(const JournalBytes& key, const std::string& ciphertext, const std::string& nonce) {
  JournalBytes ct = unb64(ciphertext);
  JournalBytes n = unb64(nonce);
  // Checked here because the cipher reports a wrong nonce size as std::invalid_argument, which the
  // callers of this function take to mean bad base64.
  if (n.size() != jc::kNonceBytes) throw JournalAuthFailure();
  return jc::open(key, n, ct.data(), ct.size());
}

}  // namespace

JournalCrypto::JournalCrypto(AppSecureStorage& store, SeedSource seed) : store_(store), seed_(std::move(seed)) {}

// HMAC is keyed with the seed and run over a fixed label. The different label in deriveWrapKey
// yields an unrelated key from the same seed.
platform::Task<JournalBytes> JournalCrypto::deriveVaultKeyFromIdentity() {
  JournalBytes seed = co_await seed_();
  co_return jc::hmacSha256(seed, kJournalContentLabel);
}

platform::Task<JournalBytes> JournalCrypto::deriveWrapKey() {
  JournalBytes seed = co_await seed_();
  co_return jc::hmacSha256(seed, kJournalWrapLabel);
}

platform::Task<JournalBytes> JournalCrypto::ensureVaultKey() {
  if (cached_) co_return *cached_;
  if (pending_) {
    platform::Completer<JournalBytes> waiter;
    // The task has to be taken before the completer is moved into the list.
    auto shared = waiter.task();
    pending_->waiters.push_back(std::move(waiter));
    co_return co_await std::move(shared);
  }
  // This coroutine holds its own reference, so the waiters stay reachable even if
  // onIdentityChanged resets pending_ while load() is suspended.
  auto mine = std::make_shared<PendingLoad>();
  pending_ = mine;
  std::exception_ptr failure;
  JournalBytes key;
  try {
    key = co_await load();
  } catch (...) {
    failure = std::current_exception();  // a failed load is tried again by the next caller
  }
  // After an identity change pending_ may be empty or belong to a newer load, so only this load's
  // own record is cleared. Clearing it before the waiters are served keeps one that asks again
  // from joining a finished load.
  if (pending_ == mine) pending_.reset();
  auto waiters = std::move(mine->waiters);
  for (auto& w : waiters) {
    if (failure)
      w.fail(failure);
    else
      w.complete(key);
  }
  if (failure) std::rethrow_exception(failure);
  co_return key;
}

platform::Task<JournalBytes> JournalCrypto::load() {
  // Read before the first suspension, so that any identity change during the awaits below shows up
  // as a difference.
  const uint64_t generation = generation_;
  JournalBytes derived = co_await deriveVaultKeyFromIdentity();
  std::optional<std::string> stored = co_await store_.read(kKeyName);
  JournalBytes key;
  bool reseal = false;
  if (!stored) {
    // Stored before it is cached: if the write throws, nothing is cached and the next caller
    // starts over.
    co_await store_.write(kKeyName, b64(derived));
    key = derived;
  } else {
    key = unb64(*stored);  // a stored text that is not base64 fails the load
    // A stored key is used even when it differs from the derived one; the difference is only
    // recorded.
    reseal = !jc::keysEqual(key, derived);
  }
  // An identity change while this load ran makes its result stale: the next caller loads again.
  if (generation == generation_) {
    resealPending_ = reseal;
    cached_ = key;
  }
  co_return key;
}

// The reference points into cached_ and lasts until that is reset or replaced, so it must not be
// held across a co_await.
const JournalBytes& JournalCrypto::cachedOrThrow() const {
  if (!cached_) throw StateError("Journal key not loaded");
  return *cached_;
}

platform::Task<JournalSealed> JournalCrypto::wrapVaultKeyForServer() {
  JournalBytes key = co_await ensureVaultKey();
  JournalBytes wrap = co_await deriveWrapKey();
  // The 32 raw key bytes become 48 with the tag, which is 64 base64 characters; the nonce takes
  // 16.
  co_return sealBytes(wrap, key.data(), key.size());
}

// The strings are taken by value because the coroutine suspends before reading them, when a
// caller's own strings may be gone.
platform::Task<JournalBytes> JournalCrypto::unwrapVaultKeyBytes(std::string wrappedCiphertext, std::string wrappedNonce) {
  JournalBytes wrap = co_await deriveWrapKey();
  JournalBytes key;
  try {
    key = openPair(wrap, wrappedCiphertext, wrappedNonce);
  } catch (const std::invalid_argument&) {
    // Text that is not base64 counts as a key that does not open, so callers handle both the same
    // way.
    throw JournalAuthFailure();
  }
  if (key.size() != jc::kKeyBytes) throw StateError("Invalid wrapped vault key");
  co_return key;
}

platform::Task<void> JournalCrypto::importVaultKey(JournalBytes key, bool isIdentityDerived) {
  if (key.size() != jc::kKeyBytes) throw std::invalid_argument("Vault key must be 32 bytes");
  bool reseal = false;
  // The flag spares a second derivation; the caller vouches that the key came from the current
  // identity.
  if (!isIdentityDerived) {
    JournalBytes derived = co_await deriveVaultKeyFromIdentity();
    reseal = !jc::keysEqual(key, derived);
  }
  // Stored first, so a write that throws leaves the cached key and the reseal mark as they were.
  co_await store_.write(kKeyName, b64(key));
  cached_ = key;
  resealPending_ = reseal;
}

platform::Task<void> JournalCrypto::adoptIdentityDerivedKey() {
  JournalBytes derived = co_await deriveVaultKeyFromIdentity();
  co_await importVaultKey(std::move(derived), true);
}

JournalSealed JournalCrypto::sealJsonWithKey(const JournalBytes& key, const json& object) {
  std::string text = object.dump();
  return sealBytes(key, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

JournalSealed JournalCrypto::encryptJsonNow(const json& object) const { return sealJsonWithKey(cachedOrThrow(), object); }

json JournalCrypto::decryptJsonNow(const std::string& ciphertext, const std::string& nonce) const {
  return decryptJsonWithKey(cachedOrThrow(), ciphertext, nonce);
}

std::string JournalCrypto::openTextNow(const std::string& ciphertext, const std::string& nonce) const {
  const JournalBytes plain = openPair(cachedOrThrow(), ciphertext, nonce);
  return std::string(plain.begin(), plain.end());
}

platform::Task<json> JournalCrypto::decryptJson(std::string ciphertext, std::string nonce) {
  JournalBytes key = co_await ensureVaultKey();
  co_return decryptJsonWithKey(key, ciphertext, nonce);
}

json JournalCrypto::decryptJsonWithKey(const JournalBytes& key, const std::string& ciphertext, const std::string& nonce) {
  JournalBytes plain;
  try {
    // JournalAuthFailure is not caught below and passes through, which lets callers tell a wrong
    // key from bad content.
    plain = openPair(key, ciphertext, nonce);
  } catch (const std::invalid_argument&) {
    throw std::runtime_error("journal sealed value is not base64");
  }
  // With the depth limit of every outside text: a sealed value is whatever the server holds.
  json parsed;
  // A view into `plain`, which must stay alive until parsing is done.
  const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  switch (platform::json::parseInto(text, parsed)) {
    case platform::json::ParseOutcome::ok:
      break;
    case platform::json::ParseOutcome::tooDeep:
      throw std::runtime_error("journal sealed value is nested too deeply");
    case platform::json::ParseOutcome::invalid:
      throw std::runtime_error("journal sealed value is not JSON");
  }
  // Valid JSON of another kind, such as [1] or 5, is refused as well.
  if (!parsed.is_object()) throw std::runtime_error("journal sealed value is not a JSON object");
  return parsed;
}

// True only if the sample opens and holds a JSON object. The JournalAuthFailure handler must come
// first, since that type is also a std::exception; it stays silent while other failures are
// logged.
bool JournalCrypto::canDecryptSample(const JournalBytes& key, const std::string& ciphertext, const std::string& nonce) {
  try {
    decryptJsonWithKey(key, ciphertext, nonce);
    return true;
  } catch (const JournalAuthFailure&) {
    return false;
  } catch (const std::exception& e) {
    g_message("JournalCrypto probe decrypt error: %s", e.what());
    return false;
  }
}

platform::Task<JournalBytes> JournalCrypto::encryptBytes(JournalBytes plain) {
  JournalBytes key = co_await ensureVaultKey();
  // The worker gets its own copy of the key and touches no member, so an identity change in the
  // meantime does not affect it.
  auto work = [key, plain = std::move(plain)] {
    JournalBytes nonce = jc::randomBytes(jc::kNonceBytes);
    JournalBytes sealed = jc::seal(key, nonce, plain.data(), plain.size());
    // The nonce vector grows into the result: 100 plain bytes give 12 + 100 + 16 = 128.
    nonce.insert(nonce.end(), sealed.begin(), sealed.end());
    return nonce;
  };
  co_return co_await platform::runInWorker(std::move(work));
}

platform::Task<JournalBytes> JournalCrypto::decryptBytes(JournalBytes sealed) {
  // Refuses fewer than 29 bytes before any key is loaded, and keeps the offsets used in the worker
  // within range.
  if (sealed.size() < jc::kNonceBytes + jc::kTagBytes + 1) throw StateError("Invalid encrypted blob");
  JournalBytes key = co_await ensureVaultKey();
  auto work = [key, sealed = std::move(sealed)] {
    JournalBytes nonce(sealed.begin(), sealed.begin() + jc::kNonceBytes);
    return jc::open(key, nonce, sealed.data() + jc::kNonceBytes, sealed.size() - jc::kNonceBytes);
  };
  co_return co_await platform::runInWorker(std::move(work));
}

platform::Task<void> JournalCrypto::encryptFile(std::string source, std::string dest) {
  JournalBytes key = co_await ensureVaultKey();
  auto work = [key, source, dest] { jc::sealFile(key, source, dest); };
  co_await platform::runInWorker(std::move(work));
}

platform::Task<void> JournalCrypto::decryptBytesToFile(JournalBytes sealed, std::string dest) {
  // openBytesToFile has the same minimum; testing it here makes the failure a StateError and
  // avoids loading the key.
  if (sealed.size() < jc::kNonceBytes + jc::kTagBytes + 1) throw StateError("Invalid encrypted blob");
  JournalBytes key = co_await ensureVaultKey();
  auto work = [key, sealed = std::move(sealed), dest] { jc::openBytesToFile(key, sealed, dest); };
  co_await platform::runInWorker(std::move(work));
}

platform::Task<std::optional<std::string>> JournalCrypto::storedKeyText() { return store_.read(kKeyName); }

// The new generation keeps a running load from filling the cache. Resetting pending_ drops only
// this object's reference, so that load still answers its own waiters. The deletion is detached,
// and this method returns without waiting for it to finish.
void JournalCrypto::onIdentityChanged() {
  ++generation_;
  cached_.reset();
  pending_.reset();
  resealPending_ = false;
  store_.deleteKey(kKeyName).detach();
}

}  // namespace vantrel
