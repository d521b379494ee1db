// The bounded text reader of attachments: the binary test's edges, zero bytes, malformed UTF-8,
// the byte limit and a file that cannot be read.
#include "application/core/media/safe_text_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_env.h"

namespace vantrel {
namespace {

std::string write(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  const auto path = dir.path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(SafeTextFile, TheBinaryTestLooksAtTheFirst8192BytesOnly) {
  const std::string text(8192, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    bool binary;
  } cases[] = {
      {"empty", "", false},
      {"plain with tabs and line ends", "a\tb\r\nc\n", false},
      {"a zero byte inside the sample", "abc" + std::string(1, '\0') + "def", true},
      {"a zero byte past the sample", text + std::string(1, '\0'), false},
      {"exactly 30 % control bytes", std::string(3, '\x01') + std::string(7, 'x'), false},
      {"just above 30 %", std::string(31, '\x01') + std::string(69, 'x'), true},
      {"DEL and high bytes count as text", std::string(10, '\x7F') + std::string(10, '\xE9'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(looksBinary(c.bytes), c.binary) << c.what;
}

TEST(SafeTextFile, DecodingDropsLateZeroBytesAndReplacesMalformedSequences) {
  EXPECT_EQ(decodeSafeTextBytes({}, true), SafeTextLoadResult{});  // empty: not even truncated
  const auto late = decodeSafeTextBytes(std::string(8192, 'a') + std::string(1, '\0') + "b", false);
  EXPECT_FALSE(late.binary);
  EXPECT_EQ(late.text, std::string(8192, 'a') + "b");
  // Latin-1 "café" shows a replacement character instead of being refused.
  const auto latin = decodeSafeTextBytes("caf\xE9", true);
  EXPECT_EQ(latin.text, "caf\xEF\xBF\xBD");
  EXPECT_TRUE(latin.truncated);
  const auto binary = decodeSafeTextBytes(std::string("\0\1\2", 3), true);
  EXPECT_TRUE(binary.binary);
  EXPECT_FALSE(binary.truncated);
  EXPECT_TRUE(binary.text.empty());
}

TEST(SafeTextFile, ReadsAtMostTheLimitFromTheStart) {
  testsupport::TempDir dir;
  const std::string peek = write(dir, "notes.txt", std::string(8192, 'x') + "tail");
  const auto cut = readSafeTextPreview(peek, 8192);
  EXPECT_EQ(cut.text, std::string(8192, 'x'));
  EXPECT_TRUE(cut.truncated);
  const auto whole = readSafeTextPreview(write(dir, "exact.txt", std::string(8192, 'y')), 8192);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.text.size(), 8192u);
  // A limit of 0 reads one byte; a multi-byte character cut at the limit ends in one U+FFFD.
  EXPECT_EQ(readSafeTextPreview(peek, 0).text, "x");
  const auto split = readSafeTextPreview(write(dir, "accent.txt", "ab\xC3\xA9"), 3);
  EXPECT_EQ(split.text, "ab\xEF\xBF\xBD");
  EXPECT_TRUE(split.truncated);
  const auto empty = readSafeTextPreview(write(dir, "empty.txt", ""), 8192);
  EXPECT_EQ(empty, SafeTextLoadResult{});
  const auto missing = readSafeTextPreview((dir.path() / "gone.txt").string(), 8192);
  EXPECT_TRUE(missing.error);
  EXPECT_TRUE(missing.text.empty());
  EXPECT_FALSE(missing.binary);
}

}  // namespace
}  // namespace vantrel
