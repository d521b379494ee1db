// The transcoder: decodebin into H.264 (x264) and AAC, muxed as MP4; in copy mode the H.264 or
// H.265 stream and an AAC track pass through untouched into the new container. The pipeline runs
// on GStreamer's threads; its bus, the progress timer and cancellation meet on the main loop.
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_retries.h"
#include "application/services/camera/gst_decoder_threads.h"
#include "application/services/camera/gst_file_job_encoder.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"
#include "platform/system/heap_release.h"

namespace vantrel {

using platform::Task;

namespace {

// The position is polled rather than pushed: onBuffer only stores a timestamp, and the timer in
// gstTranscodeVideo reads it at this rate on the main loop.
constexpr std::chrono::milliseconds kProgressInterval{250};
constexpr int kAudioBitrate = 128000;

// The list's order is the order of preference. Null when none is installed, which is not yet an
// error: linkAudio needs an encoder only for audio that cannot pass through.
const char* firstAvailable(std::initializer_list<const char*> factories) {
  for (const char* f : factories)
    if (gstHasElement(f)) return f;
  return nullptr;
}

// Drops the fraction, then clears the lowest bit: 641.07 gives 641, then 640. Values that end up
// at 0 become 2.
int evenAtLeastTwo(double v) { return std::max(2, static_cast<int>(v) & ~1); }

// Looks at the first structure only; null or empty caps match nothing.
bool capsNameIs(GstCaps* caps, std::initializer_list<const char*> names) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  const char* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return g_strcmp0(name, n) == 0; });
}

// MP3 is "audio/mpeg" too (version 1), so the name alone does not tell AAC apart. Caps without a
// version count as not AAC.
bool isPassThroughAac(GstCaps* caps) {
  if (!capsNameIs(caps, {"audio/mpeg"})) return false;
  int version = 0;
  return gst_structure_get_int(gst_caps_get_structure(caps, 0), "mpegversion", &version) && (version == 2 || version == 4);
}

// One pipeline for one request: start() builds it, done_ carries its outcome and stop() takes it
// down. Callbacks get `this` as plain data, so the object must not move or be copied and must
// outlive the running pipeline. The atomics are what the streaming threads share with the main
// loop.
class TranscodeJob {
 public:
  TranscodeJob(UploadVideoTranscodeRequest request, const char* audioEncoder)
      : request_(std::move(request)), audioEncoder_(audioEncoder) {}
  ~TranscodeJob() { stop(); }
  TranscodeJob(const TranscodeJob&) = delete;
  TranscodeJob& operator=(const TranscodeJob&) = delete;

