// The vault video upload mode: the stored text, the preloaded value a notifier starts from, and
// toggling, against a real preferences file.
#include <gtest/gtest.h>

#include "application/core/shell/preloaded_value.h"
#include "application/core/vault/vault_feature.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"
#include "support/test_env.h"

namespace {

using vantrel::VaultVideoUploadMode;

// Follows the video upload mode from its stored text to the value a provider hands out.
// Preferences are reached through a process-wide instance, so the fixture installs its own and
// later puts the previous one back. Preloaded values outlive a container too, which is why they
// are reset before and after each case. The toggle case relies on that: a second container takes
// over the mode set through the first.
class VaultVideoUploadModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    vantrel::resetPreloadsForTesting();
  }
  void TearDown() override {
    // This runs before the members are destroyed, so the shared pointer no longer refers to prefs_
    // when it is freed.
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    vantrel::resetPreloadsForTesting();
  }
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
};

TEST_F(VaultVideoUploadModeTest, OnlyTheExactTextCompressedReadsAsCompressed) {
  const std::pair<std::optional<std::string>, VaultVideoUploadMode> cases[] = {
      {std::nullopt, VaultVideoUploadMode::original},
      {"compressed", VaultVideoUploadMode::compressed},
      {"Compressed", VaultVideoUploadMode::original},
      {"original", VaultVideoUploadMode::original},
      {"", VaultVideoUploadMode::original},
  };
  for (const auto& [stored, mode] : cases) {
    SCOPED_TRACE(stored.value_or("(none)"));
    // Each row sets its own starting state, and the empty optional removes the key, so a row never
    // sees the text left by the one before.
    if (stored) prefs_->setString(vantrel::kVaultVideoUploadModeKey, *stored);
    else prefs_->remove(vantrel::kVaultVideoUploadModeKey);
    EXPECT_EQ(vantrel::loadSavedVaultVideoUploadMode(), mode);
  }
}

TEST_F(VaultVideoUploadModeTest, ToggleStoresEachModeAndANewContainerStartsFromTheLastSetWithoutReading) {
  platform::state::ProviderContainer first;
  auto& n = platform::state::notifierOf(first, vantrel::vaultVideoUploadModeProvider);
  EXPECT_EQ(first.read(vantrel::vaultVideoUploadModeProvider), VaultVideoUploadMode::original);
  n.toggle();
  EXPECT_EQ(prefs_->getString(vantrel::kVaultVideoUploadModeKey), std::optional<std::string>("compressed"));
  EXPECT_EQ(first.read(vantrel::vaultVideoUploadModeProvider), VaultVideoUploadMode::compressed);
  n.toggle();
  EXPECT_EQ(prefs_->getString(vantrel::kVaultVideoUploadModeKey), std::optional<std::string>("original"));
  EXPECT_EQ(first.read(vantrel::vaultVideoUploadModeProvider), VaultVideoUploadMode::original);

  n.setMode(VaultVideoUploadMode::compressed);
  // Written past the notifier, so the store and the preloaded value now disagree. Had the second
  // container read the store, it would start with original instead of compressed.
  prefs_->setString(vantrel::kVaultVideoUploadModeKey, "original");  // the store is not read again
  platform::state::ProviderContainer second;
  EXPECT_EQ(second.read(vantrel::vaultVideoUploadModeProvider), VaultVideoUploadMode::compressed);
}

}  // namespace
