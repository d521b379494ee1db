#pragma once
// Where a photo was taken must not leave the device with a picture the app prepared: a JPEG that
// is otherwise sent as it is gets its GPS tags removed (orientation and every other tag kept);
// re-encoded pictures carry no tags at all. Only the HQ original goes out untouched.
#include <string>
#include <string_view>

namespace vantrel {

struct JpegLocationStrip {
  enum Kind {
    none,        // not a JPEG, or a JPEG without location tags: send it as it is
    stripped,    // `bytes` is the same JPEG without them
    unreadable,  // a JPEG whose segments or EXIF block do not parse: re-encode it instead
  } kind = none;
  std::string bytes;
};

// Drops the GPS directory of the EXIF block and any XMP packet that names a GPS position; the
// compressed image data is copied byte for byte.
JpegLocationStrip stripJpegLocation(std::string_view jpeg);

}  // namespace vantrel
