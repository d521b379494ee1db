/*
 * Produces decrypted copies of vault items on disk and reuses them: view copies in the view
 * folder, pinned copies in the offline folder. A request goes through materializeUrl, which merges
 * concurrent calls for the same copy, then materializeOnce, which looks for an existing file, and
 * last downloadAndDecrypt. Pinned items also keep their encrypted file, so a lost plain copy can
 * be rebuilt without the network. Files are written under a ".part" name and renamed when
 * complete, which is why a non-empty file under its final name counts as ready. seedPlaintext
 * fills the view folder from a local file instead.
 */
#include "application/core/vault/personal_vault_blob_cache.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>

#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_download.h"
#include "application/core/vault/personal_vault_files.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;

namespace {

// A dot followed by one to eight lowercase letters or digits: ".mp4" passes, "." and ".tar.gz" do
// not. Callers lower the case first, and a path separator can never get into a file name this way.
bool isExtension(const std::string& s) {
  if (s.size() < 2 || s.size() > 9 || s[0] != '.') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ready(const fs::path& p) {
  std::error_code ec;
  // The error check comes last because file_size reports failure as the largest unsigned value,
  // which would pass the test for a size above zero.
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

std::int64_t lengthOf(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  // The -1 for an unreadable file sorts below every real size, so comparisons treat it as too
  // short instead of failing.
  return ec ? -1 : static_cast<std::int64_t>(n);
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

bool renameQuietly(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

std::string copyName(const std::string& itemId, const std::string& slot, const std::string& ext) {
  // With the stem "a1", slot "full" and extension ".mp4" this gives "a1_full.mp4"; lookup,
  // unpinning and seeding all depend on this pattern.
  return PersonalVaultFiles::safeVaultFileStem(itemId) + "_" + slot + ext;
}

// The largest plain file in `dir` named "<id>_<slot>..." that is no partial and no download.
std::optional<fs::path> leftoverCopy(const fs::path& dir, const std::string& itemId, const std::string& slot,
                                     const std::optional<std::string>& hint) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  const std::string prefix = PersonalVaultFiles::safeVaultFileStem(itemId) + "_" + slot;
  std::optional<fs::path> best;
  // Starting below zero lets an empty file become the best candidate, which the check after the
  // loop then refuses.
  std::int64_t bestSize = -1;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.rfind("dl_", 0) == 0) continue;
    // A partial file may come from a write that is still running or was cut short, so it must
    // never be taken for a finished copy.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0) continue;
    const auto size = lengthOf(it->path());
    if (size > bestSize) {
      bestSize = size;
      best = it->path();
    }
  }
  if (!best || bestSize <= 0) return std::nullopt;
  std::string ext = hint.value_or("");
  if (ext.empty()) {
    const std::string name = best->filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) ext = name.substr(dot);
  }
  if (!ext.empty()) {
    // Moves the find to the name a later call will ask for: "a1_full.dat" with hint ".mp4" becomes
    // "a1_full.mp4". An existing file of that name is left alone, and when the rename fails the
    // old path is still a valid answer.
    const fs::path wanted = dir / (prefix + ext);
    if (wanted != *best && !fs::exists(wanted, ec)) {
      if (renameQuietly(*best, wanted)) return wanted;
    }
  }
  return best;
}

// The last path segment of a URL, made safe for a file name.
std::string downloadName(const std::string& url) {
  std::string path = url;
  if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  const auto slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // The "dl_" prefix marks encrypted downloads in the view folder, and leftoverCopy skips names
  // that carry it.
  return "dl_" + PersonalVaultFiles::safeVaultFileStem(last);
}

}  // namespace

// The file name wins over the MIME type, and that over the item type: "Clip.MOV" gives ".mov" even
// with "video/mp4". Without a usable name, "image/tiff" gives ".jpg" as an image missing from the
// table, and an unlisted video type is settled by `itemType`, ending at ".bin".
std::string personalVaultPlainExtension(const std::optional<std::string>& mimeType,
                                        const std::optional<std::string>& fileName,
                                        const std::optional<std::string>& itemType) {
  const std::string name = lower(fileName.value_or(""));
  const auto dot = name.rfind('.');
  // A leading dot (".hidden") or a trailing one ("clip.") does not count as an extension.
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
    const std::string candidate = name.substr(dot);
    if (isExtension(candidate)) return candidate;
  }
  const std::string mime = lower(mimeType.value_or(""));
  static const std::pair<const char*, const char*> table[] = {
      {"video/mp4", ".mp4"},  {"video/quicktime", ".mp4"}, {"video/webm", ".webm"}, {"video/x-matroska", ".mkv"},
      {"image/png", ".png"},  {"image/webp", ".webp"},     {"image/gif", ".gif"},   {"image/heic", ".heic"},
      {"image/heif", ".heic"}};
  for (const auto& [m, e] : table)
    if (mime == m) return e;
  if (mime.rfind("image/", 0) == 0) return ".jpg";
  const std::string type = itemType.value_or("");
  if (type == "video") return ".mp4";
  if (type == "image") return ".jpg";
  return ".bin";
}

