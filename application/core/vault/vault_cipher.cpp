/*
 * Encrypts and decrypts vault data with AES-256-GCM in two layouts, told apart by the first four
 * bytes. The single-shot form is a 12-byte nonce, the ciphertext and a 16-byte tag. The PVL2 form
 * is an 8-byte header followed by length-prefixed segments, each sealed on its own, so large files
 * never have to fit in memory. A PVL2 file does not contain its base nonce: encryption returns it
 * as base64, and decryption fails without it. Both layouts share one sealing and one opening
 * helper, and nothing is kept between calls.
 */
#include "application/core/vault/vault_cipher.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "application/core/common/base64.h"
#include "application/core/common/posix_file.h"
#include "application/core/errors/app_errors.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Four characters without a terminating zero, so every use has to give the length itself.
constexpr char kMagic[4] = {'P', 'V', 'L', '2'};

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Ctx newCtx() {
  Ctx c(EVP_CIPHER_CTX_new());
  if (!c) throw std::runtime_error("EVP_CIPHER_CTX_new failed");
  return c;
}

const uint8_t* u8(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// OpenSSL gets only a pointer and reads 32 bytes from it, so a shorter key has to be stopped here
// or it would read past the end.
void checkKey(std::string_view key) {
  if (key.size() != kVaultKeyBytes) throw std::invalid_argument("Vault key must be 32 bytes");
}

// Seals `plain` into `out` (ciphertext then tag), which is resized to fit.
void sealInto(EVP_CIPHER_CTX* ctx, std::string_view key, const uint8_t* nonce, const uint8_t* plain, size_t n,
              std::string& out) {
  out.resize(n + kVaultTagBytes);
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce given. The tag exists only after the final call and lands right behind the
  // ciphertext, so 100 plain bytes give 116.
  if (EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kVaultNonceBytes, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, u8(key), nonce) != 1 ||
      EVP_EncryptUpdate(ctx, o, &len, plain, static_cast<int>(n)) != 1 || EVP_EncryptFinal_ex(ctx, o + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kVaultTagBytes, o + len + fin) != 1)
    throw std::runtime_error("AES-256-GCM encryption failed");
}

// Opens ciphertext+tag into `out`; VaultAuthError on a tag mismatch.
void openInto(EVP_CIPHER_CTX* ctx, std::string_view key, const uint8_t* nonce, const uint8_t* sealed, size_t n,
              std::string& out) {
  // Input shorter than a tag cannot be genuine, and the subtraction below would wrap around to a
  // huge length.
  if (n < kVaultTagBytes) throw VaultAuthError();
  const size_t plainLen = n - kVaultTagBytes;
  out.resize(plainLen);
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  if (EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kVaultNonceBytes, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, u8(key), nonce) != 1 ||
      EVP_DecryptUpdate(ctx, o, &len, sealed, static_cast<int>(plainLen)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kVaultTagBytes, const_cast<uint8_t*>(sealed + plainLen)) != 1)
    throw std::runtime_error("AES-256-GCM decryption failed");
  // Only this call checks the tag. Until it succeeds, `out` holds unverified bytes, so callers
  // must not use it when this throws. A wrong key, a wrong nonce and altered data all end here and
  // cannot be told apart.
  if (EVP_DecryptFinal_ex(ctx, o + len, &fin) != 1) throw VaultAuthError();
}

// Writes the lowest byte first whatever the machine's own order: 4 MiB, 0x00400000, becomes 00 00
// 40 00.
void putLe32(uint8_t* p, uint32_t v) {
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
  p[2] = (v >> 16) & 0xff;
  p[3] = (v >> 24) & 0xff;
}
// The top byte is widened to unsigned first; as a plain int, a value of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The caller owns the descriptor and wraps it in a UniqueFd at once.
int openRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  return fd;
}

// A fresh output file, 0600, replacing an old one.
int openWrite(const std::string& path) {
  std::error_code ec;
  // The mode given to open counts only when the file is created. An old file would keep its own
  // permissions, so it is removed first. O_NOFOLLOW makes the open fail if a symbolic link stands
  // at that path.
  if (fs::exists(path, ec)) fs::remove(path, ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path);
  return fd;
}

