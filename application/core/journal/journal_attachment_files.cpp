/*
 * Encrypts attachment content into a sealed file beside its local name and streams it back out.
 * Both store functions feed sealFrom when a lasting key exists; the readers first run migrate,
 * then decrypt through openSealed into a sink. GCM confirms the content only at its end, so output
 * goes to a TempFile that takes its final name after the tag has matched. Nothing is cached
 * between calls: each one asks the current sealer for its key and the file system for which form
 * exists.
 */
#include "application/core/journal/journal_attachment_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "application/core/common/posix_file.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "platform/async/worker_pool.h"

namespace vantrel::JournalAttachmentFiles {

namespace fs = std::filesystem;
namespace jc = journal_cipher;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Opening may try a provisional key, sealing may not, so the flag travels with the bytes.
struct LocalKey {
  JournalBytes bytes;
  bool provisional = false;
};

// Copies the key bytes, so the result does not depend on the sealer staying alive.
std::optional<LocalKey> localKey() {
  auto sealer = ChatLocalCrypto::current();
  if (!sealer) return std::nullopt;
  const auto& k = sealer->sealingKey();
  return LocalKey{JournalBytes(k.begin(), k.end()), sealer->keyIsProvisional()};
}

// A key that may seal: one that outlives the run.
std::optional<JournalBytes> sealingKey() {
  auto k = localKey();
  if (!k || k->provisional) return std::nullopt;
  return std::move(k->bytes);
}

// symlink_status does not follow links, so a symbolic link counts as no file, in line with
// O_NOFOLLOW in openForReading. An error also gives false.
bool isRegular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// Only the last path component is bound: a sealed file still opens after its directory moves, but
// not after it is renamed.
std::string boundName(const fs::path& localPath) { return localPath.filename().string(); }

// AES-256-GCM over `key` and `nonce`, with `aad` as associated data when not empty.
Ctx gcm(const JournalBytes& key, const JournalBytes& nonce, bool encrypt, const std::string& aad = {}) {
  // The nonce length is never set on the context, so it has to be the cipher's default of 12
  // bytes.
  if (key.size() != jc::kKeyBytes || nonce.size() != jc::kNonceBytes) throw std::invalid_argument("bad key or nonce size");
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("no cipher context");
  const int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
                         : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
  if (ok != 1) throw std::runtime_error("cipher init failed");
  if (!aad.empty()) {
    int len = 0;
    const auto* a = reinterpret_cast<const uint8_t*>(aad.data());
    // A null output buffer tells OpenSSL that the input is associated data. It has to go in before
    // any content, and with the same bytes on both sides, or the tag will not match.
    const int added = encrypt ? EVP_EncryptUpdate(ctx.get(), nullptr, &len, a, static_cast<int>(aad.size()))
                              : EVP_DecryptUpdate(ctx.get(), nullptr, &len, a, static_cast<int>(aad.size()));
    if (added != 1) throw std::runtime_error("cipher aad failed");
  }
  return ctx;
}

// GCM gives as many bytes as it takes, so `out` needs room for `n` and `len` can be ignored.
void update(EVP_CIPHER_CTX* ctx, bool encrypt, const uint8_t* in, std::size_t n, uint8_t* out) {
  int len = 0;
  const int ok = encrypt ? EVP_EncryptUpdate(ctx, out, &len, in, static_cast<int>(n))
                         : EVP_DecryptUpdate(ctx, out, &len, in, static_cast<int>(n));
  if (ok != 1) throw std::runtime_error("cipher update failed");
}

// The tag can be read only after the final call, which yields no further ciphertext in GCM; `rest`
// merely gives it somewhere to point.
JournalBytes finishEncrypt(EVP_CIPHER_CTX* ctx) {
  uint8_t rest[16];
  int len = 0;
  JournalBytes tag(jc::kTagBytes);
  if (EVP_EncryptFinal_ex(ctx, rest, &len) != 1 || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, jc::kTagBytes, tag.data()) != 1)
    throw std::runtime_error("cipher final failed");
  return tag;
}

// A new file beside `target` for writing (0600, exclusive, no link followed), renamed over
// `target` by commit(); removed when it is dropped without.
class TempFile {
 public:
  explicit TempFile(const fs::path& target) : target_(target) {
    // Only a name collision is retried, up to eight times; other errors throw at once. Six random
    // bytes become twelve hex digits after ".part", so byte 0x3f adds "3f". The file sits in the
    // target's directory because rename cannot cross file systems.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      const auto suffix = jc::randomBytes(6);
      std::string name = target.filename().string() + ".part";
      for (auto b : suffix) name += "0123456789abcdef"[b >> 4], name += "0123456789abcdef"[b & 15];
      path_ = target.parent_path() / name;
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) throw std::system_error(errno, std::generic_category(), "create");
    }
    if (fd_ < 0) throw std::runtime_error("no temporary name");
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  void write(const uint8_t* data, std::size_t n) { writeFully(fd_, data, n); }
  void write(const JournalBytes& b) { write(b.data(), b.size()); }
  // `durable`: on the disk before it takes the name (the clear original goes right after).
  void commit(bool durable) {
    if (durable && ::fsync(fd_) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    // The descriptor is given up before close, so the destructor cannot close it a second time if
    // close reports an error. `committed_` is set last: a failure in any earlier step leaves the
    // destructor to delete the temporary file.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "close");
    fs::rename(path_, target_);
    committed_ = true;
  }

 private:
  fs::path target_, path_;
  int fd_ = -1;
  bool committed_ = false;
};

