/*
 * Turns random bytes into a checksummed word phrase and checks typed phrases against the same
 * rules. Encoding and validation mirror each other: bits run from the most significant down,
 * eleven to a word, with the first bits of the entropy's SHA-256 appended, so a change to one
 * needs the same change in the other. Both take their words from a list that is read from disk on
 * first use and then kept in an unlocked static; the first load and a path change must not overlap
 * with other uses.
 */
#include "application/e2e/portability/recovery_phrase.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "application/core/errors/app_errors.h"
#include "packages/brennic_ui/assets_root.h"

namespace vantrel {

namespace {

std::string& wordlistPathOverride() {
  static std::string path;
  return path;
}

std::optional<std::vector<std::string>>& loadedWords() {
  static std::optional<std::vector<std::string>> words;
  return words;
}

// Blank lines are dropped, but kept lines are not trimmed. The file needs bare \n endings, since a
// \r would stay part of the word and typed words would not match it.
std::vector<std::string> readWordlist() {
  const std::string path =
      wordlistPathOverride().empty() ? brennic_ui::assetsRoot() + "/e2e/bip39_english.txt" : wordlistPathOverride();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to load asset: assets/e2e/bip39_english.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r\f\v") != std::string::npos) out.push_back(std::move(line));
    start = end + 1;
  }
  // 2048 is 2^11, so each 11-bit index has a word; entropyToMnemonic relies on this and does not
  // check its index.
  if (out.size() != 2048) throw StateError("Invalid BIP39 wordlist length: " + std::to_string(out.size()));
  return out;
}

}  // namespace

const std::vector<std::string>& E2eRecoveryPhrase::wordlist() {
  // A load that throws leaves the optional empty, so the next call tries the file again.
  if (!loadedWords()) loadedWords() = readWordlist();
  return *loadedWords();
}

void E2eRecoveryPhrase::setWordlistPathForTesting(std::string path) {
  wordlistPathOverride() = std::move(path);
  // Dropping the cache makes the new path take effect, but it also ends the life of references
  // returned earlier by wordlist(). An empty path goes back to the bundled asset.
  loadedWords().reset();
}

std::vector<std::string> E2eRecoveryPhrase::generate12() { return entropyToMnemonic(e2ecrypto::randomBytes(16)); }

std::vector<std::string> E2eRecoveryPhrase::entropyToMnemonic(const e2ecrypto::Bytes& entropy) {
  if (entropy.size() != 16 && entropy.size() != 32) throw std::invalid_argument("entropy must be 128 or 256 bits");
  const auto& list = wordlist();
  const e2ecrypto::Bytes digest = e2ecrypto::sha256(entropy);
  std::vector<bool> bits;
  for (uint8_t b : entropy)
    for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
  // One checksum bit per 32 bits of entropy fills the last word exactly: 16 bytes give 128 + 4 =
  // 132 bits for 12 words, 32 bytes give 256 + 8 = 264 for 24. It is at most 8, so digest[0] is
  // enough.
  const size_t checksumBits = entropy.size() / 4;
  for (size_t i = 0; i < checksumBits; ++i) bits.push_back((digest[0] >> (7 - i)) & 1);
  std::vector<std::string> words;
  for (size_t at = 0; at + 11 <= bits.size(); at += 11) {
    int index = 0;
    for (size_t i = 0; i < 11; ++i) index = index * 2 + (bits[at + i] ? 1 : 0);
    words.push_back(list[static_cast<size_t>(index)]);
  }
  return words;
}

bool E2eRecoveryPhrase::validateWords(const std::vector<std::string>& words) {
  if (words.size() != 12 && words.size() != 24) return false;
  const auto& list = wordlist();
  std::vector<bool> bits;
  for (const auto& w : words) {
    // The match is exact, including case, and a single unknown word rejects the phrase.
    const auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return false;
    const int index = static_cast<int>(it - list.begin());
    for (int i = 10; i >= 0; --i) bits.push_back((index >> i) & 1);
  }
  // A typo that lands on another list word almost always breaks the checksum: such a phrase
  // would seal a backup that the phrase the user wrote down never opens.
  const size_t n = words.size() == 12 ? 16 : 32;
  e2ecrypto::Bytes entropy(n, 0);
  // Packs the bits back into bytes, highest bit first: bit 9 sets 0x40 in entropy[1]. The bits
  // from n * 8 on are the checksum compared below.
  for (size_t i = 0; i < n * 8; ++i)
    if (bits[i]) entropy[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  const uint8_t first = e2ecrypto::sha256(entropy)[0];
  for (size_t i = 0; i < n / 4; ++i)
    if (bits[n * 8 + i] != static_cast<bool>((first >> (7 - i)) & 1)) return false;
  return true;
}

// Joins with single spaces; together with splitWords, which accepts runs of any white space,
// differently spaced input of the same words yields one passphrase.
std::string E2eRecoveryPhrase::wordsToPassphrase(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::vector<std::string> E2eRecoveryPhrase::splitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace vantrel