// Checks only that a nonce is present and is valid base64; its length is checked when the first
// segment nonce is derived. Neither error counts as file damage, since the fault lies in the
// metadata.
std::string decodeNonce(const std::optional<std::string>& itemNonce) {
  if (!itemNonce || itemNonce->empty()) throw StateError("PVL2 blob requires blobNonce metadata");
  auto bytes = base64Decode(*itemNonce);
  if (!bytes) throw std::invalid_argument("base nonce must be 12 bytes");
  return std::string(bytes->begin(), bytes->end());
}

std::string openSingleShot(std::string_view payload, std::string_view key) {
  // Nonce and tag alone take 28 bytes, so the smallest accepted blob has 29 and holds one plain
  // byte. A sealed empty input is therefore refused.
  if (payload.size() <= kVaultNonceBytes + kVaultTagBytes) throw VaultFileDamaged("Invalid encrypted blob");
  checkKey(key);
  auto ctx = newCtx();
  std::string out;
  openInto(ctx.get(), key, u8(payload), u8(payload) + kVaultNonceBytes, payload.size() - kVaultNonceBytes, out);
  return out;
}

}  // namespace

// True for a malformed layout or a failed tag, but not for I/O errors, a missing nonce or a key of
// the wrong size. A wrong key also fails the tag and so counts as damage here.
bool isVaultFileDamage(const std::exception& e) {
  return dynamic_cast<const VaultFileDamaged*>(&e) != nullptr || dynamic_cast<const VaultAuthError*>(&e) != nullptr;
}

std::string vaultRandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (n && RAND_bytes(reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("RAND_bytes failed");
  return out;
}

// Derives 32 bytes with HMAC-SHA-256. The same PIN, salt and iteration count must be used again to
// get the same result.
std::string vaultPbkdf2(std::string_view pin, std::string_view salt, int iterations) {
  std::string out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), u8(salt), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), 32, reinterpret_cast<uint8_t*>(out.data())) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

// The result leaves out the nonce, so the caller has to keep it for vaultOpen. A nonce must not be
// used twice with the same key, as that breaks GCM's protection.
std::string vaultSeal(std::string_view key, std::string_view nonce, std::string_view plain) {
  checkKey(key);
  if (nonce.size() != kVaultNonceBytes) throw std::invalid_argument("nonce must be 12 bytes");
  auto ctx = newCtx();
  std::string out;
  sealInto(ctx.get(), key, u8(nonce), u8(plain), plain.size(), out);
  return out;
}

std::string vaultOpen(std::string_view key, std::string_view nonce, std::string_view sealedWithTag) {
  checkKey(key);
  if (nonce.size() != kVaultNonceBytes) throw std::invalid_argument("nonce must be 12 bytes");
  auto ctx = newCtx();
  std::string out;
  openInto(ctx.get(), key, u8(nonce), u8(sealedWithTag), sealedWithTag.size(), out);
  return out;
}

std::array<std::uint8_t, kVaultNonceBytes> pvl2SegmentNonce(std::string_view base, std::uint32_t index) {
  if (base.size() != kVaultNonceBytes) throw std::invalid_argument("base nonce must be 12 bytes");
  std::array<std::uint8_t, kVaultNonceBytes> n{};
  for (size_t i = 0; i < kVaultNonceBytes; ++i) n[i] = static_cast<uint8_t>(base[i]);
  // The last four bytes are a big-endian counter to which the index is added; the first eight stay
  // as they are. A base ending in 00 00 00 05 gives 00 00 00 08 for index 3, and FF FF FF FF plus
  // 1 wraps to 00 00 00 00. Indexes that differ therefore never share a nonce under one base.
  const uint32_t counter = (uint32_t(n[8]) << 24 | uint32_t(n[9]) << 16 | uint32_t(n[10]) << 8 | n[11]) + index;
  n[8] = counter >> 24;
  n[9] = (counter >> 16) & 0xff;
  n[10] = (counter >> 8) & 0xff;
  n[11] = counter & 0xff;
  return n;
}

bool payloadIsPvl2(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view(kMagic, 4); }

