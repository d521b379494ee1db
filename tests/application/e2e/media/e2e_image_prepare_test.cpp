// Pictures prepared for end-to-end chats on real files: kept, scaled or re-encoded by their own
// rule, into the private folder, and the HEIF sniffing and readability probe.
#include "application/e2e/media/e2e_image_prepare.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/upload/upload_image_prepare.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"
#include "support/jpeg_with_location.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

// Draws red rising from left to right and green from top to bottom, so scaling and encoding have
// real content to work on. The caller owns the result, which is released with g_object_unref.
Pixbuf gradient(int w, int h, bool alpha = false) {
  Pixbuf pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h), g_object_unref);
  // Rows may be padded, so a pixel is found through the rowstride and not through w * n.
  const int n = gdk_pixbuf_get_n_channels(pb.get()), stride = gdk_pixbuf_get_rowstride(pb.get());
  guchar* px = gdk_pixbuf_get_pixels(pb.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      guchar* p = px + y * stride + x * n;
      // x stays below w, so the value stays below 255: for w = 1280 the last column gives 1279 *
      // 255 / 1280 = 254.
      p[0] = static_cast<guchar>(x * 255 / w);
      p[1] = static_cast<guchar>(y * 255 / h);
      p[2] = 128;
      if (alpha) p[3] = 200;
    }
  return pb;
}

void save(const Pixbuf& pb, const fs::path& path, const char* type) {
  GError* err = nullptr;
  // A fatal assertion needs a function returning void, and it leaves this helper only; the calling
  // test goes on after a failed save.
  ASSERT_TRUE(gdk_pixbuf_save(pb.get(), path.c_str(), type, &err, nullptr)) << (err ? err->message : "");
}

// A JPEG of exactly `total` bytes: comment segments after the start marker pad it.
std::string paddedJpeg(const Pixbuf& pb, std::size_t total) {
  std::string jpeg = encodeJpegBytes(pb.get(), 80);
  // The sizes are unsigned, so a target below the encoded size would wrap in the subtraction that
  // follows. The 8 bytes keep room for at least one segment header.
  EXPECT_LT(jpeg.size() + 8, total);
  std::string pad;
  std::size_t extra = total - jpeg.size();
  while (extra > 0) {
    // A segment is at most 65537 bytes: two for the marker and 65535, the largest value of the
    // 16-bit length field.
    std::size_t seg = std::min<std::size_t>(extra, 65537);
    // A rest of one to three bytes could not hold marker and length. With extra = 65539 a full
    // segment would leave 2; shortened to 65533 it leaves 6, which becomes a last segment with two
    // bytes of padding.
    if (extra - seg > 0 && extra - seg < 4) seg -= 4;  // leave room for one more header
    // The length field counts its own two bytes but not the marker, and is written high byte
    // first. A segment of 6 bytes stores 4.
    const std::size_t len = seg - 2;
    pad += std::string("\xFF\xFE", 2);
    pad += static_cast<char>(len >> 8);
    pad += static_cast<char>(len & 0xFF);
    pad += std::string(seg - 4, 'p');
    extra -= seg;
  }
  // The first two bytes are the start marker, which must stay in front; the padding goes between
  // it and the rest of the encoded picture.
  return jpeg.substr(0, 2) + pad + jpeg.substr(2);
}

// Returns null when the file cannot be decoded, so callers check the pointer before using it. The
// error is freed here and its text is dropped.
Pixbuf decode(const fs::path& p) {
  GError* err = nullptr;
  Pixbuf pb(gdk_pixbuf_new_from_file(p.c_str(), &err), g_object_unref);
  if (err) g_error_free(err);
  return pb;
}

// Gives each test its own temporary folder, with the private root in a subfolder, so inputs and
// prepared files stay apart. The root is process-wide state and is reset in TearDown, while dir_
// still exists.
class E2eImagePrepareTest : public ::testing::Test {
 protected:
  void SetUp() override { E2ePrivateFiles::setRootForTesting(dir_.path() / "private"); }
  void TearDown() override { E2ePrivateFiles::setRootForTesting({}); }
  std::string prepare(const fs::path& p, bool preserve = false) {
    return platform::blockOn(prepareImagePathForE2eUpload(p.string(), preserve));
  }
  // The prepared file is a new JPEG in the private folder with the given size and quality.
  void expectJpeg(const std::string& out, const fs::path& in, int w, int h, int quality) {
    ASSERT_NE(out, in.string());
    EXPECT_EQ(fs::path(out).parent_path(), E2ePrivateFiles::dir());
    // rfind with position 0 looks at the start of the name alone, which makes this a prefix test.
    EXPECT_EQ(fs::path(out).filename().string().rfind("vnx_e2e_", 0), 0u);
    EXPECT_EQ(fs::path(out).extension(), ".jpg");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto pb = decode(out);
    ASSERT_TRUE(pb);
    EXPECT_EQ(gdk_pixbuf_get_width(pb.get()), w);
    EXPECT_EQ(gdk_pixbuf_get_height(pb.get()), h);
    // The same pixels encoded at that quality give the same bytes.
    auto source = decode(in);
    // The source goes through the same scaling as the code under test. An unchanged width gets a
    // limit of 100000, too large to shrink these pictures; otherwise the long edge is cut to 1280,
    // so 2560 x 1920 becomes 1280 x 960.
    Pixbuf scaled(resizeImageToMaxLongEdge(source.get(), w == gdk_pixbuf_get_width(source.get()) ? 100000 : 1280),
                  g_object_unref);
    // Size checks cannot tell quality 85 from 92, but the encoded bytes can. This relies on the
    // encoder giving equal output for equal pixels.
    EXPECT_EQ(testsupport::readFile(out), encodeJpegBytes(scaled.get(), quality)) << "quality " << quality;
  }
  testsupport::TempDir dir_;
};

