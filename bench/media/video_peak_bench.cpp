// Peak memory while a long 1080p video is trimmed (the capture preview's cut) and then prepared for
// sending (the upload's transcode), each in a process of its own, above the process's memory once
// GStreamer is up. Streamed work holds a bounded number of frames whatever the video's length.
//
// Usage: video_peak_bench make FILE SECONDS [LOOK]  writes a 1920x1080 30 fps 4:2:0 H.264 (+ AAC) MP4
//                                               (LOOK: videotestsrc properties, "pattern=ball")
//        video_peak_bench trim|transcode FILE  prints one JSON line
//        video_peak_bench compare SOURCE OUT SKIP  luma PSNR and SSIM of OUT against SOURCE, the
//                                               source's first SKIP frames left out and scaled to OUT's size
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "application/core/upload/upload_video_prepare.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/cancellation.h"

namespace {

// The lookup returns a reference of its own, so it is released here; the return line only tests
// whether the pointer was null and never follows it.
bool hasFactory(const char* name) {
  GstElementFactory* f = gst_element_factory_find(name);
  if (f) gst_object_unref(f);
  return f != nullptr;
}

// Writes the test clip at 30 frames a second, so the default 120 seconds become 3600 frames. Both
// sources have a fixed buffer count, which makes the pipeline end by itself. Returns 0 only when
// the end of stream was reached.
int makeClip(const std::string& path, int seconds, const std::string& look) {
  const int frames = seconds * 30;
  // 4:2:0, as cameras record: left to itself x264enc takes the test source's 4:4:4, whose decoded
  // frames are twice the size.
  std::string line = "videotestsrc " + look + " num-buffers=" + std::to_string(frames) +
                     " ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! x264enc speed-preset=ultrafast bitrate=8000 "
                     "key-int-max=60 ! mp4mux name=m ! filesink location=\"" + path + "\"";
  // The first AAC encoder installed wins. With none of them the clip is written with video alone,
  // and the last message on stderr says so.
  const char* aac = hasFactory("avenc_aac") ? "avenc_aac" : hasFactory("fdkaacenc") ? "fdkaacenc"
                    : hasFactory("voaacenc") ? "voaacenc" : nullptr;
  // Each audio buffer holds 1024 samples and the division rounds down: 120 seconds give 120 *
  // 44100 / 1024 = 5167 buffers, about 119.98 seconds, so the sound stops just before the picture
  // does.
  if (aac)
    line += " audiotestsrc num-buffers=" + std::to_string(seconds * 44100 / 1024) +
            " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " + aac + " ! m.";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  if (!pipeline) {
    std::fprintf(stderr, "%s\n", error ? error->message : line.c_str());
    return 1;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // The wait has no time limit. mp4mux completes the file's index when the end of stream reaches
  // it, so setting the pipeline to NULL before that message would leave an MP4 that players can't
  // open.
  GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  std::fprintf(stderr, "%s: %d s%s\n", path.c_str(), seconds, aac ? " with AAC" : " without audio");
  return ok ? 0 : 1;
}

// One decoded file's luma planes, handed over one frame at a time (the streaming thread waits while
// two frames are unread, so a long video is never held).
class VideoPeakLumaFeed {
 public:
  // A width of 0 keeps the file's own size; otherwise videoscale brings every frame to width x
  // height. With sync=false frames come as fast as they are decoded and read, not at playback
  // speed.
  bool start(const std::string& file, int width, int height) {
    std::string line = "filesrc location=\"" + file + "\" ! decodebin ! videoconvert ! videoscale ! video/x-raw,format=GRAY8";
    if (width > 0) line += ",width=" + std::to_string(width) + ",height=" + std::to_string(height);
    line += " ! fakesink name=s sync=false signal-handoffs=true";
    pipeline_ = gst_parse_launch(line.c_str(), nullptr);
    if (!pipeline_) return false;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "s");
    // Connected before the pipeline plays, so the first frame isn't missed. The handler and the
    // bus handler below both keep a bare pointer to this object, which therefore has to stay in
    // place until the destructor has stopped the pipeline.
    g_signal_connect(sink, "handoff", G_CALLBACK(&VideoPeakLumaFeed::onFrame), this);
    gst_object_unref(sink);
    GstBus* bus = gst_element_get_bus(pipeline_);
    // A sync handler runs in the thread that posts the message, so the end is noticed although
    // compare runs no main loop.
    gst_bus_set_sync_handler(bus, &VideoPeakLumaFeed::onMessage, this, nullptr);
    gst_object_unref(bus);
    return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }
  // closed_ has to be set before the pipeline is stopped: going to NULL waits for the streaming
  // thread, which may be asleep in onFrame on a full queue, and the two would wait for each other
  // forever.
  ~VideoPeakLumaFeed() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
  }
  // The next frame, or false at the end.
  bool next(std::vector<unsigned char>& frame, int& width, int& height) {
    std::unique_lock lock(mutex_);
    // Frames are looked at before the end flag, so those still queued when the stream ends are
    // handed out first. An error also sets ended_, so a broken file ends the wait too.
    changed_.wait(lock, [&] { return !frames_.empty() || ended_; });
    if (frames_.empty()) return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    width = width_;
    height = height_;
    // Wakes the streaming thread, which may be waiting for room in the queue.
    changed_.notify_all();
    return true;
  }