// Draws a new nonce on every call and puts it in front, so the blob can be opened with the key
// alone: 100 plain bytes give 12 + 100 + 16 = 128.
std::string vaultEncryptSingleShot(std::string_view plain, std::string_view key) {
  checkKey(key);
  const std::string nonce = vaultRandomBytes(kVaultNonceBytes);
  auto ctx = newCtx();
  std::string sealed;
  sealInto(ctx.get(), key, u8(nonce), u8(plain), plain.size(), sealed);
  return nonce + sealed;
}

// Opens a blob of either layout held in memory. The single-shot form stays in memory, while PVL2
// goes through temporary files so that the file decoder can be reused.
std::string vaultDecryptBytes(std::string_view payload, std::string_view key,
                              const std::optional<std::string>& itemNonce) {
  if (!payloadIsPvl2(payload)) return openSingleShot(payload, key);
  if (!itemNonce || itemNonce->empty()) throw StateError("PVL2 blob requires blobNonce metadata");
  std::string tmpl = (fs::temp_directory_path() / "pvl2_dec_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  const fs::path dir = tmpl;
  // Removes the directory on every way out, exceptions included. It is declared before the
  // descriptor opened below, so that one is closed first.
  struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } cleanup{dir};
  const std::string enc = (dir / "blob.enc").string(), plain = (dir / "plain.dat").string();
  {
    // The inner scope makes sure the blob is fully written and closed before the decoder opens it
    // by path.
    UniqueFd fd(openWrite(enc));
    writeFully(fd.get(), u8(payload), payload.size());
    fd.closeChecked();
  }
  vaultDecryptPvl2Sync(enc, plain, key, itemNonce);
  UniqueFd in(openRead(plain));
  struct stat st {};
  ::fstat(in.get(), &st);
  return vaultReadExactBytes(in.get(), static_cast<size_t>(st.st_size));
}

// Returns exactly `count` bytes or throws, so a file that shrank after it was measured is not
// taken for a complete one.
std::string vaultReadExactBytes(int fd, std::size_t count) {
  std::string out(count, '\0');
  if (count == 0) return out;
  const size_t got = readFully(fd, reinterpret_cast<uint8_t*>(out.data()), count);
  if (got != count)
    throw StateError("Short file read: expected " + std::to_string(count) + " bytes, got " + std::to_string(got));
  return out;
}

