#include "application/core/chat/file_cards/file_card_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel {
namespace {

TEST(FileCardRules, SizeLabels) {
  struct Case {
    std::optional<std::int64_t> bytes;
    const char* label;
  } cases[] = {{std::nullopt, ""}, {0, "0 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 524288, "5.5 MB"}};
  for (const auto& c : cases) EXPECT_EQ(fileAttachmentSizeLabel(c.bytes), c.label);
}

TEST(FileCardRules, PdfCopiesAreNamedAndKeptApartPerUrl) {
  EXPECT_EQ(pdfPreviewFileName(std::string("a/b:c*?.pdf")), "a_b_c__.pdf");
  EXPECT_EQ(pdfPreviewFileName(std::nullopt), "document.pdf");
  EXPECT_EQ(pdfPreviewFileName(std::string("..")), "document.pdf");
  const auto one = pdfPreviewCopyPath("/cache/media/abc", "/api/media/file/1", std::string("report.pdf"));
  const auto two = pdfPreviewCopyPath("/cache/media/def", "/api/media/file/2", std::string("report.pdf"));
  EXPECT_NE(one, two);
  EXPECT_EQ(one.rfind("/cache/media/pdf-", 0), 0u) << one;
  EXPECT_EQ(one.substr(one.size() - 11), "/report.pdf");
  EXPECT_EQ(pdfThumbCacheKey("/api/media/file/1"), "/api/media/file/1|a4-portrait");
}

TEST(FileCardRules, APeersUrlIsNeverALocalPath) {
  const std::set<std::string> files = {"/home/me/book.epub", "/cache/sent/book.epub"};
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  EXPECT_EQ(trustedLocalMediaPath("/home/me/book.epub", true, std::nullopt, exists), "/home/me/book.epub");
  EXPECT_EQ(trustedLocalMediaPath("/home/me/book.epub", false, std::nullopt, exists), std::nullopt);
  EXPECT_EQ(trustedLocalMediaPath("/home/me/book.epub", false, std::string("/cache/sent/book.epub"), exists),
            "/cache/sent/book.epub");
  EXPECT_EQ(trustedLocalMediaPath("https://x/a.epub", true, std::nullopt, exists), std::nullopt);
  EXPECT_EQ(trustedLocalMediaPath("pending:/home/me/book.epub", true, std::nullopt, exists), std::nullopt);
  EXPECT_TRUE(looksLikeRemoteMediaUrl("/api/media/file/1"));
}

}  // namespace
}  // namespace vantrel
