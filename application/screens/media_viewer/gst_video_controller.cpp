#include "application/screens/media_viewer/gst_video_controller.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "application/core/errors/app_errors.h"
#include "application/core/media_viewer/pip_video.h"
#include "application/core/transport/media_urls.h"
#include "application/screens/media_viewer/gallery_sources.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "platform/async/completer.h"
#include "platform/async/delay.h"
#include "platform/async/with_timeout.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

bool gstReady() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

GstVideoPlayerSettings& settings() {
  static GstVideoPlayerSettings s;
  return s;
}

// FFmpeg's video decoders above every other decoder of the registry, once: decodebin picks by
// rank.
void rankFfmpegDecodersFirst() {
  static bool done = false;
  if (done) return;
  done = true;
  GList* decoders = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
  for (GList* l = decoders; l; l = l->next) {
    auto* feature = GST_PLUGIN_FEATURE(l->data);
    if (g_str_has_prefix(gst_plugin_feature_get_name(feature), "avdec_"))
      gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY + 1);
  }
  gst_plugin_feature_list_free(decoders);
}

int positiveInt(const nlohmann::json& v) {
  if (!v.is_number_integer()) return 0;
  const auto n = v.get<std::int64_t>();
  return n > 0 && n <= 16384 ? static_cast<int>(n) : 0;
}

bool isStreamUrl(const std::string& s) {
  return g_str_has_prefix(s.c_str(), "http://") || g_str_has_prefix(s.c_str(), "https://");
}

constexpr auto kOpenLimit = std::chrono::seconds(45);

// Download buffering: uridecodebin keeps the stream in a file of its own (gone when the player
// closes) that the demuxer reads in pull mode from the start. Reading the stream as it comes in,
// the Ogg demuxer seeks upstream for the duration right after it has pushed its headers, and the
// flush of that seek can hit the Theora decoder while it negotiates: "Failed to negotiate", then
// "couldn't read header packet", and the video fails (about one open in ten, more under load).
// A server that gives no length gets no download buffering, but then the demuxer never seeks.
void readStreamsInPullMode(GstElement* playbin) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(playbin), "flags");
  if (!spec || !G_IS_PARAM_SPEC_FLAGS(spec)) return;
  const GFlagsValue* download = g_flags_get_value_by_nick(G_PARAM_SPEC_FLAGS(spec)->flags_class, "download");
  if (!download) return;
  guint flags = 0;
  g_object_get(playbin, "flags", &flags, nullptr);
  g_object_set(playbin, "flags", flags | download->value, nullptr);
}

// GStreamer's texts may quote the location: no token, and no query of any URL (a signed link's
// signature is as good as a token while it lasts).
std::string loggable(const char* text) {
  std::string out = redactAccessTokens(text ? text : "");
  for (std::size_t at = 0; (at = out.find("://", at)) != std::string::npos;) {
    const std::size_t end = out.find_first_of(" \t\r\n\"'<>(),;", at);
    const std::size_t query = out.find('?', at);
    at += 3;
    if (query == std::string::npos || (end != std::string::npos && query > end)) continue;
    out.replace(query, (end == std::string::npos ? out.size() : end) - query, "?***");
  }
  return out;
}

// A streaming thread stopped because a read failed (souphttpsrc that cannot reach the server
// posts nothing of its own, only its loop's "Internal data stream error" with GST_FLOW_ERROR): a
// stream error about reaching the data, not about the data.
bool readFailed(GstMessage* m, const GError* error) {
  if (!g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED)) return false;
  const GstStructure* details = nullptr;
  gst_message_parse_error_details(m, &details);
  gint flow = GST_FLOW_OK;
  return details && gst_structure_get_int(details, "flow-return", &flow) && flow == GST_FLOW_ERROR;
}

// The last line of an error's debug text says what went wrong, the lines before it where.
std::string whyOf(const gchar* debug) {
  if (!debug) return {};
  std::string text = debug;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const auto line = text.rfind('\n');
  return loggable(line == std::string::npos ? text.c_str() : text.c_str() + line + 1);
}

}  // namespace

struct GstVideoController::Pipeline {
  GstVideoController* owner = nullptr;
  GstElement* playbin = nullptr;
  GstElement* sink = nullptr;  // a reference of our own
  guint busWatch = 0;
  bool wantPlaying = false;
  bool playing = false;
  bool ended = false;
  bool failed = false;
  bool failedOnData = false;  // set only beside `failed`
  bool prerolled = false;
  double volume = 1;
  std::optional<std::int64_t> duration;
  VideoFrame frame;
  int frames = 0;
  std::map<std::string, std::string> headers;  // sent with every HTTP request of the source
  std::vector<std::shared_ptr<platform::Completer<void>>> waiting;

