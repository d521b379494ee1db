// Which picked files are videos, and how each is prepared before it goes into the vault.
#include "application/screens/vault/personal_vault_add_files.h"

#include <gtest/gtest.h>

namespace {

using vantrel::VaultUploadPreparation;
using vantrel::VaultVideoUploadMode;

TEST(VaultAddFiles, VideosUnder100MiBArePreparedAsTheModeSaysEverythingElseGoesUpUnchanged) {
  constexpr std::int64_t MiB = 1 << 20;
  const struct {
    const char* kind;
    std::int64_t size;
    VaultVideoUploadMode mode;
    VaultUploadPreparation want;
  } cases[] = {
      {"video", 50 * MiB, VaultVideoUploadMode::compressed, VaultUploadPreparation::compress},
      {"video", 150 * MiB, VaultVideoUploadMode::compressed, VaultUploadPreparation::none},
      {"video", 104'857'599, VaultVideoUploadMode::original, VaultUploadPreparation::original},
      {"video", 104'857'600, VaultVideoUploadMode::original, VaultUploadPreparation::none},
      {"image", 1 * MiB, VaultVideoUploadMode::compressed, VaultUploadPreparation::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vantrel::vaultUploadPreparation(c.kind, c.size, c.mode), c.want) << c.kind << " " << c.size;
}

TEST(VaultAddFiles, AVideoIsKnownByItsEndingInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/p/a.MP4", "video"}, {"/p/a.mov", "video"}, {"/p/a.m4v", "video"}, {"/p/a.webm", "video"},
      {"/p/a.mkv", "video"}, {"/p/a.jpg", "image"}, {"/p/mp4", "image"},   {"/p/a.mp4.png", "image"},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(vantrel::vaultPickedKind(path), kind) << path;
}

}  // namespace
