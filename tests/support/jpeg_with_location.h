#pragma once
// Small JPEGs as a phone camera writes them: an EXIF block with an orientation and, when asked,
// a GPS position, and optionally an XMP packet that names the position too.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libexif/exif-content.h>
#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>
#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

inline std::string plainJpegBytes(int w, int h) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pb, 0x4488CCFF);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, "quality", "90", nullptr);
  g_object_unref(pb);
  std::string out(buf, len);
  g_free(buf);
  return out;
}

inline void addExifEntry(ExifData* d, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components,
                         const void* bytes, unsigned size) {
  ExifMem* mem = exif_mem_new_default();
  ExifEntry* e = exif_entry_new_mem(mem);
  e->tag = tag;
  e->format = format;
  e->components = components;
  e->size = size;
  e->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
  std::memcpy(e->data, bytes, size);
  exif_content_add_entry(d->ifd[ifd], e);
  exif_entry_unref(e);
  exif_mem_unref(mem);
}

// The APP1 body ("Exif\0\0" and the TIFF data): orientation `orientation`, and a latitude of
// 52° 30' N with `gps`.
inline std::string exifBlock(int orientation, bool gps) {
  ExifData* d = exif_data_new();
  exif_data_set_byte_order(d, EXIF_BYTE_ORDER_INTEL);
  unsigned char o[2];
  exif_set_short(o, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
  addExifEntry(d, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1, o, 2);
  addExifEntry(d, EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, 6, "Phone", 6);
  if (gps) {
    addExifEntry(d, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2, "N", 2);
    unsigned char lat[24];
    const ExifRational parts[3] = {{52, 1}, {30, 1}, {0, 1}};
    for (int i = 0; i < 3; ++i) exif_set_rational(lat + 8 * i, EXIF_BYTE_ORDER_INTEL, parts[i]);
    addExifEntry(d, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3, lat, 24);
  }
  unsigned char* buf = nullptr;
  unsigned int len = 0;
  exif_data_save_data(d, &buf, &len);
  std::string out(reinterpret_cast<const char*>(buf), len);
  std::free(buf);
  exif_data_unref(d);
  return out;
}

inline std::string app1(const std::string& body) {
  const std::size_t n = body.size() + 2;
  return std::string("\xFF\xE1", 2) + static_cast<char>(n >> 8) + static_cast<char>(n & 0xFF) + body;
}

inline std::string xmpWithPosition() {
  return std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description exif:GPSLatitude=\"52,30.0N\" "
         "exif:GPSLongitude=\"13,24.0E\"/></rdf:RDF></x:xmpmeta>";
}

// A w × h JPEG whose EXIF block holds `orientation` and, with `gps`, a position; with `xmp` an
// XMP packet names the position as well.
inline std::string cameraJpeg(int w, int h, int orientation, bool gps, bool xmp = false) {
  const std::string plain = plainJpegBytes(w, h);
  std::string segments = app1(exifBlock(orientation, gps));
  if (xmp) segments += app1(xmpWithPosition());
  return plain.substr(0, 2) + segments + plain.substr(2);
}

}  // namespace testsupport
