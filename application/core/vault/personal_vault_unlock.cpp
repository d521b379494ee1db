// Setup, unlock and reset of the personal vault, and the choice of its master key.
#include "application/core/common/base64.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/session/offline_state.h"
#include "application/core/vault/journal_vault_key_port.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_internal.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_repository.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/vault/vault_upload_pending_store.h"
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;
using namespace vaultdetail;

namespace {

std::string b64(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string unb64(const std::string& text) {
  auto d = base64Decode(text);
  if (!d) throw std::invalid_argument("Invalid base64 in the vault configuration");
  return std::string(d->begin(), d->end());
}

std::optional<std::string> textAt(const std::optional<json>& config, const char* key) {
  if (!config || !config->is_object() || !config->contains(key) || !(*config)[key].is_string()) return std::nullopt;
  return (*config)[key].get<std::string>();
}

// The server's vault configuration: none for 404 or a null `vault`.
Task<std::optional<json>> fetchConfig(std::shared_ptr<ApiClient> api) {
  std::vector<std::pair<std::string, std::string>> noQuery;
  auto res = co_await vaultGet(api, "/api/personal-vault/vault", std::move(noQuery));
  if (res.data.is_object() && res.data.contains("vault") && res.data["vault"].is_object())
    co_return res.data["vault"];
  co_return std::nullopt;
}

}  // namespace

Task<bool> PersonalVaultNotifier::hasLocalSetup() {
  auto crypto = ref().read(personalVaultCryptoProvider);
  co_return co_await platform::guarded(*this, crypto->hasLocalPinVerifier());
}

Task<bool> PersonalVaultNotifier::vaultExistsOnServer() {
  try {
    auto api = requireApi(ref());
    auto config = co_await platform::guarded(*this, fetchConfig(api));
    co_return config.has_value();
  } catch (...) {
    co_return false;
  }
}

Task<void> PersonalVaultNotifier::setupVault(std::string pin) {
  auto crypto = ref().read(personalVaultCryptoProvider);
  auto api = requireApi(ref());
  const VaultPinVerifier verifier = co_await platform::guarded(*this, PersonalVaultCrypto::newPinVerifier(pin));
  const std::string master = vaultRandomBytes(kVaultKeyBytes);
  const VaultSealed wrap =
      co_await platform::guarded(*this, PersonalVaultCrypto::wrapVaultMasterKey(master, pin, verifier.salt));
  // A create names no version: the server refuses it over a vault another device made.
  ordered_json body = {{"pinSalt", b64(verifier.salt)},
                       {"pinHash", b64(verifier.hash)},
                       {"wrappedCiphertext", wrap.ciphertext},
                       {"wrappedNonce", wrap.nonce}};
  std::exception_ptr failure;
  try {
    co_await platform::guarded(*this, vaultPut(api, "/api/personal-vault/vault", body));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && httpStatus(failure) == 409) throw VaultAlreadyExists();
  if (failure) std::rethrow_exception(failure);
  // Kept here only once the server holds it: a verifier of a refused PIN would stand in for that
  // vault's own and turn its PIN away.
  co_await platform::guarded(*this, crypto->importPinVerifier(b64(verifier.hash), b64(verifier.salt)));
  co_await platform::guarded(*this, crypto->cacheVaultWrap(wrap.ciphertext, wrap.nonce));
  platform::state::notifierOf(ref().container(), personalVaultSessionProvider).unlock(master);
  resetAtUs_.reset();
  setData(PersonalVaultViewState{});
  resumePendingVaultUploads().detach();
}

Task<bool> PersonalVaultNotifier::unlockWithPin(std::string pin) {
  auto crypto = ref().read(personalVaultCryptoProvider);
  auto api = requireApi(ref());
  const bool hadVerifier = co_await platform::guarded(*this, crypto->hasLocalPinVerifier());
  std::optional<json> config;
  std::exception_ptr failure;
  try {
    config = co_await platform::guarded(*this, fetchConfig(api));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!isHttpFailure(failure)) std::rethrow_exception(failure);
    if (httpStatus(failure) != 404) {
      if (!ref().read(isOfflineProvider)) std::rethrow_exception(failure);
      // Offline: the device's own copy of the configuration.
      auto wrap = co_await platform::guarded(*this, crypto->loadCachedVaultWrap());
      if (wrap && co_await platform::guarded(*this, crypto->hasLocalPinVerifier())) {
        auto texts = co_await platform::guarded(*this, crypto->exportPinVerifier());
        config = json{{"pinSalt", texts.pinSalt},
                      {"pinHash", texts.pinHash},
                      {"wrappedCiphertext", wrap->ciphertext},
                      {"wrappedNonce", wrap->nonce}};
      }
    }
  } else if (auto ct = textAt(config, "wrappedCiphertext"), nonce = textAt(config, "wrappedNonce"); ct && nonce) {
    co_await platform::guarded(*this, crypto->cacheVaultWrap(*ct, *nonce));
  }
  if (!hadVerifier) {
    if (!config) co_return false;
    auto hash = textAt(config, "pinHash"), salt = textAt(config, "pinSalt");
    if (!hash || !salt) co_return false;
    co_await platform::guarded(*this, crypto->importPinVerifier(*hash, *salt));
  }
  if (!co_await platform::guarded(*this, crypto->verifyPin(pin))) co_return false;

