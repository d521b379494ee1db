// Photos prepared for upload leave without where they were taken: a small JPEG that is sent as
// it is loses its GPS tags and any XMP position, keeps its orientation, other tags and image data
// byte for byte; a JPEG without a position is sent untouched.
#include "application/core/upload/upload_image_location.h"

#include <gtest/gtest.h>
#include <libexif/exif-content.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <filesystem>
#include <memory>

#include "application/core/upload/upload_image_prepare.h"
#include "application/core/upload/upload_private_files.h"
#include "support/jpeg_with_location.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Checks the removal of positions at two levels. The first test hands in-memory JPEGs to
// stripJpegLocation and compares the verdict, the tags libexif reads back and the bytes from the
// scan marker on. The second writes photos to a temporary folder, runs prepareImageForUploadNow
// and inspects the file it names. Its fixture points the private upload root into that folder
// before the call and resets it afterwards.
struct Tags {
  bool found = false;
  int orientation = 0;
  int gpsEntries = 0;
  std::string make;
};
// Without any entry in IFD 0 the defaults come back with found false, so a lost tag block can't
// pass as zero GPS entries.
Tags tagsOf(const std::string& jpeg) {
  Tags t;
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> d(
      exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned>(jpeg.size())),
      &exif_data_unref);
  if (!d || d->ifd[EXIF_IFD_0]->count == 0) return t;
  t.found = true;
  if (ExifEntry* e = exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
    t.orientation = exif_get_short(e->data, exif_data_get_byte_order(d.get()));
  // The size of an EXIF text counts its closing NUL, so "Phone" has size 6 and 5 characters are
  // kept. The check for 0 stops the unsigned size from wrapping.
  if (ExifEntry* e = exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_MAKE))
    t.make.assign(reinterpret_cast<const char*>(e->data), e->size > 0 ? e->size - 1 : 0);
  t.gpsEntries = static_cast<int>(d->ifd[EXIF_IFD_GPS]->count);
  return t;
}

// From the start-of-scan marker on: the compressed picture.
std::string scanOf(const std::string& jpeg) { return jpeg.substr(jpeg.find("\xFF\xDA")); }

TEST(JpegLocation, OnlyThePositionGoes) {
  const std::string withGps = testsupport::cameraJpeg(64, 48, 6, true);
  ASSERT_EQ(tagsOf(withGps).gpsEntries, 2) << "the fixture carries a position";
  const std::string withXmp = testsupport::cameraJpeg(64, 48, 6, true, true);
  const std::string noGps = testsupport::cameraJpeg(64, 48, 6, false);
  // The last row keeps 40 bytes of a good photo, so a segment claims more than is there; that must
  // be reported as unreadable, not as free of a position.
  struct Case {
    const char* what;
    std::string in;
    JpegLocationStrip::Kind kind;
  } cases[] = {
      {"position in EXIF", withGps, JpegLocationStrip::stripped},
      {"position in EXIF and XMP", withXmp, JpegLocationStrip::stripped},
      {"orientation only", noGps, JpegLocationStrip::none},
      {"no tags at all", testsupport::plainJpegBytes(64, 48), JpegLocationStrip::none},
      {"not a JPEG", std::string("\x89PNG\r\n\x1a\n0000", 12), JpegLocationStrip::none},
      {"a segment running past the end", withGps.substr(0, 40), JpegLocationStrip::unreadable},
  };
  for (const auto& c : cases) {
    const JpegLocationStrip r = stripJpegLocation(c.in);
    EXPECT_EQ(r.kind, c.kind) << c.what;
    if (r.kind != JpegLocationStrip::stripped) continue;
    const Tags t = tagsOf(r.bytes);
    EXPECT_TRUE(t.found) << c.what;
    EXPECT_EQ(t.gpsEntries, 0) << c.what;
    EXPECT_EQ(t.orientation, 6) << c.what;
    EXPECT_EQ(t.make, "Phone") << c.what;
    // libexif doesn't read XMP, so this plain byte search is what would notice a position left in
    // that text.
    EXPECT_EQ(r.bytes.find("GPSLatitude"), std::string::npos) << c.what;
    EXPECT_EQ(scanOf(r.bytes), scanOf(c.in)) << c.what;
  }
}

class UploadImageLocationTest : public ::testing::Test {
 protected:
  void SetUp() override { UploadPrivateFiles::setRootForTesting(dir_.path() / "private"); }
  // dir_ is destroyed after TearDown, so the root stops pointing into the folder before it is
  // removed.
  void TearDown() override { UploadPrivateFiles::setRootForTesting({}); }
  testsupport::TempDir dir_;
};

TEST_F(UploadImageLocationTest, ASmallPhotoIsSentWithoutItsPositionButUpright) {
  const fs::path photo = dir_.path() / "IMG_0001.JPG";
  testsupport::writeFile(photo, testsupport::cameraJpeg(64, 48, 6, true));
  const std::string out = prepareImageForUploadNow({.path = photo.string()});
  ASSERT_NE(out, photo.string());
  EXPECT_EQ(fs::path(out).parent_path(), UploadPrivateFiles::dir());
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(fs::path(out).filename().string().rfind("vnx_upload_", 0), 0u);
  const std::string sent = testsupport::readFile(out);
  EXPECT_EQ(tagsOf(sent).gpsEntries, 0);
  EXPECT_EQ(tagsOf(sent).orientation, 6);
  // The receiver's decoder turns it upright as before.
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(out.c_str(), nullptr);
  ASSERT_NE(pb, nullptr);
  // Orientation 6 means a quarter turn, so the stored 64x48 comes out as 48x64. The call returns a
  // reference of its own, hence two unrefs.
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pb);
  EXPECT_EQ(gdk_pixbuf_get_width(upright), 48);
  EXPECT_EQ(gdk_pixbuf_get_height(upright), 64);
  g_object_unref(upright);
  g_object_unref(pb);
  EXPECT_EQ(tagsOf(testsupport::readFile(photo)).gpsEntries, 2) << "the user's own file is never changed";

  // With no position to remove the original path comes back, so no private copy is made.
  const fs::path plain = dir_.path() / "plain.jpg";
  testsupport::writeFile(plain, testsupport::cameraJpeg(64, 48, 6, false));
  EXPECT_EQ(prepareImageForUploadNow({.path = plain.string()}), plain.string());
}

}  // namespace
}  // namespace vantrel