  ~Pipeline() {
    if (busWatch) g_source_remove(busWatch);
    if (playbin) {
      gst_element_set_state(playbin, GST_STATE_NULL);
      gst_object_unref(playbin);
    }
    if (sink) gst_object_unref(sink);
  }

  bool take(GstSample* sample) {
    if (!sample) return false;
    bool ok = false;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (caps && buffer && gst_video_info_from_caps(&info, caps)) {
      GstVideoFrame vf;
      if (gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ)) {
        frame.width = GST_VIDEO_FRAME_WIDTH(&vf);
        frame.height = GST_VIDEO_FRAME_HEIGHT(&vf);
        frame.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
        const auto* data = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
        frame.pixels.assign(data, data + static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height));
        gst_video_frame_unmap(&vf);
        ++frames;
        ok = frame.valid() && frame.stride % 4 == 0;
      }
    }
    gst_sample_unref(sample);
    return ok;
  }

  void queryDuration() {
    gint64 d = 0;
    if (playbin && gst_element_query_duration(playbin, GST_FORMAT_TIME, &d) && d > 0) duration = d / GST_MSECOND;
  }

  void settle(std::exception_ptr error) {
    auto done = std::move(waiting);
    waiting.clear();
    for (auto& c : done) {
      if (error) c->fail(error);
      else c->complete();
    }
  }

  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    switch (GST_MESSAGE_TYPE(m)) {
      case GST_MESSAGE_DURATION_CHANGED: self->queryDuration(); break;
      case GST_MESSAGE_ASYNC_DONE:
        self->prerolled = true;
        self->queryDuration();
        // A paused pipeline (the start, a seek while paused) holds its frame as the preroll.
        if (!self->playing) self->take(gst_app_sink_try_pull_preroll(GST_APP_SINK(self->sink), 0));
        if (self->wantPlaying && !self->playing) {
          gst_element_set_state(self->playbin, GST_STATE_PLAYING);
          self->playing = true;
        }
        self->settle(nullptr);
        self->owner->notifyListeners();
        break;
      case GST_MESSAGE_EOS:
        self->wantPlaying = false;
        self->playing = false;
        self->ended = true;
        self->owner->notifyListeners();
        break;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(m, &error, &debug);
        const std::string text = loggable(error ? error->message : "playback error");
        // The first error is the cause; the ones after it (a source's "Internal data stream
        // error", a typefind left without data) follow from it, and would make a refused link
        // look like a damaged stream.
        const bool first = !self->failed;
        const bool onItsData = error && error->domain == GST_STREAM_ERROR && !readFailed(m, error);
        // Why the player shows its error: the element, GStreamer's text and its last word.
        const std::string why = whyOf(debug);
        const char* element = GST_MESSAGE_SRC_NAME(m) ? GST_MESSAGE_SRC_NAME(m) : "pipeline";
        if (first) g_message("GstVideoController: %s: %s (%s)", element, text.c_str(), why.c_str());
        else g_debug("GstVideoController: then %s: %s (%s)", element, text.c_str(), why.c_str());
        g_free(debug);
        if (error) g_error_free(error);
        self->wantPlaying = false;
        self->playing = false;
        self->failed = true;
        if (first) self->failedOnData = onItsData;
        self->settle(std::make_exception_ptr(StateError(text)));
        self->owner->notifyListeners();
        break;
      }
      default: break;
    }
    return G_SOURCE_CONTINUE;
  }

  // The HTTP source (souphttpsrc) takes the credential as a request header, never in the URI.
  static void onSourceSetup(GstElement*, GstElement* source, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    if (self->headers.empty() || !g_object_class_find_property(G_OBJECT_GET_CLASS(source), "extra-headers")) return;
    GstStructure* extra = gst_structure_new_empty("extra-headers");
    for (const auto& [name, value] : self->headers) gst_structure_set(extra, name.c_str(), G_TYPE_STRING, value.c_str(), nullptr);
    g_object_set(source, "extra-headers", extra, nullptr);
    gst_structure_free(extra);
  }
};

