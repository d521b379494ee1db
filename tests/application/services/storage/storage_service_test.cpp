// What the storage clean-up counts as the app's own and what it measures and deletes, on a real
// folder tree: temporary entries by prefix (never through a link, never another user's, and in a
// directory other users write into only what this run made), the buckets (the cache folder, the
// private folder and loose files each counted once), the entry list and the clears (the caches'
// clear sparing files that work still running writes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/app_temp_entries.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/services/camera/capture_files.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/services/storage/storage_ownership.h"
#include "application/services/storage/storage_service.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, std::int64_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).put('x');
  fs::resize_file(p, static_cast<std::uintmax_t>(bytes));
}

TEST(StorageOwnership, TemporaryEntriesByPrefixKindOwnerSharedParentAndMaker) {
  using K = TempEntryKind;
  struct Case {
    const char* name;
    K kind;
    bool ownedByUser;
    bool shared;
    bool madeByThisRun;
    bool owned;
  } cases[] = {
      {"Upload_123.tmp", K::file, true, false, false, true},    // the test is on the lower-case name
      {"myupload_1", K::file, true, false, false, false},       // a prefix, not a substring
      {"thumb_cache", K::directory, true, false, false, true},  // a directory is taken whole
      {"VNX_frame", K::file, true, false, false, true},
      {"personal_vault_x", K::directory, true, false, false, true},
      {"read_aloudA", K::file, true, false, false, true},
      {"upload", K::file, true, false, false, false},            // "upload_" needs its underscore
      {"voice_link", K::link, true, false, false, false},        // links are never ours
      {"vantrel_link", K::link, true, true, true, false},
      {"e2e_fifo", K::other, true, false, false, false},         // neither file nor directory
      {"upload_x", K::file, false, false, false, false},         // another user's
      {"vantrel-camera-x", K::directory, false, true, true, false},
      {"upload_x", K::file, true, true, false, false},           // /tmp: other programs use such names
      {"thumb_cache", K::directory, true, true, false, false},
      // In /tmp even the app's own name is no proof: another run's camera folder, a test's keyring.
      {"vantrel-camera-ab12", K::directory, true, true, false, false},
      {"vantrel-private-keyring-x", K::directory, true, true, false, false},
      {"vantrel.sock", K::file, true, true, false, false},
      {"vantrel-camera-cd34", K::directory, true, true, true, true},  // this run's own
      {"any_name", K::file, true, false, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isOwnedTempEntry({c.name, c.kind, c.ownedByUser, c.shared, c.madeByThisRun}), c.owned)
        << c.name << " kind " << static_cast<int>(c.kind) << " user " << c.ownedByUser << " shared " << c.shared
        << " made here " << c.madeByThisRun;
}

TEST(StorageFormat, ByteSizes) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},           {1023, "1023 B"},          {1024, "1 KB"},
               {1048575, "1024 KB"}, {1048576, "1.0 MB"},       {1572864, "1.5 MB"},
               {1073741824, "1.00 GB"}, {5368709120, "5.00 GB"}};
  for (const auto& c : cases) EXPECT_EQ(formatByteSize(c.bytes), c.text) << c.bytes;
}

class StorageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirs_.support = root_.path() / "support";
    dirs_.temp = root_.path() / "tmp";
    dirs_.documents = root_.path() / "docs";
    dirs_.updates = root_.path() / "data" / "Vantrel" / "updates";
    dirs_.mediaFiles = root_.path() / "cache" / "vantrel_media";
    dirs_.mediaIndex = dirs_.support / "vantrel_media.json";
    dirs_.contactAvatars = dirs_.support / "contact_avatars";
    for (const auto& d : {dirs_.support, dirs_.temp, dirs_.documents}) fs::create_directories(d);
    ::chmod(dirs_.temp.c_str(), 0700);
    StorageDirectories::setForTesting(&dirs_);
  }
  void TearDown() override { StorageDirectories::setForTesting(nullptr); }

  testsupport::TempDir root_;
  StorageDirectories dirs_;
};