  // The master key: the server's wrap, then the cached wrap, then the journal key.
  std::optional<std::string> ct = textAt(config, "wrappedCiphertext"), nonce = textAt(config, "wrappedNonce");
  std::optional<std::string> salt = textAt(config, "pinSalt");
  if (!ct || !nonce) {
    if (auto wrap = co_await platform::guarded(*this, crypto->loadCachedVaultWrap())) {
      ct = wrap->ciphertext;
      nonce = wrap->nonce;
    }
  }
  if (!salt) salt = (co_await platform::guarded(*this, crypto->exportPinVerifier())).pinSalt;
  std::string master;
  if (!ct || !nonce || salt->empty()) {
    const auto& port = journalVaultKeyPort();
    if (!port) throw StateError("Journal key unavailable");
    master = co_await platform::guarded(*this, (*port)(ref().container()));
    if (master.size() != kVaultKeyBytes) throw StateError("Invalid wrapped vault key");
  } else {
    master = co_await platform::guarded(*this,
                                        PersonalVaultCrypto::unwrapVaultMasterKey(*ct, *nonce, pin, unb64(*salt)));
  }
  platform::state::notifierOf(ref().container(), personalVaultSessionProvider).unlock(master);
  resetAtUs_.reset();

  // A legacy vault (no wrap on the server) gets one now. A failed PUT does not fail the unlock:
  // the wrapped key is kept and sent again by the next sync.
  if (config && !textAt(config, "wrappedCiphertext") && textAt(config, "pinSalt") && textAt(config, "pinHash")) {
    const VaultSealed wrap = co_await platform::guarded(
        *this, PersonalVaultCrypto::wrapVaultMasterKey(master, pin, unb64(*textAt(config, "pinSalt"))));
    pendingMigration_ = ordered_json{{"pinSalt", *textAt(config, "pinSalt")},
                                     {"pinHash", *textAt(config, "pinHash")},
                                     {"wrappedCiphertext", wrap.ciphertext},
                                     {"wrappedNonce", wrap.nonce}};
    // The change names the vault it read, so it never lands on one made since.
    if (config->contains("version") && (*config)["version"].is_number_integer())
      (*pendingMigration_)["version"] = (*config)["version"].get<std::int64_t>();
    std::exception_ptr putFailure;
    try {
      co_await platform::guarded(*this, retryMigration());
    } catch (...) {
      putFailure = std::current_exception();
    }
    if (putFailure) logVault("wrap migration failed, retried later: ", putFailure);
  }
  co_await sync();
  resumePendingVaultUploads().detach();
  co_return true;
}

Task<void> PersonalVaultNotifier::retryMigration() {
  if (!pendingMigration_) co_return;
  auto api = requireApi(ref());
  auto crypto = ref().read(personalVaultCryptoProvider);
  const ordered_json body = *pendingMigration_;
  std::exception_ptr failure;
  try {
    co_await platform::guarded(*this, vaultPut(api, "/api/personal-vault/vault", body));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // 409: the vault it was read from is no longer the server's, so nothing is left to migrate.
    if (httpStatus(failure) == 409) pendingMigration_.reset();
    std::rethrow_exception(failure);
  }
  co_await platform::guarded(*this, crypto->cacheVaultWrap(body["wrappedCiphertext"].get<std::string>(),
                                                           body["wrappedNonce"].get<std::string>()));
  pendingMigration_.reset();
}

Task<void> PersonalVaultNotifier::resetVaultForNewSetup() {
  auto& session = platform::state::notifierOf(ref().container(), personalVaultSessionProvider);
  session.lock();
  auto api = requireApi(ref());
  co_await platform::guarded(*this, vaultDeleteAllowing404(api, "/api/personal-vault/vault"));
  co_await platform::guarded(*this, vaultDeleteAllowing404(api, "/api/personal-vault/"));
  // A lock hold may keep the old key in the session: no vault operation uses it any more.
  if (const auto& s = ref().read(personalVaultSessionProvider); s.unlockedAt)
    resetAtUs_ = s.unlockedAt->time_since_epoch().count();
  pendingMigration_.reset();
  auto crypto = ref().read(personalVaultCryptoProvider);
  co_await platform::guarded(*this, crypto->clearPinVerifier());
  auto repo = ref().read(personalVaultRepositoryProvider);
  co_await platform::guarded(*this, repo->clearAll());
  // Pending uploads were encrypted with the old key: none may be sent into the new vault.
  for (const auto& job : VaultUploadPendingStore::loadAllSync()) {
    if (job.encPath && !job.encPath->empty()) {
      std::error_code ec;
      std::filesystem::remove(*job.encPath, ec);
    }
    inFlight_.erase(job.localId);
  }
  VaultUploadPendingStore::saveAllSync({});
  PersonalVaultFiles::purgeAllCopies();
  setData(PersonalVaultViewState{});
}

}  // namespace vantrel
