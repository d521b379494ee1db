/*
 * Turns media files into AES-GCM blobs and back in bounded chunks, and reads or writes the key and
 * nonce that travel with a media descriptor. Encryption writes ciphertext and then the tag.
 * Decryption takes the tag from the end of the blob first, streams the rest into a partial file
 * and links that to the final name after the tag check. The off-main functions run the same
 * synchronous code as worker jobs. Calls share just the two chunk counters, which are atomic
 * because workers may stream at the same time.
 */
#include "application/e2e/media/e2e_media_crypto.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

#include "application/core/chat/e2e_service.h"
#include "application/core/common/posix_file.h"
#include "application/core/common/text_trim.h"
#include "application/core/errors/app_errors.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"

namespace vantrel::E2eMediaCrypto {

namespace fs = std::filesystem;
using e2ecrypto::Bytes;

namespace {

// The descriptor belongs to the caller, and both callers wrap it in a UniqueFd at once. The error
// keeps errno as its code but names just the last path component, so full paths stay out of
// messages.
int openForReading(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + p.filename().string());
  return fd;
}

std::atomic<std::uint64_t> chunkCount{0};
std::atomic<std::size_t> largestChunk{0};

// Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends either
// when `n` is stored or when another thread has stored something at least as large. Chunks of
// 1048576 and then 300 bytes leave a count of 2 and a maximum of 1048576.
void countChunk(std::size_t n) {
  chunkCount.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = largestChunk.load(std::memory_order_relaxed);
  while (n > seen && !largestChunk.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
}

// The size test keeps `size() - 4` from wrapping on a short URL. With lowering first, "a/B.ENC"
// and "a/b.enc?x=1" match, while "a/b.encx" does not.
bool urlLooksEncrypted(const std::string& url) {
  std::string lower = asciiLowered(url);
  return (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".enc") == 0) || lower.find(".enc?") != std::string::npos;
}

// A non-object, a missing key and a JSON null all count as absent; a value of another type throws,
// so a malformed descriptor is not mistaken for an unencrypted one.
std::optional<Bytes> decodedField(const nlohmann::json& media, const char* key) {
  if (!media.is_object()) return std::nullopt;
  auto it = media.find(key);
  if (it == media.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string(key) + " must be text");
  return e2ecrypto::base64Decode(it->get<std::string>());
}

}  // namespace

// The two loads are separate, so while a worker streams, the pair may not belong to the same
// moment.
StreamCounters streamCounters() {
  return {chunkCount.load(std::memory_order_relaxed), largestChunk.load(std::memory_order_relaxed)};
}

// GCM breaks down when one key and nonce pair seals two different plaintexts, so both are drawn
// anew on each call and must not be kept for a second file.
KeyMaterial generateKeyMaterial() { return {e2ecrypto::randomBytes(32), e2ecrypto::randomBytes(12)}; }

Bytes encryptBytes(const Bytes& plain, const Bytes& key, const Bytes& nonce) { return e2ecrypto::aesGcmSeal(key, nonce, plain); }

Bytes decryptBytes(const Bytes& blob, const Bytes& key, const Bytes& nonce) { return e2ecrypto::aesGcmOpen(key, nonce, blob); }

