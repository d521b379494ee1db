#include "application/services/camera/gst_camera_controller.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/delay.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

constexpr double kDigitalMaxZoom = 4.0;
constexpr std::chrono::seconds kStartLimit{15};
// How long a stop waits for the recording's first encoded frame to reach the file's muxer.
constexpr std::chrono::seconds kFirstPictureLimit{5};

bool gstReady() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

// A frame's time at the caps' frame rate; a variable rate ("0/1") counts as 30 frames a second.
GstClockTime frameDuration(GstCaps* caps) {
  int num = 0, den = 1;
  const GstStructure* st = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  if (!st || !gst_structure_get_fraction(st, "framerate", &num, &den) || num <= 0 || den <= 0) {
    num = 30;
    den = 1;
  }
  return gst_util_uint64_scale_int(GST_SECOND, den, num);
}

// The recording's source stamps a frame with its clock as the frame comes in. Until it plays, its
// base time is not set yet and the stamp is the clock's own time (the machine's uptime): a frame
// let in then puts the file's picture hours after its sound, and the file will not play.
bool isPlaying(GstElement* e) {
  GST_OBJECT_LOCK(e);
  const bool playing = GST_STATE(e) == GST_STATE_PLAYING;
  GST_OBJECT_UNLOCK(e);
  return playing;
}

// The elements of these factories, in order, or none at all when one is missing.
std::vector<GstElement*> makeAll(std::initializer_list<const char*> factories) {
  std::vector<GstElement*> out;
  for (const char* f : factories) out.push_back(gst_element_factory_make(f, nullptr));
  if (std::none_of(out.begin(), out.end(), [](GstElement* e) { return e == nullptr; })) return out;
  for (GstElement* e : out)
    if (e) gst_object_unref(gst_object_ref_sink(e));
  return {};
}

bool hasProperty(GstElement* e, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(e), name) != nullptr;
}

std::string errorText(GstMessage* m, const char* fallback) {
  GError* e = nullptr;
  gst_message_parse_error(m, &e, nullptr);
  std::string text = e && e->message ? e->message : fallback;
  if (e) g_error_free(e);
  return text;
}

// The kernel's controls of a capture node, asked through a node of their own (controls may be
// set while another handle streams).
struct V4l2Control {
  bool present = false;
  long min = 0, max = 0;
};

V4l2Control queryControl(int fd, unsigned id) {
  v4l2_queryctrl q{};
  q.id = id;
  if (::ioctl(fd, VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED)) return {};
  return {true, q.minimum, q.maximum};
}

void setControl(const std::string& device, unsigned id, long value) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("camera controls unavailable");
  v4l2_control c{};
  c.id = id;
  c.value = static_cast<__s32>(value);
  const bool ok = ::ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("camera control refused");
}

}  // namespace

struct CameraController::Controls {
  std::string device;
  V4l2Control zoom, focusStart, focusAuto, exposureAuto;
};

namespace {

// A pipeline that is watched on the main loop: it resolves `started` once it plays, and fails
// it (and whatever the owner waits for in `failed`) with the bus's error.
struct WatchedPipeline {
  GstElement* pipeline = nullptr;
  guint busWatch = 0;
  bool playing = false;
  std::shared_ptr<platform::Completer<void>> started;
  const char* what = "camera";

  WatchedPipeline() = default;
  WatchedPipeline(const WatchedPipeline&) = delete;
  WatchedPipeline& operator=(const WatchedPipeline&) = delete;
  virtual ~WatchedPipeline() {
    if (busWatch) g_source_remove(busWatch);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (started) started->fail(std::make_exception_ptr(std::runtime_error(std::string(what) + " closed")));
  }

  void create() {
    pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(pipeline);
  }
  // Watches the bus and starts playing; the task resolves once it plays.
  platform::Task<void> play() {
    GstBus* bus = gst_element_get_bus(pipeline);
    busWatch = gst_bus_add_watch(bus, &WatchedPipeline::onBus, this);
    gst_object_unref(bus);
    started = std::make_shared<platform::Completer<void>>();
    auto task = started->task();
    // The bus usually says why; without a message the failure is the state change itself.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE && started)
      std::exchange(started, nullptr)->fail(std::make_exception_ptr(std::runtime_error(std::string(what) + " did not start")));
    return task;
  }

