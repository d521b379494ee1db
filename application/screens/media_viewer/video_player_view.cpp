#include "application/screens/media_viewer/video_player_view.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/transport/media_urls.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

bool gstReady() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

bool isStreamUrl(const std::string& s) {
  return g_str_has_prefix(s.c_str(), "http://") || g_str_has_prefix(s.c_str(), "https://");
}

}  // namespace

std::string formatPlaybackTime(std::int64_t ms) {
  const std::int64_t total = std::max<std::int64_t>(0, ms) / 1000;
  const std::int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
  return std::to_string(m) + ":" + two(s);
}

// The playbin, its sink and the latest decoded frame (BGRx, which is cairo's RGB24 in memory).
struct VideoPlayerView::Pipeline {
  GstElement* playbin = nullptr;
  GstElement* sink = nullptr;  // a reference of our own
  guint busWatch = 0;
  bool wantPlaying = false;
  bool playing = false;
  bool ended = false;
  bool failed = false;
  bool prerolled = false;
  std::optional<std::int64_t> duration;
  std::vector<unsigned char> frame;
  int width = 0, height = 0, stride = 0;
  int frames = 0;
  VideoPlayerView* view = nullptr;
  std::map<std::string, std::string> headers;  // sent with every HTTP request of the source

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
        width = GST_VIDEO_FRAME_WIDTH(&vf);
        height = GST_VIDEO_FRAME_HEIGHT(&vf);
        stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
        const auto* data = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
        frame.assign(data, data + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        gst_video_frame_unmap(&vf);
        ++frames;
        ok = width > 0 && height > 0 && stride % 4 == 0;
      }
    }
    gst_sample_unref(sample);
    return ok;
  }

  void queryDuration() {
    gint64 d = 0;
    if (playbin && gst_element_query_duration(playbin, GST_FORMAT_TIME, &d) && d > 0) duration = d / GST_MSECOND;
  }

  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    switch (GST_MESSAGE_TYPE(m)) {
      case GST_MESSAGE_DURATION_CHANGED: self->queryDuration(); break;
      case GST_MESSAGE_ASYNC_DONE:
        self->prerolled = true;
        self->queryDuration();
        // A paused pipeline (the start, a seek while paused) holds its frame as the preroll.
        if (!self->playing) {
          if (self->take(gst_app_sink_try_pull_preroll(GST_APP_SINK(self->sink), 0))) self->view->picture_.queue_draw();
        }
        if (self->wantPlaying && !self->playing) {
          gst_element_set_state(self->playbin, GST_STATE_PLAYING);
          self->playing = true;
        }
        self->view->refreshControls();
        break;
      case GST_MESSAGE_EOS:
        self->wantPlaying = false;
        self->playing = false;
        self->ended = true;
        self->view->refreshControls();
        break;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(m, &error, nullptr);
        // GStreamer's texts may quote the location.
        g_debug("VideoPlayerView: %s", redactAccessTokens(error ? error->message : "playback error").c_str());
        if (error) g_error_free(error);
        self->wantPlaying = false;
        self->playing = false;
        self->failed = true;
        self->view->refreshControls();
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

VideoPlayerView::VideoPlayerView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("video-player-view");
  picture_.set_hexpand(true);
  picture_.set_vexpand(true);
  picture_.set_size_request(160, 90);
  picture_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawPicture(cr); });
  picture_.add_events(Gdk::BUTTON_RELEASE_MASK);
  picture_.signal_button_release_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    toggle();
    return true;
  });
  pack_start(picture_, Gtk::PACK_EXPAND_WIDGET);
  playButton_.set_relief(Gtk::RELIEF_NONE);
  playButton_.set_name("video-play-pause");
  playButton_.signal_clicked().connect([this] { toggle(); });
  muteButton_.set_relief(Gtk::RELIEF_NONE);
  muteButton_.set_name("video-mute");
  muteButton_.signal_clicked().connect([this] { setMuted(!muted_); });
  seekBar_.set_draw_value(false);
  seekBar_.set_range(0, 1);
  seekBar_.set_hexpand(true);
  seekBar_.signal_change_value().connect(
      [this](Gtk::ScrollType, double value) {
        if (!settingBar_) seek(static_cast<std::int64_t>(value));
        return false;
      },
      false);
  position_.set_width_chars(11);
  controls_.set_margin_start(12);
  controls_.set_margin_end(12);
  controls_.set_margin_top(6);
  controls_.set_margin_bottom(10);
  controls_.get_style_context()->add_class("media-viewer-controls");
  controls_.pack_start(playButton_, Gtk::PACK_SHRINK);
  controls_.pack_start(muteButton_, Gtk::PACK_SHRINK);
  controls_.pack_start(seekBar_, Gtk::PACK_EXPAND_WIDGET);
  controls_.pack_start(position_, Gtk::PACK_SHRINK);
  pack_start(controls_, Gtk::PACK_SHRINK);
  refreshControls();
}