std::optional<std::string> normalizeVaultExtensionHint(const std::optional<std::string>& hint) {
  if (!hint || hint->empty()) return std::nullopt;
  std::string h = lower(*hint);
  // "MP4" becomes ".mp4"; "tar.gz" becomes ".tar.gz" and is then refused for its second dot.
  if (h[0] != '.') h = "." + h;
  if (!isExtension(h)) return std::nullopt;
  return h;
}

Task<fs::path> PersonalVaultBlobCache::materializeUrl(std::string itemNonce, std::optional<std::string> extensionHint,
                                                      std::string itemId, bool offline, std::string masterKey,
                                                      std::string url, std::string slot, VaultProgressFn onProgress,
                                                      std::optional<std::int64_t> plainSize) {
  // Pinned and view copies of one slot are separate files, so "a1|full|pin" and "a1|full|tmp" may
  // run side by side.
  const std::string key = itemId + "|" + slot + "|" + (offline ? "pin" : "tmp");
  if (auto it = inFlight_.find(key); it != inFlight_.end()) {
    // A later caller gets the path or the failure of the running request; its own URL, nonce, hint
    // and progress callback go unused.
    auto waiter = std::make_shared<platform::Completer<fs::path>>();
    auto task = waiter->task();
    it->second.push_back(waiter);
    co_return co_await std::move(task);
  }
  // The empty entry marks the copy as in progress and must exist before the first suspension, or a
  // second call would start the same work and write the same partial file.
  inFlight_[key];
  // Keeps the cache alive while suspended, since the waiters are stored in it and must still be
  // answered.
  auto self = shared_from_this();
  std::exception_ptr failure;
  fs::path result;
  const auto purges = PersonalVaultFiles::purgeCount();
  try {
    result = co_await materializeOnce(std::move(itemNonce), normalizeVaultExtensionHint(extensionHint), itemId, offline,
                                      std::move(masterKey), std::move(url), slot, std::move(onProgress), plainSize);
    // The vault locked while this copy was made: it goes with the others.
    if (PersonalVaultFiles::purgeCount() != purges) {
      std::error_code ec;
      fs::remove(result, ec);
      throw StateError("Vault locked");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The list is taken and the entry erased before anyone is answered, so a waiter that resumes and
  // asks again starts a new request instead of joining a finished one. Failures pass through here
  // too, otherwise the waiters would hang and the key would stay blocked.
  auto waiters = std::move(self->inFlight_[key]);
  self->inFlight_.erase(key);
  for (auto& w : waiters) {
    if (failure)
      w->fail(failure);
    else
      w->complete(result);
  }
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

Task<fs::path> PersonalVaultBlobCache::materializeOnce(std::string itemNonce, std::optional<std::string> hint,
                                                       std::string itemId, bool offline, std::string masterKey,
                                                       std::string url, std::string slot, VaultProgressFn onProgress,
                                                       std::optional<std::int64_t> plainSize) {
  auto report = [&](double f) {
    if (onProgress) onProgress(f);
  };
  if (offline) {
    const fs::path dir = PersonalVaultFiles::offlineDir();
    fs::path target = dir / copyName(itemId, slot, hint.value_or(".dat"));
    const fs::path dat = dir / copyName(itemId, slot, ".dat");
    // A copy saved before its type was known has the name ".dat"; once a hint arrives it is
    // renamed rather than fetched again, or used under its old name when the rename fails.
    if (hint && *hint != ".dat" && !ready(target) && ready(dat)) {
      if (!renameQuietly(dat, target)) target = dat;
    }
    if (ready(target)) {
      report(1.0);
      co_return target;
    }
    if (auto left = leftoverCopy(dir, itemId, slot, hint)) {
      report(1.0);
      co_return *left;
    }
    // Only the offline path names a sealed file; view copies leave it out, and their encrypted
    // download is deleted after use.
    const fs::path sealed = PersonalVaultFiles::sealedDir() / copyName(itemId, slot, ".sealed");
    co_return co_await downloadAndDecrypt(std::move(itemNonce), std::move(masterKey), std::move(url), target,
                                          std::move(onProgress), plainSize, sealed);
  }
  const fs::path dir = PersonalVaultFiles::viewDir();
  const fs::path target = dir / copyName(itemId, slot, hint.value_or(".view"));
  if (ready(target)) {
    report(1.0);
    co_return target;
  }
  if (auto left = leftoverCopy(dir, itemId, slot, hint)) {
    report(1.0);
    // Without a hint the target ends in ".view", so a leftover such as "a1_full.bin" is renamed to
    // it here; if that fails, the leftover is served as it is.
    if (*left == target) co_return target;
    if (renameQuietly(*left, target)) co_return target;
    co_return *left;
  }
  co_return co_await downloadAndDecrypt(std::move(itemNonce), std::move(masterKey), std::move(url), target,
                                        std::move(onProgress), plainSize);
}

Task<fs::path> PersonalVaultBlobCache::downloadAndDecrypt(std::string itemNonce, std::string masterKey, std::string url,
                                                          fs::path target, VaultProgressFn onProgress,
                                                          std::optional<std::int64_t> plainSize,
                                                          std::optional<fs::path> sealed) {
  // Holds its own copy of the callback because it is handed on to the download and decryption
  // callbacks.
  auto report = [onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  // A sealed file from an earlier pin replaces the download, so this path works without an API
  // client.
  const bool fromSealed = sealed && ready(*sealed);
  const fs::path download = fromSealed ? *sealed : PersonalVaultFiles::viewDir() / downloadName(url);
  if (!fromSealed) {
    if (!api_) throw StateError("Not signed in");
    const std::string absolute = url.rfind("http", 0) == 0 ? url : api_->mediaUrl(url);
    removeQuietly(download);
    try {
      // The REST client's pipeline adds the bearer only for its own origin.
      platform::http::ReceiveProgress onReceived = [report](std::int64_t got, std::int64_t total) {
        // The download fills the first 45 % of the progress and decryption the rest: half received
        // reports 0.225, half decrypted 0.725. An unknown total reports nothing, which also avoids
        // dividing by zero.
        if (total > 0) report(std::clamp(static_cast<double>(got) / static_cast<double>(total), 0.0, 1.0) * 0.45);
      };
      platform::CancellationToken never;
      auto fetch = downloadMediaToFile(api_->http(), absolute, download, never, onReceived);
      co_await std::move(fetch);
    } catch (...) {
      removeQuietly(download);
      throw;
    }
    PersonalVaultFiles::tightenFileMode(download);
  }
  const fs::path part = target.string() + ".part";
  std::exception_ptr failure;
  try {
    const std::int64_t size = lengthOf(download);
    std::string head(8, '\0');
    {
      std::ifstream in(download, std::ios::binary);
      in.read(head.data(), 8);
      // A file shorter than eight bytes leaves just the bytes it really has, so the format check
      // does not see padding zeros.
      head.resize(static_cast<size_t>(in.gcount()));
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    removeQuietly(part);
    // Large payloads, and those with the format's mark at any size, are decrypted from file to
    // file; the rest are small enough to be read whole into memory on a worker.
    if (size >= kChunkedThreshold || payloadIsPvl2(head)) {
      VaultProgressFn onDecrypt = [report](double f) { report(0.45 + 0.55 * f); };
      auto decrypt = PersonalVaultCrypto::decryptFileToPath(itemNonce, part.string(), download.string(), masterKey,
                                                            onDecrypt);
      co_await std::move(decrypt);
    } else {
      auto open = platform::runInWorker([download, part, masterKey, itemNonce] {
        std::ifstream in(download, std::ios::binary);
        std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string plain = vaultDecryptBytes(payload, masterKey, itemNonce);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(plain.data(), static_cast<std::streamsize>(plain.size()));
        // Flushing first brings out buffered write errors, such as a full disk, before the stream
        // state is tested.
        out.flush();
        if (!out) throw std::runtime_error("Vault copy write failed");
      });
      co_await std::move(open);
      report(1.0);
    }
    // Catches a truncated result before it gets its final name: 990 bytes against a recorded 1000
    // fail, while a longer file passes. Callers without a recorded size skip the check.
    if (plainSize && lengthOf(part) < *plainSize)
      throw VaultFileDamaged("Vault file shorter than its recorded size: " + std::to_string(lengthOf(part)) + " of " +
                             std::to_string(*plainSize) + " bytes");
    // The mode is tightened while the file is still a partial, so the final name never appears
    // with the wider one.
    PersonalVaultFiles::tightenFileMode(part);
    removeQuietly(target);
    fs::rename(part, target);
    report(1.0);
  } catch (...) {
    failure = std::current_exception();
    removeQuietly(part);
  }
  // A kept item's encrypted file stays once it opened; a damaged one goes, to be fetched again.
  if (sealed && !failure && !fromSealed) {
    std::error_code ec;
    fs::rename(download, *sealed, ec);
    if (ec) removeQuietly(download);
  } else if (!sealed || failure) {
    // Reached for view copies and after failures, where `download` may be the sealed file itself.
    // A successful opening from the sealed file matches neither branch and leaves it in place.
    removeQuietly(download);
  }
  if (failure) std::rethrow_exception(failure);
  co_return target;
}

Task<void> PersonalVaultBlobCache::pinOffline(std::string blobNonce, std::string blobUrl,
                                              std::optional<std::string> extensionHint, std::string itemId,
                                              std::string masterKey, std::optional<std::string> thumbNonce,
                                              std::optional<std::string> thumbUrl,
                                              std::optional<std::int64_t> plainSize) {
  // The thumbnail step runs after a suspension and needs the cache to be still alive.
  auto self = shared_from_this();
  VaultProgressFn none;
  auto full = materializeUrl(std::move(blobNonce), std::move(extensionHint), itemId, true, masterKey,
                             std::move(blobUrl), std::string("full"), none, plainSize);
  // The full item comes first; if it fails, no thumbnail is requested, and if the thumbnail fails,
  // the full copy stays on disk while the error reaches the caller.
  co_await std::move(full);
  if (thumbUrl && !thumbUrl->empty()) {
    auto thumb = self->materializeUrl(thumbNonce.value_or(""), std::string(".jpg"), itemId, true, masterKey, *thumbUrl,
                                      std::string("thumb"), none);
    co_await std::move(thumb);
  }
}

Task<void> PersonalVaultBlobCache::unpinOffline(std::string itemId) {
  const fs::path dir = PersonalVaultFiles::offlineDir();
  for (const char* slot : {"full", "thumb"}) {
    removeQuietly(dir / copyName(itemId, slot, ".dat"));
    removeQuietly(PersonalVaultFiles::sealedDir() / copyName(itemId, slot, ".sealed"));
  }
  // The sweep removes copies under whatever extension they got, partials included. The underscore
  // keeps item "a1" from matching "a12_full.mp4". View copies are not touched.
  const std::string prefix = PersonalVaultFiles::safeVaultFileStem(itemId) + "_";
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().filename().string().rfind(prefix, 0) == 0) removeQuietly(it->path());
  }
  co_return;
}

Task<fs::path> PersonalVaultBlobCache::seedPlaintext(std::optional<std::string> extensionHint, std::string itemId,
                                                     VaultProgressFn onProgress, std::string sourcePath) {
  auto report = [onProgress](double f) {
    if (onProgress) onProgress(f);
  };
  const auto hint = normalizeVaultExtensionHint(extensionHint);
  // Same name pattern as a view copy of slot "full", so a later materializeUrl for the item finds
  // the seeded file and downloads nothing.
  const fs::path target = PersonalVaultFiles::viewDir() / (PersonalVaultFiles::safeVaultFileStem(itemId) + "_full" +
                                                           hint.value_or(".bin"));
  std::error_code ec;
  if (!fs::exists(sourcePath, ec)) throw StateError("Vault seed source missing: " + sourcePath);
  const std::int64_t sourceLength = lengthOf(sourcePath);
  // An earlier copy of equal length is reused; one of another length is deleted and made again.
  if (ready(target) && lengthOf(target) == sourceLength) {
    report(1.0);
    co_return target;
  }
  removeQuietly(target);
  // The source is always copied, never moved: a caller's file stays where it was, and the copy
  // that is made lives only inside the private folder.
  const fs::path part = target.string() + ".part";
  removeQuietly(part);
  auto copy = platform::runInWorker([sourcePath, part] {
    fs::copy_file(sourcePath, part, fs::copy_options::overwrite_existing);
  });
  co_await std::move(copy);
  PersonalVaultFiles::tightenFileMode(part);
  fs::rename(part, target);
  report(1.0);
  co_return target;
}

// The cache must be owned by a shared_ptr, because its methods call shared_from_this, which throws
// on an object without one.
const platform::state::Provider<std::shared_ptr<PersonalVaultBlobCache>> personalVaultBlobCacheProvider(
    [](platform::state::Ref& ref) { return std::make_shared<PersonalVaultBlobCache>(ref.watch(apiClientInputProvider)); },
    {.name = "personalVaultBlobCache"});

}  // namespace vantrel