  virtual void onEos() {}
  virtual void onError(const std::exception_ptr&) {}

  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<WatchedPipeline*>(data);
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
      case GST_MESSAGE_EOS: self->onEos(); break;
      case GST_MESSAGE_ERROR: {
        const std::string why = errorText(m, "camera error");
        g_message("%s: %s", self->what, why.c_str());
        self->playing = false;
        const auto e = std::make_exception_ptr(std::runtime_error(why));
        if (self->started) std::exchange(self->started, nullptr)->fail(e);
        self->onError(e);
        break;
      }
      default: break;
    }
    return TRUE;
  }
};

}  // namespace

struct CameraController::Pipeline : WatchedPipeline {
  GstElement* sink = nullptr;  // these four are owned by the pipeline
  GstElement* tap = nullptr;
  GstElement* crop = nullptr;
  GstElement* fix = nullptr;
  bool sizeFixed = false;
  int width = 0, height = 0;
  // The recording the tap feeds, if any: set on the main thread, read on GStreamer's.
  std::mutex tapMutex;
  GstAppSrc* tapTarget = nullptr;
  bool tapCapsSet = false;
  GstClockTime tapFrameDuration = GST_CLOCK_TIME_NONE;

  Pipeline() { what = "Camera"; }
  ~Pipeline() override {
    // The tap stops with the pipeline first.
    if (pipeline) gst_element_set_state(pipeline, GST_STATE_NULL);
    feed(nullptr);
  }

  void feed(GstAppSrc* target) {
    std::lock_guard lock(tapMutex);
    if (tapTarget) gst_object_unref(tapTarget);
    tapTarget = target ? GST_APP_SRC(gst_object_ref(target)) : nullptr;
    tapCapsSet = false;
  }

  static GstFlowReturn onTapSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    std::lock_guard lock(self->tapMutex);
    if (self->tapTarget && isPlaying(GST_ELEMENT(self->tapTarget))) {
      if (!self->tapCapsSet) {
        GstCaps* caps = gst_sample_get_caps(sample);
        gst_app_src_set_caps(self->tapTarget, caps);
        self->tapCapsSet = true;
        self->tapFrameDuration = frameDuration(caps);
      }
      // The recording stamps its frames with its own clock, so it starts at zero.
      GstBuffer* copy = gst_buffer_copy(gst_sample_get_buffer(sample));
      GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
      GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
      // Each frame lasts its frame time: the last frame's is the only one the file cannot infer,
      // and a recording stopped after one frame would have a video track of no length.
      GST_BUFFER_DURATION(copy) = self->tapFrameDuration;
      gst_app_src_push_buffer(self->tapTarget, copy);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }
};

// One recording: app source (the tap's frames) and the microphone into x264, AAC and MP4.
struct CameraController::Recorder : WatchedPipeline {
  GstElement* audioSource = nullptr;  // owned by the pipeline
  GstAppSrc* video = nullptr;         // a reference of ours
  std::string path;
  std::shared_ptr<platform::Completer<std::string>> finished;
  // Encoded frames handed to the muxer: counted on GStreamer's thread, read on the main one.
  std::atomic<int> pictures{0};

