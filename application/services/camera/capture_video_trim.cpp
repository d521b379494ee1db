/*
 * Cuts a time range out of a recorded video and encodes it again as an MP4 with H.264 and AAC.
 * trimCapturedVideo reserves the output file and runs the cut on a worker, where TrimJob builds a
 * GStreamer pipeline and waits on its bus. Branches for video and audio are added once decodebin
 * shows its pads, and a probe on each decoded pad drops what lies outside the range and shifts the
 * rest. When the linked streams have passed the end, the probes post a message, and the waiting
 * thread answers with EOS so that the file is finished.
 */
#include "application/services/camera/capture_video_trim.h"

#include <gst/gst.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>

#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/gst_decoder_threads.h"
#include "application/services/camera/gst_file_job_encoder.h"
#include "platform/async/worker_pool.h"
#include "platform/system/heap_release.h"

namespace vantrel {

namespace {

// Ten minutes of elapsed time for the whole cut, not a limit on the length of the video.
constexpr GstClockTime kTrimLimit = 600 * GST_SECOND;

bool gstReady() {
  // Runs once per process; a failed start is remembered and not tried again.
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

GstElement* make(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// Returns the first installed name, so the list is in order of preference, or null when none is
// installed. The find call returns a reference, which is dropped at once.
const char* firstFactory(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (GstElementFactory* f = gst_element_factory_find(n)) {
      gst_object_unref(f);
      return n;
    }
  return nullptr;
}

// One job makes one cut. The callbacks hold a bare pointer to it from streaming threads, so the
// job must outlive the running pipeline.
class TrimJob {
 public:
  TrimJob(long long startMs, long long endMs, long long bitrate)
      : start_(static_cast<GstClockTime>(startMs) * GST_MSECOND),
        end_(static_cast<GstClockTime>(endMs) * GST_MSECOND),
        bitrate_(bitrate) {}
  // Covers the exits of run that throw early. Going to NULL stops the streaming threads before the
  // mutex and counters they use are destroyed, and GStreamer requires that state before the last
  // reference goes.
  ~TrimJob() {
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
  }

  void run(const std::string& source, const std::string& destination) {
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* src = make("filesrc");
    GstElement* decode = make("decodebin");
    mux_ = make("mp4mux");
    GstElement* sink = make("filesink");
    if (!src || !decode || !mux_ || !sink) {
      // Elements not yet in a bin carry a floating reference; sinking it first makes the unref
      // free them properly. The pipeline itself is left to the destructor.
      for (GstElement* e : {src, decode, mux_, sink})
        if (e) gst_object_unref(gst_object_ref_sink(e));
      throw PlatformError("ENCODER_MISSING", "GStreamer lacks decodebin, mp4mux or the file elements");
    }
    g_object_set(src, "location", source.c_str(), nullptr);
    g_object_set(sink, "location", destination.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), src, decode, mux_, sink, nullptr);
    // The link from decoder to muxer is missing on purpose: decodebin has no source pads until it
    // has looked at the file, and linkBranch fills the gap.
    if (!gst_element_link(src, decode) || !gst_element_link(mux_, sink))
      throw PlatformError("TRANSCODE_FAILED", "The pipeline could not be linked");
    boundFileJobDecoderThreads(decode);
    // Connected before the pipeline starts, or pads could appear with nobody listening.
    g_signal_connect(decode, "pad-added", G_CALLBACK(&TrimJob::onPadAdded), this);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      throw PlatformError("TRANSCODE_FAILED", "The pipeline would not start");
    GstBus* bus = gst_element_get_bus(pipeline_);
    std::string failure;
    bool finished = false;
    const GstClockTime deadline = gst_util_get_timestamp() + kTrimLimit;
    while (!finished && failure.empty()) {
      if (gst_util_get_timestamp() > deadline) {
        failure = "The cut took too long";
        break;
      }
      // The short wait brings the loop back to the deadline check even when the pipeline posts
      // nothing.
      GstMessage* m = gst_bus_timed_pop_filtered(
          bus, 200 * GST_MSECOND,
          static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
      if (!m) continue;
      switch (GST_MESSAGE_TYPE(m)) {
        case GST_MESSAGE_EOS:
          finished = true;
          break;
        case GST_MESSAGE_ERROR: {
          GError* error = nullptr;
          gst_message_parse_error(m, &error, nullptr);
          failure = error ? error->message : "unknown error";
          g_clear_error(&error);
          break;
        }
        // This is the message from streamDone. The loop then waits on for the EOS that the sink
        // posts, because mp4mux completes its index at the end of the stream and the file cannot
        // be played without it.
        default:
          // Every stream passed the range's end: the source ends, the encoders drain.
          gst_element_send_event(pipeline_, gst_event_new_eos());
          break;
      }
      gst_message_unref(m);
    }
    gst_object_unref(bus);
    // Reaching EOS is not enough: a file with nothing but audio gets here without an error.
    if (failure.empty() && !videoLinked_.load()) failure = "The file has no video stream";
    // written_ counts video frames, so a range behind the last frame fails even if some sound fell
    // into it.
    if (failure.empty() && written_.load() == 0) failure = "The range holds no frame";
    // Stopped before returning or throwing, so the destination is closed by the time the caller
    // uses or removes it.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (!failure.empty()) throw PlatformError("TRANSCODE_FAILED", failure);
  }

 private:
  // What a probe needs to know about its stream. The segment is the latest one seen on that pad
  // and is touched by its streaming thread alone once the probe is on.
  struct Branch {
    TrimJob* job;
    bool video;
    GstSegment segment;
  };

  // Streaming thread.
  static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<TrimJob*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad may have no fixed caps yet; the query then tells what it could carry. With neither,
    // the name stays empty and the pad goes to the fakesink.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const char* name = caps && gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    std::string problem;
    // The exchange claims the slot within the test, so the first video stream is linked and a
    // second one falls through to the fakesink. Audio works the same way.
    if (g_str_has_prefix(name, "video/") && !self->videoLinked_.exchange(true)) {
      problem = self->linkBranch(pad, true);
    } else if (g_str_has_prefix(name, "audio/") && !self->audioLinked_.exchange(true)) {
      problem = self->linkBranch(pad, false);
    } else {
      self->linkToFakeSink(pad);
    }
    if (caps) gst_caps_unref(caps);
    // The failure happened on a streaming thread, so it is posted as a bus error. The loop in run
    // picks it up and throws it on the worker.
    if (!problem.empty()) {
      GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FORMAT, problem.c_str());
      gst_element_post_message(self->pipeline_, gst_message_new_error(GST_OBJECT(self->pipeline_), error, nullptr));
      g_error_free(error);
    }
  }

  std::string linkBranch(GstPad* pad, bool video) {
    std::vector<GstElement*> chain;
    if (video) {
      GstElement* encoder = make("x264enc");
      if (!encoder) return "No H.264 encoder (x264enc) is installed";
      // x264enc counts in kbit/s and the job in bit/s: 4000000 becomes 4000. A target of zero or
      // less falls back to 2500.
      g_object_set(encoder, "bitrate", static_cast<guint>(bitrate_ > 0 ? bitrate_ / 1000 : 2500), nullptr);
      gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "veryfast");
      boundFileJobEncoder(encoder);
      GstElement* filter = make("capsfilter");
      // Fixes 4:2:0 sampling. Without the filter a 4:4:4 source could be encoded in a profile that
      // many players cannot show.
      GstCaps* i420 = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
      if (filter) g_object_set(filter, "caps", i420, nullptr);
      gst_caps_unref(i420);
      chain = {make("queue"), make("videoconvert"), filter, encoder};
    } else {
      const char* aac = firstFactory({"avenc_aac", "fdkaacenc", "voaacenc"});
      if (!aac) return "No AAC encoder is installed";
      chain = {make("queue"), make("audioconvert"), make("audioresample"), make(aac)};
    }
    // None of the chain is in the pipeline yet, so one missing element means releasing the others
    // by hand.
    for (GstElement* e : chain)
      if (!e) {
        for (GstElement* o : chain)
          if (o) gst_object_unref(gst_object_ref_sink(o));
        return "A GStreamer element is missing";
      }
    // From here the pipeline owns the elements, and the later early returns need no cleanup.
    for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
      if (!gst_element_link(chain[i], chain[i + 1])) return "The branch could not be linked";
    GstPad* target = gst_element_request_pad_simple(mux_, video ? "video_%u" : "audio_%u");
    GstPad* out = gst_element_get_static_pad(chain.back(), "src");
    const bool toMux = target && gst_pad_link(out, target) == GST_PAD_LINK_OK;
    if (out) gst_object_unref(out);
    // This drops our reference only; the muxer keeps the requested pad.
    if (target) gst_object_unref(target);
    if (!toMux) return "MP4 cannot hold this stream";
    // The pipeline is already changing state or running, while new elements start in NULL and
    // would refuse data. They are brought along before the decoded pad is linked.
    for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
    {
      std::lock_guard lock(mutex_);
      // Counted before the probe goes on, so a stream cannot report its end before it is part of
      // the total.
      streams_ += 1;
    }
    auto* branch = new Branch{this, video, {}};
    gst_segment_init(&branch->segment, GST_FORMAT_TIME);
    // The probe sits ahead of the encoder, so frames outside the range are not encoded, and goes
    // on before the link so that no buffer slips past. It owns the branch and deletes it when it
    // is removed.
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &TrimJob::onData, branch, [](gpointer b) { delete static_cast<Branch*>(b); });
    GstPad* in = gst_element_get_static_pad(chain.front(), "sink");
    const bool fed = gst_pad_link(pad, in) == GST_PAD_LINK_OK;
    gst_object_unref(in);
    return fed ? std::string() : "The decoded stream could not be linked";
  }

