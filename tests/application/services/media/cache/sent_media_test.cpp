// The sent-media registry and the preview copies of sent files.
#include "application/core/chat/sent_media_local_registry.h"

#include <gtest/gtest.h>

#include "application/services/media/cache/sent_media_preview.h"
#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(SentMediaRegistry, MessageIdFirstAndOnlyFilesThatExist) {
  testsupport::TempDir dir;
  const auto a = (dir.path() / "a.jpg").string();
  const auto b = (dir.path() / "b.jpg").string();
  testsupport::writeFile(a, "a");
  testsupport::writeFile(b, "b");
  // The registry is one shared instance and this test doesn't clear it, so entries from other
  // tests in the same process may be present; the ids and URLs used here should stay distinct from
  // theirs.
  auto& r = SentMediaLocalRegistry::instance();
  r.registerPath("", a, "m0");
  r.registerPath("u0", "", "m0");
  // An empty URL or an empty path rejects the whole registration. Had the first call kept the id
  // alone, m0 would find a here.
  EXPECT_EQ(r.lookup("u0", "m0"), std::nullopt);  // nothing stored, not even the id

  r.registerPath("pending:t1", a, "t1");
  r.registerPath("/api/media/file/x", b);
  EXPECT_EQ(r.lookup("other", "t1"), a);
  // Linking to a URL that was never registered records nothing; once the URL is known, the same
  // call gives srv1 its path.
  r.linkMessage("srv1", "/api/media/file/never");
  EXPECT_EQ(r.lookup("any", "srv1"), std::nullopt);
  r.linkMessage("srv1", "/api/media/file/x");
  EXPECT_EQ(r.lookup("any", "srv1"), b);

  r.registerPath("pending:t2", b, "t2");
  r.registerPath("pending:t2", a);  // the URL now points at a, the id still at b
  fs::remove(b);
  EXPECT_EQ(r.lookup("pending:t2", "t2"), a);  // the id's file is gone: the URL's
  fs::remove(a);
  EXPECT_EQ(r.lookup("pending:t2", "t2"), std::nullopt);
  testsupport::writeFile(a, "again");
  // Whether a file exists is checked at each lookup, and a failed lookup removes no entry, so a
  // path works again as soon as its file is back.
  EXPECT_EQ(r.lookup("pending:t2", "t2"), a);  // entries were kept
}

TEST(SentMediaPreview, CopiesAreNamedByKeyAndContent) {
  testsupport::TempDir dir;
  setSentMediaPreviewRootForTesting(dir.path() / "cache");
  const auto missing = (dir.path() / "gone.jpg").string();
  // With no source to copy, the caller gets its own path back instead of an error.
  EXPECT_EQ(platform::blockOn(persistSentMediaPreview(missing, "/api/media/file/1")), missing);

  const auto noExt = dir.path() / "blob";
  testsupport::writeFile(noExt, "one");
  const std::string first = platform::blockOn(persistSentMediaPreview(noExt.string(), "/api/media/file/1"));
  EXPECT_EQ(fs::path(first).parent_path(), dir.path() / "cache" / "sent_media_preview");
  EXPECT_EQ(fs::path(first).extension(), ".bin");
  EXPECT_EQ(testsupport::readFile(first), "one");
  // The same key and content lead to the same name, so repeating the call yields the existing
  // path, not a second copy.
  EXPECT_EQ(platform::blockOn(persistSentMediaPreview(noExt.string(), "/api/media/file/1")), first);

  // Another picture never reuses the first one's copy, whatever the key.
  const auto upper = dir.path() / "Photo.JPG";
  testsupport::writeFile(upper, "two");
  const std::string second = platform::blockOn(persistSentMediaPreview(upper.string(), "/api/media/file/1"));
  EXPECT_NE(second, first);
  // The source's extension keeps its case here, unlike the media cache's, which is lower-cased.
  EXPECT_EQ(fs::path(second).extension(), ".JPG");
  EXPECT_EQ(testsupport::readFile(second), "two");
  // The key is part of the name too: equal content under another URL gets its own copy.
  EXPECT_NE(platform::blockOn(persistSentMediaPreview(upper.string(), "/api/media/file/2")), second);
  setSentMediaPreviewRootForTesting({});
}

TEST(SentMediaPreview, TheCopiesOfOneUrlAreFoundByItsNameAloneAndRemovedWithoutTheOthers) {
  testsupport::TempDir dir;
  setSentMediaPreviewRootForTesting(dir.path() / "cache");
  const auto a = dir.path() / "a.jpg", b = dir.path() / "b.jpg";
  testsupport::writeFile(a, "a");
  testsupport::writeFile(b, "b");
  const fs::path first = platform::blockOn(persistSentMediaPreview(a.string(), "/api/media/file/1"));
  const fs::path second = platform::blockOn(persistSentMediaPreview(b.string(), "/api/media/file/1"));
  // Same content as the first copy but another URL, so it must survive the removal below.
  const fs::path other = platform::blockOn(persistSentMediaPreview(a.string(), "/api/media/file/2"));
  // Stands for a copy still being written. Its name doesn't carry the URL's part, so the removal
  // must pass it by.
  testsupport::writeFile(sentMediaPreviewDir() / ".part_0011", "being written");
  // Given only the URL, this has to find both copies, whose names differ just in the part taken
  // from the content.
  removeSentMediaPreviewsOf("/api/media/file/1");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(sentMediaPreviewDir() / ".part_0011"));
  EXPECT_TRUE(fs::exists(a)) << "the source is never a copy";
  removeSentMediaPreviewsOf("/api/media/file/3");  // none kept: nothing happens
  EXPECT_TRUE(fs::exists(other));
  setSentMediaPreviewRootForTesting({});
}

}  // namespace
}  // namespace vantrel
