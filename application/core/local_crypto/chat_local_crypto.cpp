/*
 * Turns text into an authenticated, printable stored form and back. Sealing draws a random nonce,
 * encrypts through a cipher context cached per thread, and appends prefix, nonce and ciphertext
 * with tag as base64; opening reverses these steps and checks the tag before giving out text. Both
 * directions get their context from contextsFor, which sets the key up again only when a thread
 * moves to another sealer. The single and the batch form share sealAppend, so their output has the
 * same layout.
 */
#include "application/core/local_crypto/chat_local_crypto.h"

#include "application/core/common/base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <atomic>
#include <stdexcept>
#include <vector>

#include <glib.h>

namespace vantrel {

namespace {

constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

const EVP_CIPHER* aes256gcm() {
  // Fetched once: OpenSSL 3 would otherwise look the cipher up again on every init.
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

// Counting starts at 1 because 0 marks a thread's contexts as belonging to no sealer.
std::atomic<uint64_t> nextInstanceId{1};

// Per thread, contexts that already hold one sealer's key schedule; only the nonce changes per
// value. Keyed by instance id, never by address, so a new sealer never meets an old key.
struct ThreadContexts {
  uint64_t owner = 0;
  EVP_CIPHER_CTX* enc = nullptr;
  EVP_CIPHER_CTX* dec = nullptr;
  ~ThreadContexts() {
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
  }
};

ThreadContexts& contextsFor(uint64_t id, const uint8_t* key) {
  thread_local ThreadContexts t;
  if (t.owner != id) {
    // Ownership is dropped before the contexts are touched: if set-up throws halfway, the next
    // call sees 0 and keys both again instead of using a half-prepared pair.
    t.owner = 0;
    if (!t.enc) t.enc = EVP_CIPHER_CTX_new();
    if (!t.dec) t.dec = EVP_CIPHER_CTX_new();
    if (!t.enc || !t.dec || !aes256gcm() ||
        EVP_EncryptInit_ex2(t.enc, aes256gcm(), key, nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex2(t.dec, aes256gcm(), key, nullptr, nullptr) != 1)
      throw std::runtime_error("AES-GCM set-up failed");
    t.owner = id;
  }
  return t;
}

}  // namespace

ChatLocalCrypto::ChatLocalCrypto(const Key& key, bool provisional)
    : key_(key), provisional_(provisional), instanceId_(nextInstanceId.fetch_add(1)) {}

// OPENSSL_cleanse is used because a plain memset on a dying object may be optimised away.
ChatLocalCrypto::~ChatLocalCrypto() { OPENSSL_cleanse(key_.data(), key_.size()); }

std::shared_ptr<ChatLocalCrypto> ChatLocalCrypto::withKey(const Key& key, bool provisional) {
  return std::make_shared<ChatLocalCrypto>(key, provisional);
}

ChatLocalCrypto::Key ChatLocalCrypto::randomKey() {
  Key k{};
  if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  return k;
}

namespace {

// Base64 of n bytes (padded).
size_t base64Length(size_t n) { return (n + 2) / 3 * 4; }

// Standard padded base64, the same text as EVP_EncodeBlock, two output characters per table
// look-up instead of one; gives the length written (no terminator).
size_t encodeBase64(const uint8_t* in, size_t n, char* out) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Every 12-bit value as its two characters.
  static const auto pairs = [] {
    std::array<char, 2 * 4096> t{};
    for (size_t v = 0; v < 4096; ++v) {
      t[2 * v] = kAlphabet[v >> 6];
      t[2 * v + 1] = kAlphabet[v & 63];
    }
    return t;
  }();
  char* p = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(p, &pairs[2 * (v >> 12)], 2);
    std::memcpy(p + 2, &pairs[2 * (v & 0xfff)], 2);
    p += 4;
  }
  // One or two bytes are left over. A single 0x41 gives v = 0x410000, whose top two six-bit groups
  // are both 16, so the output is "QQ==".
  if (i < n) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0);
    p[0] = kAlphabet[v >> 18];
    p[1] = kAlphabet[(v >> 12) & 63];
    p[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    p[3] = '=';
    p += 4;
  }
  return static_cast<size_t>(p - out);
}

// The length of the stored form of an `n`-byte text: GCM's ciphertext is as long as the text.
size_t sealedLength(size_t n) {
  // A 5-byte text takes 8 for the prefix, 16 for the nonce, 1 for the colon and 28 for 21 bytes of
  // ciphertext and tag: 53 in all.
  return ChatLocalCrypto::kPrefix.size() + base64Length(kNonceBytes) + 1 + base64Length(n + kTagBytes);
}

// Seals `text` under `nonce` and appends it to `out` in the stored form
// "vnxenc1:<nonce>:<ciphertext+tag>", with `scratch` holding the ciphertext between the cipher and
// the encoding.
void sealAppend(EVP_CIPHER_CTX* ctx, const uint8_t* nonce, std::string_view text, std::vector<uint8_t>& scratch,
                std::string& out) {
  // The buffer only grows, so after a longer text it holds stale bytes past the end; sealedBytes,
  // not scratch.size(), bounds what is encoded.
  if (scratch.size() < text.size() + kTagBytes) scratch.resize(text.size() + kTagBytes);
  int len = 0, fin = 0;
  // Null cipher and key keep the key schedule already in the context; only the nonce changes.
  if (EVP_EncryptInit_ex2(ctx, nullptr, nullptr, nonce, nullptr) != 1 ||
      EVP_EncryptUpdate(ctx, scratch.data(), &len, reinterpret_cast<const uint8_t*>(text.data()),
                        static_cast<int>(text.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx, scratch.data() + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, scratch.data() + len + fin) != 1) {
    throw std::runtime_error("AES-GCM seal failed");
  }
  const size_t sealedBytes = static_cast<size_t>(len + fin) + kTagBytes;
  const std::string_view prefix = ChatLocalCrypto::kPrefix;
  const size_t at = out.size();
  out.resize(at + prefix.size() + base64Length(kNonceBytes) + 1 + base64Length(sealedBytes));
  char* start = out.data() + at;
  char* p = std::copy(prefix.begin(), prefix.end(), start);
  p += encodeBase64(nonce, kNonceBytes, p);
  *p++ = ':';
  p += encodeBase64(scratch.data(), sealedBytes, p);
  out.resize(at + static_cast<size_t>(p - start));
}

}  // namespace

std::string ChatLocalCrypto::sealNow(std::string_view text) const {
  // Empty text is stored as empty, with no prefix, and tryOpenNow hands it back unchanged.
  if (text.empty()) return std::string();
  uint8_t nonce[kNonceBytes];
  // GCM must not meet the same nonce twice under one key, so each value gets a fresh random one.
  if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("RAND_bytes failed");
  EVP_CIPHER_CTX* ctx = contextsFor(instanceId_, key_.data()).enc;
  std::vector<uint8_t> scratch;
  std::string s;
  s.reserve(sealedLength(text.size()));
  sealAppend(ctx, nonce, text, scratch, s);
  return s;
}

void ChatLocalCrypto::sealEachInto(std::span<const std::string_view> texts, std::string& out,
                                   std::vector<size_t>& ends) const {
  out.clear();
  ends.assign(texts.size(), 0);
  size_t count = 0, total = 0;
  for (std::string_view t : texts) {
    if (t.empty()) continue;
    ++count;
    total += sealedLength(t.size());
  }
  // With nothing to seal, out stays empty and each end stays 0.
  if (count == 0) return;
  std::vector<uint8_t> nonces(count * kNonceBytes);
  if (RAND_bytes(nonces.data(), static_cast<int>(nonces.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  EVP_CIPHER_CTX* ctx = contextsFor(instanceId_, key_.data()).enc;
  std::vector<uint8_t> scratch;
  out.reserve(total);
  const uint8_t* nonce = nonces.data();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].empty()) {
      sealAppend(ctx, nonce, texts[i], scratch, out);
      // Advances only past a used nonce, since nonces were drawn for the non-empty texts alone.
      nonce += kNonceBytes;
    }
    // Text i spans from the previous end (0 for the first) to ends[i], so an empty text repeats
    // the end before it: lengths 5, 0, 5 give 53, 53, 106.
    ends[i] = out.size();
  }
}

std::optional<std::string> ChatLocalCrypto::tryOpenNow(std::string_view text) const {
  // A value without the prefix counts as stored in clear and is returned as it is; nullopt is kept
  // for sealed values that cannot be opened.
  if (text.substr(0, kPrefix.size()) != kPrefix) return std::string(text);
  std::string_view rest = text.substr(kPrefix.size());
  size_t colon = rest.find(':');
  // No nonce at all: not a sealed value of this format.
  if (colon == std::string_view::npos || colon == 0) return std::string(text);
  auto nonce = base64Decode(rest.substr(0, colon));
  auto sealed = base64Decode(rest.substr(colon + 1));
  // Sealing skips empty text, so a real sealed value is longer than its tag. Anything shorter is
  // handed back as ordinary text, and ctLen below is at least 1.
  if (sealed && sealed->size() <= kTagBytes) return std::string(text);
  if (!nonce || !sealed || nonce->size() != kNonceBytes) return std::nullopt;

  EVP_CIPHER_CTX* ctx = nullptr;
  try {
    ctx = contextsFor(instanceId_, key_.data()).dec;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  size_t ctLen = sealed->size() - kTagBytes;
  std::string plain(ctLen, '\0');
  int len = 0, fin = 0;
  // DecryptUpdate writes plaintext that is still unverified; DecryptFinal checks the tag, so a
  // wrong key or altered bytes end in nullopt and the buffer is discarded.
  if (EVP_DecryptInit_ex2(ctx, nullptr, nullptr, nonce->data(), nullptr) != 1 ||
      EVP_DecryptUpdate(ctx, reinterpret_cast<uint8_t*>(plain.data()), &len, sealed->data(),
                        static_cast<int>(ctLen)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, sealed->data() + ctLen) != 1 ||
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<uint8_t*>(plain.data()) + len, &fin) != 1) {
    return std::nullopt;
  }
  plain.resize(static_cast<size_t>(len + fin));
  if (!g_utf8_validate(plain.data(), static_cast<gssize>(plain.size()), nullptr)) return std::nullopt;
  return plain;
}

}  // namespace vantrel
