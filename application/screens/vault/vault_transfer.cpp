#include "application/screens/vault/vault_transfer.h"

#include <filesystem>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_provider.h"
#include "application/core/upload/media_service.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/media_upload_queue.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

std::shared_ptr<ApiClient> apiOf(platform::state::ProviderContainer& c) {
  auto api = c.read(apiClientInputProvider);
  return api ? api : c.read(apiProvider);
}

// One shelf item into the vault: its blob URL once the upload ended, none when it did not.
platform::Task<std::optional<std::string>> copyIntoVault(platform::state::ProviderContainer& c, MediaBankItem item) {
  const auto source = co_await MediaCache::getFile(apiOf(c), item.media.url);
  const std::string ext = mediaTransferStageExtension(item.media.name, source.string(), item.type);
  const fs::path staged = PersonalVaultFiles::root() / ("stage_" + PersonalVaultFiles::safeVaultFileStem(item.id) + ext);
  PersonalVaultFiles::tightenFileMode(staged);
  fs::copy_file(source, staged, fs::copy_options::overwrite_existing);
  struct Unstage {
    fs::path path;
    ~Unstage() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } unstage{staged};
  const std::string type = item.type == "video" ? "video" : "image";
  const std::string name = item.media.name.value_or(staged.filename().string());
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const std::string localId = vault.beginVaultFileUpload(name, staged.string(), type, item.media.mimeType);
  auto blobUrl = std::make_shared<std::optional<std::string>>();
  MediaUploadWork run = [&c, staged, name, localId, type, mime = item.media.mimeType, blobUrl](
                            platform::CancellationToken cancel, UploadProgressFn progress) -> platform::Task<void> {
    PersonalVaultLockHold hold(platform::state::notifierOf(c, personalVaultSessionProvider));
    auto& vault = platform::state::notifierOf(c, personalVaultProvider);
    VaultProgressFn sent = [progress](double f) { reportUploadBodyProgress(progress, f); };
    const auto uploaded = co_await vault.uploadEncryptedFile(staged.string(), cancel, name, localId, std::move(sent),
                                                             type, mime);
    *blobUrl = uploaded.blobUrl;
  };
  auto& queue = platform::state::notifierOf(c, mediaUploadQueueProvider);
  auto job = queue.enqueueAndWait(std::string(kPersonalVaultUploadConversation),
                                  type == "video" ? MediaUploadKind::video : MediaUploadKind::image, name,
                                  staged.string(), std::nullopt, std::move(run), MediaUploadWaitOptions{});
  const auto result = co_await std::move(job);
  if (result != MediaUploadWaitResult::success) {
    vault.abandonVaultFileUpload(localId);
    co_return std::nullopt;
  }
  co_return *blobUrl;
}

// A fresh sync, then the blob among the registered (not dirty) visible items.
platform::Task<bool> confirmInVault(platform::state::ProviderContainer& c, std::string blobUrl) {
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  co_await vault.sync();
  for (const auto& i : vault.visibleItems())
    if (i.blobUrl == blobUrl && !i.dirty) co_return true;
  co_return false;
}

// One vault item onto the shelf: the new bank item's id, none when its upload did not end well.
platform::Task<std::optional<std::string>> copyToShelf(platform::state::ProviderContainer& c, PersonalVaultItem item) {
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const std::string path = co_await vault.materializeItem(item, "full");
  const std::string name = item.meta.name.value_or(fs::path(path).filename().string());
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
  if (!c.read(personalVaultSessionProvider).unlocked()) throw StateError("Vault locked");
  MediaMoveSteps<PersonalVaultItem> steps;
  steps.copy = [&c](const PersonalVaultItem& item) { return copyToShelf(c, item); };
  steps.confirm = [&c](const std::string& id) { return mediaBankListsItemOnServer(apiOf(c), id); };
  steps.removeSource = [&c](const PersonalVaultItem& item) {
    return platform::state::notifierOf(c, personalVaultProvider).deleteItem(item.id);
  };
  PersonalVaultLockHold hold(session);
  co_return co_await moveMediaItems(std::move(items), std::move(steps));
}

VaultTransferPort personalVaultTransferPort(platform::state::ProviderContainer& c) {
  VaultTransferPort port;
  port.copyIntoVault = [&c](const MediaBankItem& item) { return copyIntoVault(c, item); };
  port.confirmInVault = [&c](const std::string& blobUrl) { return confirmInVault(c, blobUrl); };
  return port;
}

}  // namespace vantrel