  Recorder() { what = "Camera recording"; }
  static GstPadProbeReturn onPicture(GstPad*, GstPadProbeInfo*, gpointer data) {
    ++static_cast<Recorder*>(data)->pictures;
    return GST_PAD_PROBE_OK;
  }
  ~Recorder() override {
    if (pipeline) gst_element_set_state(pipeline, GST_STATE_NULL);
    if (video) gst_object_unref(video);
    if (finished) finished->fail(std::make_exception_ptr(std::runtime_error("recording closed")));
  }
  void onEos() override {
    if (finished) std::exchange(finished, nullptr)->complete(path);
  }
  void onError(const std::exception_ptr& e) override {
    if (finished) std::exchange(finished, nullptr)->fail(e);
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
  const auto e = makeAll({camera_.sourceElement.c_str(), "videoconvert", "videoscale", "capsfilter", "videocrop",
                          "videoscale", "capsfilter", "tee", "queue", "appsink", "queue", "appsink"});
  if (e.empty()) throw std::runtime_error("camera elements missing: " + camera_.sourceElement);
  GstElement *source = e[0], *convert = e[1], *scale = e[2], *format = e[3], *crop = e[4], *zoomScale = e[5],
             *fix = e[6], *tee = e[7], *previewQueue = e[8], *sink = e[9], *tapQueue = e[10], *tap = e[11];
  if (camera_.sourceElement == "v4l2src" && !camera_.device.empty()) {
    g_object_set(source, "device", camera_.device.c_str(), nullptr);
  } else if (camera_.sourceElement == "videotestsrc") {
    g_object_set(source, "is-live", TRUE, "pattern", camera_.testPattern, nullptr);
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "pixel-aspect-ratio",
                                      GST_TYPE_FRACTION, 1, 1, nullptr);
  g_object_set(format, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // Only the newest frames are kept: the screen takes them per drawn frame.
  g_object_set(sink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
  // A recording takes every frame while it runs; a slow encoder drops rather than stalls the preview.
  g_object_set(tap, "sync", FALSE, "max-buffers", 8, "drop", TRUE, nullptr);
  g_object_set(tapQueue, "leaky", 2, "max-size-buffers", 8, nullptr);
  g_object_set(previewQueue, "leaky", 2, "max-size-buffers", 2, nullptr);
  p->create();
  gst_bin_add_many(GST_BIN(p->pipeline), source, convert, scale, format, crop, zoomScale, fix, tee, previewQueue, sink,
                   tapQueue, tap, nullptr);
  p->sink = sink;
  p->tap = tap;
  p->crop = crop;
  p->fix = fix;
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Pipeline::onTapSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(tap), &callbacks, p.get(), nullptr);
  bool linked = false;
  if (camera_.sourceElement == "videotestsrc") {
    // The test source at a camera's aspect rather than its 320×240 default.
    GstCaps* size = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, 640, "height", G_TYPE_INT, 480, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    linked = gst_element_link_filtered(source, convert, size);
    gst_caps_unref(size);
  } else {
    linked = gst_element_link(source, convert);
  }
  linked = linked && gst_element_link_many(convert, scale, format, crop, zoomScale, fix, tee, nullptr) &&
           gst_element_link_many(tee, previewQueue, sink, nullptr) && gst_element_link_many(tee, tapQueue, tap, nullptr);
  if (!linked) throw std::runtime_error("camera pipeline could not be linked");
  auto* raw = p.get();
  pipeline_ = std::move(p);
  try {
    // A source that never delivers a frame (a stalled driver, a device held elsewhere) keeps the
    // pipeline short of playing without a word on the bus: the start has a limit of its own.
    auto started = platform::withTimeout(raw->play(), kStartLimit, "Camera start");
    co_await platform::guarded(life_, std::move(started));
  } catch (...) {
    // The failed pipeline goes, so another initialize starts afresh.
    if (pipeline_.get() == raw) pipeline_.reset();
    throw;
  }

  // The device's zoom and focus controls, asked off the main loop.
  minZoom_ = 1.0;
  maxZoom_ = kDigitalMaxZoom;
  zoom_ = 1.0;
  if (camera_.sourceElement == "v4l2src" && !camera_.device.empty()) {
    auto probe = [device = camera_.device]() {
      auto c = std::make_shared<Controls>();
      c->device = device;
      const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        c->zoom = queryControl(fd, V4L2_CID_ZOOM_ABSOLUTE);
        c->focusStart = queryControl(fd, V4L2_CID_AUTO_FOCUS_START);
        c->focusAuto = queryControl(fd, V4L2_CID_FOCUS_AUTO);
        c->exposureAuto = queryControl(fd, V4L2_CID_EXPOSURE_AUTO);
        ::close(fd);
      }
      // The device keeps its zoom between openings: each opening starts unzoomed.
      if (c->zoom.present) {
        try {
          setControl(device, V4L2_CID_ZOOM_ABSOLUTE, c->zoom.min);
        } catch (const std::exception&) {
          c->zoom.present = false;
        }
      }
      return c;
    };
    auto probed = platform::runInWorker(std::move(probe));
    auto controls = co_await platform::guarded(life_, std::move(probed));
    if (!pipeline_) co_return;  // disposed meanwhile
    controls_ = std::move(controls);
    if (controls_->zoom.present && controls_->zoom.max > controls_->zoom.min)
      maxZoom_ = controls_->zoom.min > 0 ? static_cast<double>(controls_->zoom.max) / controls_->zoom.min : kDigitalMaxZoom;
  }
}

bool CameraController::hasDeviceZoom() const {
  return controls_ && controls_->zoom.present && controls_->zoom.max > controls_->zoom.min;
}

void CameraController::applyDigitalZoom(double level) {
  auto& p = *pipeline_;
  if (!p.sizeFixed) {
    // The crop's output is scaled back to the camera's own size, so the frames and a running
    // recording keep one size whatever the zoom.
    GstPad* pad = gst_element_get_static_pad(p.crop, "sink");
    GstCaps* current = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad) gst_object_unref(pad);
    if (!current) throw std::runtime_error("camera size unknown");
    const GstStructure* s = gst_caps_get_structure(current, 0);
    gst_structure_get_int(s, "width", &p.width);
    gst_structure_get_int(s, "height", &p.height);
    gst_caps_unref(current);
    if (p.width <= 0 || p.height <= 0) throw std::runtime_error("camera size unknown");
    GstCaps* fixed = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, p.width, "height", G_TYPE_INT, p.height, nullptr);
    g_object_set(p.fix, "caps", fixed, nullptr);
    gst_caps_unref(fixed);
    p.sizeFixed = true;
  }
  const double keep = 1.0 / std::max(1.0, level);
  const int cx = static_cast<int>(std::lround(p.width * (1 - keep) / 2)) & ~1;
  const int cy = static_cast<int>(std::lround(p.height * (1 - keep) / 2)) & ~1;
  g_object_set(p.crop, "left", cx, "right", cx, "top", cy, "bottom", cy, nullptr);
}

