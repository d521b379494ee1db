// The pending-upload list, file names built from server values, and plain-copy extensions.
#include "application/core/vault/vault_upload_pending_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "application/core/vault/personal_vault_blob_cache.h"
#include "application/core/vault/personal_vault_files.h"
#include "platform/async/async.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace vantrel;
using nlohmann::json;

namespace {

// Covers the vault's file helpers with real files: the pending-upload list, stems and folders for
// vault files, and the extension chosen for a plain copy. The store functions take no path, so the
// fixture points the shared vault root at its own temporary directory, and TearDown clears both
// account and root so the next case starts without them. Store calls are asynchronous; blockOn
// finishes each one before the next step looks at the file. The extension case calls plain
// functions and needs no fixture.
class VaultFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { PersonalVaultFiles::setRootForTesting(dir_.path() / "vault"); }
  void TearDown() override {
    PersonalVaultFiles::setAccount("");
    PersonalVaultFiles::setRootForTesting({});
  }
  // Equal ids give equal jobs, so a case can change one field of a second copy and compare whole
  // values with ==.
  static VaultUploadPendingJob job(const std::string& id) {
    return {id, "/src/" + id, std::nullopt, std::nullopt, "image", id + ".jpg", std::nullopt,
            VaultUploadPendingPhase::encrypting, 1000};
  }
  testsupport::TempDir dir_;
};

TEST_F(VaultFilesTest, PendingJobJson) {
  VaultUploadPendingJob j = job("abc");
  // Compared as text, so the order of the keys counts as well as their values; the order here is
  // not alphabetical, so toJson() must keep insertion order.
  EXPECT_EQ(j.toJson().dump(),
            R"({"localId":"abc","sourcePath":"/src/abc","encPath":null,"blobNonce":null,"type":"image",)"
            R"("fileName":"abc.jpg","mimeTypeOverride":null,"phase":"encrypting","createdAtMs":1000})");
  json in = json::parse(j.toJson().dump());
  in["phase"] = "uploading";
  // The fraction is cut off, not rounded: 1234.9 reads back as 1234.
  in["createdAtMs"] = 1234.9;
  in.erase("encPath");
  const auto back = VaultUploadPendingJob::fromJson(in);
  EXPECT_EQ(back.phase, VaultUploadPendingPhase::uploading);
  EXPECT_EQ(back.createdAtMs, 1234);
  EXPECT_FALSE(back.encPath);
  // A phase that can't be recognised (wrong case, null, a number, or no key at all) falls back to
  // encrypting, while a missing required key further down throws.
  for (const json& phase : {json("Uploading"), json(nullptr), json(3)}) {
    in["phase"] = phase;
    EXPECT_EQ(VaultUploadPendingJob::fromJson(in).phase, VaultUploadPendingPhase::encrypting);
  }
  in.erase("phase");
  EXPECT_EQ(VaultUploadPendingJob::fromJson(in).phase, VaultUploadPendingPhase::encrypting);
  for (const char* key : {"localId", "sourcePath", "type", "fileName", "createdAtMs"}) {
    json bad = json::parse(j.toJson().dump());
    bad.erase(key);
    EXPECT_ANY_THROW(VaultUploadPendingJob::fromJson(bad)) << key;
  }
  // A time no 64-bit count holds fails the parse instead of wrapping.
  in["createdAtMs"] = 1e30;
  // By now the input also lacks phase and encPath, but both gaps were accepted above, so the time
  // alone causes the throw.
  EXPECT_ANY_THROW(VaultUploadPendingJob::fromJson(in));
}

TEST_F(VaultFilesTest, PendingListUpsertRemoveAndBadFiles) {
  namespace S = VaultUploadPendingStore;
  const fs::path file = PersonalVaultFiles::pendingFile();
  platform::blockOn(S::upsert(job("a")));
  platform::blockOn(S::upsert(job("b")));
  auto again = job("a");
  again.phase = VaultUploadPendingPhase::uploading;
  // Upserting an id already in the list drops the old entry and appends the new one: a, b becomes
  // b, a, still two entries.
  platform::blockOn(S::upsert(again));
  auto all = platform::blockOn(S::loadAll());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].localId, "b");
  EXPECT_EQ(all[1], again);  // moved to the end
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Removing an unknown id is a quiet no-op.
  platform::blockOn(S::remove("zzz"));
  EXPECT_EQ(platform::blockOn(S::loadAll()).size(), 2u);
  platform::blockOn(S::remove("a"));
  platform::blockOn(S::remove("b"));
  // Taking out the last job deletes the file instead of leaving an empty array behind.
  EXPECT_FALSE(fs::exists(file));

  // An object instead of a list, an entry of the wrong type, text that is not JSON and an
  // incomplete job all load as an empty list. Loading must not rewrite the file.
  for (const char* text : {R"({"localId":"a"})", "[1]", "not json", R"([{"localId":"a"}])"}) {
    testsupport::writeFile(file, text);
    EXPECT_TRUE(platform::blockOn(S::loadAll()).empty()) << text;
    EXPECT_EQ(testsupport::readFile(file), text) << "left untouched";
  }
  // One bad entry empties the whole result: the valid job "ok" beside it is not returned either.
  json mixed = json::array({json::parse(job("ok").toJson().dump()), json{{"localId", "bad"}}});
  testsupport::writeFile(file, mixed.dump());
  EXPECT_TRUE(platform::blockOn(S::loadAll()).empty());
  EXPECT_EQ(fs::path(S::encPathFor("abc")).filename(), "vault_upload_abc.enc");
}

