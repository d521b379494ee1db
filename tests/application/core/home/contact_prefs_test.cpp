// The device-only contact choices against a real preferences file and real picture files.
#include "application/core/home/contact_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Runs the contact choices against a preferences file and an avatar folder that both live in a
// temporary directory. SetUp makes the test's preferences the process-wide instance and redirects
// the avatar folder; TearDown undoes both. The tests then write through ContactPrefs and look at
// the raw keys or files underneath, so the stored form is checked along with the value read back.
class ContactPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    // The former instance is kept so that TearDown can put it back.
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    ContactPrefs::setAvatarDirectoryForTesting(dir_.path() / "support" / "contact_avatars");
  }
  // Must run before prefs_ is destroyed, or the process-wide pointer would be left pointing at a
  // dead object.
  void TearDown() override {
    ContactPrefs::setAvatarDirectoryForTesting({});
    platform::prefs::Preferences::setInstanceForTesting(previous_);
  }
  // The name may contain a subfolder, which is created first. The temporary stream closes at the
  // end of its statement, so the bytes are in the file before the path is returned.
  fs::path source(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_.path() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Declared first so that it is destroyed last, after the preferences object whose file lies in
  // it.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
  // Built before SetUp installs prefs_, so the tests depend on the instance being looked up at
  // each use and not at construction.
  ContactPrefs contacts_;
};

TEST_F(ContactPrefsTest, NicknamesAreStoredTrimmedAndBlankOnesRemoveTheKey) {
  struct Case {
    std::optional<std::string> set;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"  Bunny  ", "Bunny"}, {"Bun Bun", "Bun Bun"}, {"   ", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set.value_or("<none>"));
    // A value is stored first, so the blank cases prove that an existing key is removed and not
    // merely that none was written.
    contacts_.setNickname("u1", "before");
    contacts_.setNickname("u1", c.set);
    EXPECT_EQ(contacts_.nickname("u1"), c.stored);
    EXPECT_EQ(prefs_->contains("contact_nick_u1"), c.stored.has_value());
  }
}

TEST_F(ContactPrefsTest, APictureIsCopiedUnderTheUserIdAndSavingAgainKeepsOneFile) {
  const fs::path jpg = source("crop/out.jpg", "first");
  const std::string stored = platform::blockOn(contacts_.saveLocalAvatar("u7", jpg.string()));
  EXPECT_EQ(fs::path(stored), dir_.path() / "support" / "contact_avatars" / "u7.jpg");
  EXPECT_EQ(read(stored), "first");
  EXPECT_EQ(contacts_.localAvatarPath("u7"), stored);
  // The second source has another file name but the same extension, so the target is u7.jpg again
  // and its content is replaced.
  const fs::path again = source("crop/again.jpg", "second");
  EXPECT_EQ(platform::blockOn(contacts_.saveLocalAvatar("u7", again.string())), stored);
  EXPECT_EQ(read(stored), "second");
  // Counts the folder's entries to catch a leftover temporary or older copy beside the final
  // picture.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(stored).parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

// The extension is taken from the last path component alone, with ".jpg" when it has none.
TEST_F(ContactPrefsTest, FileNamesTakeTheSourcesExtensionAndRefuseIdsThatAreNotNames) {
  EXPECT_EQ(ContactPrefs::avatarFileName("u1", "/tmp/a/b.jpg"), "u1.jpg");
  EXPECT_EQ(ContactPrefs::avatarFileName("u1", "/tmp/a/picture"), "u1.jpg");
  EXPECT_EQ(ContactPrefs::avatarFileName("u1", "/tmp/some.folder/picture"), "u1.jpg") << "a dot above the file";
  EXPECT_EQ(ContactPrefs::avatarFileName("u1", "/tmp/x.png"), "u1.png");
  // The id becomes part of a path: "../u2" would name a file one level above the avatar folder, so
  // such ids throw before any name is made.
  for (const char* bad : {"", ".", "..", "../u2", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ContactPrefs::avatarFileName(bad, "/tmp/x.jpg"), std::invalid_argument);
  }
}

// The copy's exception comes out through blockOn, and no path may be stored, or the contact would
// point at a picture that does not exist.
TEST_F(ContactPrefsTest, AFailedCopyStoresNothing) {
  EXPECT_ANY_THROW(platform::blockOn(contacts_.saveLocalAvatar("u3", (dir_.path() / "missing.jpg").string())));
  EXPECT_FALSE(contacts_.localAvatarPath("u3").has_value());
}

TEST_F(ContactPrefsTest, HiddenMediaAreASetPerConversation) {
  // Starts from unreadable text to show that the next hide replaces it with a proper list instead
  // of failing.
  prefs_->setString("hidden_media_c1", "{not json");
  EXPECT_TRUE(contacts_.hiddenMessageIds("c1").empty()) << "unreadable reads as empty";
  contacts_.hideMessage("c1", "m1");
  EXPECT_EQ(prefs_->getString("hidden_media_c1"), std::optional<std::string>("[\"m1\"]"));
  contacts_.hideMessage("c1", "m1");
  contacts_.hideMessage("c1", "m2");
  EXPECT_EQ(contacts_.hiddenMessageIds("c1"), (std::set<std::string>{"m1", "m2"}));
  EXPECT_TRUE(contacts_.hiddenMessageIds("c2").empty()) << "per conversation";
  // Clearing removes the key itself and does not leave an empty list behind.
  contacts_.unhideAllMedia("c1");
  EXPECT_FALSE(prefs_->contains("hidden_media_c1"));
}

}  // namespace
