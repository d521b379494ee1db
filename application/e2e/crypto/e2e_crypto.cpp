/*
 * Wraps OpenSSL 3's EVP calls in functions on byte vectors and turns their return codes into
 * exceptions. One-shot and streaming AES-GCM share one path: initCipher checks the sizes and sets
 * key and nonce, feedAad takes the associated data, cipherUpdate runs the payload, and a final
 * step makes or checks the tag. GCM fixes that order, so a new caller of the helpers has to keep
 * it. Key agreement and hashing stand apart and share no state with the ciphers.
 */
#include "application/e2e/crypto/e2e_crypto.h"

#include "application/core/common/base64.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <utility>

namespace vantrel::e2ecrypto {

namespace {

// The three deleters let the unique_ptr aliases below free OpenSSL objects when a later step
// throws.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// The static is initialised once even when several threads arrive together, and is kept for the
// life of the process. A failed fetch is kept as well, so later calls throw again without another
// look-up.
const EVP_CIPHER* gcm() {
  // Fetched once: OpenSSL 3 would otherwise look the cipher up on every init.
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  if (!cipher) throw std::runtime_error("AES-256-GCM unavailable");
  return cipher;
}

// OpenSSL gets bare pointers and reads the full key and nonce length whatever the vectors hold, so
// a short vector would be read past its end without this check.
void checkKeyAndNonce(const Bytes& key, const Bytes& nonce) {
  if (key.size() != kKeyBytes) throw std::invalid_argument("AES-256-GCM key must be 32 bytes");
  if (nonce.size() != kNonceBytes) throw std::invalid_argument("AES-GCM nonce must be 12 bytes");
}

CtxPtr initCipher(bool encrypt, const Bytes& key, const Bytes& nonce) {
  checkKeyAndNonce(key, nonce);
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("AES-GCM set-up failed");
  // No nonce length is set because 12 bytes is OpenSSL's default for GCM, which checkKeyAndNonce
  // has already enforced.
  const int ok = encrypt ? EVP_EncryptInit_ex2(ctx.get(), gcm(), key.data(), nonce.data(), nullptr)
                         : EVP_DecryptInit_ex2(ctx.get(), gcm(), key.data(), nonce.data(), nullptr);
  if (ok != 1) throw std::runtime_error("AES-GCM set-up failed");
  return ctx;
}

// A null output pointer tells OpenSSL that the input is associated data: covered by the tag but
// not encrypted. It has to be fed after the init and before the first payload byte.
void feedAad(EVP_CIPHER_CTX* ctx, const Bytes& aad) {
  int len = 0;
  if (!aad.empty() && EVP_CipherUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
    throw std::runtime_error("AES-GCM failed");
}

// OpenSSL takes int lengths: long inputs go through in pieces.
void cipherUpdate(EVP_CIPHER_CTX* ctx, const uint8_t* in, size_t size, uint8_t* out) {
  // 2^30 fits an int; an input of 2.5 GiB goes through as 1 GiB, 1 GiB and 0.5 GiB.
  constexpr size_t kStep = size_t{1} << 30;
  while (size > 0) {
    const size_t n = size < kStep ? size : kStep;
    int len = 0;
    // GCM gives one output byte per input byte, so another length counts as a failure; the
    // pointers below rely on it.
    if (EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n)) != 1 || static_cast<size_t>(len) != n)
      throw std::runtime_error("AES-GCM failed");
    in += n;
    out += n;
    size -= n;
  }
}

// outSize is the length the caller expects, and a digest of another length is an error.
// EVP_MD_free accepts null, so one clean-up line serves both the failed fetch and the normal end.
Bytes digest(const char* name, const uint8_t* data, size_t size, size_t outSize) {
  Bytes out(outSize);
  unsigned int len = 0;
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  const bool ok = md && EVP_Digest(data, size, out.data(), &len, md, nullptr) == 1 && len == outSize;
  EVP_MD_free(md);
  if (!ok) throw std::runtime_error(std::string(name) + " failed");
  return out;
}

Bytes rawPublic(EVP_PKEY* key) {
  Bytes pub(kKeyBytes);
  // Goes in as the room in the buffer and comes back as the number of bytes written.
  size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(key, pub.data(), &len) != 1 || len != kKeyBytes)
    throw std::runtime_error("X25519 public key failed");
  return pub;
}

}  // namespace

