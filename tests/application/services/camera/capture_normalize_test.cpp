// Captured photos made upright: the EXIF orientation baked in, the picture turned to the
// orientation held during the capture, and files that need nothing passed through unwritten.
#include "application/services/camera/capture_normalize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/services/camera/capture_files.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The number counts clockwise quarter turns: 3 for a landscape picture held portraitUp is one
// quarter anticlockwise. A picture whose shape already fits the held orientation gets 0 in each
// row.
TEST(CaptureOrientation, QuarterTurnsForTheHeldOrientation) {
  using O = DeviceOrientation;
  struct Case {
    O held;
    bool landscapePicture;
    int turns;
  } cases[] = {
      {O::portraitUp, true, 3},     {O::portraitUp, false, 0},    {O::landscapeLeft, false, 1},
      {O::landscapeLeft, true, 0},  {O::portraitDown, true, 2},   {O::portraitDown, false, 0},
      {O::landscapeRight, false, 3}, {O::landscapeRight, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(captureOrientationQuarterTurns(c.held, c.landscapePicture), c.turns)
        << static_cast<int>(c.held) << (c.landscapePicture ? " landscape" : " portrait");
  // A landscapeRight passed in comes back unchanged.
  EXPECT_EQ(resolvePhysicalCaptureOrientation(O::landscapeRight), O::landscapeRight);
}

class CaptureNormalizeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's directory. Tests
    // in one process share the name, so TearDown has to empty it between them.
    dir_ = fs::temp_directory_path() / ("capture-normalize-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A w × h picture, red in its top-left quarter, written as `type` ("jpeg" or "png").
  fs::path write(const std::string& name, int w, int h, const char* type) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    // The fill value is read as RGBA, so the base is blue with very little red. The picture has no
    // alpha channel, and the last byte plays no part.
    gdk_pixbuf_fill(p, 0x2040ffff);
    // The sub-pixbuf shares the pixels of `p`, so filling it paints the picture itself. For 64 ×
    // 32 the red part is 32 × 16. Its unref drops only the view.
    GdkPixbuf* corner = gdk_pixbuf_new_subpixbuf(p, 0, 0, w / 2, h / 2);
    gdk_pixbuf_fill(corner, 0xff0000ff);
    g_object_unref(corner);
    const fs::path path = dir_ / name;
    EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), type, nullptr, nullptr));
    g_object_unref(p);
    return path;
  }
  // The JPEG at `path` with an EXIF block holding only the orientation tag.
  void tagOrientation(const fs::path& path, int orientation) {
    std::ifstream in(path, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    const unsigned char app1[] = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0,  'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                  1,    0,    0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation), 0,
                                  0,    0,    0,    0,    0, 0};
    // A JPEG opens with a two-byte start marker, and the block must come directly after it. The
    // size is passed explicitly because the block contains zero bytes, at which a plain C string
    // would end.
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    // The old content is already in memory, so truncating the same path loses nothing. The
    // temporary stream closes at the end of the statement, so the file is complete before a caller
    // hands it on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
  }
  struct Picture {
    int w = 0, h = 0;
    std::string type;
    bool redTopLeft = false, redTopRight = false;
  };
  static Picture read(const std::string& path) {
    Picture out;
    // The format is told from the file's content, so a PNG merely renamed to .jpg would still show
    // up as a PNG. The format object belongs to the library; only its name has to be freed.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
    if (format) {
      gchar* name = gdk_pixbuf_format_get_name(format);
      out.type = name;
      g_free(name);
    }
    // This load does not apply an orientation tag, so width, height and corners are those of the
    // stored pixels. A picture that was only tagged and not turned would fail the comparison.
    GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    // An undecodable file leaves the size at 0 × 0, which no expected picture has.
    if (!p) return out;
    out.w = gdk_pixbuf_get_width(p);
    out.h = gdk_pixbuf_get_height(p);
    auto red = [&](int x, int y) {
      // Rows may be padded, so the offset goes by rowstride and not by width times channels. The
      // wide thresholds allow for JPEG loss while still telling red from the blue base.
      const guchar* px = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
      return px[0] > 200 && px[2] < 80;
    };
    out.redTopLeft = red(2, 2);
    out.redTopRight = red(out.w - 3, 2);
    g_object_unref(p);
    return out;
  }
  static int files(const fs::path& d, const std::string& prefix) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(d))
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(CaptureNormalizeTest, PassesThroughWhatNeedsNothing) {
  // The count is compared with the one at the start, so files already in the shared capture
  // directory do not matter.
  const int before = files(cameraCaptureDir(), "oriented_");
  const auto plain = write("plain.jpg", 64, 32, "jpeg");
  EXPECT_EQ(normalizeCapturedPhotoNow(plain.string(), std::nullopt), plain.string());
  const auto upright = write("upright.jpg", 64, 32, "jpeg");
  tagOrientation(upright, 1);
  EXPECT_EQ(normalizeCapturedPhotoNow(upright.string(), std::nullopt), upright.string());
  // An orientation is passed for the missing and the junk file, so there is work to attempt; the
  // failure must then hand back the input path instead of throwing.
  EXPECT_EQ(normalizeCapturedPhotoNow((dir_ / "missing.jpg").string(), DeviceOrientation::portraitUp),
            (dir_ / "missing.jpg").string());
  std::ofstream(dir_ / "junk.jpg") << "not a picture";
  EXPECT_EQ(normalizeCapturedPhotoNow((dir_ / "junk.jpg").string(), DeviceOrientation::portraitUp),
            (dir_ / "junk.jpg").string());
  EXPECT_EQ(files(cameraCaptureDir(), "oriented_"), before);
}

