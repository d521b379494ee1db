/*
 * Seals and opens journal data with AES-256-GCM, in memory or streamed through files. The
 * in-memory pair leaves the nonce to the caller, while the file form carries it in front of the
 * ciphertext and the tag behind. Both routes that open into a file split off nonce and tag, then
 * hand openStream a reader for the ciphertext, so the decrypt loop and tag check exist once for
 * them. Decrypted bytes are unverified until the final call accepts the tag, so openStream keeps
 * them in a side file until then.
 */
#include "application/core/journal/journal_cipher.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vantrel::journal_cipher {

namespace {

// Frees the context on every way out, including the throws between init and final.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
// The result of fclose is dropped here, so writers flush explicitly first to notice a late write
// error.
struct FileClose {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileClose>;

// GCM output is as long as its input, so the input and output buffers can share this size.
constexpr size_t kChunk = 64 * 1024;

// The sizes are checked first because OpenSSL receives bare pointers and would read 32 key bytes
// and 12 nonce bytes whatever the vectors hold. Twelve is GCM's default nonce length, so no call
// sets it.
Ctx newCtx(const JournalBytes& key, const JournalBytes& nonce, bool encrypt) {
  if (key.size() != kKeyBytes || nonce.size() != kNonceBytes) throw std::invalid_argument("journal cipher: bad key or nonce size");
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("journal cipher: no context");
  int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
                   : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
  if (ok != 1) throw std::runtime_error("journal cipher: init failed");
  return ctx;
}

// `out` needs room for `size` bytes. GCM holds nothing back between calls, so `len` is not
// returned and callers advance by the input size.
void update(EVP_CIPHER_CTX* ctx, bool encrypt, const uint8_t* in, size_t size, uint8_t* out) {
  int len = 0;
  int ok = encrypt ? EVP_EncryptUpdate(ctx, out, &len, in, static_cast<int>(size))
                   : EVP_DecryptUpdate(ctx, out, &len, in, static_cast<int>(size));
  if (ok != 1) throw std::runtime_error("journal cipher: update failed");
}

File openFileOrThrow(const std::string& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error("journal cipher: cannot open a file");
  return f;
}

void writeAll(FILE* f, const uint8_t* data, size_t size) {
  if (size && std::fwrite(data, 1, size, f) != size) throw std::runtime_error("journal cipher: write failed");
}

// Opens `size` sealed bytes read by `readChunk` into a temporary file beside `dest`, renamed
// over it once the tag matched.
template <class Read>
void openStream(const JournalBytes& key, const JournalBytes& nonce, const JournalBytes& tag, uint64_t size, Read readChunk,
                const std::string& dest) {
  auto ctx = newCtx(key, nonce, false);
  // A sibling path keeps the rename inside one directory, and an existing `dest` keeps its content
  // until the tag has matched.
  std::string tmp = dest + ".part";
  {
    // The enclosing block ends before the rename, so the file is closed by then.
    File out = openFileOrThrow(tmp, "wb");
    std::vector<uint8_t> in(kChunk), plain(kChunk);
    for (uint64_t done = 0; done < size;) {
      // The last chunk is cut to what remains: a size of 100,000 is read as 65,536 and then 34,464
      // bytes.
      size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
      readChunk(in.data(), n);
      update(ctx.get(), false, in.data(), n, plain.data());
      writeAll(out.get(), plain.data(), n);
      done += n;
    }
    // The final call compares tags, so the expected one must be in the context before it. The cast
    // is there because the ctrl call takes a non-const pointer for both setting and getting.
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<uint8_t*>(tag.data()));
    int len = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data(), &len) != 1) {
      // Closed before it is removed. The error_code form of remove reports instead of throwing, so
      // a failed clean-up cannot replace the JournalAuthFailure.
      out.reset();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw JournalAuthFailure();
    }
    // Pushes buffered bytes out while a failure can still prevent the rename.
    if (std::fflush(out.get()) != 0) throw std::runtime_error("journal cipher: write failed");
  }
  std::filesystem::rename(tmp, dest);
}

}  // namespace

// Any result but 1 throws, so a caller cannot receive the zero-filled buffer as if it were a
// nonce.
JournalBytes randomBytes(size_t count) {
  JournalBytes out(count);
  if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) throw std::runtime_error("secure random source failed");
  return out;
}

// Returns the raw 32-byte digest, the length of kKeyBytes, so it can serve directly as a cipher
// key.
JournalBytes hmacSha256(const JournalBytes& key, const std::string& message) {
  JournalBytes out(32);
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(message.data()),
            message.size(), out.data(), &len) ||
      len != 32)
    throw std::runtime_error("HMAC-SHA256 failed");
  return out;
}