void configureGstVideoPlayer(const std::vector<std::pair<std::string, std::string>>& options) {
  GstVideoPlayerSettings next;
  for (const auto& [key, text] : options) {
    const auto value = platform::json::tryParse(text);
    if (!value) continue;
    if (key == "video.decoders" && value->is_array()) {
      for (const auto& d : *value)
        if (d.is_string() && d.get<std::string>() == "FFmpeg") next.ffmpegDecodersFirst = true;
    } else if (key == "maxWidth") {
      next.maxWidth = positiveInt(*value);
    } else if (key == "maxHeight") {
      next.maxHeight = positiveInt(*value);
    }
  }
  settings() = next;
}

const GstVideoPlayerSettings& gstVideoPlayerSettings() { return settings(); }

GstVideoController::GstVideoController(const std::string& source, bool autoplay,
                                       std::map<std::string, std::string> headers)
    : p_(std::make_unique<Pipeline>()) {
  p_->owner = this;
  if (!gstReady()) {
    p_->failed = true;
    return;
  }
  p_->playbin = gst_element_factory_make("playbin", nullptr);
  p_->sink = gst_element_factory_make("appsink", nullptr);
  if (!p_->playbin || !p_->sink) {
    p_->failed = true;
    return;
  }
  gst_object_ref_sink(p_->playbin);
  gst_object_ref_sink(p_->sink);
  const GstVideoPlayerSettings& options = gstVideoPlayerSettings();
  if (options.ffmpegDecodersFirst) rankFfmpegDecodersFirst();
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "pixel-aspect-ratio",
                                      GST_TYPE_FRACTION, 1, 1, nullptr);
  // A bound on the frame: the player's scaler brings larger videos down into it.
  if (options.maxWidth > 0) gst_caps_set_simple(caps, "width", GST_TYPE_INT_RANGE, 1, options.maxWidth, nullptr);
  if (options.maxHeight > 0) gst_caps_set_simple(caps, "height", GST_TYPE_INT_RANGE, 1, options.maxHeight, nullptr);
  // The sink keeps real time and holds only the newest frames: the main loop takes them per frame.
  g_object_set(p_->sink, "caps", caps, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  g_object_set(p_->playbin, "video-sink", p_->sink, nullptr);
  const bool stream = isStreamUrl(source);
  gchar* uri = stream ? g_strdup(withoutAccessToken(source).c_str()) : g_filename_to_uri(source.c_str(), nullptr, nullptr);
  if (stream) {
    readStreamsInPullMode(p_->playbin);
    p_->headers = std::move(headers);
    g_signal_connect(p_->playbin, "source-setup", G_CALLBACK(&Pipeline::onSourceSetup), p_.get());
  }
  if (!uri) {
    p_->failed = true;
    return;
  }
  g_object_set(p_->playbin, "uri", uri, nullptr);
  g_free(uri);
  GstBus* bus = gst_element_get_bus(p_->playbin);
  p_->busWatch = gst_bus_add_watch(bus, &Pipeline::onBus, p_.get());
  gst_object_unref(bus);
  p_->wantPlaying = autoplay;
  // Paused first: the first frame shows as the preroll, and ASYNC_DONE then starts it.
  gst_element_set_state(p_->playbin, GST_STATE_PAUSED);
}

GstVideoController::~GstVideoController() {
  p_->settle(std::make_exception_ptr(StateError("Video closed")));
  // The pipeline lets go of its file first.
  p_.reset();
  std::vector<std::filesystem::path> views(ownedViews_.begin(), ownedViews_.end());
  ViewerHandoffFiles::removeDecryptedViews(views);
}

bool GstVideoController::initialized() const { return p_->prerolled && !p_->failed; }
bool GstVideoController::playing() const { return p_->playing; }
bool GstVideoController::failed() const { return p_->failed; }
bool GstVideoController::failedOnItsData() const { return p_->failedOnData; }
bool GstVideoController::ended() const { return p_->ended; }
bool GstVideoController::wantsPlaying() const { return p_->wantPlaying; }
bool GstVideoController::hasDuration() const { return p_->duration.has_value(); }
std::int64_t GstVideoController::durationMs() const { return p_->duration.value_or(0); }
int GstVideoController::videoWidth() const { return p_->frame.width; }
int GstVideoController::videoHeight() const { return p_->frame.height; }
double GstVideoController::volume() const { return p_->volume; }
const VideoFrame& GstVideoController::frame() const { return p_->frame; }
int GstVideoController::framesDecoded() const { return p_->frames; }

std::int64_t GstVideoController::positionMs() const {
  if (!p_->playbin || !p_->prerolled) return 0;
  if (p_->ended) return durationMs();
  gint64 pos = 0;
  if (!gst_element_query_position(p_->playbin, GST_FORMAT_TIME, &pos) || pos < 0) return 0;
  return pos / GST_MSECOND;
}