Bytes randomBytes(size_t count) {
  Bytes out(count);
  // A failing source must throw: the buffer is still zero-filled, and returning it would hand out
  // a predictable key or nonce.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
    throw std::runtime_error("Secure random source failed");
  return out;
}

// The vantrel:: qualifier selects the shared codec; without it the call would resolve to this
// function and recurse.
std::string base64Encode(const uint8_t* data, size_t size) { return vantrel::base64Encode(data, size); }
std::string base64UrlEncode(const Bytes& b) { return vantrel::base64UrlEncode(b.data(), b.size()); }

// Translates the codec's error value into FormatError. The character case leaves the switch for
// the last throw, so no path ends without a result.
Bytes base64Decode(std::string_view s) {
  Base64Error error{};
  auto out = vantrel::base64Decode(s, &error);
  if (out) return std::move(*out);
  switch (error) {
    case Base64Error::padding: throw FormatError("Invalid padding");
    case Base64Error::length: throw FormatError("Invalid length");
    case Base64Error::character: break;
  }
  throw FormatError("Invalid character");
}

std::string hexEncode(const Bytes& b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  // High half first: 0xA7 gives 10 and 7, written as "a7".
  for (uint8_t c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

Bytes sha256(const uint8_t* data, size_t size) { return digest("SHA256", data, size, 32); }
Bytes sha512(const uint8_t* data, size_t size) { return digest("SHA512", data, size, 64); }

// The seed is returned unchanged as the private key. X25519 fixes certain bits of the scalar
// during the computation, so the stored bytes need no adjusting.
X25519KeyPair x25519FromSeed(const Bytes& seed) {
  if (seed.size() != kKeyBytes) throw std::invalid_argument("X25519 private key must be 32 bytes");
  PkeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, seed.data(), seed.size()));
  if (!key) throw std::runtime_error("X25519 key failed");
  return {seed, rawPublic(key.get())};
}

X25519KeyPair x25519Generate() { return x25519FromSeed(randomBytes(kKeyBytes)); }

Bytes x25519SharedSecret(const Bytes& privateKey, const Bytes& peerPublic) {
  if (privateKey.size() != kKeyBytes) throw std::invalid_argument("X25519 private key must be 32 bytes");
  if (peerPublic.size() != kKeyBytes) throw std::invalid_argument("X25519 public key must be 32 bytes");
  PkeyPtr own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.data(), privateKey.size()));
  PkeyPtr peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublic.data(), peerPublic.size()));
  if (!own || !peer) throw std::runtime_error("X25519 key failed");
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  Bytes secret(kKeyBytes);
  size_t len = secret.size();
  // The steps must run in this order, and the chain stops at the first that fails. The secret is
  // the raw curve output; no key derivation is applied here.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != kKeyBytes)
    throw std::runtime_error("X25519 key agreement failed");
  return secret;
}

// The caller must never use the same nonce twice with one key, since that breaks both the secrecy
// and the tag protection of GCM. For 100 plain bytes the result has 116: ciphertext at 0 to 99,
// tag at 100 to 115.
Bytes aesGcmSeal(const Bytes& key, const Bytes& nonce, const uint8_t* plain, size_t size, const Bytes& aad) {
  CtxPtr ctx = initCipher(true, key, nonce);
  feedAad(ctx.get(), aad);
  Bytes out(size + kTagBytes);
  cipherUpdate(ctx.get(), plain, size, out.data());
  int len = 0;
  // The tag exists only after the final call, which itself adds no bytes in GCM.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + size, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + size) != 1)
    throw std::runtime_error("AES-GCM failed");
  return out;
}

