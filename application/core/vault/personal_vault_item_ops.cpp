// Deleting vault items and keeping them offline: the local row changes first (the screens see it
// at once), then the server is told; an unreachable server leaves a dirty row for the next sync.
#include <stdexcept>

#include "application/core/data/state_io.h"
#include "application/core/vault/personal_vault_blob_cache.h"
#include "application/core/vault/personal_vault_internal.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_repository.h"
#include "platform/async/guarded.h"
#include "platform/http/path_segment.h"

namespace vantrel {

using platform::Task;
using namespace vaultdetail;

namespace {

PersonalVaultItem findItem(const std::vector<PersonalVaultItem>& rows, const std::string& id) {
  for (const auto& r : rows)
    if (r.id == id) return r;
  throw std::out_of_range("No vault item " + id);
}

}  // namespace

Task<void> PersonalVaultNotifier::deleteItem(std::string id) {
  if (!masterKey()) co_return;
  // An id that names no single server resource could never be deleted there: refused before the
  // row becomes a tombstone that no sync can send.
  if (!platform::http::isPathSegmentValue(id))
    throw platform::http::InvalidPathSegment("refused vault item id: empty or a dot segment");
  auto repo = ref().read(personalVaultRepositoryProvider);
  auto cache = ref().read(personalVaultBlobCacheProvider);
  const auto item = findItem(co_await platform::guarded(*this, repo->loadItems()), id);
  co_await platform::guarded(*this, cache->unpinOffline(id));
  const PersonalVaultItem tombstone = item.copyWith(nowMs(), std::nullopt, true);
  co_await platform::guarded(*this, repo->saveItem(tombstone));
  std::exception_ptr failure;
  try {
    auto api = requireApi(ref());
    co_await platform::guarded(*this, vaultDelete(api, itemPath(id)));
    co_await platform::guarded(*this, repo->deleteItemLocal(id));
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure keeps the tombstone; the next sync sends the deletion.
  (void)failure;
  co_await publishLocal(state().valueOrNull() ? state().valueOrNull()->syncError : std::nullopt);
}

Task<std::vector<std::string>> PersonalVaultNotifier::deleteMany(std::vector<std::string> ids) {
  std::vector<std::string> refused;
  for (auto& id : ids) {
    std::exception_ptr failure;
    try {
      co_await platform::guarded(*this, deleteItem(id));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    // One item that cannot go does not keep the others.
    logVault("delete of " + id + " refused: ", failure);
    refused.push_back(std::move(id));
  }
  co_return refused;
}

Task<void> PersonalVaultNotifier::setKeepOffline(std::string id, bool keepOffline) {
  const auto key = masterKey();
  if (!key) co_return;
  auto repo = ref().read(personalVaultRepositoryProvider);
  auto cache = ref().read(personalVaultBlobCacheProvider);
  const auto item = findItem(co_await platform::guarded(*this, repo->loadItems()), id);
  if (item.meta.keepOffline == keepOffline) co_return;
  const PersonalVaultItem changed = item.copyWith(nowMs(), item.meta.copyWith(keepOffline));
  co_await platform::guarded(*this, repo->saveItem(changed));
  if (keepOffline) {
    co_await platform::guarded(
        *this, cache->pinOffline(item.blobNonce, item.blobUrl,
                                 personalVaultPlainExtension(item.meta.mimeType, item.meta.name, item.type), id, *key,
                                 item.thumbNonce, item.thumbUrl, item.meta.size));
  } else {
    co_await platform::guarded(*this, cache->unpinOffline(id));
  }
  std::exception_ptr failure;
  try {
    co_await platform::guarded(*this, pushDirty(*key));
  } catch (...) {
    failure = std::current_exception();
  }
  (void)failure;  // the row stays dirty for the next sync
  co_await publishLocal(state().valueOrNull() ? state().valueOrNull()->syncError : std::nullopt);
}

}  // namespace vantrel
