#pragma once
// The vault's thin layer over the local database: item rows as PersonalVaultItem records and the
// sync mark ("lastSyncMs"). No cache of its own; a closed database loads nothing and keeps nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/vault/personal_vault_item.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class LocalDb;

class PersonalVaultRepository {
 public:
  explicit PersonalVaultRepository(std::shared_ptr<LocalDb> db) : db_(std::move(db)) {}
  // Newest creation first; a stored row that does not parse as an item fails the load.
  platform::Task<std::vector<PersonalVaultItem>> loadItems();
  platform::Task<std::vector<PersonalVaultItem>> loadDirtyItems();
  platform::Task<void> saveItem(PersonalVaultItem item);
  // In one transaction.
  platform::Task<void> saveItems(std::vector<PersonalVaultItem> items);
  platform::Task<void> deleteItemLocal(std::string id);
  // None when no mark is stored or it is not a decimal integer.
  platform::Task<std::optional<std::int64_t>> lastSyncMs();
  platform::Task<void> setLastSyncMs(std::int64_t ms);
  platform::Task<void> clearAll();

 private:
  std::shared_ptr<LocalDb> db_;
};

// Recreated when the session's local database changes.
extern const platform::state::Provider<std::shared_ptr<PersonalVaultRepository>> personalVaultRepositoryProvider;

}  // namespace vantrel
