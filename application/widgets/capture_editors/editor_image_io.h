#pragma once
// Image work of the editors, for workers: decoding with the EXIF orientation applied (so what
// is shown, laid out and exported is the same upright picture) and writing results as JPEG into
// the camera's private folder with exclusive creation.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

namespace vantrel {

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const {
    if (p) g_object_unref(p);
  }
};
using PixbufPtr = std::shared_ptr<GdkPixbuf>;
inline PixbufPtr adoptPixbuf(GdkPixbuf* p) { return PixbufPtr(p, PixbufUnref{}); }

// The picture upright, fitted within maxSide x maxSide when maxSide > 0; null when it does not
// decode.
PixbufPtr decodeUprightImage(const std::string& path, int maxSide = -1);
// The upright picture's full size and a copy of at most maxShown px a side to draw on screen;
// no width when it does not decode.
struct ShownPicture {
  PixbufPtr shown;
  int width = 0, height = 0;
  std::string path;
};
ShownPicture loadShownPicture(const std::string& path, int maxShown = 2048);

// `image` as JPEG at `quality` in a new file "<prefix><ms>.jpg" of the private folder; throws when
// encoding or writing fails (then nothing is left behind).
std::string writeEditorJpeg(GdkPixbuf* image, int quality, const std::string& prefix);

}  // namespace vantrel
