/*
 * Checks recovery phrases against fixed pairs of entropy and words, then the validation of single
 * faults, random generation and a damaged word list. The fixture sets the asset root before each
 * test, so the real list can be loaded. The path of the list is shared by the whole process: the
 * last test replaces it and has to put the default back.
 */
#include "application/e2e/portability/recovery_phrase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "application/core/errors/app_errors.h"
#include "packages/brennic_ui/assets_root.h"
#include "support/test_env.h"
#include "tests/application/e2e/portability/byte_strings.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using portability_test::fromHex;


class E2eRecoveryPhraseTest : public ::testing::Test {
 protected:
  void SetUp() override { brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string()); }
};

// The reference English vectors of the standard (entropy to mnemonic).
TEST_F(E2eRecoveryPhraseTest, ReferenceVectorsBothWays) {
  // Each word stands for 11 bits. 16 bytes are 128 bits plus 4 checksum bits, 132 in all or 12
  // words; 32 bytes are 256 plus 8, which makes 24 words.
  const std::pair<std::string, std::string> vectors[] = {
      {"00000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f", "legal winner thank year wave sausage worth useful legal winner thank yellow"},
      {"80808080808080808080808080808080", "letter advice cage absurd amount doctor acoustic avoid letter advice cage above"},
      {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"},
      {"9e885d952ad362caeb4efe34a8e91bd2", "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"},
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon art"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal "
       "winner thank year wave sausage worth title"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote"},
      {"68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
       "hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel tennis maple "
       "dilemma loan word shrug inflict delay length"},
  };
  for (const auto& [hex, phrase] : vectors) {
    const auto words = E2eRecoveryPhrase::entropyToMnemonic(fromHex(hex));
    EXPECT_EQ(E2eRecoveryPhrase::wordsToPassphrase(words), phrase) << hex;
    // The way back is checked by validation: the phrase is split and its checksum must match, but
    // the entropy itself is not compared.
    EXPECT_TRUE(E2eRecoveryPhrase::validateWords(E2eRecoveryPhrase::splitWords(phrase))) << phrase;
  }
}

TEST_F(E2eRecoveryPhraseTest, ChecksLengthSpellingListAndChecksum) {
  const auto good = E2eRecoveryPhrase::splitWords(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
  // Returns a copy of the good phrase with one word replaced, so each case differs from a valid
  // phrase in a single place.
  auto with = [&](size_t i, std::string w) {
    auto v = good;
    v[i] = std::move(w);
    return v;
  };
  auto eleven = good;
  eleven.pop_back();
  auto thirteen = good;
  thirteen.push_back("abandon");
  // Words must match the list exactly, with no trimming or change of case. "about" is word 3, and
  // its low four bits are the checksum 3. "abandon" (0) and "ability" (1) in its place leave the
  // entropy as it was but carry checksums 0 and 1, so only the checksum can reject them. An empty
  // list gives false and does not throw.
  struct Case {
    std::vector<std::string> words;
    bool ok;
    const char* why;
  } cases[] = {
      {good, true, "reference phrase"},
      {with(0, "Abandon"), false, "capitalised"},
      {with(3, " abandon"), false, "surrounding space"},
      {with(5, "abandonx"), false, "not a list word"},
      {eleven, false, "11 words"},
      {thirteen, false, "13 words"},
      {with(11, "abandon"), false, "list words whose checksum does not match"},
      {with(11, "ability"), false, "one word off: checksum"},
      {{}, false, "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(E2eRecoveryPhrase::validateWords(c.words), c.ok) << c.why;
}

TEST_F(E2eRecoveryPhraseTest, GeneratesDifferentValidTwelveWordPhrases) {
  const auto a = E2eRecoveryPhrase::generate12();
  const auto b = E2eRecoveryPhrase::generate12();
  ASSERT_EQ(a.size(), 12u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(E2eRecoveryPhrase::validateWords(a));
  const std::string passphrase = E2eRecoveryPhrase::wordsToPassphrase(a);
  // Eleven spaces between twelve words, with none at either end, rule out doubled or trailing
  // separators. That matters because the passphrase is key material, where one more inner space
  // gives another key.
  EXPECT_EQ(std::count(passphrase.begin(), passphrase.end(), ' '), 11);
  EXPECT_NE(passphrase.front(), ' ');
  EXPECT_NE(passphrase.back(), ' ');
  // 20 bytes would make 15 words under the standard, but this size is refused here.
  EXPECT_THROW(E2eRecoveryPhrase::entropyToMnemonic(Bytes(20, 0)), std::invalid_argument);
}

TEST_F(E2eRecoveryPhraseTest, ADamagedWordListIsRefusedWithItsCount) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("phrase_list_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string text;
  for (int i = 0; i < 2047; ++i) text += "w" + std::to_string(i) + "\n";
  // The list is one word short of 2048. The blank lines at its end must not be counted, or the
  // message would not say 2047.
  testsupport::writeFile(dir / "short.txt", text + "   \n\n");
  // This has to take effect even if an earlier test has already loaded the full list.
  E2eRecoveryPhrase::setWordlistPathForTesting((dir / "short.txt").string());
  try {
    E2eRecoveryPhrase::generate12();
    ADD_FAILURE() << "no error";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "Invalid BIP39 wordlist length: 2047");
  }
  // Puts the default list back before the directory goes. Without it, later tests in this process
  // would look for a file that no longer exists; the final check of 2048 words proves that the
  // full list is in use again.
  E2eRecoveryPhrase::setWordlistPathForTesting({});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(E2eRecoveryPhrase::wordlist().size(), 2048u);
}

}  // namespace
}  // namespace vantrel
