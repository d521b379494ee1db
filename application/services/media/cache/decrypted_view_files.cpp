/*
 * Keeps two forms of a decrypted media item: a plaintext view in the private folder and a sealed
 * copy beside the cached blob. A ViewIdentity ties them together, since the names of both and the
 * associated data come from its tag. openSealedDecryptedView returns an existing view or restores
 * one from a sealed copy; when it yields nothing, materializeDecryptedView can decrypt the blob
 * and seal the result for later. Sealing and restoring run on workers and write under temporary
 * names, so a final name appears only on a finished file.
 */
#include "application/services/media/cache/decrypted_view_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>

#include "application/core/common/posix_file.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/worker_pool.h"

namespace vantrel::DecryptedViewFiles {

namespace fs = std::filesystem;
using e2ecrypto::Bytes;

namespace {

constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kChunk = std::size_t{1} << 20;

// A symbolic link as the last path component makes open fail, so neither sealing nor restoring
// reads through one.
int openRegular(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
  return fd;
}

// Returns a copy of the key, so a worker job can own it. Without a current sealer there is none,
// and callers then do without sealed copies.
std::optional<Bytes> localKey() {
  auto sealer = ChatLocalCrypto::current();
  if (!sealer) return std::nullopt;
  const auto& k = sealer->sealingKey();
  return Bytes(k.begin(), k.end());
}

// The random number keeps parallel runs for one file on separate temporaries, and isWorkInProgress
// recognises the digits after ".tmp".
std::string tempSuffix() { return ".tmp" + std::to_string(g_random_int()); }

Bytes boundData(const ViewIdentity& id) { return Bytes(id.tag.begin(), id.tag.end()); }

}  // namespace

ViewIdentity identify(fs::path blob, const std::string& url, const Bytes& key, const Bytes& nonce) {
  return ViewIdentity{std::move(blob), E2eMediaCrypto::plaintextTag(url, key, nonce)};
}

fs::path viewPath(const ViewIdentity& id) { return E2ePrivateFiles::dir() / id.viewName(); }

fs::path sealedPath(const ViewIdentity& id) { return id.folder() / (id.viewName() + ".vnxvault"); }

fs::path legacySealedPath(const fs::path& folder, const std::string& blobName) {
  return folder / ("dec_" + blobName + ".vnxvault");
}

std::optional<fs::path> existingView(const ViewIdentity& id) {
  std::error_code ec;
  const fs::path p = viewPath(id);
  // The entry itself is examined, not a link's target, so a symbolic link is not taken for a view.
  if (fs::is_regular_file(fs::symlink_status(p, ec))) return p;
  return std::nullopt;
}

bool viewAvailable(const ViewIdentity& id) {
  try {
    if (existingView(id)) return true;
    if (!ChatLocalCrypto::current()) return false;
    std::error_code ec;
    const fs::path s = sealedPath(id);
    // ec is tested last because file_size reports an error as the largest value, which would pass
    // the size comparison.
    return fs::is_regular_file(fs::symlink_status(s, ec)) && fs::file_size(s, ec) >= kSealedMinBytes && !ec;
  } catch (...) {
    return false;
  }
}

void sealFile(const fs::path& plain, const fs::path& sealed, const Bytes& key, const Bytes& aad) {
  e2ecrypto::ThreadStateGuard guard;
  UniqueFd src(openRegular(plain));
  const fs::path temp = sealed.string() + tempSuffix();
  UniqueFd dst(E2ePrivateFiles::createExclusive(temp));
  try {
    const Bytes nonce = e2ecrypto::randomBytes(kNonceBytes);
    writeFully(dst.get(), nonce.data(), nonce.size());
    e2ecrypto::AesGcmStream stream(e2ecrypto::AesGcmStream::Mode::encrypt, key, nonce, aad);
    std::vector<std::uint8_t> buf(kChunk), out(kChunk);
    for (;;) {
      // A read shorter than the buffer means the end of the file; a size that is an exact multiple
      // of 1 MiB ends with a read of 0 instead.
      const std::size_t n = readFully(src.get(), buf.data(), buf.size());
      if (n == 0) break;
      stream.update(buf.data(), n, out.data());
      writeFully(dst.get(), out.data(), n);
      if (n < buf.size()) break;
    }
    const Bytes tag = stream.finishEncrypt();
    writeFully(dst.get(), tag.data(), tag.size());
    dst.closeChecked();
    fs::rename(temp, sealed);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}

bool openSealedFile(const fs::path& sealed, const fs::path& view, const Bytes& key, const Bytes& aad) {
  e2ecrypto::ThreadStateGuard guard;
  const fs::path partial = view.string() + tempSuffix();
  try {
    UniqueFd src(openRegular(sealed));
    struct stat st {};
    if (::fstat(src.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) < kSealedMinBytes)
      return false;
    Bytes nonce(kNonceBytes), tag(e2ecrypto::kTagBytes);
    if (readFully(src.get(), nonce.data(), nonce.size()) != nonce.size()) return false;
    // pread leaves the file position just after the nonce, so the loop reads ciphertext next. A
    // sealed file of 1028 bytes has its tag at offset 1012 and 1000 bytes of ciphertext.
    if (::pread(src.get(), tag.data(), tag.size(), st.st_size - static_cast<off_t>(tag.size())) !=
        static_cast<ssize_t>(tag.size()))
      return false;
    UniqueFd dst(E2ePrivateFiles::createExclusive(partial));
    e2ecrypto::AesGcmStream stream(e2ecrypto::AesGcmStream::Mode::decrypt, key, nonce, aad);
    std::vector<std::uint8_t> buf(kChunk), out(kChunk);
    std::size_t left = static_cast<std::size_t>(st.st_size) - nonce.size() - tag.size();
    while (left > 0) {
      const std::size_t want = std::min(left, buf.size());
      if (readFully(src.get(), buf.data(), want) != want) throw std::runtime_error("short read");
      stream.update(buf.data(), want, out.data());
      writeFully(dst.get(), out.data(), want);
      left -= want;
    }
    // Until this check passes the written bytes are unverified. A mismatch ends in the catch
    // block, which removes the partial file before it was ever linked to the view's name.
    stream.finishDecrypt(tag);
    dst.closeChecked();
    // Another fetch may have restored the same view meanwhile: its content is the same.
    if (::link(partial.c_str(), view.c_str()) != 0 && errno != EEXIST) throw std::system_error(errno, std::generic_category(), "link");
    fs::remove(partial);
    return true;
  } catch (...) {
    std::error_code ec;
    fs::remove(partial, ec);
    return false;
  }
}

platform::Task<std::optional<fs::path>> openSealedDecryptedView(ViewIdentity id) {
  try {
    if (auto v = existingView(id)) co_return v;
    auto key = localKey();
    if (!key) co_return std::nullopt;
    const fs::path sealed = sealedPath(id), legacy = legacySealedPath(id.folder(), id.blobName());
    std::error_code ec;
    // A tagged copy takes precedence: when it exists but does not open, the earlier name is not
    // tried.
    const bool tagged = fs::exists(sealed, ec);
    if (!tagged && !fs::exists(legacy, ec)) co_return std::nullopt;
    const fs::path view = viewPath(id);
    // Bound to the descriptor: a copy sealed for another key or nonce (or by a build that bound
    // nothing) fails its tag and counts as absent. A copy under the earlier name that opens is
    // this descriptor's: it takes the tagged name, so the availability check finds it.
    auto job = [sealed, legacy, tagged, view, key = std::move(*key), aad = boundData(id)] {
      if (tagged) return openSealedFile(sealed, view, key, aad);
      if (!openSealedFile(legacy, view, key, aad)) return false;
      std::error_code renamed;
      // The view is already restored, so a failed rename is ignored and the copy stays under its
      // earlier name.
      fs::rename(legacy, sealed, renamed);
      return true;
    };
    auto opening = platform::runInWorker(std::move(job));
    const bool ok = co_await std::move(opening);
    if (ok) co_return view;
  } catch (const std::exception& e) {
    g_debug("MediaCache: sealed view not restored: %s", e.what());
  }
  co_return std::nullopt;
}

bool isWorkInProgress(const fs::path& entry) {
  const std::string name = entry.filename().string();
  if (name.starts_with("vnx_")) return true;
  // "<name>.part<hex>" (the stream decryption) and "<name>.tmp<digits>" (sealing and restoring).
  for (const std::string_view mark : {".part", ".tmp"}) {
    // Only the last mark counts, and something must follow it: "x.tmp123" matches, while "x.tmp"
    // and "x.partial" do not, the latter because "i" is no hex digit.
    const auto at = name.rfind(mark);
    if (at == std::string::npos || at + mark.size() == name.size()) continue;
    const std::string_view rest = std::string_view(name).substr(at + mark.size());
    if (std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) return true;
  }
  return false;
}

void removeViews() {
  try {
    E2ePrivateFiles::clearExcept(&isWorkInProgress);
  } catch (const std::exception& e) {
    g_debug("MediaCache: views not removed: %s", e.what());
  }
}

platform::Task<fs::path> materializeDecryptedView(ViewIdentity id, Bytes key, Bytes nonce) {
  const fs::path view = viewPath(id);
  // The key is copied before the first suspension, so the sealing step uses the sealer that was
  // current at the start.
  auto sealKey = localKey();
  try {
    auto dec = E2eMediaCrypto::decryptFileOffMain(id.blob, view, std::move(key), std::move(nonce));
    co_await std::move(dec);
  } catch (...) {
    // A second fetch of the same item decrypted it first: the view is the same.
    if (!existingView(id)) throw;
  }
  if (sealKey) {
    auto job = [view, sealed = sealedPath(id), legacy = legacySealedPath(id.folder(), id.blobName()),
                k = std::move(*sealKey), aad = boundData(id)] {
      sealFile(view, sealed, k, aad);
      // The blob opened with this descriptor's key, so a copy under the earlier name that did
      // not open for it is nobody's.
      std::error_code ec;
      // This runs after sealFile succeeded, so a failed sealing leaves the earlier copy in place.
      fs::remove(legacy, ec);
      return true;
    };
    auto sealing = platform::runInWorker(std::move(job));
    co_await std::move(sealing);
  }
  std::error_code ec;
  // For a blob "a.jpg" with tag T these are "dec_T_a.jpg" and "dec_a.jpg" in the cache folder;
  // errors are ignored, as the files are often absent.
  fs::remove(id.folder() / id.viewName(), ec);
  fs::remove(id.folder() / ("dec_" + id.blobName()), ec);  // the name views had before they carried the tag
  co_return view;
}

}  // namespace vantrel::DecryptedViewFiles