TEST_F(StorageServiceTest, EightBucketsInOrderWithOtherNeverCountingABucketTwice) {
  writeFile(dirs_.support / "vantrel.db", 4000);
  writeFile(dirs_.support / "vantrel.db-wal", 300);
  writeFile(dirs_.support / "vantrel.db-shm", 20);
  writeFile(dirs_.mediaFiles / "a.jpg", 5000);
  writeFile(dirs_.mediaIndex, 100);
  writeFile(dirs_.support / "kitten_map_tiles" / "1" / "2.png", 700);
  writeFile(dirs_.temp / "Upload_123.tmp", 60);
  writeFile(dirs_.temp / "thumb_cache" / "deep" / "t.jpg", 40);
  writeFile(dirs_.temp / "myupload_1", 9999);
  writeFile(dirs_.updates / "vantrel-2.9.tar.gz", 800);
  writeFile(dirs_.contactAvatars / "u1.jpg", 90);
  writeFile(dirs_.support / "prefs-extra.json", 11);
  writeFile(dirs_.documents / "hu_accent_learned.db", 5);
  writeFile(dirs_.documents / "hu_accent_learned.db-wal", 2);
  writeFile(dirs_.documents / "chat_wallpapers" / "c" / "w.jpg", 30);
  writeFile(dirs_.documents / "not_ours.txt", 12345);
  const fs::path outside = root_.path() / "big.bin";
  writeFile(outside, 77777);
  fs::create_symlink(outside, dirs_.temp / "voice_link");
  fs::create_symlink(outside, dirs_.support / "linked.bin");

  const StorageBreakdown b = StorageService::measureNow(dirs_);
  ASSERT_EQ(b.buckets.size(), 8u);
  for (std::size_t i = 0; i < kStorageCategories.size(); ++i) EXPECT_EQ(b.buckets[i].category, kStorageCategories[i]);
  EXPECT_EQ(b.bytesOf(StorageCategory::localDatabase), 4320);
  EXPECT_EQ(b.bytesOf(StorageCategory::mediaCache), 5100);
  EXPECT_EQ(b.bytesOf(StorageCategory::imageCache), 0);
  EXPECT_EQ(b.bytesOf(StorageCategory::kittenMapTiles), 700);
  EXPECT_EQ(b.bytesOf(StorageCategory::tempFiles), 100);  // neither myupload_1 nor the link
  EXPECT_EQ(b.bytesOf(StorageCategory::appUpdates), 800);
  EXPECT_EQ(b.bytesOf(StorageCategory::contactAvatars), 90);
  // The loose support file and the owned documents; links add nothing.
  EXPECT_EQ(b.bytesOf(StorageCategory::other), 11 + 5 + 2 + 30);
  EXPECT_EQ(b.totalBytes(), 4320 + 5100 + 700 + 100 + 800 + 90 + 48);
}

TEST_F(StorageServiceTest, UpdatesInsideTheSupportFolderCountOnlyAsUpdatesAndOtherStaysInRange) {
  dirs_.updates = dirs_.support / "updates";
  writeFile(dirs_.updates / "pkg.tar.gz", 1000);
  writeFile(dirs_.support / "loose", 10);
  auto b = StorageService::measureNow(dirs_);
  EXPECT_EQ(b.bytesOf(StorageCategory::appUpdates), 1000);
  EXPECT_EQ(b.bytesOf(StorageCategory::other), 10);

  fs::remove_all(dirs_.support);
  fs::create_directories(dirs_.support);
  b = StorageService::measureNow(dirs_);
  EXPECT_EQ(b.bytesOf(StorageCategory::other), 0);
  EXPECT_EQ(b.totalBytes(), 0);
}

TEST_F(StorageServiceTest, SentCopiesViewsAndAlbumMembersAreMediaAndTheRestOfTheCacheFolderIsOther) {
  dirs_.cache = root_.path() / "cache";
  dirs_.sentMedia = dirs_.cache / "sent_media_preview";
  dirs_.albumMedia = dirs_.support / "gallery_albums";
  dirs_.otherFiles = {root_.path() / "data" / "vantrel" / "prefs.json", dirs_.support / "inside.json"};
  writeFile(dirs_.mediaFiles / "a.jpg", 100);
  writeFile(dirs_.sentMedia / "x.pdf", 200);
  writeFile(dirs_.cache / "list_answers" / "c.json", 7);
  writeFile(dirs_.albumMedia / "a1" / "0.jpg", 400);
  writeFile(root_.path() / "data" / "vantrel" / "prefs.json", 9);
  writeFile(dirs_.support / "inside.json", 3);  // inside the support folder: counted once
  // The private folder under the runtime folder, and where it is without one: in the cache folder.
  for (const auto& privateFiles : {root_.path() / "runtime" / "vantrel-e2e", dirs_.cache / "vantrel-e2e"}) {
    SCOPED_TRACE(privateFiles.string());
    dirs_.privateFiles = privateFiles;
    writeFile(privateFiles / "p1-ab" / "dec_t_blob", 300);
    const StorageBreakdown b = StorageService::measureNow(dirs_);
    EXPECT_EQ(b.bytesOf(StorageCategory::mediaCache), 100 + 200 + 300 + 400);
    EXPECT_EQ(b.bytesOf(StorageCategory::other), 7 + 9 + 3);
    EXPECT_EQ(b.totalBytes(), 1000 + 19);
    fs::remove_all(privateFiles);
  }
}