Bytes aesGcmOpen(const Bytes& key, const Bytes& nonce, const uint8_t* sealed, size_t size, const Bytes& aad) {
  // Tested before the subtraction, which is unsigned: a size of 10 would wrap to a huge length. A
  // size of exactly 16 is valid and opens to an empty text.
  if (size < kTagBytes) throw std::invalid_argument("AES-GCM sealed text is shorter than its tag");
  const size_t n = size - kTagBytes;
  CtxPtr ctx = initCipher(false, key, nonce);
  feedAad(ctx.get(), aad);
  Bytes out(n);
  cipherUpdate(ctx.get(), sealed, n, out.data());
  Bytes tag(sealed + n, sealed + size);
  int len = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
    throw std::runtime_error("AES-GCM failed");
  // The final call compares the tag. The plaintext is already in out by then, so on a mismatch it
  // is wiped before the throw and never reaches the caller.
  if (EVP_DecryptFinal_ex(ctx.get(), nullptr, &len) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    throw AuthenticationFailed();
  }
  return out;
}

Bytes aesGcmOpenDetached(const Bytes& key, const Bytes& nonce, const Bytes& cipher, const Bytes& tag,
                         const Bytes& aad) {
  // A shorter tag would let a forger guess fewer bits: only the full 16 bytes are accepted.
  if (tag.size() != kTagBytes) throw std::invalid_argument("AES-GCM tag must be 16 bytes");
  // Rebuilds the joined layout so that aesGcmOpen stays the one place that checks a tag for whole
  // messages.
  Bytes sealed = cipher;
  sealed.insert(sealed.end(), tag.begin(), tag.end());
  return aesGcmOpen(key, nonce, sealed.data(), sealed.size(), aad);
}

// The local owner holds the context until the set-up is done: a constructor that throws runs no
// destructor, so a raw ctx_ assigned earlier would leak.
AesGcmStream::AesGcmStream(Mode mode, const Bytes& key, const Bytes& nonce, const Bytes& aad) : mode_(mode) {
  CtxPtr ctx = initCipher(mode == Mode::encrypt, key, nonce);
  feedAad(ctx.get(), aad);
  ctx_ = ctx.release();
}

AesGcmStream::~AesGcmStream() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

// Serves both modes. When decrypting, the output is unverified until finishDecrypt returns, so the
// caller must not act on it before then.
void AesGcmStream::update(const uint8_t* in, size_t size, uint8_t* out) {
  cipherUpdate(static_cast<EVP_CIPHER_CTX*>(ctx_), in, size, out);
}

// Call it once, after the last update. The final step writes nothing for GCM; none only gives it a
// place to write.
Bytes AesGcmStream::finishEncrypt() {
  if (mode_ != Mode::encrypt) throw std::logic_error("not an encrypting stream");
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  Bytes tag(kTagBytes);
  uint8_t none[16];
  int len = 0;
  if (EVP_EncryptFinal_ex(ctx, none, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
    throw std::runtime_error("AES-GCM failed");
  return tag;
}

// The expected tag has to be set before the final call that compares it. On AuthenticationFailed
// the caller must discard what update wrote, because those buffers are not reachable from here.
void AesGcmStream::finishDecrypt(const Bytes& tag) {
  if (mode_ != Mode::decrypt) throw std::logic_error("not a decrypting stream");
  if (tag.size() != kTagBytes) throw std::invalid_argument("AES-GCM tag must be 16 bytes");
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  Bytes copy = tag;
  uint8_t none[16];
  int len = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, copy.data()) != 1)
    throw std::runtime_error("AES-GCM failed");
  if (EVP_DecryptFinal_ex(ctx, none, &len) != 1) throw AuthenticationFailed();
}

void releaseThreadState() {
  ERR_clear_error();
  OPENSSL_thread_stop();
}

// The length test returns early, so only the contents are compared in constant time, not the
// lengths. It also keeps CRYPTO_memcmp within both buffers.
bool constantTimeEquals(const Bytes& a, const Bytes& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vantrel::e2ecrypto