// Writes the PVL2 form of `source`. Each segment adds a 4-byte length and a 16-byte tag: 10 MiB
// becomes segments of 4, 4 and 2 MiB, and the output is 8 + 3 * 20 = 68 bytes larger. An empty
// source gives just the header.
Pvl2EncryptResult vaultEncryptFileSync(const std::string& source, const std::string& output, std::string_view key,
                                       std::string baseNonce) {
  checkKey(key);
  if (baseNonce.empty()) baseNonce = vaultRandomBytes(kVaultNonceBytes);
  Pvl2EncryptResult result{base64Encode(u8(baseNonce), baseNonce.size()), output};
  // Measured before the output is touched, so a missing source throws without harming an existing
  // file. Later growth is ignored, while a source that shrinks ends in the short-read error.
  const auto total = static_cast<std::uint64_t>(fs::file_size(source));
  std::error_code ec;
  if (auto parent = fs::path(output).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
  // Declared outside the try so that the handler can close the file before removing it.
  std::optional<UniqueFd> out;
  try {
    out.emplace(openWrite(output));
    uint8_t header[8];
    std::copy(kMagic, kMagic + 4, header);
    putLe32(header + 4, kPvl2SegmentBytes);
    writeFully(out->get(), header, sizeof header);
    UniqueFd in(openRead(source));
    auto ctx = newCtx();
    std::string plain, body;
    std::uint64_t read = 0;
    for (std::uint32_t i = 0; read < total; ++i) {
      const size_t want = static_cast<size_t>(std::min<std::uint64_t>(total - read, kPvl2SegmentBytes));
      // One buffer for every segment: no allocation per 4 MiB.
      plain.resize(want);
      const size_t got = readFully(in.get(), reinterpret_cast<uint8_t*>(plain.data()), want);
      if (got != want)
        throw StateError("Short file read: expected " + std::to_string(want) + " bytes, got " + std::to_string(got));
      const auto nonce = pvl2SegmentNonce(baseNonce, i);
      sealInto(ctx.get(), key, nonce.data(), u8(plain), plain.size(), body);
      uint8_t len[4];
      // The stored length includes the tag: a full segment of 4,194,304 bytes is written as
      // 4,194,320.
      putLe32(len, static_cast<uint32_t>(body.size()));
      writeFully(out->get(), len, 4);
      writeFully(out->get(), u8(body), body.size());
      read += plain.size();
    }
    if (read != total)
      throw StateError("Vault encrypt truncated: read " + std::to_string(read) + " of " + std::to_string(total) +
                       " bytes");
    // Closed inside the try, so that an error reported only on closing also removes the output.
    out->closeChecked();
  } catch (...) {
    out.reset();
    fs::remove(output, ec);
    throw;
  }
  return result;
}

void vaultDecryptPvl2Sync(const std::string& input, const std::string& output, std::string_view key,
                          const std::optional<std::string>& itemNonce) {
  const std::string base = decodeNonce(itemNonce);
  checkKey(key);
  UniqueFd in(openRead(input));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throw std::system_error(errno, std::generic_category(), "stat " + input);
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  UniqueFd out(openWrite(output));
  // Skips the magic without comparing it: the callers here have already recognised it with
  // payloadIsPvl2.
  if (::lseek(in.get(), 4, SEEK_SET) < 0) throw VaultFileDamaged("Invalid PVL2 header");
  uint8_t word[4];
  if (readFully(in.get(), word, 4) < 4) throw VaultFileDamaged("Invalid PVL2 header");
  // Only zero is refused; the loop takes the real sizes from the length in front of each segment.
  if (le32(word) == 0) throw VaultFileDamaged("Invalid PVL2 segment size");
  std::uint64_t pos = 8;
  auto ctx = newCtx();
  std::string sealed, plain;
  for (std::uint32_t i = 0;; ++i) {
    const size_t got = readFully(in.get(), word, 4);
    // No bytes at all where a length should start is the normal end, while one to three bytes mean
    // the file was cut off.
    if (got == 0) break;
    if (got < 4) throw VaultFileDamaged("Truncated PVL2 segment");
    pos += 4;
    const std::uint32_t len = le32(word);
    // A segment has to hold at least one byte besides its tag; the encoder never writes an empty
    // one.
    if (len <= kVaultTagBytes) throw VaultFileDamaged("Invalid PVL2 segment length");
    // A declared length beyond the file's end is refused before anything that size is allocated.
    if (len > fileSize - pos) throw VaultFileDamaged("Truncated PVL2 ciphertext");
    sealed.resize(len);
    if (readFully(in.get(), reinterpret_cast<uint8_t*>(sealed.data()), len) < len)
      throw VaultFileDamaged("Truncated PVL2 ciphertext");
    pos += len;
    // The nonce depends on the segment's position, so a segment moved to another place fails its
    // tag.
    const auto nonce = pvl2SegmentNonce(base, i);
    openInto(ctx.get(), key, nonce.data(), u8(sealed), sealed.size(), plain);
    // Written only after the segment's tag has passed. If a later segment fails, the earlier ones
    // are already in the output.
    writeFully(out.get(), u8(plain), plain.size());
  }
  out.closeChecked();
}

void vaultDecryptFileSync(const std::optional<std::string>& itemNonce, const std::string& output,
                          const std::string& input, std::string_view key) {
  std::string head;
  {
    UniqueFd in(openRead(input));
    head.resize(4);
    // Cut to the bytes really read, so a file under four bytes is not taken for PVL2 and goes on
    // to the single-shot check, which refuses it.
    head.resize(readFully(in.get(), reinterpret_cast<uint8_t*>(head.data()), 4));
  }
  if (payloadIsPvl2(head)) return vaultDecryptPvl2Sync(input, output, key, itemNonce);
  std::string payload;
  {
    UniqueFd in(openRead(input));
    payload = vaultReadExactBytes(in.get(), static_cast<size_t>(fs::file_size(input)));
  }
  // Opened before the output is created, so a damaged blob or a wrong key leaves an existing
  // output file untouched.
  const std::string plain = openSingleShot(payload, key);
  UniqueFd out(openWrite(output));
  writeFully(out.get(), u8(plain), plain.size());
  out.closeChecked();
}

}  // namespace vantrel