TEST_F(CaptureNormalizeTest, BakesTheExifOrientationAndTurnsToTheHeldOrientation) {
  struct Case {
    const char* what;
    fs::path path;
    std::optional<DeviceOrientation> held;
    Picture expected;
  };
  const auto tagged = write("tagged.jpg", 64, 32, "jpeg");
  tagOrientation(tagged, 6);  // shown turned a quarter clockwise
  // Expected values run width, height, type, red top left, red top right. Tag 6 turns 64 × 32 into
  // 32 × 64 and carries the red from top left to top right. When held portraitUp it lands at the
  // bottom left, so both flags are false.
  const std::vector<Case> cases = {
      {"EXIF 6, no orientation: upright", tagged, std::nullopt, {32, 64, "jpeg", false, true}},
      {"landscape held portrait: a quarter anticlockwise", write("wide.jpg", 64, 32, "jpeg"),
       DeviceOrientation::portraitUp, {32, 64, "jpeg", false, false}},
      {"landscape held landscape: the shape stays, re-encoded", write("wide2.jpg", 64, 32, "jpeg"),
       DeviceOrientation::landscapeLeft, {64, 32, "jpeg", true, false}},
      {"portrait held landscape: a quarter clockwise", write("tall.jpg", 32, 64, "jpeg"),
       DeviceOrientation::landscapeLeft, {64, 32, "jpeg", false, true}},
      {"a PNG comes back a JPEG", write("shot.png", 64, 32, "png"), DeviceOrientation::landscapeRight,
       {64, 32, "jpeg", true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = normalizeCapturedPhotoNow(c.path.string(), c.held);
    // This has to stop the test: with `out` equal to the input, the remove at the end of the loop
    // would delete the source picture.
    ASSERT_NE(out, c.path.string());
    EXPECT_EQ(fs::path(out).parent_path(), cameraCaptureDir());
    EXPECT_EQ(fs::path(out).filename().string().rfind("oriented_", 0), 0u);
    EXPECT_EQ(fs::path(out).extension(), ".jpg");
    EXPECT_TRUE(fs::exists(c.path)) << "the input stays";
    const Picture p = read(out);
    EXPECT_EQ(p.w, c.expected.w);
    EXPECT_EQ(p.h, c.expected.h);
    EXPECT_EQ(p.type, c.expected.type);
    EXPECT_EQ(p.redTopLeft, c.expected.redTopLeft);
    EXPECT_EQ(p.redTopRight, c.expected.redTopRight);
    // The results lie in the capture directory, which TearDown does not clear.
    fs::remove(out);
  }
}

}  // namespace
}  // namespace vantrel
