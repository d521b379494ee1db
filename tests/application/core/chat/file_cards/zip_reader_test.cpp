#include "application/core/chat/file_cards/zip_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/application/core/chat/file_cards/zip_fixture.h"

namespace vantrel {
namespace {

TEST(ZipReader, NamesAreNormalisedAndTraversalNamesRefused) {
  struct Case {
    const char* name;
    const char* normalised;
    bool traversal;
  } cases[] = {
      {"OEBPS/Content.OPF", "oebps/content.opf", false},
      {"RES\\Mipmap\\IC.png", "res/mipmap/ic.png", false},
      {"a/..b/c", "a/..b/c", false},
      {"..", "..", true},
      {"../x", "../x", true},
      {"a/../x", "a/../x", true},
      {"a\\..", "a/..", true},
      {"/etc/passwd", "/etc/passwd", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalisedZipEntryName(c.name), c.normalised);
    EXPECT_EQ(isTraversalZipEntryName(normalisedZipEntryName(c.name)), c.traversal);
  }
}

TEST(ZipReader, WalksRegularFilesAndCapsWhatItDecompresses) {
  const std::string zip = testsupport::makeZip({
      {"A.txt", "alpha"},
      {"../evil.txt", "never"},
      {"dir/B.TXT", std::string(5000, 'b')},
  });
  auto reader = ZipReader::openMemory(zip);
  ASSERT_TRUE(reader);
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> contents;
  for (auto name = reader->nextFile(); name; name = reader->nextFile()) {
    names.push_back(*name);
    contents.push_back(reader->readCapped(100));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir/b.txt"}));
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0], "alpha");
  EXPECT_EQ(contents[1], std::nullopt) << "past the cap";

  EXPECT_FALSE(ZipReader::openMemory(""));
  EXPECT_FALSE(ZipReader::openMemory("not a zip at all"));
  EXPECT_FALSE(ZipReader::openFile("/nonexistent/archive.zip"));
}

}  // namespace
}  // namespace vantrel
