// The PDF preview's loading steps over local files: the per-URL named copy, the thumbnail cache,
// and failures that leave the icon without caching anything.
#include "application/widgets/file_cards/pdf_preview_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "application/core/chat/file_cards/epub_title_cache.h"
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/file_cards/pdf_first_page.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "tests/application/widgets/file_cards/file_card_fixtures.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Runs the loader to its end on the test's main loop and hands back its result. A load that never
// finishes fails the expectation here and then also reads as no page.
std::optional<std::string> load(MediaFileFetch fetch, MediaInfo media) {
  // The outer optional says the task has finished, the inner one whether it gave a page, so a
  // finished load without a page still ends the wait.
  std::optional<std::optional<std::string>> out;
  auto run = [&]() -> platform::Task<void> {
    auto t = loadPdfFirstPage(std::move(fetch), std::move(media));
    out = co_await std::move(t);
  };
  run().detach();
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return out.has_value(); }));
  return out.value_or(std::nullopt);
}

class PdfPreviewLoaderTest : public ::testing::Test {
 protected:
  // The thumbnail cache is one instance for the whole process, so a page left by another test
  // would hide a fetch.
  void SetUp() override { PdfThumbCache::instance().clear(); }
  void TearDown() override { PdfThumbCache::instance().clear(); }
  MediaFileFetch serves(fs::path file) {
    return [this, file](const MediaInfo&) -> platform::Task<fs::path> {
      // Counted before the file check, so a failed download counts as a fetch too.
      ++fetches_;
      if (!fs::exists(file)) throw std::runtime_error("download failed");
      co_return file;
    };
  }
  testsupport::TempDir dir_;
  int fetches_ = 0;
};

TEST_F(PdfPreviewLoaderTest, TwoPdfsOfOneNameGetTheirOwnCopyAndPage) {
  const fs::path a = dir_.path() / "cached-1.file", b = dir_.path() / "cached-2.file";
  filecardfixtures::writePdf(a, false);
  // The fetch of this one succeeds and only the rendering fails, unlike a missing file.
  filecardfixtures::writeBytes(b, "%PDF-1.4 not a document");
  MediaInfo first{.url = "/api/media/file/1", .name = "report/Q3:final.pdf"};
  // Same name, other URL: only the URL can keep the two copies apart.
  MediaInfo second = first;
  second.url = "/api/media/file/2";
  const auto copyA = namedPdfPath(a.string(), first), copyB = namedPdfPath(b.string(), second);
  ASSERT_TRUE(copyA && copyB);
  EXPECT_NE(*copyA, *copyB);
  EXPECT_EQ(fs::path(*copyA).filename(), "report_Q3_final.pdf");
  EXPECT_EQ(namedPdfPath(a.string(), first), copyA);  // made once, then reused
  MediaInfo unnamed{.url = "/api/media/file/3"};
  EXPECT_EQ(fs::path(*namedPdfPath(a.string(), unnamed)).filename(), "document.pdf");

  EXPECT_TRUE(load(serves(a), first));
  EXPECT_FALSE(load(serves(b), second));  // unrenderable: the icon, and nothing cached
  EXPECT_TRUE(PdfThumbCache::instance().get(pdfThumbCacheKey(first.url)));
  EXPECT_FALSE(PdfThumbCache::instance().get(pdfThumbCacheKey(second.url)));
  // The cached page needs no fetch; the failed one is tried again.
  fetches_ = 0;
  EXPECT_TRUE(load(serves(a), first));
  EXPECT_EQ(fetches_, 0);
  EXPECT_FALSE(load(serves(b), second));
  EXPECT_EQ(fetches_, 1);
}

TEST_F(PdfPreviewLoaderTest, ADownloadFailureGivesNoPage) {
  // The fetch throws inside the task. The loader has to turn that into an empty result, since an
  // escaping exception would leave the wait in load() unfinished.
  EXPECT_FALSE(load(serves(dir_.path() / "missing"), MediaInfo{.url = "/api/media/file/9", .name = "x.pdf"}));
}

TEST(EpubTitleCacheTest, KeepsTwentyFourByTheirLastPut) {
  auto& cache = EpubTitleCache::instance();
  cache.clear();
  // Fills the cache exactly, /p0 oldest and /p23 newest. Putting /p0 again adds no entry but
  // leaves /p1 oldest, so /p24 pushes out /p1 and the size stays 24.
  for (int i = 0; i < 24; ++i) cache.put("/p" + std::to_string(i), EpubChatMeta{.title = "t" + std::to_string(i)});
  cache.put("/p0", EpubChatMeta{});  // a failed parse is kept too, and moves to the newest end
  cache.put("/p24", EpubChatMeta{.title = "new"});
  EXPECT_EQ(cache.size(), 24u);
  // An empty entry differs from an absent one: this get holds a value, the one for /p1 holds none.
  EXPECT_EQ(cache.get("/p0"), EpubChatMeta{});
  EXPECT_FALSE(cache.get("/p1"));
  EXPECT_EQ(cache.get("/p24")->title, "new");
  cache.clear();
}

}  // namespace
}  // namespace vantrel
