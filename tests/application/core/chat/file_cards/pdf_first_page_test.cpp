#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/widgets/kit/png_surface.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace vantrel {
namespace {

class PdfFirstPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* d = g_dir_make_tmp("pdf-thumb-XXXXXX", nullptr);
    dir_ = d;
    g_free(d);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // An A4 page whose top half is black, so the render can be checked by its pixels.
  std::string writePdf(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 0, 0, 595.28, 420);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return path;
  }

  std::string dir_;
};

struct Png {
  int width = 0, height = 0;
  std::uint32_t topPixel = 0, bottomPixel = 0;
};

Png readPng(const std::string& bytes) {
  Png p;
  cairo_surface_t* s = imageSurfaceFromPng(bytes);
  if (!s) return p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  const auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  p.topPixel = *reinterpret_cast<const std::uint32_t*>(data + stride * 10 + 4 * (p.width / 2));
  p.bottomPixel = *reinterpret_cast<const std::uint32_t*>(data + stride * (p.height - 10) + 4 * (p.width / 2));
  cairo_surface_destroy(s);
  return p;
}

TEST_F(PdfFirstPageTest, RendersTheFirstPageAtThePreviewSize) {
  const auto png = renderPdfFirstPagePng(writePdf("a.pdf"));
  ASSERT_TRUE(png);
  const auto p = readPng(*png);
  EXPECT_EQ(p.width, 296);
  EXPECT_EQ(p.height, 418);
  EXPECT_EQ(p.topPixel & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(p.bottomPixel & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PdfFirstPageTest, BrokenFilesGiveNothing) {
  const std::string broken = dir_ + "/broken.pdf";
  std::ofstream(broken) << "%PDF-1.4 not really";
  EXPECT_FALSE(renderPdfFirstPagePng(broken));
  EXPECT_FALSE(renderPdfFirstPagePng(dir_ + "/missing.pdf"));
}

TEST_F(PdfFirstPageTest, ALandscapePageIsFittedInsideTheBox) {
  const std::string path = dir_ + "/wide.pdf";
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 842, 595);
  cairo_t* cr = cairo_create(s);
  cairo_paint(cr);  // all black
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  const auto png = renderPdfFirstPagePng(path);
  ASSERT_TRUE(png);
  const auto p = readPng(*png);
  EXPECT_EQ(p.width, 296);
  EXPECT_EQ(p.height, 418);
  // Letterboxed: white above and below the black page.
  EXPECT_EQ(p.topPixel & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(p.bottomPixel & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PdfThumbCacheTest, KeepsTheNewestThirtyTwo) {
  PdfThumbCache& cache = PdfThumbCache::instance();
  cache.clear();
  for (int i = 0; i < 33; ++i) cache.put("k" + std::to_string(i), "png" + std::to_string(i));
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_FALSE(cache.get("k0"));
  EXPECT_EQ(cache.get("k32"), "png32");
  cache.put("k1", "again");  // a put moves the key to the newest end
  cache.put("k33", "png33");
  EXPECT_EQ(cache.get("k1"), "again");
  EXPECT_FALSE(cache.get("k2"));
  cache.clear();
}

}  // namespace
}  // namespace vantrel