platform::Task<void> CameraController::setZoomLevel(double level) {
  if (!initialized()) throw std::runtime_error("camera not open");
  level = std::clamp(level, minZoom_, maxZoom_);
  if (hasDeviceZoom()) {
    const auto& z = controls_->zoom;
    const long value =
        maxZoom_ > 1.0 ? z.min + std::lround((level - 1.0) / (maxZoom_ - 1.0) * static_cast<double>(z.max - z.min)) : z.min;
    auto set = [device = controls_->device, value] { setControl(device, V4L2_CID_ZOOM_ABSOLUTE, value); };
    auto done = platform::runInWorker(std::move(set));
    co_await platform::guarded(life_, std::move(done));
  } else {
    applyDigitalZoom(level);
  }
  zoom_ = level;
}

platform::Task<void> CameraController::setFocusPoint(double, double) {
  if (!initialized()) throw std::runtime_error("camera not open");
  // The kernel takes no point: one autofocus run (or continuous autofocus) is what it offers.
  if (!controls_) co_return;
  const unsigned id = controls_->focusStart.present ? V4L2_CID_AUTO_FOCUS_START
                      : controls_->focusAuto.present ? V4L2_CID_FOCUS_AUTO
                                                     : 0;
  if (!id) co_return;
  auto set = [device = controls_->device, id] { setControl(device, id, 1); };
  auto done = platform::runInWorker(std::move(set));
  co_await platform::guarded(life_, std::move(done));
}

platform::Task<void> CameraController::setExposurePoint(double, double) {
  if (!initialized()) throw std::runtime_error("camera not open");
  co_return;  // no metering point in the kernel's controls
}