void GstVideoController::play() {
  if (!p_->playbin || p_->failed) return;
  if (p_->ended) {
    p_->ended = false;
    gst_element_seek_simple(p_->playbin, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
  }
  p_->wantPlaying = true;
  if (p_->prerolled) {
    gst_element_set_state(p_->playbin, GST_STATE_PLAYING);
    p_->playing = true;
  }
  notifyListeners();
}

void GstVideoController::pause() {
  if (!p_->playbin) return;
  p_->wantPlaying = false;
  if (p_->playing) gst_element_set_state(p_->playbin, GST_STATE_PAUSED);
  p_->playing = false;
  notifyListeners();
}

void GstVideoController::seek(std::int64_t ms) {
  if (!p_->playbin) return;
  if (p_->duration) ms = std::min(ms, *p_->duration);
  p_->ended = false;
  gst_element_seek_simple(p_->playbin, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          std::max<std::int64_t>(0, ms) * GST_MSECOND);
  notifyListeners();
}

void GstVideoController::setVolume(double volume) {
  p_->volume = std::clamp(volume, 0.0, 1.0);
  if (p_->playbin) g_object_set(p_->playbin, "volume", p_->volume, nullptr);
  notifyListeners();
}

std::string GstVideoController::uri() const {
  if (!p_->playbin) return {};
  // Once the pipeline runs, "uri" names only a queued next source; "current-uri" the playing one.
  for (const char* property : {"current-uri", "uri"}) {
    gchar* uri = nullptr;
    g_object_get(p_->playbin, property, &uri, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    if (!out.empty()) return out;
  }
  return {};
}

bool GstVideoController::pullFrame() {
  if (!p_->sink || !p_->playing) return false;
  bool fresh = false;
  // The newest frame wins; older ones still queued are dropped.
  while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(p_->sink), 0)) fresh = p_->take(s) || fresh;
  return fresh;
}

platform::Task<void> GstVideoController::initialize() {
  if (p_->failed) throw StateError("Video does not play");
  if (p_->prerolled) co_return;
  auto waiter = std::make_shared<platform::Completer<void>>();
  auto task = waiter->task();
  p_->waiting.push_back(waiter);
  co_await std::move(task);
}

platform::Task<std::unique_ptr<VideoController>> loadGalleryVideoController(PipVideoClip clip) {
  GalleryMediaItem item;
  item.type = "video";
  item.media = clip.media;
  item.localPath = clip.localPath;
  item.resolveLocalPath = clip.resolveLocalPath;
  auto find = galleryVideoSource(std::move(item));
  GalleryVideoSource source = co_await std::move(find);
  const bool localFile = source.headers.empty() && !isStreamUrl(source.location);
  std::exception_ptr firstFailure;
  {
    auto controller = std::make_unique<GstVideoController>(source.location, false, std::move(source.headers));
    // The floating window is this copy's viewer: it goes with the clip.
    controller->removeWhenClosed(source.location);
    try {
      auto ready = platform::withTimeout(controller->initialize(), kOpenLimit, "Opening the video");
      co_await std::move(ready);
      co_return std::unique_ptr<VideoController>(std::move(controller));
    } catch (const std::exception&) {
      // The half-opened player goes before anything else is tried.
      firstFailure = std::current_exception();
    }
  }
  // A local file that does not open (damaged, or not within the limit): a plain server video
  // streams once from a signed link instead. End-to-end media never stream.
  if (!localFile) std::rethrow_exception(firstFailure);
  auto sign = signedVideoStream(clip.media);
  const std::optional<std::string> stream = co_await std::move(sign);
  if (!stream) std::rethrow_exception(firstFailure);
  // A stream that fails before its first frame is opened again (kVideoStreamOpenAttempts).
  for (int attempt = 1;; ++attempt) {
    {
      auto controller = std::make_unique<GstVideoController>(*stream, false);
      auto ready = platform::withTimeout(controller->initialize(), kOpenLimit, "Opening the video stream");
      try {
        co_await std::move(ready);
        co_return std::unique_ptr<VideoController>(std::move(controller));
      } catch (const StateError&) {
        if (attempt >= kVideoStreamOpenAttempts || !controller->failedOnItsData()) throw;
        g_message("GstVideoController: the stream failed before its first frame; opening it again");
      }
    }
    co_await platform::delay(kVideoStreamReopenDelay * attempt);
  }
}

}  // namespace vantrel
