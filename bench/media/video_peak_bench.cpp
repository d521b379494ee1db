// Peak memory while a long 1080p video is trimmed (the capture preview's cut) and then prepared for
// sending (the upload's transcode), each in a process of its own, above the process's memory once
// GStreamer is up. Streamed work holds a bounded number of frames whatever the video's length.
//
// Usage: video_peak_bench make FILE SECONDS    writes a 1920x1080 30 fps H.264 (+ AAC) MP4
//        video_peak_bench trim|transcode FILE  prints one JSON line
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/core/upload/upload_video_prepare.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/cancellation.h"

namespace {

bool hasFactory(const char* name) {
  GstElementFactory* f = gst_element_factory_find(name);
  if (f) gst_object_unref(f);
  return f != nullptr;
}

int makeClip(const std::string& path, int seconds) {
  const int frames = seconds * 30;
  std::string line = "videotestsrc pattern=ball num-buffers=" + std::to_string(frames) +
                     " ! video/x-raw,width=1920,height=1080,framerate=30/1 ! x264enc speed-preset=ultrafast bitrate=8000 "
                     "key-int-max=60 ! h264parse ! mp4mux name=m ! filesink location=\"" + path + "\"";
  const char* aac = hasFactory("avenc_aac") ? "avenc_aac" : hasFactory("fdkaacenc") ? "fdkaacenc"
                    : hasFactory("voaacenc") ? "voaacenc" : nullptr;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: video_peak_bench make FILE SECONDS | trim|transcode FILE\n");
    return 2;
  }
  gst_init(nullptr, nullptr);
  const std::string mode = argv[1], file = argv[2];
  if (mode == "make") return makeClip(file, argc > 3 ? std::atoi(argv[3]) : 120);
  if (mode == "pipe") {  // a pipeline line (FILE), for looking into where the memory goes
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
    gst_element_get_state(probe, nullptr, nullptr, 10 * GST_SECOND);
    gst_element_query_duration(probe, GST_FORMAT_TIME, &durationNs);
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
  }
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
    bool done = false;
    auto run = [&]() -> platform::Task<void> {
      try {
        co_await vantrel::gstTranscodeVideo(request, platform::CancellationToken{}, nullptr);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "transcode: %s\n", e.what());
        ok = false;
      }
      done = true;
    };
    run().detach();
    benchlib::pumpUntil([&] { return done; });
  }
  const double seconds = benchlib::ms(benchlib::Clock::now() - start) / 1000;
  std::remove(out.c_str());
  std::printf("{\"program\": \"%s\", \"ok\": %s, \"seconds\": %.1f, \"video_s\": %.1f, \"base_kb\": %ld, "
              "\"peak_over_base_kb\": %ld}\n",
              mode.c_str(), ok ? "true" : "false", seconds, durationNs / 1e9, baseKb, benchlib::statusKb("VmHWM") - baseKb);
  return ok ? 0 : 1;
}