TEST_F(StorageServiceTest, ClearingAllCachesTakesTheSentCopiesViewsAndAlbumMembersButNotWorkInProgress) {
  MediaCache::setRootsForTesting(dirs_.support, root_.path() / "cache");
  setSentMediaPreviewRootForTesting(root_.path() / "cache");
  E2ePrivateFiles::setRootForTesting(root_.path() / "runtime");
  dirs_.albumMedia = dirs_.support / "gallery_albums";
  StorageDirectories::setForTesting(&dirs_);
  const fs::path sent = sentMediaPreviewDir(), views = E2ePrivateFiles::dir();
  struct Case {
    fs::path path;
    bool stays;
  } cases[] = {
      {sent / "3f2a.pdf", false},
      {sent / ".part_9c1d", true},                  // a copy still being written
      {views / "dec_0a1b_blob.jpg", false},         // a plaintext view
      {views / "dec_0a1b", false},                  // a transfer's view
      {views / "open" / "4e5f" / "report.pdf", false},  // a copy handed to another program
      {views / "vnx_enc_77aa.bin", true},           // an upload's encryption output
      {views / "vnx_dl_12.bin", true},              // a download not yet decrypted
      {views / "dec_0a1b_blob.jpg.part3c4d5e", true},  // decryption under way
      {views / "dec_0a1b_blob.jpg.tmp42", true},    // a sealed copy being restored
      {views / "dec_0a1b_blob.tmp.jpg", false},     // ".tmp" inside a name marks nothing
      {dirs_.albumMedia / "a1" / "0.jpg", false},
  };
  for (const auto& c : cases) writeFile(c.path, 10);
  platform::blockOn(StorageService::clearAllCaches());
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), c.stays) << c.path;
  E2ePrivateFiles::setRootForTesting({});
  setSentMediaPreviewRootForTesting({});
  MediaCache::setRootsForTesting({}, {});
}

TEST_F(StorageServiceTest, TheMapTileBucketHoldsTheTileCacheAndItsClearEmptiesTheCacheToo) {
  setKittenMapTileCacheForTesting(dirs_.support / StorageService::kMapTilesFolder);
  auto cache = kittenMapTileCache();
  const auto now = std::chrono::system_clock::now();
  cache->put("http://tiles.test/18/1/2.png", std::string(3000, 't'), now);
  cache->put("http://tiles.test/18/1/3.png", std::string(2000, 't'), now);
  const auto before = platform::blockOn(StorageService::measure());
  EXPECT_GT(before.bytesOf(StorageCategory::kittenMapTiles), 5000);  // the tiles and their index
  platform::blockOn(StorageService::clearKittenMapTiles());
  EXPECT_EQ(platform::blockOn(StorageService::measure()).bytesOf(StorageCategory::kittenMapTiles), 0);
  EXPECT_FALSE(cache->get("http://tiles.test/18/1/2.png", now));
  EXPECT_EQ(cache->tileCount(), 0u);
  setKittenMapTileCacheForTesting(std::nullopt);
}

TEST_F(StorageServiceTest, TheEntryListIsLargestFirstAndSkipsLinks) {
  writeFile(dirs_.temp / "voice_a.wav", 10 * 1048576);
  writeFile(dirs_.temp / "e2e_x" / "part1", 12 * 1048576);
  writeFile(dirs_.temp / "e2e_x" / "sub" / "part2", 8 * 1048576);
  writeFile(dirs_.temp / "other_program.tmp", 50 * 1048576);
  fs::create_symlink(dirs_.temp / "voice_a.wav", dirs_.temp / "voice_alias");
  const auto list = StorageService::listTempFileEntriesNow(dirs_.temp);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (StorageFileEntry{"e2e_x", 20 * 1048576, true}));
  EXPECT_EQ(list[1], (StorageFileEntry{"voice_a.wav", 10 * 1048576, false}));
  EXPECT_TRUE(StorageService::listTempFileEntriesNow(root_.path() / "missing").empty());
}