int openForReading(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
  return fd;
}

// Seals what `read` gives (chunks into a buffer, 0 at the end) into the sealed file of `localPath`.
void sealFrom(const std::function<std::size_t(uint8_t*, std::size_t)>& read, const fs::path& localPath,
              const JournalBytes& key) {
  TempFile out(sealedPath(localPath));
  // A fresh nonce for each sealing: GCM loses its protection when a nonce repeats under one key.
  const JournalBytes nonce = jc::randomBytes(jc::kNonceBytes);
  auto ctx = gcm(key, nonce, true, boundName(localPath));
  out.write(nonce);
  std::vector<uint8_t> in(kChunk), sealed(kChunk);
  // The last chunk may be short. Content of 100000 bytes goes through as 65536 and 34464, and with
  // nonce and tag the file has 100028 bytes; empty content gives 28.
  for (std::size_t n; (n = read(in.data(), in.size())) > 0;) {
    update(ctx.get(), true, in.data(), n, sealed.data());
    out.write(sealed.data(), n);
  }
  out.write(finishEncrypt(ctx.get()));
  out.commit(true);
}

void sealFile(const fs::path& source, const fs::path& localPath, const JournalBytes& key) {
  UniqueFd src(openForReading(source));
  sealFrom([&](uint8_t* buf, std::size_t n) { return readFully(src.get(), buf, n); }, localPath, key);
}

// Streams the sealed file of `localPath` through `sink`, chunk by chunk; true once the tag
// matched (what the sink got before then is unverified: sinks write to temporary files only).
bool openSealed(const fs::path& localPath, const JournalBytes& key, const std::function<void(const uint8_t*, std::size_t)>& sink) {
  try {
    UniqueFd src(openForReading(sealedPath(localPath)));
    struct stat st {};
    // Exactly 28 bytes is valid and stands for empty content; anything shorter cannot hold nonce
    // and tag.
    if (::fstat(src.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) < jc::kNonceBytes + jc::kTagBytes)
      return false;
    JournalBytes nonce(jc::kNonceBytes), tag(jc::kTagBytes);
    if (readFully(src.get(), nonce.data(), nonce.size()) != nonce.size()) return false;
    // pread leaves the file offset alone, so the reads below continue with the ciphertext right
    // after the nonce.
    if (::pread(src.get(), tag.data(), tag.size(), st.st_size - static_cast<off_t>(tag.size())) !=
        static_cast<ssize_t>(tag.size()))
      return false;
    auto ctx = gcm(key, nonce, false, boundName(localPath));
    std::vector<uint8_t> in(kChunk), plain(kChunk);
    // Stops short of the tag, which must not be decrypted as content: a file of 100028 bytes
    // leaves 100000.
    std::size_t left = static_cast<std::size_t>(st.st_size) - nonce.size() - tag.size();
    while (left > 0) {
      const std::size_t want = std::min(left, in.size());
      if (readFully(src.get(), in.data(), want) != want) return false;
      update(ctx.get(), false, in.data(), want, plain.data());
      sink(plain.data(), want);
      left -= want;
    }
    int len = 0;
    // The expected tag has to be set before the final call, which does the comparison and fails on
    // a wrong key, a different name or changed bytes.
    return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, jc::kTagBytes, tag.data()) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), plain.data(), &len) == 1;
  } catch (const std::system_error&) {
    return false;
  }
}

// A clear file at `localPath` sealed in place of it when the key allows (a sealed file already
// there is complete: only the clear one's removal was missed).
void migrate(const fs::path& localPath) {
  if (!isRegular(localPath)) return;
  // With no key or a provisional one the clear file stays as it is, and a later read tries again.
  auto key = sealingKey();
  if (!key) return;
  if (!isRegular(sealedPath(localPath))) {
    try {
      sealFile(localPath, localPath, *key);
    } catch (const std::system_error&) {
      // Another reader sealed it first and removed the clear file under this one.
      if (!isRegular(sealedPath(localPath))) throw;
      return;
    }
  }
  std::error_code ec;
  // Reached only with a sealed file in place, so the clear copy is not the last one when it goes.
  fs::remove(localPath, ec);
}

}  // namespace