platform::Task<void> CameraController::setAutoFocusAndExposure() {
  if (!initialized()) throw std::runtime_error("camera not open");
  if (!controls_) co_return;
  auto set = [c = *controls_] {
    if (c.focusAuto.present) setControl(c.device, V4L2_CID_FOCUS_AUTO, 1);
    if (c.exposureAuto.present) setControl(c.device, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY);
  };
  auto done = platform::runInWorker(std::move(set));
  co_await platform::guarded(life_, std::move(done));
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

bool CameraController::isRecordingVideo() const { return recorder_ != nullptr; }

platform::Task<void> CameraController::startRecorder(std::string path, bool audio) {
  auto r = std::make_shared<Recorder>();
  r->path = path;
  const auto video = makeAll({"appsrc", "queue", "videoconvert", "x264enc", "queue", "mp4mux", "filesink"});
  if (video.empty()) throw std::runtime_error("video recording elements missing");
  GstElement *appsrc = video[0], *queue = video[1], *convert = video[2], *encoder = video[3], *encodedQueue = video[4],
             *mux = video[5], *file = video[6];
  std::vector<GstElement*> sound;
  if (audio) {
    sound = makeAll({camera_.audioSourceElement.c_str(), "audioconvert", "audioresample", "avenc_aac", "queue"});
    audio = !sound.empty();
  }
  g_object_set(appsrc, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, nullptr);
  // Realtime: fast presets so that a desktop keeps up with the camera.
  gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
  gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "veryfast");
  g_object_set(encoder, "key-int-max", 60, nullptr);
  if (hasProperty(mux, "faststart")) g_object_set(mux, "faststart", TRUE, nullptr);
  g_object_set(file, "location", path.c_str(), nullptr);
  r->create();
  for (GstElement* e : video) gst_bin_add(GST_BIN(r->pipeline), e);
  bool linked = gst_element_link_many(appsrc, queue, convert, encoder, encodedQueue, mux, file, nullptr);
  if (audio) {
    if (hasProperty(sound[0], "is-live")) g_object_set(sound[0], "is-live", TRUE, nullptr);
    for (GstElement* e : sound) gst_bin_add(GST_BIN(r->pipeline), e);
    linked = linked && gst_element_link_many(sound[0], sound[1], sound[2], sound[3], sound[4], mux, nullptr);
    r->audioSource = sound[0];
  }
  r->video = GST_APP_SRC(gst_object_ref(appsrc));
  if (!linked) throw std::runtime_error("recording pipeline could not be linked");
  // The probe goes with the pad, which the pipeline (and so the recorder) outlives.
  GstPad* encoded = gst_element_get_static_pad(encodedQueue, "src");
  gst_pad_add_probe(encoded, GST_PAD_PROBE_TYPE_BUFFER, &Recorder::onPicture, r.get(), nullptr);
  gst_object_unref(encoded);
  recorder_ = r;
  recordingAudio_ = audio;
  pipeline_->feed(r->video);
  auto started = r->play();
  try {
    auto limited = platform::withTimeout(std::move(started), std::chrono::seconds(10), "Recording start");
    co_await platform::guarded(life_, std::move(limited));
  } catch (...) {
    if (recorder_ == r) {
      if (pipeline_) pipeline_->feed(nullptr);
      recorder_.reset();
    }
    r.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
}

platform::Task<void> CameraController::startVideoRecording(std::string path) {
  if (!initialized()) throw std::runtime_error("camera not open");
  if (recorder_) throw std::logic_error("already recording");
  bool silentAgain = false;
  try {
    auto start = startRecorder(path, !camera_.audioSourceElement.empty());
    co_await platform::guarded(life_, std::move(start));
  } catch (const std::exception& e) {
    // Without a microphone (none, refused, no sound server) the video is recorded silent.
    if (!recordingAudio_ || !initialized()) throw;
    g_message("Camera: recording without sound: %s", e.what());
    silentAgain = true;
  }
  if (silentAgain) {
    auto silent = startRecorder(path, false);
    co_await platform::guarded(life_, std::move(silent));
  }
}

platform::Task<std::string> CameraController::stopVideoRecording() {
  auto r = recorder_;
  if (!r) throw std::logic_error("not recording");
  // A stop right after the start, on a busy machine, can come before the encoder handed the muxer
  // its first frame: the file would be a video without a picture. The preview goes on feeding the
  // recording a little longer; a recording that still has no picture fails and leaves no file.
  const auto until = std::chrono::steady_clock::now() + kFirstPictureLimit;
  while (r->pictures == 0 && pipeline_ && std::chrono::steady_clock::now() < until) {
    auto pause = platform::delay(std::chrono::milliseconds(20));
    co_await platform::guarded(life_, std::move(pause));
    if (recorder_ != r) throw std::runtime_error("recording closed");
  }
  const bool pictured = r->pictures > 0;
  if (pipeline_) pipeline_->feed(nullptr);
  r->finished = std::make_shared<platform::Completer<std::string>>();
  auto finished = r->finished->task();
  gst_app_src_end_of_stream(r->video);
  if (r->audioSource) gst_element_send_event(r->audioSource, gst_event_new_eos());
  std::string path;
  try {
    auto limited = platform::withTimeout(std::move(finished), std::chrono::seconds(20), "Recording stop");
    path = co_await platform::guarded(life_, std::move(limited));
  } catch (...) {
    if (recorder_ == r) recorder_.reset();
    std::error_code ec;
    std::filesystem::remove(r->path, ec);
    throw;
  }
  if (recorder_ == r) recorder_.reset();
  if (!pictured) {
    std::error_code ec;
    std::filesystem::remove(r->path, ec);
    throw std::runtime_error("The recording has no picture");
  }
  co_return path;
}

void CameraController::dispose() {
  if (recorder_) {
    // A recording cut off here has no finished file: it goes.
    const std::string path = recorder_->path;
    if (pipeline_) pipeline_->feed(nullptr);
    recorder_.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  pipeline_.reset();
}

}  // namespace vantrel
