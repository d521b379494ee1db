/*
 * Scales one frame to fit or cover a box, centres it and paints it clipped to that box, leaving
 * the caller's cairo state as it was.
 */
#include "application/widgets/media_viewer/video_surface.h"

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"

namespace vantrel {

void paintVideoFrame(const Cairo::RefPtr<Cairo::Context>& cr, const VideoFrame& frame, double width, double height,
                     VideoFit fit) {
  if (!frame.valid() || width <= 0 || height <= 0) return;
  double aspect = static_cast<double>(frame.width) / frame.height;
  if (!std::isfinite(aspect) || aspect <= 0) aspect = 16.0 / 9.0;
  double fw = 0, fh = 0;
  if (fit == VideoFit::contain) {
    std::tie(fw, fh) = fitMediaContainSize(width, height, aspect);
  } else {
    // Cover: the larger of the two scales, the rest clipped.
    fh = std::max(height, width / aspect);
    // For a 100 by 100 box and aspect 2, fh is 100 and fw 200, so the centring below cuts 50 off
    // each side.
    fw = fh * aspect;
  }
  // The surface borrows the frame's pixels without copying, so the frame must outlive the paint
  // below; cairo just reads them as a source.
  auto surface = Cairo::ImageSurface::create(const_cast<unsigned char*>(frame.pixels.data()), Cairo::FORMAT_RGB24,
                                             frame.width, frame.height, frame.stride);
  cr->save();
  cr->rectangle(0, 0, width, height);
  cr->clip();
  cr->translate((width - fw) / 2, (height - fh) / 2);
  cr->scale(fw / frame.width, fh / frame.height);
  cr->set_source(surface, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
