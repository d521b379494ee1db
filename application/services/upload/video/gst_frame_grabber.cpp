// The frame grabber: one short-lived paused pipeline per request (decode, upright, RGB), seeked
// to the asked time; gdk-pixbuf scales the frame and writes the JPEG.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "application/core/upload/upload_private_files.h"
#include "application/services/upload/video/gst_media_tools.h"

namespace vantrel {

namespace {

// Applies to each wait, not to the whole request: the opening, the seek and the pull in frameAt
// can each use it up, about 30 s in the worst case.
constexpr GstClockTime kStepTimeout = 10 * GST_SECOND;

// Waits for the pipeline to settle after a state change or a seek; false on an error or when it
// takes too long (a broken file must not hold a worker).
bool waitSettled(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  bool ok = false;
  GstMessage* m = gst_bus_timed_pop_filtered(
      bus, kStepTimeout, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
  if (m) {
    // Only ASYNC_DONE counts as settled; an end of stream before it means there is no frame to
    // show, and a timeout leaves no message at all.
    ok = GST_MESSAGE_TYPE(m) == GST_MESSAGE_ASYNC_DONE;
    gst_message_unref(m);
  }
  gst_object_unref(bus);
  return ok;
}

// Links the decoder to the converter. decodebin adds its pads only once it has looked into the
// file, so this link cannot be made in the constructor. The first video pad takes the converter's
// input; audio pads and further video pads stay unlinked.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data) {
  auto* convert = static_cast<GstElement*>(data);
  GstPad* sink = gst_element_get_static_pad(convert, "sink");
  if (!gst_pad_is_linked(sink)) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A new pad may have no fixed caps yet; the caps it could offer still tell video from audio.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    if (s && g_str_has_prefix(gst_structure_get_name(s), "video/")) gst_pad_link(pad, sink);
    if (caps) gst_caps_unref(caps);
  }
  gst_object_unref(sink);
}

class FramePipeline {
 public:
  explicit FramePipeline(const std::string& path) {
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    GstElement* convert2 = gst_element_factory_make("videoconvert", nullptr);
    sink_ = gst_element_factory_make("appsink", nullptr);
    // An element is missing when its plugin is not installed. The ones that were made still have
    // floating references, so each is sunk and then released; ok_ stays false, which stops frameAt
    // before it uses sink_.
    if (!src || !decode || !convert || !flip || !convert2 || !sink_) {
      for (GstElement* e : {src, decode, convert, flip, convert2, sink_})
        if (e) gst_object_unref(gst_object_ref_sink(e));
      sink_ = nullptr;
      return;
    }
    // A property, never a launch line: the path cannot change the pipeline.
    g_object_set(src, "location", path.c_str(), nullptr);
    gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    GstCaps* rgb = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
    // Frames are not held back to the clock, since one is wanted as soon as possible, and at most
    // one waits in the sink. The RGB caps give jpegOf the three bytes per pixel it copies.
    g_object_set(sink_, "caps", rgb, "sync", FALSE, "max-buffers", 1, nullptr);
    gst_caps_unref(rgb);
    // The bin takes over the elements' floating references, so the destructor has only the
    // pipeline to release.
    gst_bin_add_many(GST_BIN(pipeline_), src, decode, convert, flip, convert2, sink_, nullptr);
    ok_ = gst_element_link(src, decode) && gst_element_link_many(convert, flip, convert2, sink_, nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), convert);
  }
  ~FramePipeline() {
    // A pipeline must be back in the NULL state before its last reference goes, so that its
    // threads and the open file are given up first.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // Returns the frame at the given time, or null on any failure; the caller owns the sample and
  // must unref it. Pausing makes the sink take in one frame without playing, and that preroll
  // frame is the result.
  GstSample* frameAt(int timeMs) {
    if (!ok_ || gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return nullptr;
    if (!waitSettled(pipeline_)) return nullptr;
    gint64 duration = -1;
    const GstClockTime at = static_cast<GstClockTime>(timeMs) * GST_MSECOND;
    // A time at or past the end gives no frame: 5000 ms in a clip of exactly 5 s returns null.
    // When the length cannot be queried, the seek decides.
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration >= 0 &&
        at >= static_cast<GstClockTime>(duration) && timeMs > 0) {
      return nullptr;
    }
    if (timeMs > 0) {
      // The flush drops the opening frame so that a new one prerolls, which the next wait looks
      // for; the accurate flag asks for the given time rather than the nearest key frame. Time 0
      // needs no seek, as the opening frame is already there.
      if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                   static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at))
        return nullptr;
      if (!waitSettled(pipeline_)) return nullptr;
    }
    return gst_app_sink_try_pull_preroll(GST_APP_SINK(sink_), kStepTimeout);
  }

 private:
  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
  bool ok_ = false;
};