fs::path sealedPath(const fs::path& localPath) { return localPath.string() + kSealedSuffix; }

bool present(const fs::path& localPath) { return isRegular(sealedPath(localPath)) || isRegular(localPath); }

void store(const fs::path& source, const fs::path& localPath) {
  std::error_code ec;
  if (auto key = sealingKey()) {
    // Throws before the removal below if sealing fails, so an existing clear file survives.
    sealFile(source, localPath, *key);
    fs::remove(localPath, ec);
    return;
  }
  // An old sealed file must not stay beside new clear content: migrate would take it for complete
  // and delete the clear file.
  fs::remove(sealedPath(localPath), ec);
  fs::copy_file(source, localPath, fs::copy_options::overwrite_existing);
}

void storeBytes(const JournalBytes& plain, const fs::path& localPath) {
  std::error_code ec;
  if (auto key = sealingKey()) {
    std::size_t at = 0;
    sealFrom(
        [&](uint8_t* buf, std::size_t n) {
          // `at` never passes the size, so the subtraction cannot wrap. For 70000 bytes the calls
          // give 65536, 4464 and then 0, which ends the sealing.
          const std::size_t take = std::min(n, plain.size() - at);
          std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(at), take, buf);
          at += take;
          return take;
        },
        localPath, *key);
    fs::remove(localPath, ec);
    return;
  }
  fs::remove(sealedPath(localPath), ec);
  TempFile out(localPath);
  out.write(plain);
  out.commit(false);
}

bool openInto(const fs::path& localPath, const fs::path& dest) {
  migrate(localPath);
  if (isRegular(sealedPath(localPath))) {
    if (auto key = localKey()) {
      TempFile out(dest);
      // On a failed tag `out` is dropped uncommitted, so `dest` keeps its earlier content and the
      // clear file, if there is one, is tried next.
      if (openSealed(localPath, key->bytes, [&](const uint8_t* p, std::size_t n) { out.write(p, n); })) {
        out.commit(false);
        return true;
      }
    }
  }
  // A clear file left beside a sealed one this run cannot open (its key is provisional).
  if (!isRegular(localPath)) return false;
  UniqueFd src(openForReading(localPath));
  TempFile out(dest);
  std::vector<uint8_t> buf(kChunk);
  for (std::size_t n; (n = readFully(src.get(), buf.data(), buf.size())) > 0;) out.write(buf.data(), n);
  out.commit(false);
  return true;
}

bool readable(const fs::path& localPath) {
  migrate(localPath);
  if (isRegular(sealedPath(localPath))) {
    auto key = localKey();
    // The tag covers the whole content, so the answer costs a full decryption even though the sink
    // discards the bytes.
    return key && openSealed(localPath, key->bytes, [](const uint8_t*, std::size_t) {});
  }
  return isRegular(localPath);
}

void sealForServer(const fs::path& localPath, const JournalBytes& journalKey, const fs::path& dest) {
  migrate(localPath);
  if (isRegular(sealedPath(localPath))) {
    auto key = localKey();
    if (!key) throw JournalAuthFailure();
    TempFile out(dest);
    const JournalBytes nonce = jc::randomBytes(jc::kNonceBytes);
    auto ctx = gcm(journalKey, nonce, true);
    out.write(nonce);
    std::vector<uint8_t> sealed(kChunk);
    // Each chunk is decrypted and encrypted again in memory. `sealed` is large enough because
    // openSealed hands over at most kChunk bytes at a time.
    const bool opened = openSealed(localPath, key->bytes, [&](const uint8_t* p, std::size_t n) {
      update(ctx.get(), true, p, n, sealed.data());
      out.write(sealed.data(), n);
    });
    // Must stay ahead of the commit: by now `out` holds content whose local tag was checked only
    // at the end.
    if (!opened) throw JournalAuthFailure();
    out.write(finishEncrypt(ctx.get()));
    out.commit(false);
    return;
  }
  if (!isRegular(localPath)) throw std::runtime_error("The attachment's file is missing");
  jc::sealFile(journalKey, localPath.string(), dest.string());
}

// Errors go into `ec`, so trouble with the clear file does not keep the sealed one from being
// removed.
void remove(const fs::path& localPath) {
  std::error_code ec;
  fs::remove(localPath, ec);
  fs::remove(sealedPath(localPath), ec);
}

// The paths are taken by value and moved into the job, so the worker does not depend on the
// caller's objects.
platform::Task<bool> openCopy(fs::path localPath, fs::path dest) {
  auto job = [localPath = std::move(localPath), dest = std::move(dest)] { return openInto(localPath, dest); };
  co_return co_await platform::runInWorker(std::move(job));
}

}  // namespace vantrel::JournalAttachmentFiles