void encryptFile(const fs::path& in, const fs::path& out, const Bytes& key, const Bytes& nonce) {
  UniqueFd src(openForReading(in));
  // Created before the try block: if `out` already exists, this throws without reaching the
  // handler, and the existing file is not deleted.
  UniqueFd dst(E2ePrivateFiles::createExclusive(out));
  try {
    e2ecrypto::AesGcmStream stream(e2ecrypto::AesGcmStream::Mode::encrypt, key, nonce);
    // GCM output is as long as its input, so the second buffer needs no spare room.
    std::vector<uint8_t> buf(kChunkBytes), enc(kChunkBytes);
    for (;;) {
      // A short count is taken as the end of the input. A file of 2.5 MiB gives chunks of 1, 1 and
      // 0.5 MiB and stops there; one of exactly 2 MiB needs a third read that returns 0. An empty
      // file yields a blob of the 16-byte tag alone.
      const size_t n = readFully(src.get(), buf.data(), buf.size());
      if (n == 0) break;
      stream.update(buf.data(), n, enc.data());
      writeFully(dst.get(), enc.data(), n);
      countChunk(n);
      if (n < buf.size()) break;
    }
    const Bytes tag = stream.finishEncrypt();
    writeFully(dst.get(), tag.data(), tag.size());
    // Flushing and closing happen inside the try block, so an error reported this late still
    // removes the output.
    if (::fsync(dst.get()) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    dst.closeChecked();
  } catch (...) {
    // The error_code form keeps a failed removal from throwing in place of the original exception.
    std::error_code ec;
    fs::remove(out, ec);
    throw;
  }
}

void decryptFile(const fs::path& in, const fs::path& out, const Bytes& key, const Bytes& nonce) {
  UniqueFd src(openForReading(in));
  // The size locates the tag. A failed seek gives -1, which the next check also rejects.
  const off_t size = ::lseek(src.get(), 0, SEEK_END);
  if (size < static_cast<off_t>(e2ecrypto::kTagBytes)) throw std::invalid_argument("Encrypted media is shorter than its tag");
  Bytes tag(e2ecrypto::kTagBytes);
  // pread leaves the file offset alone, so it is still at the end of the blob and has to be moved
  // back to 0 before the ciphertext is read.
  if (::pread(src.get(), tag.data(), tag.size(), size - static_cast<off_t>(tag.size())) != static_cast<ssize_t>(tag.size()))
    throw std::runtime_error("Short file read of the tag");
  if (::lseek(src.get(), 0, SEEK_SET) != 0) throw std::system_error(errno, std::generic_category(), "seek");
  // Unverified plaintext never carries the final name; the partial name is this run's own, so
  // a second decryption of the same blob never collides with one still writing.
  const fs::path partial = out.string() + ".part" + e2ecrypto::hexEncode(e2ecrypto::randomBytes(6));
  UniqueFd dst(E2ePrivateFiles::createExclusive(partial));
  try {
    e2ecrypto::AesGcmStream stream(e2ecrypto::AesGcmStream::Mode::decrypt, key, nonce);
    std::vector<uint8_t> buf(kChunkBytes), dec(kChunkBytes);
    // Counts ciphertext only, so the tag is never fed to the cipher. A blob of 1048592 bytes
    // leaves 1048576, one full chunk; a blob of 16 bytes leaves 0, skips the loop and still has
    // its tag checked.
    size_t left = static_cast<size_t>(size) - tag.size();
    while (left > 0) {
      const size_t want = std::min(left, buf.size());
      const size_t n = readFully(src.get(), buf.data(), want);
      // The size was measured beforehand, so fewer bytes than wanted means the blob shrank or
      // could not be read in full.
      if (n != want) throw std::runtime_error("Short file read: expected " + std::to_string(want) + " bytes, got " + std::to_string(n));
      stream.update(buf.data(), n, dec.data());
      writeFully(dst.get(), dec.data(), n);
      countChunk(n);
      left -= n;
    }
    // GCM releases plaintext before it can authenticate it, so this check has to come before the
    // link below.
    stream.finishDecrypt(tag);
    dst.closeChecked();
    // Unlike a rename, link does not replace an existing `out` but fails with EEXIST. The fetch
    // code relies on that error to recognise that another run finished first.
    if (::link(partial.c_str(), out.c_str()) != 0) throw std::system_error(errno, std::generic_category(), "link");
    // Both names refer to the same file after the link, so dropping the partial one keeps the
    // data.
    fs::remove(partial);
  } catch (...) {
    std::error_code ec;
    fs::remove(partial, ec);
    throw;
  }
}

EncryptedFile encryptFileToTemp(const fs::path& path) {
  auto material = generateKeyMaterial();
  const fs::path out = E2ePrivateFiles::newPath("vnx_enc_", ".bin");
  encryptFile(path, out, material.keyBytes, material.nonce);
  return {out, material.keyBytes, material.nonce};
}

// The path is taken by value and moved into the job, so the worker does not depend on the caller's
// argument still being alive.
platform::Task<EncryptedFile> encryptFileToTempOffMain(fs::path path) {
  auto job = [path = std::move(path)] {
    e2ecrypto::ThreadStateGuard release;
    return encryptFileToTemp(path);
  };
  co_return co_await platform::runInWorker(std::move(job));
}

platform::Task<void> decryptFileOffMain(fs::path blob, fs::path out, Bytes key, Bytes nonce) {
  auto job = [blob = std::move(blob), out = std::move(out), key = std::move(key), nonce = std::move(nonce)] {
    e2ecrypto::ThreadStateGuard release;
    decryptFile(blob, out, key, nonce);
    // A placeholder result, discarded by the co_await below.
    return true;
  };
  co_await platform::runInWorker(std::move(job));
}

nlohmann::json encryptionFields(const Bytes& key, const Bytes& nonce) {
  return {{"encryptedFile", true}, {"fileKey", e2ecrypto::base64Encode(key)}, {"fileNonce", e2ecrypto::base64Encode(nonce)}};
}

std::optional<Bytes> keyBytesFrom(const nlohmann::json& media) { return decodedField(media, "fileKey"); }
std::optional<Bytes> nonceFrom(const nlohmann::json& media) { return decodedField(media, "fileNonce"); }

// Goes through the descriptor's JSON form, so its fields are decoded by the same rules as those of
// a raw map. One missing half is enough to refuse.
KeyMaterial requiredKeyMaterial(const MediaInfo& media) {
  const nlohmann::json map = media.toJson();
  auto key = keyBytesFrom(map);
  auto nonce = nonceFrom(map);
  if (!key || !nonce) throw StateError("E2E media keys missing or invalid");
  return {std::move(*key), std::move(*nonce)};
}

std::string plaintextTag(const std::string& url, const Bytes& key, const Bytes& nonce) {
  Bytes input;
  auto add = [&input](const std::uint8_t* data, std::size_t size) {
    // Writes the length as four big-endian bytes, so 32 becomes 00 00 00 20. Without it, "ab" then
    // "c" would hash the same as "a" then "bc".
    for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<std::uint8_t>(size >> shift));
    input.insert(input.end(), data, data + size);
  };
  add(reinterpret_cast<const std::uint8_t*>(url.data()), url.size());
  add(key.data(), key.size());
  add(nonce.data(), nonce.size());
  const Bytes digest = e2ecrypto::sha256(input);
  return e2ecrypto::hexEncode(Bytes(digest.begin(), digest.begin() + 16));
}

// Either sign is enough, so a URL ending in ".enc" counts as encrypted even without keys;
// requiredKeyMaterial is what then refuses it.
bool needsE2eMediaFileDecrypt(const MediaInfo& media) {
  return mediaInfoNeedsFileDecrypt(media) || urlLooksEncrypted(media.url);
}

// A thumb URL made of blanks counts as none.
bool e2eHasCleartextThumbUrl(const MediaInfo& media) {
  if (!media.thumbUrl) return false;
  const std::string t = trimmedText(*media.thumbUrl);
  return !t.empty() && !urlLooksEncrypted(t);
}

MediaInfo e2eCleartextThumbMedia(const MediaInfo& media) {
  MediaInfo t;
  // An absent thumb gives an empty URL, so the check above belongs before this call.
  t.url = media.thumbUrl.value_or("");
  t.mimeType = "image/jpeg";
  t.width = media.width;
  t.height = media.height;
  t.encryptedFile = false;
  return t;
}

std::string encryptedUploadName(bool image, bool hq) {
  // `hq` matters for images alone: false with true still gives "file.enc".
  if (!image) return "file.enc";
  return hq ? "image_hq.enc" : "image.enc";
}

}  // namespace vantrel::E2eMediaCrypto
