#include "application/screens/media_viewer/gallery_picture_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "application/core/chat/bubbles/media_layout.h"
#include "platform/image/pixbuf_decode.h"

namespace vantrel {

namespace gallery_picture_decode {

GalleryPixbuf uprightOf(GdkPixbuf* raw) {
  if (!raw) return {};
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(raw);
  g_object_unref(raw);
  if (!upright) return {};
  return GalleryPixbuf(upright, g_object_unref);
}

// The fitted rectangle of a w x h picture in the page, in device pixels.
std::pair<int, int> drawnSize(double w, double h, const GalleryPageFit& page) {
  const auto [fw, fh] = fitMediaContainSize(page.width, page.height, w / h);
  const int scale = std::max(1, page.deviceScale);
  return {static_cast<int>(std::lround(fw * scale)), static_cast<int>(std::lround(fh * scale))};
}

}  // namespace gallery_picture_decode

GalleryPixbuf decodeGalleryPicture(const std::string& path, int width) {
  int w = 0, h = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &w, &h) || w <= 0) return {};
  return gallery_picture_decode::uprightOf(platform::image::decodeFile(path, std::min(w, width), -1, nullptr));
}

GalleryFirstLook galleryFirstLook(const std::string& path, const GalleryPageFit& page) {
  using namespace gallery_picture_decode;
  GalleryFirstLook out;
  int w = 0, h = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &w, &h);
  if (!format || w <= 0 || h <= 0) return out;
  const int width = std::min(w, page.decodeWidth);
  gchar* name = gdk_pixbuf_format_get_name(format);
  const bool jpeg = name && std::strcmp(name, "jpeg") == 0;
  g_free(name);
  if (jpeg && page.width > 1 && page.height > 1) {
    // Worth a second decode only where libjpeg scales by half or more and the zoom picture is
    // larger than what is drawn; other formats decode whole whatever the size asked.
    const auto [dw, dh] = drawnSize(w, h, page);
    if (dw > 0 && dh > 0 && w >= 2 * dw && h >= 2 * dh && width > dw) {
      GalleryPixbuf shown = uprightOf(platform::image::decodeFile(path, dw, dh, nullptr));
      if (!shown) return out;
      const int sw = gdk_pixbuf_get_width(shown.get()), sh = gdk_pixbuf_get_height(shown.get());
      const auto [uw, uh] = drawnSize(sw, sh, page);
      if (std::abs(sw - uw) <= 1 && std::abs(sh - uh) <= 1) {
        out.surfaces.fitted = galleryPictureSurface(shown.get());
        const int scale = std::max(1, page.deviceScale);
        cairo_surface_set_device_scale(out.surfaces.fitted->cobj(), scale, scale);
      } else {
        // Turned upright by its EXIF orientation: the box was the other way round.
        out.surfaces.fitted = galleryPictureSurfaces(shown.get(), page.width, page.height, page.deviceScale).fitted;
      }
      out.needsZoomPicture = bool(out.surfaces.fitted);
      return out;
    }
  }
  out.picture = uprightOf(platform::image::decodeFile(path, width, -1, nullptr));
  if (out.picture) out.surfaces = galleryPictureSurfaces(out.picture.get(), page.width, page.height, page.deviceScale);
  return out;
}

GalleryZoomPicture galleryZoomPicture(const std::string& path, int decodeWidth) {
  GalleryZoomPicture out;
  out.picture = decodeGalleryPicture(path, decodeWidth);
  if (out.picture) out.full = galleryPictureSurface(out.picture.get());
  return out;
}

}  // namespace vantrel