  void linkToFakeSink(GstPad* pad) {
    GstElement* sink = make("fakesink");
    if (!sink) return;
    // Without sync the data is discarded at full speed, and without async this late sink does not
    // hold up the pipeline's state change while waiting for a first buffer.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline_), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* in = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
  }

  // Streaming threads: only the range passes, moved to start at zero. Times are the stream's
  // (what a player shows as the position), so a file whose stamps do not start at zero is cut
  // where the user saw the frames.
  static GstPadProbeReturn onData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* branch = static_cast<Branch*>(data);
    TrimJob* self = branch->job;
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
      GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
      // A stream that ends before the range does has no buffer past the end, so its EOS has to
      // count as done.
      if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) self->streamDone(branch);
      if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) gst_event_copy_segment(event, &branch->segment);
      return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_DROP;
    // With a segment that starts at 10 s and maps to stream time 0, a stamp of 12 s becomes 2 s. A
    // stamp outside the segment gives an invalid time and is dropped.
    const GstClockTime pts = gst_segment_to_stream_time(&branch->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return GST_PAD_PROBE_DROP;
    if (pts < self->start_) return GST_PAD_PROBE_DROP;
    // The end is exclusive. For 1000 to 3000 ms, a frame at 1000 goes out at 0 and one at 3000 is
    // dropped. A buffer that begins before the start is dropped whole, even if it reaches into the
    // range.
    if (pts >= self->end_) {
      self->streamDone(branch);
      return GST_PAD_PROBE_DROP;
    }
    // The buffer may be shared, in which case this returns a copy and gives up the old reference.
    // That is why the new pointer must be put back into the probe info below.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = pts - self->start_;
    // An old decoding stamp would not match the shifted time, and raw frames need none.
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    if (branch->video) self->written_.fetch_add(1);
    return GST_PAD_PROBE_OK;
  }

  // Called again for each buffer past the end and once more at EOS, so the flag lets a stream
  // count once. With video and audio linked, the first to finish makes 1 of 2 and nothing is
  // posted yet.
  void streamDone(Branch* branch) {
    bool all = false;
    {
      std::lock_guard lock(mutex_);
      if (branch->video ? videoDone_ : audioDone_) return;
      (branch->video ? videoDone_ : audioDone_) = true;
      all = ++done_ >= streams_;
    }
    // Posted outside the lock and at most once. The EOS is left to the thread in run, since this
    // code runs inside a stream's own data flow.
    if (all && !eosAsked_.exchange(true))
      gst_element_post_message(pipeline_,
                               gst_message_new_application(GST_OBJECT(pipeline_), gst_structure_new_empty("trim-done")));
  }

  GstClockTime start_, end_;
  long long bitrate_;
  GstElement* pipeline_ = nullptr;
  GstElement* mux_ = nullptr;
  std::atomic<bool> videoLinked_{false}, audioLinked_{false}, eosAsked_{false};
  std::atomic<long long> written_{0};
  // Guards the two counters and the two done flags below, which the streaming threads of both
  // branches share.
  std::mutex mutex_;
  int streams_ = 0, done_ = 0;
  bool videoDone_ = false, audioDone_ = false;
};

}  // namespace