 private:
  // Runs on the streaming thread for each buffer reaching the sink. The pixels are copied out and
  // the buffer unmapped before the lock is taken, so the reader isn't held up by the copying.
  static void onFrame(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
    auto* self = static_cast<VideoPeakLumaFeed*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    int w = 0, h = 0;
    if (caps) {
      gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &w);
      gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &h);
      gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (w <= 0 || h <= 0 || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    // GRAY8 rows are padded to four bytes.
    const int stride = (w + 3) & ~3;
    // The copy is packed, without the row padding: at width 1278 the source rows start 1280 bytes
    // apart and the copied ones 1278. The loop stops before a row that would run past the mapped
    // bytes, and rows not copied stay 0.
    std::vector<unsigned char> frame(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h && static_cast<std::size_t>(y * stride + w) <= map.size; ++y)
      std::copy_n(map.data + static_cast<std::size_t>(y) * stride, w, frame.begin() + static_cast<std::ptrdiff_t>(y) * w);
    gst_buffer_unmap(buffer, &map);
    std::unique_lock lock(self->mutex_);
    // This wait is what bounds the memory: blocking here holds up the decoder behind the sink
    // until the reader takes a frame or the feed is closed.
    self->changed_.wait(lock, [&] { return self->frames_.size() < 2 || self->closed_; });
    self->width_ = w;
    self->height_ = h;
    self->frames_.push_back(std::move(frame));
    self->changed_.notify_all();
  }
  static GstBusSyncReply onMessage(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<VideoPeakLumaFeed*>(data);
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
      std::lock_guard lock(self->mutex_);
      self->ended_ = true;
      self->changed_.notify_all();
    }
    return GST_BUS_PASS;
  }

  GstElement* pipeline_ = nullptr;
  // Guards the queue, the size and both flags, which the streaming thread, the bus handler and the
  // reader share.
  std::mutex mutex_;
  // Serves both directions, a reader waiting for a frame and a streaming thread waiting for room,
  // hence notify_all at each change.
  std::condition_variable changed_;
  std::deque<std::vector<unsigned char>> frames_;
  int width_ = 0, height_ = 0;
  bool ended_ = false, closed_ = false;
};

// SSIM of one 8x8 window (the usual constants for 8-bit samples).
double videoPeakWindowSsim(const unsigned char* a, const unsigned char* b, int stride) {
  // Sums gathered in one pass give the means, variances and covariance, as mean of squares less
  // square of the mean.
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const double p = a[y * stride + x], q = b[y * stride + x];
      sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
    }
  const double n = 64, ma = sa / n, mb = sb / n;
  const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
  // These are (0.01 * 255)² and (0.03 * 255)². They keep the division defined for flat windows:
  // two black ones give exactly 1, and flat 100 against flat 110 gives 22006.5 / 22106.5, about
  // 0.995.
  const double c1 = 6.5025, c2 = 58.5225;
  return ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
}

