#pragma once
// How a gallery picture becomes pixels on a worker. The page holds the picture at the gallery's
// decode width (for zoom), but a camera JPEG is far larger than the page: libjpeg can scale by
// 1/2..1/8 while decoding, so the picture first decodes straight to the size it is drawn, which
// shows it sharp in a fraction of the time, and the zoom picture follows.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "application/screens/media_viewer/gallery_image_page.h"

namespace vantrel {

using GalleryPixbuf = std::shared_ptr<GdkPixbuf>;

// Upright, `width` wide at most (never wider than the picture); none when it does not decode.
GalleryPixbuf decodeGalleryPicture(const std::string& path, int width);

// The page a picture is made ready for: its size (logical pixels), the device scale and the
// decode width of the picture it holds.
struct GalleryPageFit {
  double width = 0, height = 0;
  int deviceScale = 1;
  int decodeWidth = 0;
};

// The first look at a picture: `fitted` alone when it decoded straight to its drawn size (the
// zoom picture is then still to come: `needsZoomPicture`); otherwise the picture at the decode
// width with both surfaces, as galleryPictureSurfaces makes them, and nothing follows.
struct GalleryFirstLook {
  GalleryPixbuf picture;
  GalleryPictureSurfaces surfaces;
  bool needsZoomPicture = false;
  bool decoded() const { return picture || surfaces.fitted; }
};
GalleryFirstLook galleryFirstLook(const std::string& path, const GalleryPageFit& page);

// The zoom picture after a first look of its drawn size: the picture at the decode width and its
// full surface (the first look's fitted copy stays).
struct GalleryZoomPicture {
  GalleryPixbuf picture;
  Cairo::RefPtr<Cairo::ImageSurface> full;
};
GalleryZoomPicture galleryZoomPicture(const std::string& path, int decodeWidth);

}  // namespace vantrel
