/*
 * Copies a media bank item into the personal vault, and separately checks that the server lists an
 * item. The copy downloads the media to a stage file, opens an upload entry in the vault, lets the
 * upload queue run the encrypted upload, then syncs to find the new row's id. The check uses none
 * of the copy's local state: it pages through the server's sync feed from the beginning. Both need
 * a signed-in client, and the copy also needs an unlocked vault. The last function publishes the
 * two as the vault transfer port.
 */
#include "application/services/vault/vault_media_bank_transfer.h"

#include <filesystem>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/media/media_bank_transfer.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_download.h"
#include "application/core/upload/media_upload_port.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_internal.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;

// `item` is taken by value because it is used after suspensions; `container` is a reference and
// must outlive the task.
Task<std::optional<std::string>> copyBankItemIntoVault(platform::state::ProviderContainer& container,
                                                       MediaBankItem item) {
  auto api = container.read(apiClientInputProvider);
  if (!api) throw StateError("Not signed in");
  if (!container.read(personalVaultSessionProvider).unlocked()) throw StateError("Vault locked");
  const std::string type = item.type == "video" ? "video" : "image";
  // The name comes from the item's id, so a leftover of an earlier attempt sits at the same path
  // and is removed first. With `ec`, a missing file is no error.
  const fs::path staged =
      PersonalVaultFiles::root() / ("stage_" + PersonalVaultFiles::safeVaultFileStem(item.id) +
                                    mediaTransferStageExtension(item.media.name, item.media.url, type));
  std::error_code ec;
  fs::remove(staged, ec);
  std::optional<std::string> result;
  std::exception_ptr failure;
  try {
    platform::CancellationToken never;
    platform::http::ReceiveProgress noProgress;
    auto fetch = downloadMediaToFile(api->http(), api->mediaUrl(item.media.url), staged, never, noProgress);
    co_await std::move(fetch);
    PersonalVaultFiles::tightenFileMode(staged);
    auto& vault = platform::state::notifierOf(container, personalVaultProvider);
    const std::string name = item.media.name.value_or(staged.filename().string());
    // Opens the vault's entry for this upload; localId ties the queued work to it, and the entry
    // is abandoned below if the upload brings no item.
    const std::string localId = vault.beginVaultFileUpload(name, staged.string(), type, item.media.mimeType);
    // The queue's wait returns only an outcome, so the work hands its item back through this
    // shared slot.
    auto uploaded = std::make_shared<std::optional<PersonalVaultItem>>();
    auto* vp = &vault;
    MediaUploadWork run = [vp, uploaded, staged, name, localId, type,
                           mime = item.media.mimeType](platform::CancellationToken cancel,
                                                       UploadProgressFn progress) -> Task<void> {
      VaultProgressFn onFraction = [progress](double f) { reportUploadBodyProgress(progress, f); };
      auto upload = vp->uploadEncryptedFile(staged.string(), cancel, name, localId, onFraction, type, mime);
      *uploaded = co_await std::move(upload);
    };
    MediaUploadItem queued{.conversationId = std::string(kPersonalVaultUploadConversation),
                           .kind = type == "video" ? MediaUploadKind::video : MediaUploadKind::image,
                           .fileName = name,
                           .localPath = staged.string()};
    MediaUploadWaitOptions options;
    auto wait = mediaUploadPort().enqueueAndWait(container, std::move(queued), std::move(run), std::move(options));
    const MediaUploadWaitResult outcome = co_await std::move(wait);
    // Success alone is not enough; the slot must also hold an item before it is read below.
    if (outcome != MediaUploadWaitResult::success || !*uploaded) {
      vault.abandonVaultFileUpload(localId);
    } else {
      // The row is looked for after a sync and matched by its blob URL. One still marked dirty
      // does not count, so the result can be empty although the upload succeeded.
      auto again = vault.sync();
      co_await std::move(again);
      for (const auto& row : vault.visibleItems())
        if (row.blobUrl == (*uploaded)->blobUrl && !row.dirty) result = row.id;
    }
  } catch (...) {
    // Held until the stage file is gone, so that a failed download or upload leaves no copy
    // behind.
    failure = std::current_exception();
  }
  fs::remove(staged, ec);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

// False means "not confirmed": besides an absent or deleted item, it covers being signed out and a
// reply of unexpected shape.
Task<bool> vaultServerListsItem(platform::state::ProviderContainer& container, std::string id) {
  auto api = container.read(apiClientInputProvider);
  if (!api) co_return false;
  std::int64_t since = 0;
  for (;;) {
    std::vector<std::pair<std::string, std::string>> query;
    query.emplace_back("sinceMs", std::to_string(since));
    auto page = vaultdetail::vaultGet(api, "/api/personal-vault/sync", std::move(query));
    auto res = co_await std::move(page);
    if (!res.data.is_object() || !res.data.contains("items") || !res.data["items"].is_array()) co_return false;
    const json& items = res.data["items"];
    std::int64_t newest = since;
    for (const auto& el : items) {
      if (!el.is_object()) continue;
      // A deleted item can still be listed, so finding the id settles the answer but does not make
      // it true.
      if (el.value("id", std::string()) == id) co_return !el.value("deleted", false);
      if (el.contains("updatedAtMs") && el["updatedAtMs"].is_number_integer())
        newest = std::max(newest, el["updatedAtMs"].get<std::int64_t>());
    }
    // A short page is the last one. A full page must also move the cursor: from 0, a newest time
    // of 1700 asks again from 1700, but if that page has nothing newer the loop stops instead of
    // fetching it forever.
    if (items.size() < PersonalVaultNotifier::kSyncPageSize || newest <= since) co_return false;
    since = newest;
  }
}

void registerVaultTransferFeature(FeatureRegistry&) {
  // The container is looked up at each call, not captured at registration.
  setVaultTransferPort(VaultTransferPort{
      .copyIntoVault = [](const MediaBankItem& item) { return copyBankItemIntoVault(appProviderContainer(), item); },
      .confirmInVault = [](const std::string& id) { return vaultServerListsItem(appProviderContainer(), id); },
  });
}

}  // namespace vantrel