  // Failures settle the returned task instead of being thrown; the task is taken first so that
  // early returns can hand it out too.
  Task<void> start() {
    Task<void> task = done_.task();
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    decode_ = gst_element_factory_make("decodebin", nullptr);
    mux_ = gst_element_factory_make("mp4mux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    // New elements carry a floating reference, so each is sunk and then released. Clearing decode_
    // and mux_ keeps progress() away from freed elements; the empty pipeline_ is left for stop().
    if (!src || !decode_ || !mux_ || !sink) {
      for (GstElement* e : {src, decode_, mux_, sink})
        if (e) gst_object_unref(gst_object_ref_sink(e));
      decode_ = mux_ = nullptr;
      done_.fail(PlatformError("ENCODER_MISSING", "GStreamer lacks decodebin, mp4mux or the file elements"));
      return task;
    }
    g_object_set(src, "location", request_.source.c_str(), nullptr);
    g_object_set(sink, "location", request_.destination.c_str(), nullptr);
    if (request_.copyVideo) {
      // Stop decoding at the coded streams that MP4 takes as they are; other audio is decoded.
      GstCaps* caps = gst_caps_from_string("video/x-h264; video/x-h265; audio/mpeg, mpegversion=(int){2,4}; audio/x-raw");
      g_object_set(decode_, "caps", caps, nullptr);
      gst_caps_unref(caps);
    }
    // From here the bin owns the elements, and decode_ and mux_ are borrowed from it. Elements
    // must share a bin before they can be linked.
    gst_bin_add_many(GST_BIN(pipeline_), src, decode_, mux_, sink, nullptr);
    // Only the two ends are linked now. decodebin has no output pads until it has examined the
    // file, so onPadAdded builds the middle later.
    if (!gst_element_link(src, decode_) || !gst_element_link(mux_, sink)) {
      done_.fail(PlatformError("TRANSCODE_FAILED", "The pipeline could not be linked"));
      return task;
    }
    boundFileJobDecoderThreads(decode_);
    // Connected before the pipeline starts, or the first pads could appear with nobody listening.
    g_signal_connect(decode_, "pad-added", G_CALLBACK(&TranscodeJob::onPadAdded), this);
    g_signal_connect(decode_, "no-more-pads", G_CALLBACK(&TranscodeJob::onNoMorePads), this);
    GstBus* bus = gst_element_get_bus(pipeline_);
    watch_ = gst_bus_add_watch(bus, &TranscodeJob::onBus, this);
    gst_object_unref(bus);
    // Catches only an immediate refusal; later errors, such as an unreadable source, arrive
    // through onBus.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      done_.fail(PlatformError("TRANSCODE_FAILED", "The pipeline would not start"));
    return task;
  }

  // Throws and catches the upload code's own cancellation error to get it as an exception_ptr.
  // This only settles the task: the pipeline keeps running until gstTranscodeVideo wakes and calls
  // stop().
  void cancel() {
    try {
      throwUploadCancelled();
    } catch (...) {
      done_.fail(std::current_exception());
    }
  }

  // Fractions below 1: the last one comes when the file is complete.
  std::optional<double> progress() const {
    // No value until decodebin knows a length, and none after stop(), which clears decode_.
    gint64 duration = 0;
    if (!decode_ || !gst_element_query_duration(decode_, GST_FORMAT_TIME, &duration) || duration <= 0) return std::nullopt;
    // 5 s into a 20 s file gives 0.25. Timestamps can pass the stated duration, hence the clamp.
    return std::clamp(static_cast<double>(position_.load()) / static_cast<double>(duration), 0.0, 0.99);
  }

  // The watch goes first so that onBus cannot run on a job being taken down. Setting the NULL
  // state ends the streaming threads, and with them the callbacks that use `this`, before the
  // pipeline is released. Repeated calls do nothing, which matters because the destructor calls it
  // again.
  void stop() {
    if (watch_) g_source_remove(watch_);
    watch_ = 0;
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
    pipeline_ = nullptr;
    decode_ = mux_ = nullptr;
  }

 private:
  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<TranscodeJob*>(data);
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
      // Reaching the end is not enough: a file with sound alone would otherwise pass as a prepared
      // video.
      if (!self->videoLinked_) {
        self->done_.fail(PlatformError("TRANSCODE_FAILED", "The file has no video stream that could be prepared"));
      } else {
        self->done_.complete();
      }
    } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(m, &error, nullptr);
      self->done_.fail(PlatformError("TRANSCODE_FAILED", error ? error->message : "unknown error"));
      g_clear_error(&error);
    }
    // Keeps the watch alive even after an outcome, so that watch_ stays a valid id for stop() to
    // remove.
    return G_SOURCE_CONTINUE;
  }

  // Streaming thread.
  static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<TranscodeJob*>(data);
    // A new pad may not have settled its caps yet; the query then tells what it could carry.
    // `name` points into the caps, so they are released only after the branches below.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const char* name = caps && gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    std::string problem;
    // exchange tests and claims in one step, and runs only when the prefix matches, so an audio
    // pad never claims the video slot. A second video pad finds the slot taken and falls through
    // to the fake sink. The claim stays even if linking fails, because the posted error then ends
    // the job.
    if (g_str_has_prefix(name, "video/") && !self->videoLinked_.exchange(true)) {
      problem = self->linkVideo(pad, caps);
    } else if (g_str_has_prefix(name, "audio/") && !self->audioLinked_.exchange(true)) {
      problem = self->linkAudio(pad, caps);
    } else {
      self->linkToFakeSink(pad);
    }
    if (caps) gst_caps_unref(caps);
    // A stream left behind would make a file without it; better no file at all.
    if (!problem.empty()) self->postError(problem);
  }

  // Streaming thread. Without a video stream nothing would ever reach the file's end.
  static void onNoMorePads(GstElement*, gpointer data) {
    auto* self = static_cast<TranscodeJob*>(data);
    if (!self->videoLinked_.load()) self->postError("The file has no video stream that could be prepared");
  }

  // Called on streaming threads, so it does not touch done_. The bus carries the message to the
  // main loop, where onBus fails the task. The message holds its own copy of the error, so this
  // one is freed here.
  void postError(const std::string& problem) {
    GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FORMAT, problem.c_str());
    gst_element_post_message(pipeline_, gst_message_new_error(GST_OBJECT(pipeline_), error, nullptr));
    g_error_free(error);
  }

  // Runs on a streaming thread for buffers entering either branch. Copied video can arrive in
  // decoding order, with times such as 0, 80, 40 ms; the 40 then leaves the position at 80.
  static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<TranscodeJob*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
      const auto pts = static_cast<gint64>(GST_BUFFER_PTS(buffer));
      if (pts > self->position_.load()) self->position_.store(pts);
    }
    return GST_PAD_PROBE_OK;
  }

  // Adds `chain` (linked in order) to the bin, feeds it from `pad` and ends it in the muxer.
  std::string addBranch(GstPad* pad, std::initializer_list<GstElement*> chain, const char* muxPad) {
    // Checked before anything joins the bin: callers pass factory results unchecked, and a single
    // null makes this release the others. Once added below, the elements belong to the bin and the
    // later failure returns free nothing.
    for (GstElement* e : chain) {
      if (!e) {
        for (GstElement* other : chain)
          if (other) gst_object_unref(gst_object_ref_sink(other));
        return "A GStreamer element of the " + std::string(muxPad) + " branch is missing";
      }
    }
    GstElement* first = *chain.begin();
    GstElement* last = *(chain.end() - 1);
    for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (auto it = chain.begin(); it + 1 != chain.end(); ++it)
      if (!gst_element_link(*it, *(it + 1))) return "The " + std::string(muxPad) + " branch could not be linked";
    // `muxPad` is a template such as "video_%u", from which the muxer creates a numbered pad.
    // Linking fails if the muxer cannot take the format. The unrefs drop only the local
    // references.
    GstPad* target = gst_element_request_pad_simple(mux_, muxPad);
    GstPad* out = gst_element_get_static_pad(last, "src");
    const bool toMux = target && gst_pad_link(out, target) == GST_PAD_LINK_OK;
    if (out) gst_object_unref(out);
    if (target) gst_object_unref(target);
    if (!toMux) return "MP4 cannot hold this " + std::string(muxPad) + " stream";
    // The pipeline is already changing state, so added elements must be brought along by hand. The
    // source pad is linked last, so that no data meets a branch that is not yet running.
    for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
    GstPad* in = gst_element_get_static_pad(first, "sink");
    const bool fed = gst_pad_link(pad, in) == GST_PAD_LINK_OK;
    // The probe sits before the queue and any encoder, so progress measures input taken in,
    // somewhat ahead of what has been written.
    if (fed) gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, &TranscodeJob::onBuffer, this, nullptr);
    gst_object_unref(in);
    return fed ? std::string() : "The decoded " + std::string(muxPad) + " stream could not be linked";
  }

  std::string linkVideo(GstPad* pad, GstCaps* caps) {
    if (request_.copyVideo) {
      // Copy mode never falls back to encoding; another codec fails the job.
      if (!capsNameIs(caps, {"video/x-h264", "video/x-h265"})) return "The video stream cannot be copied";
      return addBranch(pad, {gst_element_factory_make("queue", nullptr)}, "video_%u");
    }
    // The elements may be null here: the checks below only guard the property calls, and addBranch
    // reports what is missing. "auto" turns the picture by its orientation tag, ahead of scaling,
    // so the size below applies to the upright picture.
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* encoder = gst_element_factory_make("x264enc", nullptr);
    if (flip) gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    if (filter) {
      GstCaps* target = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
      // Without a known size the caps fix only the pixel format, and edgeLimit has no effect.
      if (request_.width && request_.height && *request_.width > 0 && *request_.height > 0) {
        double w = *request_.width, h = *request_.height;
        const double shortEdge = std::min(w, h);
        // Shrinks only, keeping the aspect ratio. 1000x562 with a limit of 360 gives 640.57x360,
        // and after rounding to even sides 640x360.
        if (request_.edgeLimit > 0 && shortEdge > request_.edgeLimit) {
          w = w * request_.edgeLimit / shortEdge;
          h = h * request_.edgeLimit / shortEdge;
        }
        // 4:2:0 needs even sides.
        gst_caps_set_simple(target, "width", G_TYPE_INT, evenAtLeastTwo(w + 0.5), "height", G_TYPE_INT,
                            evenAtLeastTwo(h + 0.5), nullptr);
      }
      g_object_set(filter, "caps", target, nullptr);
      gst_caps_unref(target);
    }
    if (encoder) {
      // The request counts bits per second, x264enc kilobits: 1800000 becomes 1800. Zero or less
      // means 2500.
      const long long kbit = request_.bitrate > 0 ? request_.bitrate / 1000 : 2500;
      g_object_set(encoder, "bitrate", static_cast<guint>(kbit), nullptr);
      gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "veryfast");
      boundFileJobEncoder(encoder);
    }
    // The queue gives the branch its own thread, so a slow encoder does not directly hold up the
    // other stream. The second videoconvert delivers the I420 that the filter demands.
    return addBranch(pad,
                     {gst_element_factory_make("queue", nullptr), gst_element_factory_make("videoconvert", nullptr), flip,
                      gst_element_factory_make("videoscale", nullptr), gst_element_factory_make("videoconvert", nullptr),
                      filter, encoder},
                     "video_%u");
  }

  std::string linkAudio(GstPad* pad, GstCaps* caps) {
    if (request_.copyVideo && isPassThroughAac(caps))
      return addBranch(pad, {gst_element_factory_make("queue", nullptr)}, "audio_%u");
    // Reached only when there is audio to encode, so a missing encoder does not hurt silent files
    // or copied AAC. Returning a problem fails the job rather than dropping the sound.
    if (!audioEncoder_) return "No AAC encoder is installed";
    GstElement* encoder = gst_element_factory_make(audioEncoder_, nullptr);
    // The encoder can be one of several elements, so the property is looked up before it is set.
    if (encoder && g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), "bitrate"))
      g_object_set(encoder, "bitrate", kAudioBitrate, nullptr);
    return addBranch(pad,
                     {gst_element_factory_make("queue", nullptr), gst_element_factory_make("audioconvert", nullptr),
                      gst_element_factory_make("audioresample", nullptr), encoder},
                     "audio_%u");
  }

  // Further streams (a second audio track, subtitles) are dropped.
  void linkToFakeSink(GstPad* pad) {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink) return;
    // Without sync it discards data at once instead of at playback speed; without async the
    // pipeline does not wait for its first buffer.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline_), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* in = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
  }

  UploadVideoTranscodeRequest request_;
  // Points to a string literal, so it needs no owner; null when no encoder is installed.
  const char* audioEncoder_;
  platform::Completer<void> done_;
  // The only owned element reference; decode_ and mux_ live as long as it does.
  GstElement* pipeline_ = nullptr;
  GstElement* decode_ = nullptr;
  GstElement* mux_ = nullptr;
  guint watch_ = 0;
  std::atomic<bool> videoLinked_{false}, audioLinked_{false};
  // Nanoseconds, the same unit as the duration that progress() divides by.
  std::atomic<gint64> position_{0};
};

}  // namespace

