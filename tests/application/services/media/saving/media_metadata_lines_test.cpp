// The detail lines of the media menu: their texts, the EXIF of a real JPEG, and the fallback.
#include "application/services/media/saving/media_metadata_lines.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>

#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

// Checks the wording of each detail line from plain values, then the same lines read from a JPEG
// on disk, and last the lines made from the message's own media info. The setters each add one
// EXIF entry to a libexif structure, and jpegWithExif serialises it and splices it into a picture
// encoded by gdk-pixbuf. The numeric setters write in the structure's byte order, so that has to
// be chosen before they run.
void setAscii(ExifData* d, ExifIfd ifd, ExifTag tag, const std::string& text) {
  ExifEntry* e = exif_entry_new();
  e->tag = tag;
  e->format = EXIF_FORMAT_ASCII;
  // An EXIF ASCII value counts its closing NUL, so "Canon" has 6 components.
  e->components = text.size() + 1;
  e->size = static_cast<unsigned>(text.size() + 1);
  // The entry takes over this buffer and libexif releases it with free, hence malloc and not new.
  e->data = static_cast<unsigned char*>(std::malloc(e->size));
  std::memcpy(e->data, text.c_str(), e->size);
  exif_content_add_entry(d->ifd[ifd], e);
  // The content holds its own reference after the add, so this drops only the local one.
  exif_entry_unref(e);
}

void setRational(ExifData* d, ExifTag tag, std::uint32_t num, std::uint32_t den) {
  ExifEntry* e = exif_entry_new();
  e->tag = tag;
  e->format = EXIF_FORMAT_RATIONAL;
  e->components = 1;
  // A rational is two 32-bit numbers; 28 over 10 stands for f/2.8.
  e->size = 8;
  e->data = static_cast<unsigned char*>(std::malloc(8));
  exif_set_rational(e->data, exif_data_get_byte_order(d), ExifRational{num, den});
  exif_content_add_entry(d->ifd[EXIF_IFD_EXIF], e);
  exif_entry_unref(e);
}

void setShort(ExifData* d, ExifIfd ifd, ExifTag tag, std::uint16_t v) {
  ExifEntry* e = exif_entry_new();
  e->tag = tag;
  e->format = EXIF_FORMAT_SHORT;
  e->components = 1;
  e->size = 2;
  e->data = static_cast<unsigned char*>(std::malloc(2));
  exif_set_short(e->data, exif_data_get_byte_order(d), v);
  exif_content_add_entry(d->ifd[ifd], e);
  exif_entry_unref(e);
}