VideoPlayerView::~VideoPlayerView() {
  stopTicks();
  pipeline_.reset();
}

void VideoPlayerView::setSource(const std::string& source, bool autoplay, std::map<std::string, std::string> headers) {
  stop();
  if (!gstReady()) return;
  auto p = std::make_unique<Pipeline>();
  p->view = this;
  p->playbin = gst_element_factory_make("playbin", nullptr);
  p->sink = gst_element_factory_make("appsink", nullptr);
  if (!p->playbin || !p->sink) {
    p->failed = true;
    pipeline_ = std::move(p);
    refreshControls();
    return;
  }
  gst_object_ref_sink(p->playbin);
  gst_object_ref_sink(p->sink);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "pixel-aspect-ratio",
                                      GST_TYPE_FRACTION, 1, 1, nullptr);
  // The sink keeps real time and holds only the newest frames: the main loop takes them per frame.
  g_object_set(p->sink, "caps", caps, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  g_object_set(p->playbin, "video-sink", p->sink, "mute", muted_ ? TRUE : FALSE, nullptr);
  const bool stream = isStreamUrl(source);
  gchar* uri = stream ? g_strdup(withoutAccessToken(source).c_str()) : g_filename_to_uri(source.c_str(), nullptr, nullptr);
  if (stream) {
    p->headers = std::move(headers);
    g_signal_connect(p->playbin, "source-setup", G_CALLBACK(&Pipeline::onSourceSetup), p.get());
  }
  if (!uri) {
    p->failed = true;
    pipeline_ = std::move(p);
    refreshControls();
    return;
  }
  g_object_set(p->playbin, "uri", uri, nullptr);
  g_free(uri);
  GstBus* bus = gst_element_get_bus(p->playbin);
  p->busWatch = gst_bus_add_watch(bus, &Pipeline::onBus, p.get());
  gst_object_unref(bus);
  p->wantPlaying = autoplay;
  // Paused first: the first frame shows as the preroll, and ASYNC_DONE then starts it.
  gst_element_set_state(p->playbin, GST_STATE_PAUSED);
  pipeline_ = std::move(p);
  startTicks();
  refreshControls();
}

void VideoPlayerView::setMuted(bool muted) {
  muted_ = muted;
  if (pipeline_ && pipeline_->playbin) g_object_set(pipeline_->playbin, "mute", muted ? TRUE : FALSE, nullptr);
  refreshControls();
}

