// Which picked files are videos, and how each is prepared before it goes into the vault.
#include "application/screens/vault/personal_vault_add_files.h"

#include <gtest/gtest.h>

namespace {

using vantrel::VaultUploadPreparation;
using vantrel::VaultVideoUploadMode;

// The limit is exclusive and applies in both modes: 104'857'599 bytes is still prepared, while
// 104'857'600, exactly 100 * MiB, goes up as it is.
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
  // EXPECT rather than ASSERT, so one wrong row does not hide the rest; kind and size name the row
  // that failed.
  for (const auto& c : cases)
    EXPECT_EQ(vantrel::vaultUploadPreparation(c.kind, c.size, c.mode), c.want) << c.kind << " " << c.size;
}

// Only the last ending counts, so a.mp4.png is an image, and a bare mp4 without a dot has no
// ending to match.
TEST(VaultAddFiles, AVideoIsKnownByItsEndingInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/p/a.MP4", "video"}, {"/p/a.mov", "video"}, {"/p/a.m4v", "video"}, {"/p/a.webm", "video"},
      {"/p/a.mkv", "video"}, {"/p/a.jpg", "image"}, {"/p/mp4", "image"},   {"/p/a.mp4.png", "image"},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(vantrel::vaultPickedKind(path), kind) << path;
}

// After ftyp the brand decides: heic and avif are images, isom and qt are videos. Unlike the check
// by name, this one can answer nullopt.
TEST(VaultAddFiles, AFileIsTakenByWhatItsBytesSayNotItsName) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes: as plain C strings the ftyp heads would end at their first
  // byte and arrive empty. The split before ftyp stops the hex escape from taking the f as another
  // digit.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image"},
      {"GIF89a\x01\0"s, "image"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image"},
      {"\0\0\0\x18""ftypheic\0\0\0\0"s, "image"},
      {"\0\0\0\x1C""ftypavif\0\0\0\0"s, "image"},
      {"\0\0\0\x20""ftypisom\0\0\x02\0"s, "video"},
      {"\0\0\0\x14""ftypqt  \0\0\0\0"s, "video"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81"s, "video"},
      {"%PDF-1.7\n%\xE2\xE3"s, std::nullopt},          // a PDF, whatever it is named
      {"RIFF\x24\0\0\0AVI LIST"s, std::nullopt},       // RIFF, but no WebP
      {"PK\x03\x04\x14\0\x06\0"s, std::nullopt},     // a document archive
      {"\xFF\xD8"s, std::nullopt},                        // cut short
      {""s, std::nullopt},
  };
  for (const auto& [head, kind] : cases) EXPECT_EQ(vantrel::vaultFileKindOf(head), kind) << head;
}

}  // namespace
