// Loading the sealing key and the process-wide instance.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "platform/async/single_flight.h"

#include <glib.h>

namespace vantrel {

namespace {

struct ProcessSealer {
  std::shared_ptr<SealingKeySource> source;
  std::shared_ptr<ChatLocalCrypto> instance;
  platform::SingleFlight<std::shared_ptr<ChatLocalCrypto>> loading;
  platform::SingleFlight<std::shared_ptr<ChatLocalCrypto>> reloading;
};

ProcessSealer& process() {
  static ProcessSealer p;
  return p;
}

std::optional<ChatLocalCrypto::Key> decodeKey(const std::string& b64) {
  gsize len = 0;
  guchar* raw = g_base64_decode(b64.c_str(), &len);
  std::optional<ChatLocalCrypto::Key> key;
  if (raw && len == std::tuple_size_v<ChatLocalCrypto::Key>) {
    key.emplace();
    std::copy(raw, raw + len, key->begin());
  }
  if (raw) {
    memset(raw, 0, len);
    g_free(raw);
  }
  return key;
}

std::string encodeKey(const ChatLocalCrypto::Key& key) {
  gchar* s = g_base64_encode(key.data(), key.size());
  std::string out(s);
  memset(s, 0, out.size());
  g_free(s);
  return out;
}

}  // namespace

platform::Task<std::shared_ptr<ChatLocalCrypto>> ChatLocalCrypto::load(SealingKeySource& source) {
  // The shared entry belongs to the journal too, which replaces it when it settles its key with
  // the server and deletes it when the identity changes. Rows sealed under the old value would
  // then be purged by the next run, unsent messages and drafts among them, so the sealer keeps
  // the key it first used under an entry of its own.
  auto pinned = co_await source.read(kPinnedKeyName);
  if (pinned && !pinned->empty()) {
    if (auto key = decodeKey(*pinned)) co_return withKey(*key, source.isMemoryOnly(kPinnedKeyName));
    g_warning("ChatLocalCrypto: the pinned local key is unreadable; the shared entry is read");
  } else if (source.isMemoryOnly(kPinnedKeyName)) {
    co_return withKey(randomKey(), true);
  }
  auto made = co_await loadShared(source);
  if (!made->keyIsProvisional()) co_await source.write(kPinnedKeyName, encodeKey(made->sealingKey()));
  co_return made;
}

platform::Task<std::shared_ptr<ChatLocalCrypto>> ChatLocalCrypto::loadShared(SealingKeySource& source) {
  auto stored = co_await source.read(kKeyName);
  if (stored && !stored->empty()) {
    if (auto key = decodeKey(*stored)) co_return withKey(*key, source.isMemoryOnly(kKeyName));
    g_warning("ChatLocalCrypto: the stored local key is unreadable; a new key replaces it");
  } else if (source.isMemoryOnly(kKeyName)) {
    // The keyring could not be read (locked, absent): the stored key, if any, comes back with
    // it. A key of this run only is never stored, so it cannot shadow the real one, and the
    // database keeps unsent work in clear under it (LocalDbEngine::sealUnsent).
    co_return withKey(randomKey(), true);
  } else {
    // Installations that sealed before the key was shared keep their key under the old entry.
    auto legacy = co_await source.read(kLegacyKeyName);
    if (legacy && !legacy->empty()) {
      if (auto key = decodeKey(*legacy)) {
        co_await source.write(kKeyName, *legacy);
        // The legacy entry still holds the key even if the copy did not reach the keyring.
        co_return withKey(*key, false);
      }
      g_warning("ChatLocalCrypto: the former local key is unreadable; a new key replaces it");
    } else if (source.isMemoryOnly(kLegacyKeyName)) {
      co_return withKey(randomKey(), true);
    }
  }
  Key key = randomKey();
  co_await source.write(kKeyName, encodeKey(key));
  // A write the keyring refused leaves the key in memory only: mark it provisional.
  co_return withKey(key, source.isMemoryOnly(kKeyName));
}

platform::Task<std::shared_ptr<ChatLocalCrypto>> ChatLocalCrypto::reloadProvisional() {
  auto& p = process();
  if (!p.instance || !p.instance->keyIsProvisional()) co_return nullptr;
  co_return co_await p.reloading.run([]() -> platform::Task<std::shared_ptr<ChatLocalCrypto>> {
    auto& p = process();
    if (!p.instance || !p.instance->keyIsProvisional()) co_return nullptr;
    if (!p.source) p.source = makeSecureStorageKeySource();
    auto source = p.source;
    auto made = co_await load(*source);
    if (made->keyIsProvisional()) co_return nullptr;
    p.instance = made;
    co_return made;
  });
}

platform::Task<std::shared_ptr<ChatLocalCrypto>> ChatLocalCrypto::ensureReady() {
  auto& p = process();
  if (p.instance) co_return p.instance;
  co_return co_await p.loading.run([]() -> platform::Task<std::shared_ptr<ChatLocalCrypto>> {
    auto& p = process();
    if (p.instance) co_return p.instance;
    if (!p.source) p.source = makeSecureStorageKeySource();
    auto source = p.source;
    auto made = co_await load(*source);
    p.instance = made;
    co_return made;
  });
}

std::shared_ptr<ChatLocalCrypto> ChatLocalCrypto::current() { return process().instance; }

void ChatLocalCrypto::setProcessKeySource(std::shared_ptr<SealingKeySource> source) {
  process().source = std::move(source);
}

void ChatLocalCrypto::resetProcessInstanceForTesting() { process().instance.reset(); }

platform::Task<std::string> ChatLocalCrypto::seal(std::string text) const { co_return sealNow(text); }

platform::Task<std::optional<std::string>> ChatLocalCrypto::tryOpen(std::string text) const {
  co_return tryOpenNow(text);
}

}  // namespace vantrel
