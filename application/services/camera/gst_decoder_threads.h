#pragma once
// Decoders that a file-to-file job's decodebin makes get a bounded thread count. libav's H.264
// decoder otherwise runs a frame thread per processor, each holding decoded frames: on a
// 13-processor machine a 1080p trim held some 690 MB of frames (2 threads: 150 MB), whatever the
// video's length. Decoding gives the same frames with any thread count. For jobs with <gst/gst.h>.
#include <gst/gst.h>

namespace vantrel {

inline constexpr int kFileJobDecoderThreads = 2;

// On `bin` (a pipeline or a decodebin): every element added below it later, at any depth.
inline void boundFileJobDecoderThreads(GstElement* bin) {
  g_signal_connect(bin, "deep-element-added",
                   G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
                     GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
                     if (spec && spec->value_type == G_TYPE_INT)
                       g_object_set(element, "max-threads", kFileJobDecoderThreads, nullptr);
                   }),
                   nullptr);
}

}  // namespace vantrel