TEST_F(E2eImagePrepareTest, ASmallJpegGoesOutUntouchedAndOneByteTooLargeIsReencodedAt85) {
  auto pb = gradient(1280, 960);
  const fs::path small = dir_.path() / "photo.jpg";
  // Both files hold the same 1280 x 960 picture and differ in padding alone, so the file size
  // decides the outcome: 900000 bytes are kept, while 921601, which is 900 * 1024 + 1, are
  // re-encoded without scaling.
  testsupport::writeFile(small, paddedJpeg(pb, 900000));
  ASSERT_EQ(fs::file_size(small), 900000u);
  EXPECT_EQ(prepare(small), small.string());

  const fs::path large = dir_.path() / "large.jpg";
  testsupport::writeFile(large, paddedJpeg(pb, 921601));
  ASSERT_EQ(fs::file_size(large), 921601u);
  expectJpeg(prepare(large), large, 1280, 960, 85);
}

TEST_F(E2eImagePrepareTest, ASmallPhotoLeavesWithoutItsPositionExceptAsTheHqOriginal) {
  const fs::path photo = dir_.path() / "photo.jpg";
  const std::string original = testsupport::cameraJpeg(64, 48, 6, true);
  testsupport::writeFile(photo, original);
  const std::string out = prepare(photo);
  ASSERT_NE(out, photo.string());
  EXPECT_EQ(fs::path(out).parent_path(), E2ePrivateFiles::dir());
  EXPECT_EQ(fs::path(out).filename().string().rfind("vnx_e2e_", 0), 0u);
  const std::string sent = testsupport::readFile(out);
  EXPECT_EQ(sent.find("\xFF\xD8"), 0u);
  EXPECT_LT(sent.size(), original.size());
  // The scan starts at the FF DA marker. Equal bytes from there to the end show that the metadata
  // was cut out without encoding the picture again, so no quality was lost.
  EXPECT_EQ(sent.substr(sent.find("\xFF\xDA")), original.substr(original.find("\xFF\xDA"))) << "the same picture data";
  // Still upright on the receiver's side: the orientation tag stayed.
  auto pb = decode(out);
  ASSERT_TRUE(pb);
  // The stored pixels are 64 x 48. Applying the orientation tag turns them by a quarter, hence 48
  // x 64; if the tag had been removed along with the position, the size would stay 64 x 48.
  Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(pb.get()), g_object_unref);
  EXPECT_EQ(gdk_pixbuf_get_width(upright.get()), 48);
  EXPECT_EQ(gdk_pixbuf_get_height(upright.get()), 64);
  // The HQ original goes as it is, and a photo without a position is not copied.
  EXPECT_EQ(prepare(photo, /*preserve*/ true), photo.string());
  const fs::path plain = dir_.path() / "plain.jpg";
  testsupport::writeFile(plain, testsupport::cameraJpeg(64, 48, 6, false));
  EXPECT_EQ(prepare(plain), plain.string());
}

TEST_F(E2eImagePrepareTest, APngBecomesAJpegScaledAt85OrKeptAtFullSizeAt92) {
  const fs::path png = dir_.path() / "shot.png";
  save(gradient(2560, 1920, true), png, "png");
  // By default the long edge of 2560 is halved to 1280 and the quality is 85. With the resolution
  // preserved, the same file keeps its size and gets 92.
  expectJpeg(prepare(png), png, 1280, 960, 85);
  expectJpeg(prepare(png, /*preserveResolution*/ true), png, 2560, 1920, 92);
}

TEST_F(E2eImagePrepareTest, OnlyTheJpegExtensionsAreSentAsTheyAre) {
  // Both files get identical bytes, so the name alone makes the difference. The one called .dat is
  // re-encoded at its full size with quality 92, although preserving was not asked for.
  const std::string bytes = encodeJpegBytes(gradient(64, 48).get(), 80);
  const fs::path named = dir_.path() / "picture.jpeg";
  const fs::path other = dir_.path() / "picture.dat";
  testsupport::writeFile(named, bytes);
  testsupport::writeFile(other, bytes);
  EXPECT_EQ(prepare(named), named.string());
  expectJpeg(prepare(other), other, 64, 48, 92);
}

