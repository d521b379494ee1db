/*
 * Plays one file or http(s) stream at a time through a GStreamer playbin, driven by the main loop.
 * play() builds the pipeline and pauses it, and onBus then carries out the pending seek, reads the
 * duration and moves on to playing. State changes pass through setState, which also runs the
 * position ticker, and teardown releases the pipeline, its bus watch and the ticker. The bus watch
 * and the ticker both hold a raw pointer to the player, so they must end before it does.
 */
#include <gst/gst.h>

#include <memory>
#include <optional>

#include "application/services/voice/audio_player.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

bool gstReady() {
  // The first call initialises GStreamer and later calls reuse that result, so a failed start is
  // not tried again.
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

class GstAudioPlayer final : public AudioPlayer {
 public:
  explicit GstAudioPlayer(std::string sink) : sink_(std::move(sink)) {}
  ~GstAudioPlayer() override { teardown(); }

  void play(const std::string& source, std::int64_t fromMs) override {
    teardown();
    // With pipeline_ left null, pause, resume and seek do nothing and positionMs gives none.
    if (!gstReady()) return;
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) return;
    if (!sink_.empty()) {
      if (GstElement* s = gst_element_factory_make(sink_.c_str(), nullptr)) {
        // A test sink keeps real time, so positions advance as they would on a speaker.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(s), "sync")) g_object_set(s, "sync", TRUE, nullptr);
        // playbin takes over the new sink's floating reference, so it is not released here.
        g_object_set(pipeline_, "audio-sink", s, nullptr);
      }
    }
    // g_filename_to_uri accepts absolute paths only; a relative one gives null, and the half-built
    // pipeline is dropped again.
    gchar* uri = isStreamUrl(source) ? g_strdup(source.c_str()) : g_filename_to_uri(source.c_str(), nullptr, nullptr);
    if (!uri) return teardown();
    g_object_set(pipeline_, "uri", uri, nullptr);
    g_free(uri);
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, &GstAudioPlayer::onBus, this);
    // gst_element_get_bus handed out a reference of its own; the pipeline keeps the bus alive
    // after this one goes.
    gst_object_unref(bus);
    pendingSeek_ = fromMs > 0 ? std::optional<std::int64_t>(fromMs) : std::nullopt;
    wantPlaying_ = true;
    // Paused first: a seek needs a prerolled pipeline; the bus's ASYNC_DONE then starts it.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  }

  void pause() override {
    if (!pipeline_) return;
    // Cleared so that an ASYNC_DONE still on its way, from the preroll or a seek, does not start
    // playback again.
    wantPlaying_ = false;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    setState(AudioPlayerState::paused);
  }

  void resume() override {
    if (!pipeline_) return;
    wantPlaying_ = true;
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    setState(AudioPlayerState::playing);
  }

  void stop() override {
    // teardown leaves state_ alone, so setState still sees the change and tells the listener.
    teardown();
    setState(AudioPlayerState::stopped);
  }

  void seek(std::int64_t ms) override {
    if (!pipeline_) return;
    lastPosition_ = ms;
    // GStreamer counts in nanoseconds: 1500 ms becomes 1500000000. The flush drops what is already
    // queued, so the jump is heard at once.
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ms * GST_MSECOND);
  }

  std::optional<std::int64_t> positionMs() const override {
    if (!pipeline_) return std::nullopt;
    gint64 pos = 0;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &pos)) return pos / GST_MSECOND;
    // While the pipeline cannot answer, for example before preroll, the last seek target stands
    // in; it is none if no seek was made.
    return lastPosition_;
  }

  AudioPlayerState state() const override { return state_; }
  void onState(std::function<void(AudioPlayerState)> listener) override { stateListener_ = std::move(listener); }
  void onPosition(std::function<void(std::int64_t)> listener) override { positionListener_ = std::move(listener); }
  std::optional<std::int64_t> durationMs() const override { return duration_; }
  void onDuration(std::function<void(std::int64_t)> listener) override { durationListener_ = std::move(listener); }

 private:
  static gboolean onBus(GstBus*, GstMessage* m, gpointer data) {
    auto* self = static_cast<GstAudioPlayer*>(data);
    switch (GST_MESSAGE_TYPE(m)) {
      case GST_MESSAGE_DURATION_CHANGED:
        self->queryDuration();
        break;
      case GST_MESSAGE_ASYNC_DONE:
        self->queryDuration();
        if (self->pendingSeek_) {
          const auto at = *self->pendingSeek_;
          // Cleared before seeking: a flushing seek posts an ASYNC_DONE of its own, which would
          // otherwise seek again without end.
          self->pendingSeek_.reset();
          self->seek(at);
        }
        // Later ASYNC_DONE messages, such as those after a seek, find the state already playing
        // and change nothing.
        if (self->wantPlaying_ && self->state_ != AudioPlayerState::playing) {
          gst_element_set_state(self->pipeline_, GST_STATE_PLAYING);
          self->setState(AudioPlayerState::playing);
        }
        break;
      case GST_MESSAGE_EOS:
        self->wantPlaying_ = false;
        self->setState(AudioPlayerState::completed);
        break;
      case GST_MESSAGE_ERROR:
        self->wantPlaying_ = false;
        self->setState(AudioPlayerState::stopped);
        break;
      default: break;
    }
    // Returning false would remove the source and leave busWatch_ with a dead id for teardown to
    // remove.
    return G_SOURCE_CONTINUE;
  }

  static bool isStreamUrl(const std::string& s) {
    return g_str_has_prefix(s.c_str(), "http://") || g_str_has_prefix(s.c_str(), "https://");
  }

  void queryDuration() {
    gint64 d = 0;
    if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) || d <= 0) return;
    const std::int64_t ms = d / GST_MSECOND;
    // A length under one millisecond rounds down to 0 and is ignored, and an unchanged length is
    // not announced twice, though this runs on each ASYNC_DONE.
    if (ms <= 0 || duration_ == ms) return;
    duration_ = ms;
    if (durationListener_) durationListener_(ms);
  }

  // Repeating the current state is a no-op. The ticker is started or cancelled before the listener
  // runs.
  void setState(AudioPlayerState s) {
    if (state_ == s) return;
    state_ = s;
    if (s == AudioPlayerState::playing) {
      ticker_ = platform::Timer::periodic(std::chrono::milliseconds(100), [this] {
        if (auto p = positionMs(); p && positionListener_) positionListener_(*p);
      });
    } else {
      ticker_.cancel();
    }
    if (stateListener_) stateListener_(s);
  }

  void teardown() {
    ticker_.cancel();
    // The watch goes before the pipeline, so onBus cannot run on a pipeline that is being
    // released. GLib complains about removing id 0, hence the check.
    if (busWatch_) g_source_remove(busWatch_);
    busWatch_ = 0;
    if (pipeline_) {
      // An element must reach the NULL state before its last reference goes, or its threads and
      // devices are not shut down properly.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
    pipeline_ = nullptr;
    pendingSeek_.reset();
  }

  std::string sink_;
  GstElement* pipeline_ = nullptr;
  guint busWatch_ = 0;
  bool wantPlaying_ = false;
  std::optional<std::int64_t> pendingSeek_;
  std::optional<std::int64_t> lastPosition_;
  std::optional<std::int64_t> duration_;
  AudioPlayerState state_ = AudioPlayerState::stopped;
  platform::Timer ticker_;
  std::function<void(AudioPlayerState)> stateListener_;
  std::function<void(std::int64_t)> positionListener_;
  std::function<void(std::int64_t)> durationListener_;
};

}  // namespace

namespace {
std::string& defaultSink() {
  static std::string sink;
  return sink;
}
}  // namespace

std::unique_ptr<AudioPlayer> makeAudioPlayer(std::string sink) {
  // A sink named by the caller wins over the default. If both are empty, playbin chooses its own
  // output.
  if (sink.empty()) sink = defaultSink();
  return std::make_unique<GstAudioPlayer>(std::move(sink));
}

// Each player copies its sink name when made, so this affects only players made afterwards.
void setDefaultAudioSinkForTesting(std::string sink) { defaultSink() = std::move(sink); }

}  // namespace vantrel