TEST_F(StorageServiceTest, ClearingTemporaryFilesLeavesLinksTheirTargetsAndForeignNames) {
  const fs::path outsideDir = root_.path() / "keep";
  writeFile(outsideDir / "precious", 10);
  writeFile(dirs_.temp / "capture_1.jpg", 10);
  writeFile(dirs_.temp / "Board_x" / "a" / "b", 10);
  writeFile(dirs_.temp / "notes.txt", 10);
  fs::create_directory_symlink(outsideDir, dirs_.temp / "upload_dir_link");
  StorageService::clearTempFilesNow(dirs_.temp);
  EXPECT_FALSE(fs::exists(dirs_.temp / "capture_1.jpg"));
  EXPECT_FALSE(fs::exists(dirs_.temp / "Board_x"));
  EXPECT_TRUE(fs::exists(dirs_.temp / "notes.txt"));
  EXPECT_TRUE(fs::is_symlink(dirs_.temp / "upload_dir_link"));
  EXPECT_TRUE(fs::exists(outsideDir / "precious"));
}

// A temporary directory other users write into (/tmp) holds other runs' folders of the app's own
// name and tests' keyrings: only what this run made is measured, listed and cleared, and this
// run's working folder is emptied, not taken away.
TEST_F(StorageServiceTest, InASharedTemporaryDirectoryOnlyWhatThisRunMadeIsMeasuredAndCleared) {
  ::chmod(dirs_.temp.c_str(), 01777);
  const fs::path mine = dirs_.temp / "vantrel-camera-MINE01";
  writeFile(mine / "capture_1.jpg", 30);
  recordAppTempEntry(mine);
  const char* const foreign[] = {"vantrel-camera-OTHR02/capture_9.jpg", "vantrel-private-keyring-AB12/keyrings/login.keyring",
                                 "vantrel-test-keyring-77/data", "vantrel_share_1/f", "upload_other_program", "thumb_cache/t"};
  for (const char* f : foreign)
    writeFile(dirs_.temp / f, 1000);
  EXPECT_EQ(StorageService::measureNow(dirs_).bytesOf(StorageCategory::tempFiles), 30);
  EXPECT_EQ(StorageService::listTempFileEntriesNow(dirs_.temp),
            (std::vector<StorageFileEntry>{{"vantrel-camera-MINE01", 30, true}}));
  StorageService::clearTempFilesNow(dirs_.temp);
  EXPECT_TRUE(fs::is_directory(mine)) << "the camera still writes into it";
  EXPECT_TRUE(fs::is_empty(mine));
  for (const char* f : foreign) EXPECT_TRUE(fs::exists(dirs_.temp / f)) << f;
}

// The camera's folder is made in the temporary directory and recorded as this run's.
TEST(AppTempEntries, TheCamerasFolderIsRecordedAsThisRunsOwn) {
  const fs::path dir = cameraCaptureDir();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(isRecordedAppTempEntry(dir));
  EXPECT_FALSE(isRecordedAppTempEntry(dir.parent_path() / (dir.filename().string() + "x")));
}

TEST_F(StorageServiceTest, ClearingUpdatesKeepsTheFolderAndContactPhotosTakeTheirPrefs) {
  testsupport::ScopedTestPrefs prefs(root_.path());
  writeFile(dirs_.updates / "a.tar.gz", 10);
  writeFile(dirs_.updates / "partial" / "b", 10);
  StorageService::clearDirectoryContentsNow(dirs_.updates);
  EXPECT_TRUE(fs::is_directory(dirs_.updates));
  EXPECT_TRUE(fs::is_empty(dirs_.updates));

  writeFile(dirs_.contactAvatars / "u1.jpg", 10);
  prefs.prefs().setString("contact_avatar_u1", (dirs_.contactAvatars / "u1.jpg").string());
  prefs.prefs().setString("contact_nick_u1", "Bea");
  platform::blockOn(StorageService::clearContactAvatars());
  EXPECT_FALSE(fs::exists(dirs_.contactAvatars));
  EXPECT_FALSE(prefs.prefs().contains("contact_avatar_u1"));
  EXPECT_TRUE(prefs.prefs().contains("contact_nick_u1"));
}

}  // namespace