TEST_F(E2eImagePrepareTest, WhatCannotBeDecodedComesBackAsItIsAndIsNotReadable) {
  const fs::path broken = dir_.path() / "broken.jpg";
  const fs::path empty = dir_.path() / "empty.png";
  const fs::path missing = dir_.path() / "missing.png";
  testsupport::writeFile(broken, "\xFF\xD8\xFF not really a picture");
  testsupport::writeFile(empty, "");
  // Covers a file with a JPEG start but no picture, one of zero length and one that does not
  // exist. Preparing hands back the input path instead of throwing, so a caller must use the probe
  // to learn that a file is unusable.
  for (const auto& p : {broken, empty, missing}) {
    EXPECT_EQ(prepare(p), p.string()) << p;
    EXPECT_FALSE(platform::blockOn(e2eImageFileIsReadable(p.string()))) << p;
    EXPECT_EQ(decodeE2eImageToJpegBytesNow(p.string()), std::nullopt) << p;
  }
  // The failed attempts must not leave half-made files behind.
  EXPECT_TRUE(fs::is_empty(E2ePrivateFiles::dir()));
  const fs::path png = dir_.path() / "ok.png";
  save(gradient(30, 20), png, "png");
  EXPECT_TRUE(platform::blockOn(e2eImageFileIsReadable(png.string())));
  const auto dims = probeE2eImageDimensionsNow(png.string());
  EXPECT_EQ(dims.width, 30);
  EXPECT_EQ(dims.height, 20);
  const auto jpeg = platform::blockOn(decodeE2eImageToJpegBytes(png.string()));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->substr(0, 3), "\xFF\xD8\xFF");
}

TEST(E2eImageRules, HeifSniffingNormalisingAndSoftwareDecode) {
  // The explicit length 4 is needed: the literal begins with a zero byte, and without the length
  // the string would end there and be empty.
  const std::string heic = std::string("\0\0\0\x18", 4) + "ftypheic";
  struct Sniff {
    std::string bytes;
    bool heif;
  };
  // Four size bytes, "ftyp" and a four-letter brand make 12 bytes, so the header cut to 11 is
  // refused. The brand is matched without regard to case, as MIF1 shows, and isom has the same box
  // layout but is no HEIF brand.
  for (const auto& c : std::vector<Sniff>{{heic, true},
                                          {std::string("\0\0\0\x18", 4) + "ftypMIF1", true},
                                          {std::string("\0\0\0\x18", 4) + "ftypavif", true},
                                          {std::string("\0\0\0\x18", 4) + "ftyphevc", true},
                                          {std::string("\0\0\0\x18", 4) + "ftypisom", false},
                                          {heic.substr(0, 11), false},
                                          {"\xFF\xD8\xFF\xE0 jpeg here", false}})
    EXPECT_EQ(looksLikeHeifContainerBytes(c.bytes), c.heif) << c.bytes;

  struct Norm {
    const char* path;
    std::string head;
    bool normalise;
  };
  const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01";
  // Name and content are judged separately, and either can ask for normalising: a.jpg with HEIC
  // bytes does, and so does a.png with JPEG bytes. A .jpg that really starts as a JPEG is left
  // alone.
  for (const auto& c : std::vector<Norm>{{"a.HEIC", jpeg, true},
                                         {"a.heif", jpeg, true},
                                         {"a.jpg", heic, true},
                                         {"a.png", jpeg, true},
                                         {"a.WebP", jpeg, true},
                                         {"a.gif", jpeg, true},
                                         {"a.bmp", jpeg, true},
                                         {"a.dat", "BM\x00\x00\x00\x00", true},
                                         {"a.jpg", jpeg, false},
                                         {"a.tiff", "II*\x00\x08\x00\x00\x00", false}})
    EXPECT_EQ(imagePathOrBytesNeedsE2eNormalize(c.path, c.head), c.normalise) << c.path;

  MediaInfo heifType;
  heifType.mimeType = "image/heif";
  // The MIME type settles this one, as the path has no extension. In the next case the type is not
  // set and the extension decides, in capitals too.
  EXPECT_TRUE(e2eImageNeedsSoftwareDecode(heifType, "/x/dec_abc"));
  EXPECT_TRUE(e2eImageNeedsSoftwareDecode(MediaInfo{}, "/x/IMG_1.HEIC"));
  MediaInfo jpegType;
  jpegType.mimeType = "image/jpeg";
  EXPECT_FALSE(e2eImageNeedsSoftwareDecode(jpegType, "/x/e2e_dec_abc.jpg"));
}

}  // namespace
}  // namespace vantrel
