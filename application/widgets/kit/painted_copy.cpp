/*
 * Decides whether a drawing can be replayed from a pixel copy, and creates the surface for that
 * copy.
 */
#include "application/widgets/kit/painted_copy.h"

#include <cmath>

namespace vantrel {

double wholePixelScale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
  // The origin must fall on whole device pixels: an offset of 10.5 passes at scale 2, where it is
  // 21, but fails at scale 1.
  const bool aligned = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && sx == sy && sx >= 1 &&
                       std::floor(m.x0 * sx) == m.x0 * sx && std::floor(m.y0 * sy) == m.y0 * sy;
  return aligned ? sx : 0;
}

Cairo::RefPtr<Cairo::Surface> similarCopy(cairo_t* cr, double width, double height, double scale) {
  // In the target's units: the copy takes its device scale.
  cairo_surface_t* similar = cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA,
                                                          static_cast<int>(std::ceil(width)),
                                                          static_cast<int>(std::ceil(height)));
  // The wrapper takes over the reference, so only the failure path below destroys the surface.
  if (cairo_surface_status(similar) == CAIRO_STATUS_SUCCESS) return Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(similar, true));
  cairo_surface_destroy(similar);
  // An image surface is sized in device pixels, hence the multiplication; setting the device scale
  // lets callers keep drawing in units.
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)),
                                           static_cast<int>(std::ceil(height * scale)));
  cairo_surface_set_device_scale(image->cobj(), scale, scale);
  return image;
}

}  // namespace vantrel
