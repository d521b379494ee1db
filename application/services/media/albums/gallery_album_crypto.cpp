/*
 * Turns a link's key text into raw key bytes, and opens or builds the AES-256-GCM blobs that hold
 * album members. Opening checks the stored lengths against the blob's size before it decrypts, and
 * plaintext is returned only after the tag matched. The worker variant runs the same synchronous
 * code, and sealing writes the layout that opening reads. No state is kept between calls.
 */
#include "application/services/media/albums/gallery_album_crypto.h"

#include <openssl/evp.h>

#include <memory>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/worker_pool.h"

namespace vantrel::GalleryAlbumCrypto {

namespace {

constexpr std::size_t kTagBytes = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("AES-GCM context");
  return ctx;
}

}  // namespace

Bytes keyFromUrl(const std::string& keyText) {
  // Maps the URL alphabet back to standard base64, then pads: 32 bytes arrive as 43 characters and
  // get one "=" to reach 44.
  std::string s = keyText;
  for (auto& c : s) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (s.size() % 4 != 0) s += '=';
  Bytes key;
  try {
    key = e2ecrypto::base64Decode(s);
  } catch (const std::exception& e) {
    throw FormatError(std::string("Invalid album key: ") + e.what());
  }
  if (key.size() != 32) throw FormatError("Album key must be 32 bytes");
  return key;
}

Bytes openSync(const Bytes& blob, const Bytes& key) {
  if (blob.empty() || blob[0] != 1) throw FormatError("Unknown gallery blob");
  if (key.size() != 32) throw FormatError("Album key must be 32 bytes");
  const std::size_t n = blob.at(1);
  if (blob.size() < 2 + n) throw std::out_of_range("Gallery blob nonce cut short");
  // With a 12-byte nonce the tag length sits at index 14; a blob of exactly 14 bytes passes the
  // size check before this, and at() then throws std::out_of_range.
  const std::size_t m = blob.at(2 + n);
  if (blob.size() < 3 + n + m) throw std::out_of_range("Gallery blob tag cut short");
  // A shorter tag would verify with fewer bits of authentication; only GCM's full tag counts.
  if (m != kTagBytes) throw FormatError("Gallery blob tag must be 16 bytes");
  if (n == 0) throw FormatError("Gallery blob nonce is empty");
  const std::uint8_t* nonce = blob.data() + 2;
  const std::uint8_t* tag = blob.data() + 3 + n;
  const std::uint8_t* cipher = tag + m;
  // For a 12-byte nonce and a 16-byte tag the ciphertext starts at 31, so a 131-byte blob holds
  // 100 bytes.
  const std::size_t cipherLen = blob.size() - 3 - n - m;

  auto ctx = newCtx();
  Bytes plain(cipherLen);
  int len = 0;
  // The nonce length must be set after the cipher is chosen and before the nonce is passed, as the
  // last call reads n bytes.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(n), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1)
    throw std::runtime_error("AES-GCM set-up failed");
  if (cipherLen > 0 && EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, static_cast<int>(cipherLen)) != 1)
    throw e2ecrypto::AuthenticationFailed();
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(m), const_cast<std::uint8_t*>(tag)) != 1)
    throw std::runtime_error("AES-GCM tag");
  int tail = 0;
  // The decrypted bytes stay unverified until this call compares the tag. GCM adds no bytes here,
  // so the plaintext keeps the ciphertext's length.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &tail) != 1) throw e2ecrypto::AuthenticationFailed();
  return plain;
}

platform::Task<Bytes> open(Bytes blob, Bytes key) {
  auto job = [blob = std::move(blob), key = std::move(key)] {
    e2ecrypto::ThreadStateGuard guard;
    return openSync(blob, key);
  };
  auto opened = platform::runInWorker(std::move(job));
  co_return co_await std::move(opened);
}

Bytes seal(const Bytes& plain, const Bytes& key, const Bytes& nonce) {
  auto ctx = newCtx();
  Bytes cipher(plain.size());
  Bytes tag(kTagBytes);
  int len = 0, tail = 0;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
      (!plain.empty() && EVP_EncryptUpdate(ctx.get(), cipher.data(), &len, plain.data(), static_cast<int>(plain.size())) != 1) ||
      EVP_EncryptFinal_ex(ctx.get(), cipher.data() + len, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1)
    throw std::runtime_error("AES-GCM seal failed");
  // Each length takes a single byte, so the format has room for a nonce of at most 255 bytes.
  Bytes blob{1, static_cast<std::uint8_t>(nonce.size())};
  blob.insert(blob.end(), nonce.begin(), nonce.end());
  blob.push_back(static_cast<std::uint8_t>(kTagBytes));
  blob.insert(blob.end(), tag.begin(), tag.end());
  blob.insert(blob.end(), cipher.begin(), cipher.end());
  return blob;
}

}  // namespace vantrel::GalleryAlbumCrypto