Task<void> gstTranscodeVideo(UploadVideoTranscodeRequest request, platform::CancellationToken cancel,
                             std::function<void(double)> onProgress) {
  checkUploadCancelled(cancel);
  if (!gstMediaReady()) throw PlatformError("ENCODER_MISSING", "GStreamer could not start");
  // Only re-encoding needs x264. A missing audio encoder is not refused here, since the need for
  // one shows only when the audio pad appears.
  if (!request.copyVideo && !gstHasElement("x264enc"))
    throw PlatformError("ENCODER_MISSING", "No H.264 encoder (x264enc) is installed");
  if (!gstHasElement("mp4mux")) throw PlatformError("ENCODER_MISSING", "No MP4 muxer (mp4mux) is installed");
  auto job = std::make_shared<TranscodeJob>(std::move(request), firstAvailable({"avenc_aac", "fdkaacenc", "voaacenc"}));
  auto done = job->start();
  // The timer and cancellation callbacks each share ownership of the job, so neither can be left
  // with a dangling pointer.
  auto report = [job, onProgress] {
    if (auto f = job->progress(); f && onProgress) onProgress(*f);
  };
  platform::Timer ticker = platform::Timer::periodic(kProgressInterval, std::move(report));
  auto onCancel = [job] { job->cancel(); };
  platform::Subscription cancelled = cancel.onCancel(std::move(onCancel));
  // The outcome is kept aside so that success, failure and cancellation all pass through the same
  // cleanup.
  std::exception_ptr failure;
  try {
    co_await std::move(done);
  } catch (...) {
    failure = std::current_exception();
  }
  ticker.cancel();
  // Closes the destination file before the caller learns the outcome, so it can then be read or
  // removed.
  job->stop();
  // The decoder's and encoder's threads freed their frames into arenas of their own, which
  // glibc keeps resident (some 20 MB after a short 1080p clip) unless asked.
  platform::releaseFreedHeapWhenQuiet();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vantrel