// Frames are paired by position, not by timestamp, so skip must equal the number of frames cut
// from the start: 30 for one second at 30 fps.
int compareClips(const std::string& source, const std::string& out, int skip) {
  VideoPeakLumaFeed encoded;
  std::vector<unsigned char> a, b;
  int w = 0, h = 0, sw = 0, sh = 0;
  // The first encoded frame is read before the source is opened, because its size is what the
  // source gets scaled to. That frame stays in b, which is why the loop below tests for the next
  // one at its end.
  if (!encoded.start(out, 0, 0) || !encoded.next(b, w, h)) return 1;
  VideoPeakLumaFeed original;
  if (!original.start(source, w, h)) return 1;
  for (int i = 0; i < skip; ++i)
    if (!original.next(a, sw, sh)) return 1;
  double psnrSum = 0, psnrMin = 1e9, ssimSum = 0, ssimMin = 1;
  long frames = 0;
  do {
    // The comparison stops at the shorter of the two clips, and the averages cover only the pairs
    // compared.
    if (!original.next(a, sw, sh) || sw != w || sh != h || a.size() != b.size()) break;
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
    const double mse = se / static_cast<double>(a.size());
    // Identical frames would divide by zero, so they count as 100 dB. A mean squared error of
    // 65.025 gives 10 * log10(1000) = 30 dB.
    const double psnr = mse <= 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
    double ssim = 0;
    long windows = 0;
    // Windows don't overlap, and a remainder under 8 pixels at the right or bottom is left out:
    // 405 rows make 50 windows, covering 400.
    for (int y = 0; y + 8 <= h; y += 8)
      for (int x = 0; x + 8 <= w; x += 8, ++windows) ssim += videoPeakWindowSsim(&a[y * w + x], &b[y * w + x], w);
    ssim /= static_cast<double>(std::max(1L, windows));
    psnrSum += psnr, ssimSum += ssim, ++frames;
    psnrMin = std::min(psnrMin, psnr), ssimMin = std::min(ssimMin, ssim);
  } while (encoded.next(b, w, h));
  if (frames == 0) return 1;
  std::printf("{\"program\": \"compare\", \"frames\": %ld, \"width\": %d, \"height\": %d, \"psnr_y\": %.2f, "
              "\"psnr_y_min\": %.2f, \"ssim_y\": %.4f, \"ssim_y_min\": %.4f}\n",
              frames, w, h, psnrSum / frames, psnrMin, ssimSum / frames, ssimMin);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: video_peak_bench make FILE SECONDS | trim|transcode FILE | compare SOURCE OUT SKIP\n");
    return 2;
  }
  gst_init(nullptr, nullptr);
  const std::string mode = argv[1], file = argv[2];
  if (mode == "make") return makeClip(file, argc > 3 ? std::atoi(argv[3]) : 120, argc > 4 ? argv[4] : "pattern=ball");
  if (mode == "compare") return argc > 4 ? compareClips(file, argv[3], std::atoi(argv[4])) : 2;
  if (mode == "pipe") {  // a pipeline line (FILE), for looking into where the memory goes
    // Taken before the pipeline is built, so unlike the trim and transcode figures this one
    // includes the plugins it loads.
    const long before = benchlib::statusKb("VmRSS");
    GstElement* pipeline = gst_parse_launch(file.c_str(), nullptr);
    if (!pipeline) return 1;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (m) gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    std::printf("{\"program\": \"pipe\", \"peak_over_base_kb\": %ld}\n", benchlib::statusKb("VmHWM") - before);
    return 0;
  }
  // Every element the work makes, loaded once, so the baseline holds the plugins too.
  for (const char* f : {"filesrc", "decodebin", "qtdemux", "h264parse", "avdec_h264", "x264enc", "mp4mux", "filesink",
                        "videoconvert", "videoscale", "videoflip", "audioconvert", "audioresample", "queue"})
    if (GstElement* e = gst_element_factory_make(f, nullptr)) gst_object_unref(gst_object_ref_sink(e));
  gint64 durationNs = 0;
  {
    GstElement* probe = gst_element_factory_make("playbin", nullptr);
    const std::string uri = "file://" + file;
    g_object_set(probe, "uri", uri.c_str(), "video-sink", gst_element_factory_make("fakesink", nullptr),
                 "audio-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    gst_element_set_state(probe, GST_STATE_PAUSED);
    // PAUSED is reached once a first frame is decoded, and the duration can be asked for then. The
    // wait gives up after 10 seconds.
    gst_element_get_state(probe, nullptr, nullptr, 10 * GST_SECOND);
    gst_element_query_duration(probe, GST_FORMAT_TIME, &durationNs);
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
  }
  // Read once the plugins are loaded and the probe is gone. VmHWM is the highest resident size of
  // the whole process life, so each measurement needs a fresh process.
  const long baseKb = benchlib::statusKb("VmRSS");
  const std::string out = file + "." + mode + ".mp4";
  const auto start = benchlib::Clock::now();
  bool ok = true;
  if (mode == "trim") {
    try {
      // The whole video but its first second, as a cut at the start leaves it.
      vantrel::trimVideoRangeNow(file, out, 1000, durationNs / 1000000, 2'500'000);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "trim: %s\n", e.what());
      ok = false;
    }
  } else {
    vantrel::UploadVideoTranscodeRequest request;
    request.source = file;
    request.destination = out;
    request.edgeLimit = 720;
    request.bitrate = 2'500'000;
    request.width = 1920;
    request.height = 1080;
    // The coroutine uses request, ok, done and the closure run by reference. All are locals of
    // this block or of main, and the pump below keeps them alive until it finishes.
    bool done = false;
    auto run = [&]() -> platform::Task<void> {
      try {
        co_await vantrel::gstTranscodeVideo(request, platform::CancellationToken{}, nullptr);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "transcode: %s\n", e.what());
        ok = false;
      }
      // Set after a failure as well as a success, since the pump waits for nothing else.
      done = true;
    };
    run().detach();
    benchlib::pumpUntil([&] { return done; });
  }
  const double seconds = benchlib::ms(benchlib::Clock::now() - start) / 1000;
  // Moves the result to the path in VIDEO_PEAK_KEEP; the remove that follows then finds nothing to
  // delete.
  if (const char* keep = std::getenv("VIDEO_PEAK_KEEP"); keep && *keep) std::rename(out.c_str(), keep);
  std::remove(out.c_str());
  // Printed after a failed run too, with ok false and exit code 1.
  std::printf("{\"program\": \"%s\", \"ok\": %s, \"seconds\": %.1f, \"video_s\": %.1f, \"base_kb\": %ld, "
              "\"peak_over_base_kb\": %ld}\n",
              mode.c_str(), ok ? "true" : "false", seconds, durationNs / 1e9, baseKb, benchlib::statusKb("VmHWM") - baseKb);
  return ok ? 0 : 1;
}