TEST_F(VaultFilesTest, PendingUploadsBelongToTheirAccount) {
  namespace S = VaultUploadPendingStore;
  PersonalVaultFiles::setAccount("u_one");
  platform::blockOn(S::upsert(job("a")));
  PersonalVaultFiles::setAccount("u_two");  // another user signs in on this device
  EXPECT_TRUE(platform::blockOn(S::loadAll()).empty());
  PersonalVaultFiles::setAccount("u_one");
  // The first account's list survives the switch away and back, so changing accounts hides pending
  // jobs rather than deleting them.
  EXPECT_EQ(platform::blockOn(S::loadAll()).size(), 1u);
}

TEST_F(VaultFilesTest, FileNamesFromServerValuesCannotSteerAPath) {
  using PersonalVaultFiles::safeVaultFileStem;
  EXPECT_EQ(safeVaultFileStem("AAAAAAAAAAAAAAAAAAAAAA=="), "AAAAAAAAAAAAAAAAAAAAAA==");
  EXPECT_EQ(safeVaultFileStem("pv_x-Y9"), "pv_x-Y9");
  // The explicit length 3 keeps the NUL inside the string; without it the constructor would stop
  // there and the case would only try "a". The last value, 65 letters, is refused for its length
  // alone.
  const std::vector<std::string> hostiles = {"../../.bashrc", "a/b", std::string("a\0b", 3), "..", "", "a===",
                                             "x.enc", std::string(65, 'a')};
  for (const std::string& hostile : hostiles) {
    const std::string s = safeVaultFileStem(hostile);
    // A refused value is replaced by 'h' and 32 further characters, 33 in all, whatever its own
    // length, even for an empty string.
    EXPECT_EQ(s.size(), 33u) << hostile;
    EXPECT_EQ(s[0], 'h');
    EXPECT_EQ(s.find_first_not_of("h0123456789abcdef"), std::string::npos);
  }
  // The replacement depends on the input, so two refused values don't end up sharing one file.
  EXPECT_NE(safeVaultFileStem("a/b"), safeVaultFileStem("a/c"));
  // The private folder and its sub-folders are the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat(PersonalVaultFiles::viewDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(PersonalVaultFiles::root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PersonalVaultPlainExtension, NameThenMimeThenKind) {
  struct Case {
    std::optional<std::string> mime, name, type;
    const char* ext;
  };
  // Fields are mime, name, type. A usable extension in the name wins and is lower-cased;
  // ".hidden", "ends." and an overlong one don't count, and the MIME type is tried next, then the
  // kind. So application/pdf with kind "image" ends at .jpg, and with nothing usable the result is
  // .bin.
  const Case cases[] = {
      {std::nullopt, "Clip.MOV", "video", ".mov"},
      {std::nullopt, "a.tar.gz", std::nullopt, ".gz"},
      {"image/png", ".hidden", "image", ".png"},
      {"image/png", "ends.", "image", ".png"},
      {"video/quicktime", std::nullopt, "video", ".mp4"},
      {"image/svg+xml", std::nullopt, std::nullopt, ".jpg"},
      {"image/HEIF", std::nullopt, std::nullopt, ".heic"},
      {"application/pdf", std::nullopt, "image", ".jpg"},
      {"application/pdf", std::nullopt, "video", ".mp4"},
      {std::nullopt, "a.verylongext", std::nullopt, ".bin"},
      {std::nullopt, std::nullopt, std::nullopt, ".bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(personalVaultPlainExtension(c.mime, c.name, c.type), c.ext) << c.ext;
  EXPECT_EQ(normalizeVaultExtensionHint("MP4"), ".mp4");
  EXPECT_EQ(normalizeVaultExtensionHint(".tar.gz"), std::nullopt);
  EXPECT_EQ(normalizeVaultExtensionHint(""), std::nullopt);
  EXPECT_EQ(normalizeVaultExtensionHint(std::nullopt), std::nullopt);
}

}  // namespace
