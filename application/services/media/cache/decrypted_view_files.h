#pragma once
// The plaintext view files of encrypted media and their sealed copies. A cached blob named
// <name>, opened by a descriptor whose URL, key and nonce give the tag <tag>
// (`E2eMediaCrypto::plaintextTag`), gets the view "dec_<tag>_<name>" in the E2E layer's private
// folder (emptied at start and sign-out) and, beside the blob in the cache folder, the sealed copy
// "dec_<tag>_<name>.vnxvault": a 12-byte nonce, the AES-256-GCM ciphertext under the local sealing
// key with the tag as associated data, the 16-byte tag. A descriptor that shares only the URL with
// another therefore never gets the other's view, nor restores it from the sealed copy, and the
// names alone tell whether a descriptor has a view to restore. The sealed copy lets a view come
// back after a restart without the network. Files stream through a worker; a view only gets its
// final name once its tag verified.
#include <filesystem>
#include <optional>
#include <string>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/task.h"

namespace vantrel::DecryptedViewFiles {

inline constexpr std::size_t kSealedMinBytes = 29;

// One cached blob as one descriptor opens it.
struct ViewIdentity {
  std::filesystem::path blob;
  std::string tag;
  std::string blobName() const { return blob.filename().string(); }
  std::filesystem::path folder() const { return blob.parent_path(); }
  std::string viewName() const { return "dec_" + tag + "_" + blobName(); }
};
ViewIdentity identify(std::filesystem::path blob, const std::string& url, const e2ecrypto::Bytes& key,
                      const e2ecrypto::Bytes& nonce);

std::filesystem::path viewPath(const ViewIdentity& id);
std::filesystem::path sealedPath(const ViewIdentity& id);
// "dec_<name>.vnxvault": the sealed copy as earlier builds named it, one per blob, bound to its
// descriptor's tag only by the associated data. Restored (and renamed) when it opens.
std::filesystem::path legacySealedPath(const std::filesystem::path& folder, const std::string& blobName);
// The plaintext view when it exists.
std::optional<std::filesystem::path> existingView(const ViewIdentity& id);
// Without a worker: the view exists, or this descriptor's sealed copy long enough exists and the
// local sealer is ready. A sealed copy named in the earlier way does not count: whose it is shows
// only when it opens. Never fails.
bool viewAvailable(const ViewIdentity& id);
// The view, restored from the sealed copy when needed; none when neither helps (a sealed copy
// made for another descriptor does not open). Never fails.
platform::Task<std::optional<std::filesystem::path>> openSealedDecryptedView(ViewIdentity id);
// Decrypts the blob into the view, writes the sealed copy when the local sealer is ready, and
// removes a plaintext file of the view's name beside the blob.
platform::Task<std::filesystem::path> materializeDecryptedView(ViewIdentity id, e2ecrypto::Bytes key,
                                                               e2ecrypto::Bytes nonce);

// The storage clean-up: removes this process's plaintext views and the copies handed to other
// programs from the private folder, and what ended processes left there. The files of work still
// running (encryption and download temporaries "vnx_...", partial files "<name>.part<hex>" and
// "<name>.tmp<digits>") stay. The sealed copies go with their blobs. Never fails.
void removeViews();
// Whether a private-folder entry belongs to work still running (kept by removeViews).
bool isWorkInProgress(const std::filesystem::path& entry);

// Worker steps, exposed for tests.
// Seals `plain` into `sealed` (temporary name, then renamed), bound to `aad`.
void sealFile(const std::filesystem::path& plain, const std::filesystem::path& sealed, const e2ecrypto::Bytes& key,
              const e2ecrypto::Bytes& aad = {});
// Opens `sealed` into `view`; false for a missing, short or foreign file or another `aad`.
bool openSealedFile(const std::filesystem::path& sealed, const std::filesystem::path& view, const e2ecrypto::Bytes& key,
                    const e2ecrypto::Bytes& aad = {});

}  // namespace vantrel::DecryptedViewFiles
