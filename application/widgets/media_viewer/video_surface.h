#pragma once
// Drawing a video's newest frame: fitted whole inside a box (the players) or filling it with the
// overflow cut off (the floating window); a frame of unknown shape counts as 16:9.
#include <cairomm/context.h>

#include "application/core/media_viewer/video_controller.h"

namespace vantrel {

enum class VideoFit { contain, cover };

// Paints `frame` into (0, 0, width, height) of `cr`; nothing without a frame.
void paintVideoFrame(const Cairo::RefPtr<Cairo::Context>& cr, const VideoFrame& frame, double width, double height,
                     VideoFit fit);

}  // namespace vantrel