// Blocks until the cut is finished or has failed, so it belongs on a worker. Failures of the cut
// come as PlatformError, and the destination may then hold a partial file, which the caller
// removes.
void trimVideoRangeNow(const std::string& source, const std::string& destination, long long startMs, long long endMs,
                       long long bitrate) {
  if (!gstReady()) throw PlatformError("ENCODER_MISSING", "GStreamer could not start");
  if (endMs <= startMs) throw PlatformError("TRANSCODE_FAILED", "The range is empty");
  TrimJob job(startMs, endMs, bitrate);
  job.run(source, destination);
}

platform::Task<std::string> trimCapturedVideo(std::string path, long long startMs, long long endMs,
                                              UploadVideoQuality quality) {
  const long long bitrate = uploadVideoBitrateTarget(quality);
  auto work = [path, startMs, endMs, bitrate]() -> std::string {
    const auto out = cameraCaptureDir() / cameraCaptureFileName("trimmed_", "mp4");
    // Made here first, exclusively, so the encoder writes into a file of ours.
    UploadPrivateFiles::writeExclusive(out, {});
    // The output file exists from here on, so a failed cut must take it away again before the
    // error travels on.
    try {
      trimVideoRangeNow(path, out.string(), startMs, endMs, bitrate);
    } catch (...) {
      UploadPrivateFiles::removeQuietly(out);
      throw;
    }
    return out.string();
  };
  std::string out;
  // The failure is parked instead of thrown at once, so that the heap release below follows a
  // failed cut as well as a good one.
  std::exception_ptr failure;
  try {
    out = co_await platform::runInWorker(std::move(work));
  } catch (...) {
    failure = std::current_exception();
  }
  // The cut's decoder and encoder threads left their frames' pages in their arenas.
  platform::releaseFreedHeapWhenQuiet();
  if (failure) std::rethrow_exception(failure);
  co_return out;
}

}  // namespace vantrel