std::optional<std::string> jpegOf(GstSample* sample, int maxWidth, int quality) {
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return std::nullopt;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return std::nullopt;
  const int w = GST_VIDEO_FRAME_WIDTH(&frame);
  const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
  GdkPixbuf* copy = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  if (copy) {
    const auto* src = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    guint8* dst = gdk_pixbuf_get_pixels(copy);
    const int dstStride = gdk_pixbuf_get_rowstride(copy);
    // Copied row by row because the two strides may differ. A row of 101 pixels has 303 bytes,
    // while a stride padded to a multiple of 4 is 304.
    for (int y = 0; y < h; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, static_cast<size_t>(w) * 3);
  }
  gst_video_frame_unmap(&frame);
  if (!copy) return std::nullopt;

  // Square pixels at the shown size, then no wider than asked.
  double shownW = w;
  // Non-square pixels widen or narrow the picture: 1440x1080 at 4:3 is shown 1920 wide. With
  // maxWidth 480 the height becomes 1080 * 480 / 1920 = 270, so the JPEG is 480x270. A maxWidth of
  // 0 or less sets no limit, and a smaller picture is not enlarged to reach it.
  if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0)
    shownW = w * static_cast<double>(GST_VIDEO_INFO_PAR_N(&info)) / GST_VIDEO_INFO_PAR_D(&info);
  double outW = shownW, outH = h;
  if (maxWidth > 0 && outW > maxWidth) {
    outH = outH * maxWidth / outW;
    outW = maxWidth;
  }
  // Rounds to the nearest pixel but keeps at least one: a 4000x2 picture limited to 320 wide would
  // have a height of 0.16.
  const int tw = std::max(1, static_cast<int>(outW + 0.5));
  const int th = std::max(1, static_cast<int>(outH + 0.5));
  // An unchanged size takes a second reference instead of scaling, so both branches own scaled and
  // the two unrefs below stay balanced.
  GdkPixbuf* scaled = (tw == w && th == h) ? GDK_PIXBUF(g_object_ref(copy)) : gdk_pixbuf_scale_simple(copy, tw, th, GDK_INTERP_BILINEAR);
  g_object_unref(copy);
  if (!scaled) return std::nullopt;
  gchar* out = nullptr;
  gsize size = 0;
  const std::string q = std::to_string(std::clamp(quality, 1, 100));
  const bool saved = gdk_pixbuf_save_to_buffer(scaled, &out, &size, "jpeg", nullptr, "quality", q.c_str(), nullptr);
  g_object_unref(scaled);
  if (!saved) return std::nullopt;
  std::string bytes(out, size);
  g_free(out);
  return bytes;
}

}  // namespace

std::optional<std::string> gstGrabFrameJpeg(const std::string& path, int timeMs, int maxWidth, int quality) {
  if (!gstMediaReady()) return std::nullopt;
  FramePipeline pipeline(path);
  GstSample* sample = pipeline.frameAt(std::max(0, timeMs));
  if (!sample) return std::nullopt;
  auto bytes = jpegOf(sample, maxWidth, quality);
  gst_sample_unref(sample);
  return bytes;
}

std::optional<std::string> gstGrabFrameJpegToFile(const std::string& path, int timeMs, int maxWidth, int quality,
                                                  const std::string& folder) {
  auto bytes = gstGrabFrameJpeg(path, timeMs, maxWidth, quality);
  if (!bytes || folder.empty()) return std::nullopt;
  // Only the file name of the generated path is kept, so the file lands in the caller's folder. A
  // failed write gives no path instead of an exception.
  const std::filesystem::path target =
      std::filesystem::path(folder) / UploadPrivateFiles::newPath("vnx_vthumb_", ".jpg").filename();
  try {
    UploadPrivateFiles::writeExclusive(target, *bytes);
  } catch (...) {
    return std::nullopt;
  }
  return target.string();
}

}  // namespace vantrel
