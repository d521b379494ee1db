/*
 * Converts vault items to JSON rows and back around the local database calls, and stores the sync
 * mark as decimal text. The notifier's loads, pushes and pulls go through it. With a null
 * database, loads come back empty and writes finish without an error.
 */
#include "application/core/vault/personal_vault_repository.h"

#include <charconv>

#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"

namespace vantrel {

using platform::Task;

namespace {

std::vector<PersonalVaultItem> parseAll(const std::vector<nlohmann::json>& rows) {
  std::vector<PersonalVaultItem> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(PersonalVaultItem::fromJson(r));
  return out;
}

}  // namespace

Task<std::vector<PersonalVaultItem>> PersonalVaultRepository::loadItems() {
  if (!db_) co_return {};
  co_return parseAll(co_await db_->loadPersonalVaultItems());
}

Task<std::vector<PersonalVaultItem>> PersonalVaultRepository::loadDirtyItems() {
  if (!db_) co_return {};
  co_return parseAll(co_await db_->loadDirtyPersonalVaultItems());
}

Task<void> PersonalVaultRepository::saveItem(PersonalVaultItem item) {
  if (!db_) co_return;
  nlohmann::json row = item.toJson();
  co_await db_->upsertPersonalVaultItem(std::move(row));
}

Task<void> PersonalVaultRepository::saveItems(std::vector<PersonalVaultItem> items) {
  // A sync step holding only deletions passes an empty list, which ends here without a database
  // call.
  if (!db_ || items.empty()) co_return;
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& item : items) {
    nlohmann::json row = item.toJson();
    rows.push_back(std::move(row));
  }
  // The whole array goes into the same upsert call that saveItem gives a single object.
  co_await db_->upsertPersonalVaultItem(std::move(rows));
}

Task<void> PersonalVaultRepository::deleteItemLocal(std::string id) {
  if (!db_) co_return;
  co_await db_->deletePersonalVaultItem(std::move(id));
}

Task<std::optional<std::int64_t>> PersonalVaultRepository::lastSyncMs() {
  if (!db_) co_return std::nullopt;
  const auto text = co_await db_->personalVaultSyncMeta();
  if (!text || text->empty()) co_return std::nullopt;
  std::int64_t v = 0;
  const char* end = text->data() + text->size();
  const auto [p, ec] = std::from_chars(text->data(), end, v);
  // from_chars stops at the first character that is no digit, so "1700x" yields 1700 with p short
  // of the end and is refused; a number too large sets ec. pullRemote then starts from 0.
  if (ec != std::errc() || p != end) co_return std::nullopt;
  co_return v;
}

Task<void> PersonalVaultRepository::setLastSyncMs(std::int64_t ms) {
  if (!db_) co_return;
  // pullRemote calls this after its rows are written; a mark stored earlier could pass over items
  // whose save failed.
  co_await db_->setPersonalVaultSyncMeta(std::to_string(ms));
}

Task<void> PersonalVaultRepository::clearAll() {
  if (!db_) co_return;
  co_await db_->clearPersonalVault();
}

const platform::state::Provider<std::shared_ptr<PersonalVaultRepository>> personalVaultRepositoryProvider(
    [](platform::state::Ref& ref) {
      return std::make_shared<PersonalVaultRepository>(ref.watch(localDbInputProvider));
    },
    {.name = "personalVaultRepository"});

}  // namespace vantrel
