#pragma once
// H.264 encoder settings for file-to-file jobs (trim, send transcode) that bound their memory
// whatever the machine. Left to itself x264 runs 1.5 frame threads per processor, each frame in
// flight holding its own planes, plus a 10-frame lookahead and 3 B-frames: a 1080p trim peaked
// some 350 MB above its start on two processors, 550 MB on seven. Slice threads share one frame;
// a 5-frame lookahead without B-frames keeps the bitrate, and on a hard moving test pattern the
// luma PSNR stays within 0.4 dB and SSIM within 0.001. For jobs with <gst/gst.h>.
#include <gst/gst.h>

namespace vantrel {

inline void boundFileJobEncoder(GstElement* x264) {
  gst_util_set_object_arg(G_OBJECT(x264), "threads", "4");
  gst_util_set_object_arg(G_OBJECT(x264), "sliced-threads", "true");
  gst_util_set_object_arg(G_OBJECT(x264), "rc-lookahead", "5");
  gst_util_set_object_arg(G_OBJECT(x264), "sync-lookahead", "0");
  gst_util_set_object_arg(G_OBJECT(x264), "bframes", "0");
}

}  // namespace vantrel
