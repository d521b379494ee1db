// The vault's file readers on hostile files. Raw input ('r': a file on disk, 's': a payload in
// memory) fails with an exception or opens; a structured input seals 1-4 segments properly, then
// cuts, flips or extends the file: an untouched file opens to its plaintext, a flipped byte past
// the header never opens, and whatever opens is the plaintext of its first k segments (a cut at a
// segment boundary is caught by the item's recorded size, not by the format).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "application/core/common/base64.h"
#include "application/core/vault/vault_cipher.h"

namespace {

const std::string kPvl2FuzzKey(32, '\x5a');
const std::string kPvl2FuzzNonce = "0123456789ab";

const std::string& pvl2FuzzDir() {
  static const std::string dir = [] {
    std::string t = "/tmp/vantrel_pvl2_fuzz_XXXXXX";
    if (!::mkdtemp(t.data())) std::abort();
    return t;
  }();
  return dir;
}

std::optional<std::string> nonceB64() {
  return vantrel::base64Encode(reinterpret_cast<const std::uint8_t*>(kPvl2FuzzNonce.data()), kPvl2FuzzNonce.size());
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> openFile(std::string_view bytes) {
  const std::string in = pvl2FuzzDir() + "/in", out = pvl2FuzzDir() + "/out";
  writeFile(in, bytes);
  try {
    vantrel::vaultDecryptFileSync(nonceB64(), out, in, kPvl2FuzzKey);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::ifstream f(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void putLe32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void structured(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const unsigned segments = 1 + data[0] % 4, mutation = data[1] % 4;
  const std::size_t at = data[2] | (std::size_t(data[3]) << 8);
  std::size_t pos = 4;
  std::string file = "PVL2";
  putLe32(file, vantrel::kPvl2SegmentBytes);
  std::vector<std::string> plains;
  for (unsigned i = 0; i < segments; ++i) {
    const std::size_t len = 1 + (pos < size ? data[pos++] : 0);
    std::string plain;
    for (std::size_t k = 0; k < len; ++k) plain.push_back(static_cast<char>(pos < size ? data[pos++] : k));
    const auto nonce = vantrel::pvl2SegmentNonce(kPvl2FuzzNonce, i);
    const std::string sealed =
        vantrel::vaultSeal(kPvl2FuzzKey, std::string_view(reinterpret_cast<const char*>(nonce.data()), nonce.size()), plain);
    putLe32(file, static_cast<std::uint32_t>(sealed.size()));
    file += sealed;
    plains.push_back(std::move(plain));
  }
  bool mustFail = false;
  switch (mutation) {
    case 1: file.resize(at % (file.size() + 1)); break;
    case 2: {
      const std::size_t i = at % file.size();
      file[i] = static_cast<char>(file[i] ^ (1 + (pos < size ? data[pos] % 255 : 0)));
      mustFail = i >= 8;
      break;
    }
    case 3: file.append(reinterpret_cast<const char*>(data) + pos, size - pos); break;
    default: break;
  }
  const auto opened = openFile(file);
  if (mutation == 0 && !opened) std::abort();
  if (mustFail && opened) std::abort();
  if (!opened) return;
  std::string prefix;
  bool matches = opened->empty();
  for (const auto& p : plains) {
    prefix += p;
    if (*opened == prefix) matches = true;
  }
  if (!matches) std::abort();
  if (mutation == 0 && *opened != prefix) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'r') {
    (void)openFile(rest);
  } else if (data[0] == 's') {
    try {
      (void)vantrel::vaultDecryptBytes(rest, kPvl2FuzzKey, nonceB64());
    } catch (const std::exception&) {
    }
  } else {
    structured(data + 1, size - 1);
  }
  return 0;
}
