#pragma once
// A clip made by the test itself: colour bands (red, then green, then blue) through x264 with an
// AAC tone into MP4, so a cut can be told by its frames' colour. The bands are stamped as one
// stream (`single-segment`), so the file's times run from 0 to the end.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/gst.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

struct ColourBands {
  int redMs = 5000, greenMs = 7000, blueMs = 8000;
  int fps = 10;
};

// True once the file is written.
inline bool encodeColourBands(const std::filesystem::path& path, const ColourBands& bands = {}) {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
  const std::string caps = "video/x-raw,format=I420,width=160,height=120,framerate=" + std::to_string(bands.fps) + "/1";
  auto frames = [&](int ms) { return std::to_string(ms * bands.fps / 1000); };
  const int totalMs = bands.redMs + bands.greenMs + bands.blueMs;
  std::string line = "concat name=c ! identity single-segment=true ! videoconvert ! x264enc ! queue ! mp4mux name=mux ! filesink name=out ";
  line += "videotestsrc pattern=red num-buffers=" + frames(bands.redMs) + " ! " + caps + " ! c. ";
  line += "videotestsrc pattern=green num-buffers=" + frames(bands.greenMs) + " ! " + caps + " ! c. ";
  line += "videotestsrc pattern=blue num-buffers=" + frames(bands.blueMs) + " ! " + caps + " ! c. ";
  line += "audiotestsrc num-buffers=" + std::to_string(totalMs / 10) +
          " samplesperbuffer=441 ! audioconvert ! avenc_aac ! queue ! mux. ";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  if (!pipeline) {
    if (error) g_error_free(error);
    return false;
  }
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", path.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return eos;
}

// The colour at the centre of a JPEG: 'r', 'g', 'b' when one channel dominates, else '?'.
inline char dominantColour(const std::optional<std::string>& jpeg) {
  if (!jpeg) return '?';
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(jpeg->data()), jpeg->size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  char out = '?';
  if (pb) {
    const guchar* px = gdk_pixbuf_get_pixels(pb) + (gdk_pixbuf_get_height(pb) / 2) * gdk_pixbuf_get_rowstride(pb) +
                       (gdk_pixbuf_get_width(pb) / 2) * gdk_pixbuf_get_n_channels(pb);
    const int r = px[0], g = px[1], b = px[2];
    if (r > 150 && g < 100 && b < 100) out = 'r';
    if (g > 150 && r < 100 && b < 100) out = 'g';
    if (b > 150 && r < 100 && g < 100) out = 'b';
  }
  g_object_unref(loader);
  return out;
}

}  // namespace testsupport
