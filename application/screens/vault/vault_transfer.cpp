/*
 * Moves a list of vault items to the bank by handing three steps to moveMediaItems: copy, confirm
 * and remove the source. The copy step runs an item through the upload queue and waits for the
 * outcome, and the id it yields is what the confirm step looks up on the server. Nothing is copied
 * unless the vault is unlocked at the start, and a lock hold spans the whole run.
 */
#include "application/screens/vault/vault_transfer.h"

#include <filesystem>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/services/upload/media_upload_queue.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// A client given through the input provider wins; the other provider is read only when that one is
// null.
std::shared_ptr<ApiClient> apiOf(platform::state::ProviderContainer& c) {
  auto api = c.read(apiClientInputProvider);
  return api ? api : c.read(apiProvider);
}

// One vault item onto the shelf: the new bank item's id, none when its upload did not end well.
platform::Task<std::optional<std::string>> copyToShelf(platform::state::ProviderContainer& c, PersonalVaultItem item) {
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const std::string path = co_await vault.materializeItem(item, "full");
  const std::string name = item.meta.name.value_or(fs::path(path).filename().string());
  // The queue's wait reports only how the job ended, so the job leaves the new id here for the
  // waiting coroutine to read.
  auto bankId = std::make_shared<std::optional<std::string>>();
  MediaUploadWork run = [&c, path, name, bankId](platform::CancellationToken cancel,
                                                UploadProgressFn progress) -> platform::Task<void> {
    auto& bank = platform::state::notifierOf(c, mediaBankProvider);
    const auto uploaded = co_await bank.uploadFile(path, std::move(cancel), MediaService::newMediaBankClientUploadId(),
                                                   name, std::move(progress));
    *bankId = uploaded.id;
  };
  auto& queue = platform::state::notifierOf(c, mediaUploadQueueProvider);
  auto job = queue.enqueueAndWait(std::string(kMediaBankUploadConversation),
                                  item.type == "video" ? MediaUploadKind::video : MediaUploadKind::image, name, path,
                                  std::nullopt, std::move(run), MediaUploadWaitOptions{});
  const auto result = co_await std::move(job);
  if (result != MediaUploadWaitResult::success) co_return std::nullopt;
  co_return *bankId;
}

}  // namespace

platform::Task<MediaBankTransferResult> moveVaultToShelf(platform::state::ProviderContainer& c,
                                                         std::vector<PersonalVaultItem> items) {
  auto& session = platform::state::notifierOf(c, personalVaultSessionProvider);
  // Checked before the steps are built, so a locked vault fails with nothing uploaded or deleted.
  if (!c.read(personalVaultSessionProvider).unlocked()) throw StateError("Vault locked");
  MediaMoveSteps<PersonalVaultItem> steps;
  steps.copy = [&c](const PersonalVaultItem& item) { return copyToShelf(c, item); };
  steps.confirm = [&c](const std::string& id) { return mediaBankListsItemOnServer(apiOf(c), id); };
  steps.removeSource = [&c](const PersonalVaultItem& item) {
    return platform::state::notifierOf(c, personalVaultProvider).deleteItem(item.id);
  };
  // Lives in the coroutine frame, so it outlasts the suspensions of the move below and ends when
  // the move returns or throws.
  PersonalVaultLockHold hold(session);
  co_return co_await moveMediaItems(std::move(items), std::move(steps));
}

}  // namespace vantrel