// 100 plain bytes give 116: the ciphertext, then the tag. The nonce is not in the result, so the
// caller must keep it, and must not use it twice with one key, which would break GCM's secrecy and
// its tag.
JournalBytes seal(const JournalBytes& key, const JournalBytes& nonce, const uint8_t* plain, size_t size) {
  auto ctx = newCtx(key, nonce, true);
  JournalBytes out(size + kTagBytes);
  update(ctx.get(), true, plain, size, out.data());
  int len = 0;
  // In GCM the final call adds no ciphertext but completes the tag, so it has to come before
  // GET_TAG.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + size, &len) != 1) throw std::runtime_error("journal cipher: final failed");
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + size) != 1)
    throw std::runtime_error("journal cipher: no tag");
  return out;
}

JournalBytes open(const JournalBytes& key, const JournalBytes& nonce, const uint8_t* sealed, size_t size) {
  // Also keeps the subtraction below from wrapping round.
  if (size < kTagBytes) throw JournalAuthFailure();
  auto ctx = newCtx(key, nonce, false);
  size_t n = size - kTagBytes;
  JournalBytes out(n);
  update(ctx.get(), false, sealed, n, out.data());
  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<uint8_t*>(sealed + n));
  int len = 0;
  // On a mismatch the throw discards `out`, so unverified plaintext does not reach the caller.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &len) != 1) throw JournalAuthFailure();
  return out;
}

void sealFile(const JournalBytes& key, const std::string& source, const std::string& dest) {
  File in = openFileOrThrow(source, "rb");
  File out = openFileOrThrow(dest, "wb");
  JournalBytes nonce = randomBytes(kNonceBytes);
  auto ctx = newCtx(key, nonce, true);
  writeAll(out.get(), nonce.data(), nonce.size());
  std::vector<uint8_t> buf(kChunk), sealed(kChunk);
  for (;;) {
    size_t n = std::fread(buf.data(), 1, kChunk, in.get());
    // fread returns 0 at the end of the file and on an error alike. Without the ferror test a
    // failed read would seal a truncated file under a valid tag.
    if (n == 0) {
      if (std::ferror(in.get())) throw std::runtime_error("journal cipher: read failed");
      break;
    }
    update(ctx.get(), true, buf.data(), n, sealed.data());
    writeAll(out.get(), sealed.data(), n);
  }
  int len = 0;
  uint8_t tag[kTagBytes];
  if (EVP_EncryptFinal_ex(ctx.get(), sealed.data(), &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
    throw std::runtime_error("journal cipher: final failed");
  writeAll(out.get(), tag, kTagBytes);
  if (std::fflush(out.get()) != 0) throw std::runtime_error("journal cipher: write failed");
}

void openFile(const JournalBytes& key, const std::string& source, const std::string& dest) {
  uint64_t total = std::filesystem::file_size(source);
  // The least accepted is 12 + 16 + 1 = 29 bytes, which also keeps the size computed below from
  // wrapping.
  if (total < kNonceBytes + kTagBytes + 1) throw std::runtime_error("Invalid encrypted blob");
  File in = openFileOrThrow(source, "rb");
  JournalBytes nonce(kNonceBytes), tag(kTagBytes);
  if (std::fread(nonce.data(), 1, kNonceBytes, in.get()) != kNonceBytes) throw std::runtime_error("journal cipher: read failed");
  uint64_t size = total - kNonceBytes - kTagBytes;
  // openStream takes the tag up front although it is stored last, so this jumps to the end and
  // back to the first ciphertext byte. In a 128-byte file the nonce is bytes 0 to 11, the
  // ciphertext 12 to 111 and the tag 112 to 127.
  if (std::fseek(in.get(), static_cast<long>(total - kTagBytes), SEEK_SET) != 0 ||
      std::fread(tag.data(), 1, kTagBytes, in.get()) != kTagBytes ||
      std::fseek(in.get(), static_cast<long>(kNonceBytes), SEEK_SET) != 0)
    throw std::runtime_error("journal cipher: read failed");
  openStream(key, nonce, tag, size,
             [&](uint8_t* to, size_t n) {
               if (std::fread(to, 1, n, in.get()) != n) throw std::runtime_error("journal cipher: read failed");
             },
             dest);
}

void openBytesToFile(const JournalBytes& key, const JournalBytes& sealed, const std::string& dest) {
  if (sealed.size() < kNonceBytes + kTagBytes + 1) throw std::runtime_error("Invalid encrypted blob");
  JournalBytes nonce(sealed.begin(), sealed.begin() + kNonceBytes);
  JournalBytes tag(sealed.end() - kTagBytes, sealed.end());
  // Read position shared with the lambda by reference. openStream asks for exactly the ciphertext
  // size in total, so the copies stop where the tag begins.
  size_t at = kNonceBytes;
  openStream(key, nonce, tag, sealed.size() - kNonceBytes - kTagBytes,
             [&](uint8_t* to, size_t n) {
               std::copy_n(sealed.begin() + static_cast<std::ptrdiff_t>(at), n, to);
               at += n;
             },
             dest);
}

// Goes through every byte instead of stopping at the first difference, so the time taken does not
// tell where two keys differ. Only unequal lengths return early.
bool keysEqual(const JournalBytes& a, const JournalBytes& b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace vantrel::journal_cipher
