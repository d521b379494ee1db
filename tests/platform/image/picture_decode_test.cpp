/*
 * Checks picture decoding against two generated PNGs: one that is small on disk but 20,000 x
 * 20,000 pixels when decoded, and an ordinary one of 300 x 300. The suite builds both once and the
 * tests share them, writing them into a temporary folder of their own where a file is needed. The
 * first test measures peak memory around each decode, so a refusal that comes only after the
 * pixels were allocated fails too. The second checks the drawn sizes and the errors for a missing
 * file and for bytes that are no picture.
 */
#include "platform/image/picture_decode.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"
#include "tests/platform/image/png_bomb.h"

namespace platform::image {
namespace {

class PictureDecodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bomb_ = new std::string(testsupport::greyPng(20000));
    small_ = new std::string(testsupport::greyPng(300));
  }
  static void TearDownTestSuite() {
    delete bomb_;
    delete small_;
  }
  static std::string* bomb_;
  static std::string* small_;
  testsupport::TempDir dir_;
};
std::string* PictureDecodeTest::bomb_ = nullptr;
std::string* PictureDecodeTest::small_ = nullptr;

TEST_F(PictureDecodeTest, ABombIsRefusedFromItsHeaderWithinAFewMegabytes) {
  ASSERT_LT(bomb_->size(), 2u * 1024 * 1024) << "the test picture is small on disk";
  const auto file = testsupport::writePng(dir_.path() / "bomb.png", *bomb_);
  EXPECT_EQ(pictureSize(bomb_->data(), bomb_->size()), (std::pair{20000, 20000}));
  struct Road {
    const char* name;
    std::function<GdkPixbuf*(GError**)> decode;
  } roads[] = {
      {"file at its own size", [&](GError** e) { return decodeFile(file.string(), -1, -1, e); }},
      {"file at a drawn size", [&](GError** e) { return decodeFile(file.string(), 96, 96, e); }},
      {"bytes at a drawn size", [&](GError** e) { return decodeBytes(bomb_->data(), bomb_->size(), 240, -1, e); }},
      {"bytes of a known type", [&](GError** e) { return decodeBytes(bomb_->data(), bomb_->size(), -1, -1, e, "png"); }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.name);
    // The kernel's peak figure only rises until it is reset, so without this an earlier road's
    // peak would hide the growth of a later one.
    ASSERT_TRUE(testsupport::resetPeakMemory());
    const long before = testsupport::peakMemoryKb();
    GError* error = nullptr;
    GdkPixbuf* pb = r.decode(&error);
    const long peak = testsupport::peakMemoryKb();
    EXPECT_EQ(pb, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(g_error_matches(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY)) << error->message;
    g_clear_error(&error);
    // At 3 bytes a pixel the whole picture would take 1.2 GB, so decoding even a small part of it
    // goes past these 16 MB.
    EXPECT_LT(peak - before, 16 * 1024) << "kB over the start";
  }
  EXPECT_THROW(pictureFromFile(file.string(), 48, 48), Gdk::PixbufError);
}

TEST_F(PictureDecodeTest, AnOrdinaryPictureIsDecodedAtTheDrawnSizeKeepingItsAspect) {
  const auto file = testsupport::writePng(dir_.path() / "small.png", *small_);
  // The box is a limit, not a shape to fill: the square picture in 120 x 60 comes out 60 x 60. A
  // side of -1 follows the other, so 50 x -1 gives 50 x 50.
  struct Case {
    int width, height, expectW, expectH;
  } cases[] = {{-1, -1, 300, 300}, {96, 96, 96, 96}, {120, 60, 60, 60}, {50, -1, 50, 50}, {-1, 30, 30, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    GdkPixbuf* fromFile = decodeFile(file.string(), c.width, c.height);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(fromFile), c.expectW);
    EXPECT_EQ(gdk_pixbuf_get_height(fromFile), c.expectH);
    g_object_unref(fromFile);
    GdkPixbuf* fromBytes = decodeBytes(small_->data(), small_->size(), c.width, c.height);
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(fromBytes), c.expectW);
    g_object_unref(fromBytes);
  }
  GError* error = nullptr;
  EXPECT_EQ(decodeFile((dir_.path() / "missing.png").string(), -1, -1, &error), nullptr);
  EXPECT_NE(error, nullptr);
  // GLib wants a null error pointer before the next failing call; clearing frees the error and
  // sets it to null.
  g_clear_error(&error);
  const std::string text = "not a picture at all";
  EXPECT_EQ(decodeBytes(text.data(), text.size(), -1, -1, &error), nullptr);
  EXPECT_NE(error, nullptr);
  g_clear_error(&error);
  EXPECT_FALSE(pictureSize(text.data(), text.size()));
}

}  // namespace
}  // namespace platform::image
