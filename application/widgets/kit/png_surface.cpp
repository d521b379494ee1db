#include "application/widgets/kit/png_surface.h"

#include <cstddef>
#include <cstring>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

namespace vantrel {

cairo_surface_t* imageSurfaceFromPng(const std::string& png) {
  struct Reader {
    const std::string* data;
    std::size_t at = 0;
  } reader{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (length > r->data->size() - r->at) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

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

cairo_surface_t* decodeImageSurface(const std::string& bytes, const std::string& path, int width, int height) {
  GError* error = nullptr;
  GdkPixbuf* pb = nullptr;
  const int w = width > 0 ? width : -1, h = height > 0 ? height : -1;
  if (!path.empty()) {
    pb = gdk_pixbuf_new_from_file_at_scale(path.c_str(), w, h, TRUE, &error);
  } else {
    GInputStream* in = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    pb = gdk_pixbuf_new_from_stream_at_scale(in, w, h, TRUE, nullptr, &error);
    g_object_unref(in);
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
