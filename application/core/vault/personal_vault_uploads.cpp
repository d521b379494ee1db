// Uploads into the personal vault: small files sealed in memory and sent in one request, large
// ones encrypted to a chunked file and sent by the resumable upload, both recorded in the
// pending-upload list so that a crash or a lock does not lose them.
#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/media_upload_port.h"
#include "application/core/upload/resumable_upload.h"
#include "application/core/upload/upload_mime_types.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/core/vault/personal_vault_blob_cache.h"
#include "application/core/vault/personal_vault_internal.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_repository.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/vault/vault_upload_pending_store.h"
#include "platform/async/main_context.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/http/send_progress.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;
using namespace vaultdetail;

namespace {

// Loads the whole file into one string, so it suits only the small-file path, which calls it on a
// worker. A file that cannot be opened throws, and the upload then fails before anything is sent.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw fs::filesystem_error("Vault source unreadable", path, std::make_error_code(std::errc::io_error));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// POSTs sealed bytes as the multipart field "file" and gives the answer's `url`.
Task<std::string> postSealed(std::shared_ptr<ApiClient> api, std::string bytes, std::string name,
                             platform::CancellationToken cancel, std::function<void(double)> onSent) {
  platform::http::MultipartBody body;
  body.parts.push_back({.name = "file", .fileName = name, .contentType = "application/octet-stream", .data = bytes});
  platform::http::RequestOptions o;
  o.extras["allowWhenPaused"] = true;
  o.cancel = std::move(cancel);
  // The handle sits in the coroutine's frame, so it stays alive across the await of the request
  // that refers to it by id. Without a callback no handle is made, as for the thumbnail.
  std::optional<platform::http::SendProgressHandle> progress;
  if (onSent) {
    progress.emplace([onSent](std::int64_t sent, std::int64_t total) {
      // A total of 0 or less gives no usable fraction, so that report is dropped instead of
      // dividing by it.
      if (total > 0) onSent(static_cast<double>(sent) / static_cast<double>(total));
    });
    o.extras[platform::http::kSendProgressExtra] = progress->id();
  }
  auto res = co_await api->http().postMultipart("/api/personal-vault/upload", std::move(body), std::move(o));
  if (!res.data.is_object() || !res.data.contains("url") || !res.data["url"].is_string())
    throw StateError("The vault upload answer carries no url");
  co_return res.data["url"].get<std::string>();
}

// Tells whether an encrypted file left by an earlier run can be sent again. It looks only at the
// size and the first four bytes and decrypts nothing. For 20,000,000 plain bytes, anything under
// 20,000,016 is turned down. Every error counts as "not complete", which makes the caller encrypt
// afresh.
bool encLooksComplete(const std::string& path, std::int64_t plainSize) {
  try {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || static_cast<std::int64_t>(size) < plainSize + 16) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    return in.gcount() == 4 && payloadIsPvl2(head);
  } catch (...) {
    return false;
  }
}

}  // namespace

// Hands the path back unchanged: nothing is copied or read here, so the source must still exist
// when the upload opens it.
VaultUploadSource PersonalVaultNotifier::stageVaultUploadSource(std::string sourcePath) {
  return VaultUploadSource{false, std::move(sourcePath)};
}

// Gives the upload its id and records it before any encryption starts. The caller passes the
// returned id to uploadEncryptedFile, or to abandonVaultFileUpload if the upload is given up.
std::string PersonalVaultNotifier::beginVaultFileUpload(std::optional<std::string> fileName, std::string sourcePath,
                                                        std::string type, std::optional<std::string> mimeTypeOverride) {
  const std::string id = newPersonalVaultLocalId();
  // Marked before the record is written, so that a resume running meanwhile skips this job instead
  // of queueing it a second time.
  inFlight_.insert(id);
  VaultUploadPendingJob job;
  job.localId = id;
  job.sourcePath = sourcePath;
  job.type = std::move(type);
  // Without a given name the last path component is used: "/a/b/cat.jpg" becomes "cat.jpg".
  job.fileName = fileName.value_or(fs::path(sourcePath).filename().string());
  job.mimeTypeOverride = std::move(mimeTypeOverride);
  job.createdAtMs = nowMs();
  VaultUploadPendingStore::upsert(std::move(job)).detach();
  return id;
}

// Works only while the id is still in flight. Once uploadEncryptedFile has run into its own
// failure handling, the id is already released, so this call does nothing and the record stays for
// a later resume.
void PersonalVaultNotifier::abandonVaultFileUpload(const std::string& localId) {
  if (!inFlight_.erase(localId)) return;
  VaultUploadPendingStore::remove(localId).detach();
}

