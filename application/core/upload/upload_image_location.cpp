#include "application/core/upload/upload_image_location.h"

#include <libexif/exif-content.h>
#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace vantrel {

namespace {

constexpr std::string_view kExifHeader{"Exif\0\0", 6};
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};

std::uint8_t byteAt(std::string_view b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }

struct ExifResult {
  bool hadLocation = false;
  bool failed = false;
  std::string body;  // with its "Exif\0\0" header
};

// The EXIF block (APP1 body) without its GPS directory. libexif is told to keep what it reads
// as it is: no tags added or dropped for the sake of the standard.
ExifResult exifWithoutLocation(std::string_view body) {
  ExifResult r;
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new(), &exif_data_unref);
  if (!data) {
    r.failed = true;
    return r;
  }
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(body.data()),
                      static_cast<unsigned>(body.size()));
  ExifContent* gps = data->ifd[EXIF_IFD_GPS];
  if (!gps || gps->count == 0) {
    // A block libexif read nothing from may still hold a position: it must not go out unread.
    bool any = false;
    for (int i = 0; i < EXIF_IFD_COUNT; ++i) any = any || (data->ifd[i] && data->ifd[i]->count > 0);
    r.failed = !any && body.size() > kExifHeader.size() + 8;
    return r;
  }
  r.hadLocation = true;
  while (gps->count > 0) exif_content_remove_entry(gps, gps->entries[0]);
  unsigned char* out = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data.get(), &out, &size);
  if (!out || size < kExifHeader.size()) {
    std::free(out);
    r.failed = true;
    return r;
  }
  r.body.assign(reinterpret_cast<const char*>(out), size);
  std::free(out);
  if (r.body.compare(0, kExifHeader.size(), kExifHeader) != 0) r.body.insert(0, kExifHeader);
  return r;
}

bool xmpNamesLocation(std::string_view body) {
  return body.find("GPSLatitude") != std::string_view::npos || body.find("GPSLongitude") != std::string_view::npos;
}

}  // namespace

JpegLocationStrip stripJpegLocation(std::string_view in) {
  JpegLocationStrip result;
  if (in.size() < 4 || byteAt(in, 0) != 0xFF || byteAt(in, 1) != 0xD8) return result;
  std::string out(in.substr(0, 2));
  bool changed = false;
  auto unreadable = [] { return JpegLocationStrip{JpegLocationStrip::unreadable, {}}; };
  std::size_t pos = 2;
  while (true) {
    if (pos + 2 > in.size() || byteAt(in, pos) != 0xFF) return unreadable();
    const std::uint8_t marker = byteAt(in, pos + 1);
    if (marker == 0xFF) {  // fill byte
      out += in[pos];
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      out.append(in.substr(pos, 2));
      pos += 2;
      if (marker == 0xD9) break;
      continue;
    }
    if (pos + 4 > in.size()) return unreadable();
    const std::size_t length = (static_cast<std::size_t>(byteAt(in, pos + 2)) << 8) | byteAt(in, pos + 3);
    if (length < 2 || pos + 2 + length > in.size()) return unreadable();
    const std::string_view segment = in.substr(pos, 2 + length);
    const std::string_view body = segment.substr(4);
    if (marker == 0xDA) {  // start of scan: the rest is image data and trailing markers, kept as is
      out.append(in.substr(pos));
      break;
    }
    pos += segment.size();
    if (marker == 0xE1 && body.substr(0, kExifHeader.size()) == kExifHeader) {
      ExifResult exif = exifWithoutLocation(body);
      if (exif.failed || exif.body.size() + 2 > 0xFFFF) return unreadable();
      if (exif.hadLocation) {
        const std::size_t n = exif.body.size() + 2;
        out += static_cast<char>(0xFF);
        out += static_cast<char>(0xE1);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
        out += exif.body;
        changed = true;
        continue;
      }
    } else if (marker == 0xE1 && body.substr(0, kXmpHeader.size()) == kXmpHeader && xmpNamesLocation(body)) {
      changed = true;  // dropped whole: the EXIF block still carries the orientation
      continue;
    }
    out.append(segment);
  }
  if (!changed) return result;
  return {JpegLocationStrip::stripped, std::move(out)};
}

}  // namespace vantrel
