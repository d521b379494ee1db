#include "application/services/camera/gst_camera_controller.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

bool gstReady() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace

struct CameraController::Pipeline {
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;  // owned by the pipeline
  guint busWatch = 0;
  bool playing = false;
  std::string error;
  std::shared_ptr<platform::Completer<void>> started;

  ~Pipeline() {
    if (busWatch) g_source_remove(busWatch);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (started) started->fail(std::make_exception_ptr(std::runtime_error("camera closed")));
  }

  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    switch (GST_MESSAGE_TYPE(m)) {
      case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(m) == GST_OBJECT(self->pipeline)) {
          GstState now = GST_STATE_NULL;
          gst_message_parse_state_changed(m, nullptr, &now, nullptr);
          if (now == GST_STATE_PLAYING && !self->playing) {
            self->playing = true;
            if (self->started) std::exchange(self->started, nullptr)->complete();
          }
        }
        break;
      case GST_MESSAGE_ERROR: {
        GError* e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        self->error = e && e->message ? e->message : "camera error";
        if (e) g_error_free(e);
        g_message("Camera: %s", self->error.c_str());
        self->playing = false;
        if (self->started) std::exchange(self->started, nullptr)->fail(std::make_exception_ptr(std::runtime_error(self->error)));
        break;
      }
      default: break;
    }
    return TRUE;
  }
};

CameraController::CameraController(CameraDescription camera) : camera_(std::move(camera)) {}

CameraController::~CameraController() { dispose(); }

bool CameraController::initialized() const { return pipeline_ && pipeline_->playing; }

platform::Task<void> CameraController::initialize() {
  if (pipeline_) throw std::logic_error("camera already initialised");
  if (!gstReady()) throw std::runtime_error("GStreamer is not available");
  auto p = std::make_unique<Pipeline>();
  // Elements by name with typed properties: nothing from the description is parsed as a pipeline.
  GstElement* source = gst_element_factory_make(camera_.sourceElement.c_str(), nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!source || !convert || !scale || !sink) {
    for (GstElement* e : {source, convert, scale, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    throw std::runtime_error("camera elements missing: " + camera_.sourceElement);
  }
  if (camera_.sourceElement == "v4l2src" && !camera_.device.empty()) {
    g_object_set(source, "device", camera_.device.c_str(), nullptr);
  } else if (camera_.sourceElement == "videotestsrc") {
    g_object_set(source, "is-live", TRUE, "pattern", camera_.testPattern, nullptr);
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "pixel-aspect-ratio",
                                      GST_TYPE_FRACTION, 1, 1, nullptr);
  // Only the newest frames are kept: the screen takes them per drawn frame.
  g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  p->pipeline = gst_pipeline_new(nullptr);
  gst_object_ref_sink(p->pipeline);
  gst_bin_add_many(GST_BIN(p->pipeline), source, convert, scale, sink, nullptr);
  p->sink = sink;
  bool linked = false;
  if (camera_.sourceElement == "videotestsrc") {
    // The test source at a camera's aspect rather than its 320×240 default.
    GstCaps* size = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, 640, "height", G_TYPE_INT, 480, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    linked = gst_element_link_filtered(source, convert, size) && gst_element_link_many(convert, scale, sink, nullptr);
    gst_caps_unref(size);
  } else {
    linked = gst_element_link_many(source, convert, scale, sink, nullptr);
  }
  if (!linked) throw std::runtime_error("camera pipeline could not be linked");
  GstBus* bus = gst_element_get_bus(p->pipeline);
  p->busWatch = gst_bus_add_watch(bus, &Pipeline::onBus, p.get());
  gst_object_unref(bus);
  p->started = std::make_shared<platform::Completer<void>>();
  auto started = p->started->task();
  auto* raw = p.get();
  pipeline_ = std::move(p);
  if (gst_element_set_state(raw->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The bus usually says why; without a message the failure is the state change itself.
    if (raw->started) std::exchange(raw->started, nullptr)->fail(std::make_exception_ptr(std::runtime_error("camera did not start")));
  }
  co_await std::move(started);
}

bool CameraController::pullFrame() {
  if (!pipeline_ || !pipeline_->sink) return false;
  GstSample* newest = nullptr;
  while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(pipeline_->sink), 0)) {
    if (newest) gst_sample_unref(newest);
    newest = s;
  }
  if (!newest) return false;
  bool ok = false;
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(newest);
  GstBuffer* buffer = gst_sample_get_buffer(newest);
  if (caps && buffer && gst_video_info_from_caps(&info, caps)) {
    GstVideoFrame vf;
    if (gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ)) {
      const int w = GST_VIDEO_FRAME_WIDTH(&vf), h = GST_VIDEO_FRAME_HEIGHT(&vf);
      const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
      const auto* data = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
      if (w > 0 && h > 0) {
        if (!frame_ || frame_->get_width() != w || frame_->get_height() != h)
          frame_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
        frame_->flush();
        unsigned char* dst = frame_->get_data();
        const int dstStride = frame_->get_stride();
        // BGRx in memory is cairo's RGB24 on this (little-endian) machine.
        for (int y = 0; y < h; ++y) std::memcpy(dst + y * dstStride, data + y * stride, static_cast<std::size_t>(w) * 4);
        frame_->mark_dirty();
        ++frames_;
        ok = true;
      }
      gst_video_frame_unmap(&vf);
    }
  }
  gst_sample_unref(newest);
  return ok;
}

platform::Task<std::string> CameraController::takePicture(std::string path) {
  pullFrame();
  if (!initialized() || !frame_) throw std::runtime_error("no camera frame to take");
  const int w = frame_->get_width(), h = frame_->get_height(), stride = frame_->get_stride();
  frame_->flush();
  std::vector<unsigned char> bgrx(frame_->get_data(), frame_->get_data() + static_cast<std::size_t>(stride) * h);
  auto encode = [bgrx = std::move(bgrx), w, h, stride, path]() -> std::string {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * 3 * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* s = &bgrx[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4];
        unsigned char* d = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
      }
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, w, h, w * 3, nullptr, nullptr);
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", &error, "quality", "92", nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      const std::string why = error && error->message ? error->message : "could not write the picture";
      if (error) g_error_free(error);
      throw std::runtime_error(why);
    }
    return path;
  };
  auto written = platform::runInWorker(std::move(encode));
  co_return co_await std::move(written);
}

void CameraController::dispose() { pipeline_.reset(); }

}  // namespace vantrel