// A small JPEG with an APP1 EXIF block: a camera whose model repeats its make, a date and an
// exposure, and pixel dimensions that differ from the picture's own.
std::string jpegWithExif() {
  // The real picture is 40 by 30, far from the 4000 by 3000 in its EXIF, so the probe's answer
  // shows which of the two it used.
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
  gdk_pixbuf_fill(p, 0x808080ff);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &len, "jpeg", nullptr, nullptr);
  std::string jpeg(buf, len);
  g_free(buf);
  g_object_unref(p);

  ExifData* d = exif_data_new();
  exif_data_set_byte_order(d, EXIF_BYTE_ORDER_INTEL);
  setAscii(d, EXIF_IFD_0, EXIF_TAG_MAKE, "Canon");
  setAscii(d, EXIF_IFD_0, EXIF_TAG_MODEL, "Canon EOS R6");
  setShort(d, EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, 4000);
  setShort(d, EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, 3000);
  setAscii(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:01 14:30:00");
  setRational(d, EXIF_TAG_FNUMBER, 28, 10);
  setRational(d, EXIF_TAG_EXPOSURE_TIME, 1, 250);
  setRational(d, EXIF_TAG_FOCAL_LENGTH, 43, 10);
  setShort(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 100);
  unsigned char* exif = nullptr;
  unsigned int exifLen = 0;
  exif_data_save_data(d, &exif, &exifLen);
  exif_data_unref(d);
  std::string app1 = "\xFF\xE1";
  // A JPEG segment length is big-endian whatever the EXIF byte order, and it counts its own two
  // bytes but not the marker. An EXIF block of 300 bytes gives 302, written as 01 2E.
  app1 += static_cast<char>(((exifLen + 2) >> 8) & 0xff);
  app1 += static_cast<char>((exifLen + 2) & 0xff);
  app1.append(reinterpret_cast<const char*>(exif), exifLen);
  std::free(exif);
  // The first two bytes are the start-of-image marker, which must stay in front; the EXIF segment
  // follows it directly, ahead of everything the encoder wrote.
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

TEST(MediaMetadataLines, Texts) {
  EXPECT_EQ(metadataDimensionText(1920, 1080, true), "1920 \u00D7 1080 \u00B7 Full HD");
  EXPECT_EQ(metadataDimensionText(1080, 1920, true), "1080 \u00D7 1920 \u00B7 Full HD");
  // The longer side does not decide: 1280 is there, but the shorter 700 makes it SD. Turning a
  // picture therefore keeps its label.
  EXPECT_EQ(metadataDimensionText(700, 1280, true), "700 \u00D7 1280 \u00B7 SD");
  EXPECT_EQ(metadataDimensionText(3840, 2160, true), "3840 \u00D7 2160 \u00B7 4K");
  EXPECT_EQ(metadataDimensionText(640, 0, false), std::nullopt);
  // Units step by 1024. The last value is 2621440 bytes, or 2.5 MB, and gigabytes get two
  // decimals.
  const std::pair<std::int64_t, const char*> sizes[] = {{1023, "1023 B"}, {1024, "1.0 KB"}, {1073741824, "1.00 GB"}, {5 * 1048576 / 2, "2.5 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(metadataSizeText(bytes), text) << bytes;
  EXPECT_EQ(metadataSizeText(0), std::nullopt);
  // 59.5 seconds round up to 60 and carry into the minute, so the text is never "0:60".
  EXPECT_EQ(metadataDurationText(59500), "1:00");
  EXPECT_EQ(metadataDurationText(3600000), "1:00:00");
  EXPECT_EQ(metadataDurationText(61000), "1:01");
  EXPECT_EQ(metadataCameraText("Apple", "iPhone 12"), "Apple iPhone 12");
  // The make is left out when the model already starts with it, in whatever case.
  EXPECT_EQ(metadataCameraText("NIKON", "nikon Z6"), "nikon Z6");
  EXPECT_EQ(metadataCameraText(std::nullopt, "X100"), "X100");
  // 43 over 10 is 4.3 mm and is shown without decimals.
  EXPECT_EQ(metadataExposureText({{{28, 10}}, {{1, 250}}, {{43, 10}}, 100}), "f/2.8 \u00B7 1/250s \u00B7 ISO 100 \u00B7 4mm");
  // From the 2 over 1 second exposure comes a decimal instead of a fraction, and ISO 0 is dropped
  // as unknown.
  EXPECT_EQ(metadataExposureText({{{11, 1}}, {{2, 1}}, std::nullopt, 0}), "f/11 \u00B7 2.0s");
  // A zero aperture is dropped too, and with no part left there is no line at all.
  EXPECT_EQ(metadataExposureText({{{0, 1}}, std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(metadataTakenText("2024:05:01 14:30:00", "en_US"), "May 1, 2024 2:30 PM");
  EXPECT_EQ(metadataTakenText("2024:05:01 09:05:00", "hu_HU"), "2024. máj. 1. 09:05");
  // A date that does not parse is shown as it came.
  EXPECT_EQ(metadataTakenText("sometime", "en"), "sometime");
}

TEST(MediaMetadataLines, ExifOfARealJpegAndTheFallback) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "photo.jpg";
  testsupport::writeFile(path, jpegWithExif());
  const ImageProbe probe = probeImageFile(path.string(), "en");
  // The size comes from the EXIF, not from the 40 by 30 pixels.
  EXPECT_EQ(probe.width, 4000);
  EXPECT_EQ(probe.height, 3000);
  EXPECT_EQ(probe.camera, "Canon EOS R6");
  EXPECT_EQ(probe.taken, "May 1, 2024 2:30 PM");
  EXPECT_EQ(probe.exposure, "f/2.8 \u00B7 1/250s \u00B7 ISO 100 \u00B7 4mm");

  // Not a picture (an encrypted blob, say): nothing.
  testsupport::writeFile(dir.path() / "blob", std::string(500, '\x42'));
  // A file that does not decode yields empty fields, not an exception.
  const ImageProbe none = probeImageFile((dir.path() / "blob").string(), "en");
  EXPECT_FALSE(none.width);
  EXPECT_FALSE(none.camera);

  MediaInfo video;
  video.url = "/api/media/file/v";
  video.width = 1920;
  video.height = 1080;
  video.size = 2048;
  video.durationMs = 59500;
  EXPECT_EQ(fallbackMetadataLines(true, video, "video"),
            (std::vector<MediaMetadataLine>{{"Felbontás", "1920 \u00D7 1080 \u00B7 Full HD", "zoom-fit-best", true},
                                            {"Fájlméret", "2.0 KB", "drive-harddisk", true},
                                            {"Hossz", "1:00", "timer", true}}));
  // The info still carries a size and a duration, but the kind "file" gets no lines.
  EXPECT_TRUE(platform::blockOn(buildMediaMetadataMenuLines(false, "en", video, nullptr, "file")).empty());
}

}  // namespace
}  // namespace vantrel
