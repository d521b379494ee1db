/*
 * Decodes pictures into upright pixbufs, reduces them for the screen and writes edited ones as
 * JPEG. loadShownPicture builds on decodeUprightImage and keeps the full size beside the reduced
 * pixels, while writeEditorJpeg is the way out. A failed decode is returned as null or a width of
 * 0, whereas a failed encode throws.
 */
#include "application/widgets/capture_editors/editor_image_io.h"

#include <algorithm>
#include <stdexcept>

#include "application/core/upload/upload_image_prepare.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/camera/capture_files.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

PixbufPtr decodeUprightImage(const std::string& path, int maxSide) {
  GdkPixbuf* decoded = platform::image::decodeFile(path, -1, -1, nullptr);
  if (!decoded) return nullptr;
  auto upright = adoptPixbuf(gdk_pixbuf_apply_embedded_orientation(decoded));
  // The orientation call returns its own reference, so the decoded one is released here even if
  // that call failed.
  g_object_unref(decoded);
  if (!upright) return nullptr;
  const int w = gdk_pixbuf_get_width(upright.get()), h = gdk_pixbuf_get_height(upright.get());
  // Only ever scaled down.
  if (maxSide > 0 && std::max(w, h) > maxSide) {
    // 4000x3000 with a maxSide of 2000 gives 0.5 and 2000x1500. The minimum of 1 keeps a very thin
    // picture from being cut to a side of 0, which cannot be scaled to.
    const double k = static_cast<double>(maxSide) / std::max(w, h);
    upright = adoptPixbuf(gdk_pixbuf_scale_simple(upright.get(), std::max(1, static_cast<int>(w * k)),
                                                  std::max(1, static_cast<int>(h * k)), GDK_INTERP_BILINEAR));
  }
  return upright;
}

ShownPicture loadShownPicture(const std::string& path, int maxShown) {
  ShownPicture out;
  auto full = decodeUprightImage(path);
  if (!full) return out;
  out.width = gdk_pixbuf_get_width(full.get());
  out.height = gdk_pixbuf_get_height(full.get());
  const int side = std::max(out.width, out.height);
  if (maxShown > 0 && side > maxShown) {
    const double k = static_cast<double>(maxShown) / side;
    out.shown = adoptPixbuf(gdk_pixbuf_scale_simple(full.get(), std::max(1, static_cast<int>(out.width * k)),
                                                    std::max(1, static_cast<int>(out.height * k)), GDK_INTERP_BILINEAR));
  } else {
    // Small enough already: shown shares the decoded pixbuf instead of copying it.
    out.shown = full;
  }
  out.path = path;
  return out;
}

std::string writeEditorJpeg(GdkPixbuf* image, int quality, const std::string& prefix) {
  const std::string jpeg = image ? encodeJpegBytes(image, quality) : std::string();
  // A null image ends here too, before a file name is made or anything is written.
  if (jpeg.empty()) throw std::runtime_error("could not encode the picture");
  const auto out = cameraCaptureDir() / cameraCaptureFileName(prefix, "jpg");
  UploadPrivateFiles::writeExclusive(out, jpeg);
  return out.string();
}

}  // namespace vantrel