// Encrypts one file, uploads it, then registers it as a vault item under `localId`. The size picks
// the route: small files are sealed in memory, large ones go through an encrypted file on disk.
// Progress runs on a single scale from 0 to 1 over all the steps. A failure is rethrown after the
// bookkeeping is undone, while the pending record stays.
Task<PersonalVaultItem> PersonalVaultNotifier::uploadEncryptedFile(std::string sourcePath,
                                                                   platform::CancellationToken cancel,
                                                                   std::optional<std::string> fileName,
                                                                   std::string localId, VaultProgressFn onProgress,
                                                                   std::string type,
                                                                   std::optional<std::string> mimeTypeOverride) {
  // This one key serves every step below, and it is compared with the current key again just
  // before the item is registered.
  const auto key = masterKey();
  if (!key) throw StateError("Vault locked");
  // An empty file would seal to 28 bytes, which no reader opens: it is refused before anything
  // starts (the id stays in flight, so the caller's abandon drops its record).
  if (std::error_code ec; fs::exists(sourcePath, ec) && fs::file_size(sourcePath, ec) == 0 && !ec)
    throw StateError("File is empty");
  auto& session = platform::state::notifierOf(ref().container(), personalVaultSessionProvider);
  // While the hold is active the session's lock() does not drop the key, so a long transfer
  // outlives the idle period. Both ways out below have to give it back, or the vault would stay
  // open.
  session.beginLockHold();
  auto report = [onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  std::exception_ptr failure;
  PersonalVaultItem result;
  const std::string name = fileName.value_or(fs::path(sourcePath).filename().string());
  std::int64_t plainSize = 0;
  try {
    auto api = requireApi(ref());
    std::error_code ec;
    // A missing source counts as 0 bytes and so takes the small route, where readWhole throws for
    // it.
    plainSize = fs::exists(sourcePath, ec) ? static_cast<std::int64_t>(fs::file_size(sourcePath)) : 0;
    std::string blobUrl, blobNonce;
    if (plainSize < kLargeUploadBytes) {
      // Read and sealed on a worker: up to 12 MiB never passes through the main loop's thread.
      auto read = platform::runInWorker([sourcePath] { return readWhole(sourcePath); });
      std::string plain = co_await platform::guarded(*this, std::move(read));
      // The size is taken again from the bytes really read, so the item's metadata matches what
      // was sealed even if the file changed after it was measured.
      plainSize = static_cast<std::int64_t>(plain.size());
      report(0.05);
      auto seal = PersonalVaultCrypto::encryptBytesOffMain(std::move(plain), *key);
      const std::string sealed = co_await platform::guarded(*this, std::move(seal));
      // The sealed bytes begin with their nonce; it is copied out here for the item's metadata and
      // is also sent as part of the blob.
      blobNonce = base64Encode(reinterpret_cast<const uint8_t*>(sealed.data()), kVaultNonceBytes);
      // Sending fills the range from 0.05 to 0.6: half sent reports 0.05 + 0.55 * 0.5 = 0.325.
      std::function<void(double)> onSent = [report](double f) { report(0.05 + 0.55 * f); };
      auto post = postSealed(api, sealed, localId + ".enc", cancel, onSent);
      blobUrl = co_await platform::guarded(*this, std::move(post));
    } else {
      if (!fs::exists(sourcePath, ec))
        throw fs::filesystem_error("Vault source missing before encrypt", sourcePath,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
      // A record of the same id may come from an interrupted run, or from beginVaultFileUpload,
      // which sets neither encPath nor blobNonce.
      std::optional<VaultUploadPendingJob> previous;
      for (auto& j : VaultUploadPendingStore::loadAllSync())
        if (j.localId == localId) previous = j;
      std::string encPath = VaultUploadPendingStore::encPathFor(localId);
      // A recorded path wins over the default one, since that is where the earlier run left its
      // encrypted file.
      if (previous && previous->encPath && !previous->encPath->empty()) encPath = *previous->encPath;
      VaultUploadPendingJob job;
      job.localId = localId;
      job.sourcePath = sourcePath;
      job.encPath = encPath;
      // The old nonce is carried over with the old path: the encrypted file can be opened only
      // with the nonce it was made with, so losing one makes the other useless.
      job.blobNonce = previous ? previous->blobNonce : std::nullopt;
      job.type = type;
      job.fileName = name;
      job.mimeTypeOverride = mimeTypeOverride;
      job.phase = VaultUploadPendingPhase::encrypting;
      job.createdAtMs = previous ? previous->createdAtMs : nowMs();
      co_await platform::guarded(*this, VaultUploadPendingStore::upsert(job));
      std::exception_ptr largeFailure;
      try {
        // Skips the encryption when both the nonce and a plausible encrypted file are there; in
        // that case the recorded nonce must be used, not a new one.
        if (previous && previous->blobNonce && !previous->blobNonce->empty() && encLooksComplete(encPath, plainSize)) {
          blobNonce = *previous->blobNonce;
        } else {
          fs::remove(encPath, ec);
          report(0.02);
          // Encryption covers 0.02 to 0.08 and the chunked upload after it 0.08 to 0.8, so the
          // value never steps back between them.
          VaultProgressFn onEncrypt = [report](double f) { report(0.02 + 0.06 * f); };
          auto encrypt = PersonalVaultCrypto::encryptFileToPath(encPath, *key, onEncrypt, sourcePath);
          auto enc = co_await platform::guarded(*this, std::move(encrypt));
          blobNonce = enc.blobNonce;
          // The nonce is stored once the encrypted file is finished and before the upload begins.
          // If the process stops during the upload, the next run can send the same file without
          // encrypting again.
          job.blobNonce = blobNonce;
          job.phase = VaultUploadPendingPhase::uploading;
          co_await platform::guarded(*this, VaultUploadPendingStore::upsert(job));
        }
        report(0.08);
        std::function<void(double)> onChunks = [report](double f) { report(0.08 + 0.72 * f); };
        std::optional<std::string> noClientId;
        // The upload is named after the local id, not after the user's file name, just as on the
        // small route.
        auto send = uploadFileResumable(api, cancel, localId + ".enc", encPath, "application/octet-stream", onChunks,
                                        "personal-vault", noClientId, false);
        const json done = co_await platform::guarded(*this, std::move(send));
        if (!done.is_object() || !done.contains("url") || !done["url"].is_string())
          throw StateError("The vault upload answer carries no url");
        blobUrl = done["url"].get<std::string>();
        // The encrypted file goes only after the server has answered with a url. On any earlier
        // failure it stays on disk for the next attempt.
        fs::remove(encPath, ec);
      } catch (...) {
        largeFailure = std::current_exception();
      }
      if (largeFailure) {
        logVaultLine("PersonalVault large upload failed id=" + localId + " size=" + std::to_string(plainSize) + ": " +
                     platform::describeException(largeFailure));
        std::rethrow_exception(largeFailure);
      }
    }

    // The thumbnail is optional: when grabbing, sealing or sending it fails, the video is
    // registered without one.
    std::optional<std::string> thumbUrl, thumbNonce;
    if (type == "video") {
      std::optional<std::string> jpeg;
      try {
        auto grab = platform::withTimeout(extractVideoThumbJpegBytes(sourcePath, 720, 85),
                                          std::chrono::milliseconds(kThumbTimeout), std::string("Vault thumb"));
        jpeg = co_await platform::guarded(*this, std::move(grab));
      } catch (...) {
        jpeg.reset();
      }
      if (jpeg && !jpeg->empty()) {
        std::exception_ptr thumbFailure;
        try {
          auto seal = PersonalVaultCrypto::encryptBytesOffMain(*jpeg, *key);
          const std::string sealed = co_await platform::guarded(*this, std::move(seal));
          const std::string nonce = base64Encode(reinterpret_cast<const uint8_t*>(sealed.data()), kVaultNonceBytes);
          std::function<void(double)> noProgress;
          auto post = postSealed(api, sealed, localId + "_t.enc", cancel, noProgress);
          thumbUrl = co_await platform::guarded(*this, std::move(post));
          thumbNonce = nonce;
        } catch (...) {
          thumbFailure = std::current_exception();
        }
        if (thumbFailure) {
          // Url and nonce are cleared together, because an item with only one of them would point
          // to a thumbnail that cannot be opened.
          thumbUrl.reset();
          thumbNonce.reset();
          logVault("video thumb upload skipped: ", thumbFailure);
        }
      }
    }

    // Register.
    report(0.9);
    if (masterKey() != key) throw StateError("Vault locked");  // a reset in between: not into the new vault
    PersonalVaultItem item;
    // The upload's local id becomes the item's id, which is how the published item is found again
    // at the end.
    item.id = localId;
    item.type = type;
    item.blobUrl = blobUrl;
    item.thumbUrl = thumbUrl;
    item.blobNonce = blobNonce;
    item.thumbNonce = thumbNonce;
    item.meta.mimeType = guessUploadMimeType(sourcePath, type, name, mimeTypeOverride);
    item.meta.name = name;
    // The plain size, not that of the encrypted blob, which is larger by its nonces, tags or
    // headers.
    item.meta.size = plainSize;
    item.createdAt = nowTimestamp();
    item.updatedAtMs = toEpochMs(item.createdAt);
    item.dirty = true;
    auto repo = ref().read(personalVaultRepositoryProvider);
    // Saved locally before the push to the server, so an error in the push, which is only logged,
    // does not lose the item.
    co_await platform::guarded(*this, repo->saveItem(item));
    std::exception_ptr step;
    // Filling the plaintext cache is a convenience: the item is already saved, so a failure here
    // is logged and the upload goes on.
    try {
      auto cache = ref().read(personalVaultBlobCacheProvider);
      VaultProgressFn onSeed = [report](double f) { report(0.9 + 0.09 * f); };
      auto seed = cache->seedPlaintext(personalVaultPlainExtension(item.meta.mimeType, item.meta.name, item.type),
                                       localId, onSeed, sourcePath);
      co_await platform::guarded(*this, std::move(seed));
    } catch (...) {
      step = std::current_exception();
    }
    if (step) logVault("seed plaintext after upload failed: ", step);
    // The variable is shared by both steps; without this a failed seed would be logged again as a
    // failed registration.
    step = nullptr;
    try {
      auto push = pushDirty(*key);
      co_await platform::guarded(*this, std::move(push));
    } catch (...) {
      step = std::current_exception();
    }
    if (step) logVault("register after upload failed: ", step);
    // Guarded, every one: a sign-out meanwhile would otherwise resume this on the freed vault, or
    // hand its OwnerGone to the handler below, which reads it.
    co_await platform::guarded(*this, sync());
    // The record goes before the in-flight mark. The other way round, a resume in between would
    // find a record that is not in flight and queue the finished upload again.
    co_await platform::guarded(*this, VaultUploadPendingStore::remove(localId));
    inFlight_.erase(localId);
    report(1.0);
    co_await platform::guarded(*this, publishLocal());
    // The item as built here is the fallback; if the published list holds one with the same id,
    // that one is returned, with whatever the sync changed in it.
    result = item;
    for (const auto& r : state().valueOrNull() ? state().valueOrNull()->items : std::vector<PersonalVaultItem>{})
      if (r.id == localId) result = r;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Dropping the in-flight mark lets a later resume pick the job up again, since its record is
    // still in the list. Both the mark and the hold are touched only while this notifier is
    // mounted.
    if (mounted()) {
      inFlight_.erase(localId);
      session.endLockHold();
    }
    std::rethrow_exception(failure);
  }
  session.endLockHold();
  co_return result;
}

// Queues the recorded uploads that are not already running. It needs the key, so setup and unlock
// call it after they have opened the session, and they do not wait for it.
Task<void> PersonalVaultNotifier::resumePendingVaultUploads() {
  if (!masterKey()) co_return;
  auto port = installedMediaUploadPort();
  for (const auto& job : VaultUploadPendingStore::loadAllSync()) {
    if (inFlight_.count(job.localId)) continue;
    std::error_code ec;
    // A source that is gone or empty can never be uploaded, so its record and encrypted file are
    // dropped. If the size cannot be read, file_size gives its maximum value instead of 0, and the
    // job is kept.
    if (!fs::exists(job.sourcePath, ec) || fs::file_size(job.sourcePath, ec) == 0) {
      co_await platform::guarded(*this, VaultUploadPendingStore::remove(job.localId));
      if (job.encPath && !job.encPath->empty()) fs::remove(*job.encPath, ec);
      continue;
    }
    if (!port) continue;  // no upload queue in this build: the record waits
    // Marked before it is queued, so a second resume, such as after another unlock, does not queue
    // the same job twice.
    inFlight_.insert(job.localId);
    // Every type other than "video" is queued as an image. This affects only the queue's entry:
    // the upload itself still receives the job's own type.
    MediaUploadItem item{.conversationId = std::string(kPersonalVaultUploadConversation),
                         .kind = job.type == "video" ? MediaUploadKind::video : MediaUploadKind::image,
                         .fileName = job.fileName,
                         .localPath = job.sourcePath};
    // The queue may run the job long after this call returns. The weak token tells whether the
    // vault still exists, and the raw pointer may be used only after that check.
    std::weak_ptr<void> alive = lifetime();
    auto* self = this;
    // The coroutine reads its captures from the lambda object, not from its own frame, so that
    // object must live until the task has finished.
    MediaUploadWork run = [self, alive, job](platform::CancellationToken cancel, UploadProgressFn progress) -> Task<void> {
      // A job that starts after the vault's session ended never runs.
      co_await platform::guarded(alive, platform::readyTask());
      VaultProgressFn onFraction = [progress](double f) { reportUploadBodyProgress(progress, f); };
      auto upload = self->uploadEncryptedFile(job.sourcePath, cancel, job.fileName, job.localId, onFraction, job.type,
                                              job.mimeTypeOverride);
      co_await platform::guarded(alive, std::move(upload));
    };
    port->enqueue(ref().container(), std::move(item), std::move(run), {});
  }
}

}  // namespace vantrel
