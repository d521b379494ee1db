/*
 * Decodes a file upright, changes its pixels and writes the result as a new JPEG, leaving the
 * input file as it was. A failed decode is reported through an empty result.
 */
#include "application/screens/capture/editors/image_crop_work.h"

namespace vantrel {

ShownPicture turnEditorImage(const std::string& path, EditorImageTurn turn) {
  auto full = decodeUprightImage(path);
  if (!full) return ShownPicture{};
  PixbufPtr turned;
  if (turn == EditorImageTurn::rotate90)
    turned = adoptPixbuf(gdk_pixbuf_rotate_simple(full.get(), GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE));
  else
    turned = adoptPixbuf(gdk_pixbuf_flip(full.get(), turn == EditorImageTurn::flipHorizontal));
  const std::string out = writeEditorJpeg(turned.get(), 92, "xfm_");
  // The new working file is read back as the next step will read it.
  ShownPicture loaded = loadShownPicture(out);
  loaded.path = out;
  return loaded;
}

std::optional<std::string> cutEditorImage(const std::string& path, const CropRect& crop) {
  auto full = decodeUprightImage(path);
  if (!full) return std::nullopt;
  const auto px = cropPixels(crop, gdk_pixbuf_get_width(full.get()), gdk_pixbuf_get_height(full.get()));
  // A sub-pixbuf shares its pixels with the full picture and copies nothing, and px must lie
  // inside that picture, which cropPixels ensures.
  auto cut = adoptPixbuf(gdk_pixbuf_new_subpixbuf(full.get(), px.x, px.y, px.width, px.height));
  return writeEditorJpeg(cut.get(), 90, "crop_");
}

}  // namespace vantrel
