/*
 * Turns an image file into a square PNG icon: decode, turn upright, crop the centre, scale,
 * encode. Every failure that is checked throws the same message.
 */
#include "application/core/web_apps/web_app_icon_prep.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <stdexcept>

namespace vantrel {

namespace {
struct Unref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;
}  // namespace

std::string prepareWebAppIconPng(const std::string& path) {
  Pixbuf decoded(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
  if (!decoded) throw std::runtime_error("Invalid icon image");
  // Done before measuring, because a quarter turn swaps width and height and the crop must follow
  // the upright picture.
  Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(decoded.get()));
  if (!upright) throw std::runtime_error("Invalid icon image");
  const int w = gdk_pixbuf_get_width(upright.get());
  const int h = gdk_pixbuf_get_height(upright.get());
  const int side = std::min(w, h);
  if (side <= 0) throw std::runtime_error("Invalid icon image");
  // Centres the crop: 300 by 200 gives side 200 at x 50, y 0. The sub-pixbuf shares the source's
  // pixels instead of copying them.
  Pixbuf square(gdk_pixbuf_new_subpixbuf(upright.get(), (w - side) / 2, (h - side) / 2, side, side));
  // Tiles is the box filter: each target pixel averages the source area it covers.
  Pixbuf scaled(gdk_pixbuf_scale_simple(square.get(), kWebAppIconSide, kWebAppIconSide, GDK_INTERP_TILES));
  if (!scaled) throw std::runtime_error("Invalid icon image");
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", nullptr, "compression", "9", nullptr))
    throw std::runtime_error("Invalid icon image");
  // The size is passed because PNG data contains zero bytes, at which a plain C string would end.
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

}  // namespace vantrel