void VideoPlayerView::play() {
  if (!pipeline_ || !pipeline_->playbin || pipeline_->failed) return;
  auto& p = *pipeline_;
  if (p.ended) {
    p.ended = false;
    gst_element_seek_simple(p.playbin, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
  }
  p.wantPlaying = true;
  if (p.prerolled) {
    gst_element_set_state(p.playbin, GST_STATE_PLAYING);
    p.playing = true;
  }
  refreshControls();
}

void VideoPlayerView::pause() {
  if (!pipeline_ || !pipeline_->playbin) return;
  pipeline_->wantPlaying = false;
  if (pipeline_->playing) gst_element_set_state(pipeline_->playbin, GST_STATE_PAUSED);
  pipeline_->playing = false;
  refreshControls();
}

void VideoPlayerView::toggle() {
  if (playing() || (pipeline_ && pipeline_->wantPlaying)) pause();
  else play();
}

void VideoPlayerView::seek(std::int64_t ms) {
  if (!pipeline_ || !pipeline_->playbin) return;
  if (pipeline_->duration) ms = std::min(ms, *pipeline_->duration);
  pipeline_->ended = false;
  gst_element_seek_simple(pipeline_->playbin, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          std::max<std::int64_t>(0, ms) * GST_MSECOND);
  refreshControls();
}

void VideoPlayerView::stop() {
  stopTicks();
  pipeline_.reset();
  picture_.queue_draw();
  refreshControls();
}

bool VideoPlayerView::hasSource() const { return pipeline_ && pipeline_->playbin; }
bool VideoPlayerView::playing() const { return pipeline_ && pipeline_->playing; }
bool VideoPlayerView::ended() const { return pipeline_ && pipeline_->ended; }
bool VideoPlayerView::failed() const { return pipeline_ && pipeline_->failed; }
std::string VideoPlayerView::pipelineUri() const {
  if (!pipeline_ || !pipeline_->playbin) return {};
  // Once the pipeline runs, "uri" names only a queued next source; "current-uri" the playing one.
  for (const char* property : {"current-uri", "uri"}) {
    gchar* uri = nullptr;
    g_object_get(pipeline_->playbin, property, &uri, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    if (!out.empty()) return out;
  }
  return {};
}

int VideoPlayerView::framesShown() const { return pipeline_ ? pipeline_->frames : 0; }
std::optional<std::int64_t> VideoPlayerView::durationMs() const {
  return pipeline_ ? pipeline_->duration : std::nullopt;
}

std::optional<std::int64_t> VideoPlayerView::positionMs() const {
  if (!pipeline_ || !pipeline_->playbin || !pipeline_->prerolled) return std::nullopt;
  gint64 pos = 0;
  if (!gst_element_query_position(pipeline_->playbin, GST_FORMAT_TIME, &pos) || pos < 0) return std::nullopt;
  return pos / GST_MSECOND;
}

void VideoPlayerView::startTicks() {
  if (tick_) return;
  tick_ = picture_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

void VideoPlayerView::stopTicks() {
  removeTickCallback(picture_, tick_);
  tick_ = 0;
}

bool VideoPlayerView::onTick(const Glib::RefPtr<Gdk::FrameClock>&) {
  if (!pipeline_ || !pipeline_->sink) {
    tick_ = 0;
    return false;
  }
  if (pipeline_->playing) {
    bool fresh = false;
    // The newest frame wins; older ones still queued are dropped.
    while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(pipeline_->sink), 0)) fresh = pipeline_->take(s) || fresh;
    if (fresh) picture_.queue_draw();
    refreshControls();
  }
  return true;
}

void VideoPlayerView::refreshControls() {
  const bool on = playing() || (pipeline_ && pipeline_->wantPlaying);
  playButton_.set_image_from_icon_name(on ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
                                       Gtk::ICON_SIZE_LARGE_TOOLBAR);
  playButton_.set_sensitive(hasSource() && !failed());
  muteButton_.set_image_from_icon_name(muted_ ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic",
                                       Gtk::ICON_SIZE_LARGE_TOOLBAR);
  muteButton_.set_tooltip_text(mediaViewerText(muted_ ? MediaViewerText::unmute : MediaViewerText::mute,
                                               AppLocalizations::of().isHungarian()));
  const auto duration = durationMs();
  const auto position = positionMs().value_or(0);
  settingBar_ = true;
  seekBar_.set_range(0, duration && *duration > 0 ? static_cast<double>(*duration) : 1.0);
  seekBar_.set_value(static_cast<double>(position));
  settingBar_ = false;
  seekBar_.set_sensitive(duration.has_value());
  position_.set_text(formatPlaybackTime(position) + " / " + (duration ? formatPlaybackTime(*duration) : "--:--"));
  if (onStateChanged_) onStateChanged_();
}

bool VideoPlayerView::drawPicture(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = picture_.get_allocated_width(), h = picture_.get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!pipeline_ || pipeline_->frame.empty() || pipeline_->width <= 0 || pipeline_->height <= 0) return true;
  auto& p = *pipeline_;
  auto surface = Cairo::ImageSurface::create(p.frame.data(), Cairo::FORMAT_RGB24, p.width, p.height, p.stride);
  const auto [fw, fh] = fitMediaContainSize(w, h, static_cast<double>(p.width) / p.height);
  cr->save();
  cr->translate((w - fw) / 2, (h - fh) / 2);
  cr->scale(fw / p.width, fh / p.height);
  cr->set_source(surface, 0, 0);
  cr->paint();
  cr->restore();
  return true;
}

}  // namespace vantrel
