#pragma once
// The recovery phrase that seals the cloud key backup, made and spelled as BIP39 mnemonics:
// entropy with its SHA-256 checksum, cut into 11-bit indexes into the English word list
// (assets/e2e/bip39_english.txt, read once). Only the phrase's text is used as the passphrase.
#include <string>
#include <vector>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel {

class E2eRecoveryPhrase {
 public:
  static std::vector<std::string> generate12();
  // std::invalid_argument "entropy must be 128 or 256 bits" for entropy of another length.
  static std::vector<std::string> entropyToMnemonic(const e2ecrypto::Bytes& entropy);
  // 12 or 24 list words, spelled exactly, whose checksum bits match their entropy.
  static bool validateWords(const std::vector<std::string>& words);
  static std::string wordsToPassphrase(const std::vector<std::string>& words);
  // Splits at runs of white space.
  static std::vector<std::string> splitWords(const std::string& text);

  // The 2048 words; StateError "Invalid BIP39 wordlist length: <n>" for a damaged list.
  static const std::vector<std::string>& wordlist();
  // Reads the list from another file from now on (tests of a damaged list); empty: the asset.
  static void setWordlistPathForTesting(std::string path);
};

}  // namespace vantrel
