#include "application/widgets/kit/png_surface.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pb) {
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  gdk_cairo_set_source_pixbuf(cr, pb, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

}  // namespace

// Through the one decoder too, so a PNG's header is read before its pixels are.
cairo_surface_t* imageSurfaceFromPng(const std::string& png) {
  GdkPixbuf* pb = platform::image::decodeBytes(png.data(), png.size(), -1, -1, nullptr, "png");
  if (!pb) return nullptr;
  cairo_surface_t* s = surfaceFromPixbuf(pb);
  g_object_unref(pb);
  return s;
}

cairo_surface_t* decodeImageSurface(const std::string& bytes, const std::string& path, int width, int height) {
  GError* error = nullptr;
  GdkPixbuf* pb = nullptr;
  const int w = width > 0 ? width : -1, h = height > 0 ? height : -1;
  if (!path.empty()) {
    pb = platform::image::decodeFile(path.c_str(), w, h, &error);
  } else {
    pb = platform::image::decodeBytes(bytes.data(), bytes.size(), w, h, &error);
  }
  if (error) g_error_free(error);
  if (!pb) return nullptr;
  // Pictures smaller than the ask keep their own size (never upscaled on decode).
  GdkPixbuf* oriented = gdk_pixbuf_apply_embedded_orientation(pb);
  g_object_unref(pb);
  cairo_surface_t* s = surfaceFromPixbuf(oriented);
  g_object_unref(oriented);
  return s;
}

}  // namespace vantrel
